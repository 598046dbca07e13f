#include "base/Result.h"

namespace base {

const char* errorCodeName(ErrorCode code) {
    switch (code) {
        case ErrorCode::notFound:
            return "notFound";
        case ErrorCode::invalidArgument:
            return "invalidArgument";
        case ErrorCode::io:
            return "io";
        case ErrorCode::unavailable:
            return "unavailable";
        case ErrorCode::retry:
            return "retry";
    }
    return "unknown";
}

}  // namespace base
