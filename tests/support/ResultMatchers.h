#pragma once
// GoogleTest helpers for base::Result: EXPECT_OK / ASSERT_OK print the error's code and
// message when a result failed, and HasErrorCode(code) matches a failed result by its code.

#include <ostream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Result.h"

namespace base {

inline void PrintTo(ErrorCode code, std::ostream* out) {
    *out << errorCodeName(code);
}

}  // namespace base

namespace testsupport {

template <typename R>
testing::AssertionResult resultIsOk(const R& result) {
    if (result.ok()) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << base::errorCodeName(result.error().code) << ": " << result.error().message;
}

MATCHER_P(HasErrorCode, code, std::string("fails with ") + base::errorCodeName(code)) {
    if (arg.ok()) {
        *result_listener << "which succeeded";
        return false;
    }
    *result_listener << "which failed with " << base::errorCodeName(arg.error().code) << ": "
                     << arg.error().message;
    return arg.error().code == code;
}

}  // namespace testsupport

#define EXPECT_OK(expression) EXPECT_TRUE(::testsupport::resultIsOk(expression))
#define ASSERT_OK(expression) ASSERT_TRUE(::testsupport::resultIsOk(expression))
