#pragma once
// What every panels test stands on: one offscreen QApplication for the program, and per test a
// real store in a temporary folder with a fake clock, a defaults file, the settings object and a
// virtual-clock scheduler.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>

#include "app/settings/AppSettings.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeScheduler.h"
#include "tests/app/support/TempFolder.h"
#include "tests/support/QtEnvironment.h"

namespace panelstest {

// The panels' programs: offscreen, animations off.
class QtAppEnvironment : public testsupport::QtOffscreenEnvironment<QApplication> {
public:
    QtAppEnvironment() : QtOffscreenEnvironment({.reduceMotion = true}) {}
};

struct PanelsFixture : ::testing::Test {
    app::testing::TempFolder folder;
    app::testing::ScopedEnv dataDir{"QUORVEL_DATA_DIR", (folder.path() / "data").string()};
    app::testing::ScopedEnv configHome{"XDG_CONFIG_HOME", (folder.path() / "config").string()};
    app::testing::ScopedEnv suite{"QUORVEL_DEFAULTS_SUITE", std::string("quorvel-panels-test")};
    base::FakeClock clock;
    core::ClipStore store{folder.path() / "data", clock};
    base::DefaultsStore defaults{folder.path() / "defaults.json"};
    platform::fake::FakeLoginItems loginItems;
    app::AppSettings settings{defaults, store, loginItems};
    platform::fake::FakeScheduler scheduler{&clock};

    core::ClipItem addText(const std::string& text) {
        auto item = store.insert(text, core::ClipKind::text, {.sourceApp = std::string("Editor")});
        clock.advance(1);
        return item.value_or(core::ClipItem{});
    }
    void spin(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace panelstest
