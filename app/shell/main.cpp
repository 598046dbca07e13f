// The program's entry point: opens the store, reads the settings, pushes the three values the
// core needs into it, and then either runs the self-test ("--selftest" anywhere among the
// arguments, without any application object, so it runs without a display) or starts the
// application.

#include <cstdio>
#include <string>
#include <vector>

#include "app/settings/AppCapture.h"
#include "app/shell/AppServices.h"
#include "core/SelfTest.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);

    // Steps 1 to 5 of process start; never destroyed (the services end with the process).
    auto* services = new app::AppServices();
    (void)services;

    if (app::AppCapture::hasSwitch(arguments, "--selftest")) {
        core::runSelfTest();
        std::fflush(stdout);
        return 0;
    }

    std::fputs("Quorvel: the application is not built yet; only --selftest runs.\n", stderr);
    return 2;
}
