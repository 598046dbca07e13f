#include "app/kit/KitServices.h"

namespace kit {
namespace {
platform::Workspace* gWorkspace = nullptr;
}

void installWorkspace(platform::Workspace* workspace) {
    gWorkspace = workspace;
}

platform::Workspace* workspace() {
    return gWorkspace;
}

}  // namespace kit
