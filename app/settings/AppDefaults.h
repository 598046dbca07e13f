#pragma once
// AppDefaults: the one user-defaults store of the program, in which every setting and every
// piece of saved state lives. It is the suite named by QUORVEL_DEFAULTS_SUITE when that variable
// is set and not empty and the name is one the store accepts, else the standard store.
//
// A namespace with one static value, chosen on first read (thread-safe, once) and fixed for the
// life of the process; changing the environment later has no effect.

#include <memory>
#include <optional>
#include <string>

#include "base/DefaultsStore.h"

namespace app {

class AppDefaults {
public:
    AppDefaults() = delete;

    static base::DefaultsStore& store();

    // The choice itself, for a given value of QUORVEL_DEFAULTS_SUITE (none: variable absent).
    static std::shared_ptr<base::DefaultsStore> storeFor(const std::optional<std::string>& suite);
};

}  // namespace app
