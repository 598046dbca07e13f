#pragma once
// Result<T>: the value of an operation that can fail, or the error that stopped it. Used by
// every operation outside the store that can fail and crosses a layer (zip, the archive, the
// directory watcher, login items, files), so that a caller such as sync can tell an error worth
// retrying from a final one by its code alone. No exception crosses a layer instead.
//
// The error's message names the file or the call that failed, never user content (clip text,
// snippet bodies, keys): it is written to the log as it stands.
//
// A value type. A subsystem that needs more than a code and a message (the archive's own
// kinds) derives its error from Error and names it as the second parameter.

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace base {

enum class ErrorCode {
    notFound,         // the file, folder or entry asked for does not exist
    invalidArgument,  // the input is unusable as it stands; trying again cannot help
    io,               // the file system or a library failed on good input
    unavailable,      // the service is not there (no display, no permission, not installed)
    retry,            // a passing condition; the same call may succeed later
};

// "notFound", "io", ...: for logs and test output.
const char* errorCodeName(ErrorCode code);

struct Error {
    ErrorCode code = ErrorCode::io;
    std::string message;
    bool operator==(const Error&) const = default;
};

template <typename T, typename E = Error>
class [[nodiscard]] Result {
    static_assert(std::is_base_of_v<Error, E>, "a Result's error derives from base::Error");

public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    const E& error() const {
        assert(!ok());
        return std::get<1>(state_);
    }

private:
    std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
    static_assert(std::is_base_of_v<Error, E>, "a Result's error derives from base::Error");

public:
    // Success.
    Result() = default;
    Result(E error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const {
        assert(!ok());
        return error_;
    }

private:
    E error_;
    bool failed_ = false;
};

}  // namespace base
