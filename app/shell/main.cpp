// The program's entry point: opens the store, reads the settings, pushes the three values the
// core needs into it, and then either runs the self-test ("--selftest" anywhere among the
// arguments, without any application object, so it runs without a display) or starts the
// application.

#include <cstdio>
#include <string>
#include <vector>

#include "app/paste/ClipboardText.h"
#include "app/settings/AppCapture.h"
#include "app/settings/AppDefaults.h"
#include "app/settings/AppSettings.h"
#include "core/ClipStore.h"
#include "core/Placeholders.h"
#include "core/SecretDetector.h"
#include "core/SelfTest.h"
#include "platform/x11/AutostartLoginItems.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);

    core::ClipStore& store = core::ClipStore::shared();
    static platform::x11::AutostartLoginItems loginItems;
    static app::AppSettings settings(app::AppDefaults::store(), store, loginItems);
    app::AppSettings::install(&settings);
    store.setRetentionLimit(settings.retentionLimit());
    core::SecretDetector::autoExpiryEnabled.store(settings.secretAutoExpiry());
    core::Placeholders::clipboardProvider = [] { return app::clipboardText(); };

    if (app::AppCapture::hasSwitch(arguments, "--selftest")) {
        core::runSelfTest();
        std::fflush(stdout);
        return 0;
    }

    std::fputs("Quorvel: the application is not built yet; only --selftest runs.\n", stderr);
    return 2;
}
