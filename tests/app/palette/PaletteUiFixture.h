#pragma once
// What the palette's widget tests share: the palette environment (real store, fakes, recorded
// HUD), the settings object, a press monitor, and the controller laid out in a 1200 x 800 frame
// with the Organize and Edit panels recorded instead of shown.

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include "app/palette/PickerPanel.h"
#include "app/palette/PickerView.h"
#include "app/settings/AppSettings.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/fake/FakeLoginItems.h"
#include "tests/app/palette/PaletteFixture.h"

namespace app::testing {

struct PaletteUi : ::testing::Test {
    PaletteEnvironment env;
    ScopedEnv dataDir{"QUORVEL_DATA_DIR", (env.folder.path() / "data").string()};
    ScopedEnv configHome{"XDG_CONFIG_HOME", (env.folder.path() / "config").string()};
    ScopedEnv suite{"QUORVEL_DEFAULTS_SUITE", std::string("quorvel-palette-test")};
    platform::fake::FakeLoginItems loginItems;
    AppSettings settings{env.defaults, env.store, loginItems};
    platform::fake::FakeKeyMonitor clicks;
    PickerPanelController controller{PickerPanelController::Services{
        env.store, env.paste, env.stack, settings, env.defaults, env.workspace, env.scheduler,
        env.clock, env.scheduler.executor(), &clicks}};
    struct Organized {
        int64_t id;
        OrganizeView::Field field;
    };
    std::vector<Organized> organized;
    QPoint pointer{5, 5};

    PaletteUi() {
        env.workspace.setFrontmost(platform::RunningApp{"Editor", "org.gnome.TextEditor", 77, 1});
        controller.screenFrame = [] { return QRect(0, 0, 1200, 800); };
        controller.pointerLocation = [this] { return pointer; };
        controller.showOrganize = [this](const core::ClipItem& item, OrganizeView::Field field,
                                         std::function<void()> done) {
            organized.push_back({item.id, field});
            if (done) done();
        };
    }
    ~PaletteUi() override { controller.close(); }

    void show() {
        // The store's notifications of the clips added so far are delivered first, so no
        // reload is due while a test clicks.
        env.scheduler.advance(1);
        controller.show();
        spin();
    }
    QWindow* window() { return controller.panel() ? controller.panel()->windowHandle() : nullptr; }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window(), static_cast<Qt::Key>(k), modifiers);
        spin();
    }
    void type(const QString& text) {
        for (QChar c : text) QTest::keyClick(window(), c.toLatin1());
        spin();
    }
    static void spin(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
    }
    PickerModel& model() { return controller.model(); }
    // The texts pasted so far: the pasteboard's text and the number of paste keys sent, once
    // every delay has run.
    std::string clipboardText() const { return env.pasteboard.content().text.value_or(""); }
    int pasteKeys() {
        env.scheduler.advance(1);
        return env.keys.scriptCount();
    }
};

}  // namespace app::testing
