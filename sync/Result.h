#pragma once
// The error values the sync layer hands across its seams (transport, keyring, engine): a code
// that callers branch on and a message that names the call, never user content or secrets.
//
// A value type. Result<T> holds either a T or an Error; Result<void> holds nothing or an Error.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace syncing {

enum class ErrorCode {
    notFound,         // the item, the zone or the key is not there
    invalidArgument,  // the caller's input (a URL, a record) cannot be used
    io,               // a local file could not be read or written
    unavailable,      // the server or the keyring cannot be reached now; try later
    retry,            // the call may succeed if repeated at once (a write race)
    unauthorized,     // the server refused the login (401, 403)
    badResponse,      // the server answered something this program cannot read
};

const char* errorCodeName(ErrorCode code);

struct Error {
    ErrorCode code = ErrorCode::unavailable;
    std::string message;
    bool operator==(const Error&) const = default;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

inline Error makeError(ErrorCode code, std::string message) {
    return Error{code, std::move(message)};
}

}  // namespace syncing
