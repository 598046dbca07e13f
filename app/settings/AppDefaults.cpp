#include "app/settings/AppDefaults.h"

#include <cstdlib>

namespace app {

std::shared_ptr<base::DefaultsStore> AppDefaults::storeFor(
    const std::optional<std::string>& suite) {
    if (suite && !suite->empty()) {
        // A refused name falls back to the standard store without a message.
        if (auto named = base::DefaultsStore::suite(*suite)) return named;
    }
    return base::DefaultsStore::standard();
}

base::DefaultsStore& AppDefaults::store() {
    static const std::shared_ptr<base::DefaultsStore> value = [] {
        const char* suite = std::getenv("QUORVEL_DEFAULTS_SUITE");
        return storeFor(suite ? std::optional<std::string>(suite) : std::nullopt);
    }();
    return *value;
}

}  // namespace app
