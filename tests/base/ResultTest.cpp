#include "base/Result.h"

#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/ResultMatchers.h"

namespace {

using base::Error;
using base::ErrorCode;
using base::Result;
using testsupport::HasErrorCode;

Result<std::unique_ptr<int>> parse(bool good) {
    if (good) return std::make_unique<int>(7);
    return Error{ErrorCode::invalidArgument, "parse: not a number"};
}

TEST(Result, CarriesAMoveOnlyValueOrAnError) {
    auto good = parse(true);
    EXPECT_OK(good);
    EXPECT_EQ(*std::move(good).value(), 7);

    const auto bad = parse(false);
    EXPECT_FALSE(bad);
    EXPECT_THAT(bad, HasErrorCode(ErrorCode::invalidArgument));
    EXPECT_EQ(bad.error().message, "parse: not a number");
    EXPECT_FALSE(testsupport::resultIsOk(bad));
}

// A subsystem's own error keeps its detail next to the shared code.
struct DetailedError : Error {
    int detail = 0;
    bool operator==(const DetailedError&) const = default;
};

TEST(Result, VoidResultsAndDerivedErrors) {
    const Result<void> done;
    EXPECT_OK(done);
    const Result<void> failed = Error{ErrorCode::retry, "connect"};
    EXPECT_THAT(failed, HasErrorCode(ErrorCode::retry));

    const Result<int, DetailedError> detailed = DetailedError{{ErrorCode::io, "write x"}, 5};
    EXPECT_THAT(detailed, HasErrorCode(ErrorCode::io));
    EXPECT_EQ(detailed.error().detail, 5);
}

}  // namespace
