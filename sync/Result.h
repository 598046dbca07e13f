#pragma once
// The errors the sync layer hands across its seams (transport, keyring, engine): base::Result
// with an error that also says, finer than base's code, what a server answer meant (a refused
// login, an answer that cannot be read). Messages name the call, never user content or secrets.
//
// Value types.

#include <string>
#include <utility>

#include "base/Result.h"

namespace syncing {

enum class ErrorCode {
    notFound,         // the item, the zone or the key is not there
    invalidArgument,  // the caller's input (a URL, a record) cannot be used
    io,               // a local file could not be read or written
    unavailable,      // the server or the keyring cannot be reached now; try later
    retry,            // the call may succeed if repeated (a write race)
    unauthorized,     // the server refused the login (401, 403)
    badResponse,      // the server answered something this program cannot read
};

struct Error : base::Error {
    ErrorCode kind = ErrorCode::unavailable;
    bool operator==(const Error&) const = default;
};

template <typename T>
using Result = base::Result<T, Error>;

inline Error makeError(ErrorCode kind, std::string message) {
    Error error;
    switch (kind) {
        case ErrorCode::notFound:
            error.code = base::ErrorCode::notFound;
            break;
        case ErrorCode::invalidArgument:
        case ErrorCode::badResponse:
            error.code = base::ErrorCode::invalidArgument;
            break;
        case ErrorCode::io:
            error.code = base::ErrorCode::io;
            break;
        case ErrorCode::unavailable:
        case ErrorCode::unauthorized:
            error.code = base::ErrorCode::unavailable;
            break;
        case ErrorCode::retry:
            error.code = base::ErrorCode::retry;
            break;
    }
    error.message = std::move(message);
    error.kind = kind;
    return error;
}

}  // namespace syncing
