// The settings form offscreen over real settings, a real defaults file and a real archive
// transfer with a scripted file picker: every control writes its setting once and runs its hook,
// opening writes nothing, values no choice offers are shown and kept, the editor's parsing, the
// swatches, the sync row, the links, export and import; and gallery pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "app/exchange/StowboxTransfer.h"
#include "app/kit/Theme.h"
#include "app/menubar/AccentSwatches.h"
#include "app/menubar/SettingsView.h"
#include "app/menubar/SyncStatusRow.h"
#include "app/menubar/UrlOpener.h"
#include "app/settings/AppSettings.h"
#include "app/tour/Onboarding.h"
#include "app/tour/TourStep.h"
#include "base/DefaultsStore.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeScheduler.h"
#include "tests/app/exchange/FakeFilePicker.h"
#include "tests/app/support/RecordingHud.h"
#include "tests/app/support/TempFolder.h"
#include "tests/support/Gallery.h"
#include "tests/support/QtEnvironment.h"

namespace app {
namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment();

struct RecordingServices final : SettingsServices {
    std::vector<std::string> calls;
    void appearanceChanged(const std::string& mode, const std::string& accent) override {
        calls.push_back("appearance " + mode + " " + accent);
    }
    void keywordExpansionChanged(bool on) override { calls.push_back(call("keywords", on)); }
    void floatingPillChanged(bool on) override { calls.push_back(call("pill", on)); }
    void screenshotFilesChanged(bool on) override { calls.push_back(call("screenshots", on)); }
    void iCloudSyncChanged(bool on) override { calls.push_back(call("sync", on)); }
    static std::string call(const char* what, bool on) {
        return std::string(what) + (on ? " on" : " off");
    }
};

class RecordingOpener final : public UrlOpener {
public:
    std::vector<QString> opened;
    bool open(const QUrl& url) override {
        opened.push_back(url.toString(QUrl::FullyEncoded));
        return true;
    }
};

class FakeSync final : public SyncStatusSource {
public:
    QString text = QStringLiteral("Sync off");
    QString statusText() const override { return text; }
    void publish(const QString& next) {
        text = next;
        emit statusChanged();
    }
};

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SettingsViewTest : ::testing::Test {
    testing::TempFolder folder;
    base::FakeClock clock{1'700'000'000.0, 1000.0};
    platform::fake::FakeScheduler scheduler{&clock};
    testing::RecordingHud hud{scheduler};
    core::ClipStore store{folder.path() / "data", clock};
    std::filesystem::path defaultsFile = folder.path() / "defaults.json";
    std::unique_ptr<base::DefaultsStore> defaults;
    platform::fake::FakeLoginItems loginItems;
    std::unique_ptr<AppSettings> settings;
    RecordingServices hooks;
    testing::FakeFilePicker picker;
    StowboxTransfer transfer{store,
                             picker,
                             base::Executor::inlineExecutor(),
                             base::Executor::inlineExecutor(),
                             clock,
                             folder.path() / "tmp"};
    RecordingOpener opener;
    FakeSync sync;
    int replays = 0;
    std::map<std::string, int> changes;

    void open(std::map<std::string, base::DefaultsValue> stored = {}) {
        {
            base::DefaultsStore seed(defaultsFile);
            for (const auto& [key, value] : stored) seed.set(key, value);
        }
        defaults = std::make_unique<base::DefaultsStore>(defaultsFile);
        settings = std::make_unique<AppSettings>(*defaults, store, loginItems);
        settings->setServices(&hooks);
        QObject::connect(settings.get(), &AppSettings::settingChanged,
                         [this](const QString& key) { ++changes[key.toStdString()]; });
    }
    std::unique_ptr<SettingsView> makeView(bool withSync = true) {
        SettingsView::Services services{*settings,
                                        transfer,
                                        opener,
                                        withSync ? &sync : nullptr,
                                        [this] { ++replays; },
                                        "/home/someone/Pictures/Screenshots"};
        auto view = std::make_unique<SettingsView>(services);
        view->resize(380, 480);
        return view;
    }
    template <typename T = QWidget>
    T* find(const SettingsView& view, const char* name) {
        return view.findChild<T*>(QString::fromLatin1(name));
    }
    std::optional<base::DefaultsValue> onDisk(const std::string& key) {
        return base::DefaultsStore(defaultsFile).object(key);
    }
};

TEST_F(SettingsViewTest, OpeningWritesNothingAndShowsStoredValuesAsNearAsItCan) {
    open({{"maxHistoryItems", int64_t{500}},
          {"retentionDays", int64_t{14}},
          {"appearanceMode", std::string("sepia")},
          {"accentColorName", std::string("Teal")},
          {"keywordExpansion", true},
          {"ignoredBundleIds", std::vector<std::string>{"a.b", "c.d"}}});
    const std::string before = fileText(defaultsFile);
    const auto modified = std::filesystem::last_write_time(defaultsFile);
    auto view = makeView();
    view->show();
    QCoreApplication::processEvents();
    settings->setCapturePaused(true);  // a refresh from outside writes nothing either
    QCoreApplication::processEvents();

    EXPECT_EQ(fileText(defaultsFile), before);
    EXPECT_EQ(std::filesystem::last_write_time(defaultsFile), modified);
    EXPECT_TRUE(hooks.calls.empty());
    EXPECT_EQ(find<QLabel>(*view, "historyLimitLabel")->text(), "Keep up to 500 history items");
    EXPECT_EQ(find<QComboBox>(*view, "retentionPicker")->currentIndex(), -1);
    EXPECT_EQ(find<QComboBox>(*view, "themePicker")->currentText(), "Follow System");
    EXPECT_EQ(find<QPlainTextEdit>(*view, "ignoredAppsEditor")->toPlainText(), "a.b\nc.d");
    EXPECT_TRUE(find<QAbstractButton>(*view, "keywordExpansionToggle")->isChecked());
    for (const auto& accent : kit::accents()) {
        EXPECT_FALSE(view->findChild<AccentSwatches*>()->swatch(accent.name)->isSelected());
    }
    EXPECT_EQ(settings->maxHistoryItems(), 500);
    EXPECT_EQ(settings->retentionDays(), 14);
    EXPECT_EQ(settings->appearanceMode(), "sepia");
}

TEST_F(SettingsViewTest, EachSwitchWritesItsSettingOnceAndRunsItsHook) {
    open();
    auto view = makeView();
    struct Row {
        const char* control;
        const char* key;
        bool before;
        std::optional<std::string> hook;
    };
    const std::vector<Row> rows = {
        {"secretAutoExpiryToggle", "secretAutoExpiry", true, std::nullopt},
        {"organizeAfterCaptureToggle", "organizeAfterCapture", true, std::nullopt},
        {"keywordExpansionToggle", "keywordExpansion", false, "keywords on"},
        {"showCaptureToastsToggle", "showCaptureToasts", true, std::nullopt},
        {"showFloatingPillToggle", "showFloatingPill", false, "pill on"},
        {"captureScreenshotFilesToggle", "captureScreenshotFiles", false, "screenshots on"},
        {"syncToggle", "iCloudSync", false, "sync on"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        auto* control = find<QAbstractButton>(*view, row.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->isChecked(), row.before);
        hooks.calls.clear();
        changes.clear();
        control->click();
        EXPECT_EQ(control->isChecked(), !row.before);
        EXPECT_EQ(changes, (std::map<std::string, int>{{row.key, 1}}));
        EXPECT_EQ(onDisk(row.key), base::DefaultsValue(!row.before));
        if (row.hook) {
            EXPECT_EQ(hooks.calls, std::vector<std::string>{*row.hook});
        } else {
            EXPECT_TRUE(hooks.calls.empty());
        }
    }
    // The desktop has no screenshot thumbnail switch, so the form shows none.
    for (QLabel* label : view->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains("thumbnail")) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains("macOS")) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains("Mac")) << label->text().toStdString();
    }
    EXPECT_EQ(find<QLabel>(*view, "screenshotFolderCaption")->text(),
              "Watches your screenshot folder (/home/someone/Pictures/Screenshots) and "
              "OCR-indexes new shots.");
}

TEST_F(SettingsViewTest, PickersStoreTheirValues) {
    open();
    auto view = makeView();
    auto choose = [&](const char* name, const QString& text) {
        auto* combo = find<QComboBox>(*view, name);
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    const std::vector<std::pair<QString, int64_t>> retention = {
        {"1 week", 7}, {"1 year", 365}, {"1 month", 30}, {"1 day", 1}, {"Never (keep forever)", 0}};
    for (const auto& [text, days] : retention) {
        choose("retentionPicker", text);
        EXPECT_EQ(settings->retentionDays(), days);
        EXPECT_EQ(onDisk("retentionDays"), base::DefaultsValue(days));
    }
    hooks.calls.clear();
    choose("themePicker", "Dark");
    EXPECT_EQ(onDisk("appearanceMode"), base::DefaultsValue(std::string("dark")));
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"appearance dark system"});
    choose("themePicker", "Follow System");
    EXPECT_EQ(onDisk("appearanceMode"), base::DefaultsValue(std::string("system")));
}

TEST_F(SettingsViewTest, HistoryStepperMovesByAThousandWithinItsBounds) {
    open({{"maxHistoryItems", int64_t{500}}});
    auto view = makeView();
    auto* up = find<QToolButton>(*view, "historyLimitUp");
    auto* down = find<QToolButton>(*view, "historyLimitDown");
    auto* label = find<QLabel>(*view, "historyLimitLabel");
    EXPECT_FALSE(down->isEnabled());
    up->click();
    EXPECT_EQ(settings->maxHistoryItems(), 1500);
    down->click();
    EXPECT_EQ(settings->maxHistoryItems(), 1000);
    EXPECT_FALSE(down->isEnabled());
    EXPECT_EQ(store.retentionLimit(), 1000);

    settings->setMaxHistoryItems(99000);
    up->click();
    EXPECT_EQ(settings->maxHistoryItems(), 100000);
    EXPECT_EQ(label->text(), "Keep up to 100000 history items");
    EXPECT_FALSE(up->isEnabled());
    changes.clear();
    up->click();  // disabled: nothing
    EXPECT_TRUE(changes.empty());
    down->click();
    EXPECT_EQ(onDisk("maxHistoryItems"), base::DefaultsValue(int64_t{99000}));
}

TEST_F(SettingsViewTest, EditorTextBecomesTheIgnoredApps) {
    struct Row {
        const char* name;
        QString text;
        std::vector<std::string> ids;
    };
    const std::vector<Row> rows = {
        {"BlankLinesAndSpaces",
         "com.a\n\n   \n  com.b  \n\tcom.c\t\n",
         {"com.a", "com.b", "com.c"}},
        {"DuplicatesStay", "x\nx", {"x", "x"}},
        {"InnerSpacesStay", " Proton Pass ", {"Proton Pass"}},
        {"NonLatin", "приложение.app", {"приложение.app"}},
        {"Cleared", "", {}},
    };
    open();
    auto view = makeView();
    auto* editor = find<QPlainTextEdit>(*view, "ignoredAppsEditor");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SettingsView::parseIgnoredText(row.text), row.ids);
        editor->setPlainText(row.text);
        EXPECT_EQ(settings->ignoredBundleIds(), row.ids);
        EXPECT_EQ(onDisk("ignoredBundleIds"), base::DefaultsValue(row.ids));
        // The editor keeps what the user typed; the setting does not write back into it.
        EXPECT_EQ(editor->toPlainText(), row.text);
    }
}

TEST_F(SettingsViewTest, SwatchesRingTheChosenAccent) {
    open({{"accentColorName", std::string("teal")}});
    auto view = makeView();
    auto* swatches = view->findChild<AccentSwatches*>();
    std::vector<QString> tips;
    for (const auto& accent : kit::accents()) {
        auto* swatch = swatches->swatch(accent.name);
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->isSelected(), accent.name == "teal");
        tips.push_back(swatch->toolTip());
    }
    EXPECT_EQ(tips, (std::vector<QString>{"System", "Blue", "Purple", "Pink", "Red", "Orange",
                                          "Green", "Teal", "Indigo"}));
    changes.clear();
    swatches->swatch("pink")->click();
    EXPECT_TRUE(swatches->swatch("pink")->isSelected());
    EXPECT_FALSE(swatches->swatch("teal")->isSelected());
    EXPECT_EQ(onDisk("accentColorName"), base::DefaultsValue(std::string("pink")));
    EXPECT_EQ(changes, (std::map<std::string, int>{{"accentColorName", 1}}));
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"appearance system pink"});
    // "system" is drawn in the desktop's accent.
    EXPECT_EQ(kit::accentColor("system", false), kit::systemAccent(false));
}

TEST_F(SettingsViewTest, SyncRowShowsOnlyWithASyncServiceAndFollowsIt) {
    open();
    {
        auto without = makeView(/*withSync=*/false);
        EXPECT_EQ(find<QAbstractButton>(*without, "syncToggle"), nullptr);
        EXPECT_EQ(without->findChild<SyncStatusRow*>(), nullptr);
    }
    auto view = makeView();
    view->show();
    auto* row = view->findChild<SyncStatusRow*>();
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isVisible());
    find<QAbstractButton>(*view, "syncToggle")->click();
    EXPECT_TRUE(row->isVisible());
    sync.publish("Sync starting\u2026");
    EXPECT_EQ(row->text(), "Sync starting\u2026");
    sync.publish("Sync active");
    EXPECT_EQ(row->text(), "Sync active");
    find<QAbstractButton>(*view, "syncToggle")->click();
    EXPECT_FALSE(row->isVisible());
}

TEST_F(SettingsViewTest, AChangeMadeElsewhereShowsAtOnce) {
    open();
    auto view = makeView();
    settings->setKeywordExpansion(true);  // as the tour's snippet step does
    EXPECT_TRUE(find<QAbstractButton>(*view, "keywordExpansionToggle")->isChecked());
    settings->setRetentionDays(30);
    EXPECT_EQ(find<QComboBox>(*view, "retentionPicker")->currentText(), "1 month");
}

TEST_F(SettingsViewTest, AFailedLoginItemChangeShowsTheRealStateAndTheReason) {
    open();
    auto view = makeView();
    auto* toggle = find<QAbstractButton>(*view, "launchAtLoginToggle");
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(loginItems.enabled);

    loginItems.failure =
        base::Error{base::ErrorCode::unavailable, "cannot write the autostart entry"};
    base::setOutSink([](std::string_view) {});
    toggle->click();
    base::setOutSink(nullptr);
    scheduler.runPending();
    EXPECT_TRUE(toggle->isChecked());  // still registered
    ASSERT_EQ(hud.lines.size(), 1u);
    EXPECT_EQ(hud.lines[0].message,
              "Launch at login unavailable: cannot write the autostart entry");
}

TEST_F(SettingsViewTest, LinksReplayAndTransfer) {
    open();
    store.createSnippet({.name = "Greeting", .text = "hello", .keyword = std::string(":hey")});
    auto view = makeView();
    for (const char* link : {"reportIssueLink", "sendFeedbackLink", "enquiriesLink"}) {
        find<QAbstractButton>(*view, link)->click();
    }
    const QString to = QStringLiteral("mailto:") + QString::fromUtf8(tour::supportAddress().data());
    EXPECT_EQ(opener.opened, (std::vector<QString>{to + "?subject=Quorvel%20issue%20report",
                                                   to + "?subject=Quorvel%20feedback",
                                                   to + "?subject=Quorvel%20enquiry"}));
    find<QPushButton>(*view, "replayTourButton")->click();
    EXPECT_EQ(replays, 1);

    // Export: the popover (and with it the form) is gone by the time the result arrives.
    find<QPushButton>(*view, "exportButton")->click();
    ASSERT_EQ(picker.saveRequests, 1);
    const QString archive = QString::fromStdString((folder.path() / "out.quorvel").string());
    view.reset();
    picker.chooseSave(archive, 0);
    scheduler.runPending();
    ASSERT_EQ(hud.lines.size(), 1u);
    EXPECT_EQ(hud.lines[0].symbol, "square.and.arrow.up");
    EXPECT_FALSE(hud.lines[0].message.empty());

    view = makeView();
    find<QPushButton>(*view, "importButton")->click();
    ASSERT_EQ(picker.openRequests, 1);
    picker.chooseOpen(archive);
    scheduler.runPending();
    ASSERT_EQ(hud.lines.size(), 2u);
    EXPECT_EQ(hud.lines[1].symbol, "square.and.arrow.down");
    EXPECT_FALSE(hud.lines[1].message.empty());
}

TEST_F(SettingsViewTest, ReplayWithoutACallbackStartsTheTourAtItsFirstStep) {
    open({{"onboardingShown", true}});
    base::NotificationCenter center;
    platform::fake::FakeKeySender keySender;
    TourModel::Services tour{center,   scheduler.executor(), scheduler, keySender, *defaults, store,
                             *settings};
    Onboarding::install(&tour);
    SettingsView::Services services{*settings, transfer, opener, nullptr, {}, {}};
    SettingsView view(services);
    find<QPushButton>(view, "replayTourButton")->click();
    ASSERT_NE(Onboarding::model(), nullptr);
    EXPECT_EQ(Onboarding::model()->step(), TourStep::permission);
    Onboarding::discard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Onboarding::install(nullptr);
}

// --- gallery ------------------------------------------------------------------------------------

QString galleryPath(const QString& file) {
    return testsupport::galleryFile(QStringLiteral("settingsform/") + file);
}

TEST_F(SettingsViewTest, Gallery) {
    open(
        {{"accentColorName", std::string("teal")},
         {"iCloudSync", true},
         {"keywordExpansion", true},
         {"ignoredBundleIds", std::vector<std::string>{
                                  "org.keepassxc.KeePassXC", "приложение.пароли",
                                  "com.example.a-very-long-application-identifier-that-runs-on"}}});
    sync.publish("Synced 5:46\u202FPM");
    for (bool dark : {false, true}) {
        kit::applyAppearance(dark ? kit::Appearance::Dark : kit::Appearance::Light);
        for (int width : {380, 340}) {
            auto view = makeView();
            view->resize(width, 480);
            view->setPalette(kit::Theme::current().palette());
            view->setAutoFillBackground(true);
            view->show();
            QCoreApplication::processEvents();
            const QString suffix = QStringLiteral("%1%2.png")
                                       .arg(width == 380 ? "" : "narrow-")
                                       .arg(dark ? "dark" : "light");
            ASSERT_TRUE(view->grab().save(galleryPath("form-top-" + suffix)));
            QScrollBar* bar = view->scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum() / 2);
            QCoreApplication::processEvents();
            ASSERT_TRUE(view->grab().save(galleryPath("form-middle-" + suffix)));
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
            ASSERT_TRUE(view->grab().save(galleryPath("form-bottom-" + suffix)));
        }
    }
    kit::applyAppearance(kit::Appearance::Light);
}

}  // namespace
}  // namespace app
