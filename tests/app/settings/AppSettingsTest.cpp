// The settings object: what each key reads as (absent, wrong type, stored), that every
// assignment saves and runs its hook (also for an equal value), and the appearance and accent.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QPalette>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/kit/Theme.h"
#include "app/settings/AppSettings.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "base/Log.h"
#include "core/ClipStore.h"
#include "core/SecretDetector.h"
#include "platform/fake/FakeLoginItems.h"
#include "tests/app/support/TempFolder.h"

namespace app {
namespace {

using base::DefaultsValue;
using ::testing::ElementsAre;

class RecordingServices final : public SettingsServices {
public:
    std::vector<std::string> calls;
    // Called with the setting's defaults key at each hook.
    std::function<void(const std::string& key)> probe;

    void keywordExpansionChanged(bool on) override {
        record("keywordExpansion", "keywordExpansion", on);
    }
    void floatingPillChanged(bool on) override { record("floatingPill", "showFloatingPill", on); }
    void screenshotFilesChanged(bool on) override {
        record("screenshotFiles", "captureScreenshotFiles", on);
    }
    void iCloudSyncChanged(bool on) override { record("iCloudSync", "iCloudSync", on); }
    // As the program's services do: the kit's theme takes both.
    void appearanceChanged(const std::string& mode, const std::string& accent) override {
        calls.push_back("appearance=" + mode + "/" + accent);
        kit::setAccentName(QString::fromStdString(accent));
        kit::applyAppearance(kit::appearanceFromString(QString::fromStdString(mode)));
    }

private:
    void record(const std::string& name, const std::string& key, bool on) {
        calls.push_back(name + (on ? "=on" : "=off"));
        if (probe) probe(key);
    }
};

class AppSettingsTest : public ::testing::Test {
protected:
    AppSettingsTest()
        : defaultsFile_(folder_.path() / "defaults.json"),
          defaults_(std::make_unique<base::DefaultsStore>(defaultsFile_)),
          store_(folder_.path() / "data", clock_) {
        core::SecretDetector::autoExpiryEnabled = true;
    }
    ~AppSettingsTest() override { core::SecretDetector::autoExpiryEnabled = true; }

    AppSettings& settings() {
        if (!settings_) {
            settings_ = std::make_unique<AppSettings>(*defaults_, store_, loginItems_);
            QObject::connect(settings_.get(), &AppSettings::settingChanged,
                             [this](const QString& key) { changes_.push_back(key.toStdString()); });
        }
        return *settings_;
    }
    // What another process would read from the file now.
    base::DefaultsStore onDisk() const { return base::DefaultsStore(defaultsFile_); }

    testing::TempFolder folder_;
    std::filesystem::path defaultsFile_;
    std::unique_ptr<base::DefaultsStore> defaults_;
    base::FakeClock clock_;
    core::ClipStore store_;
    platform::fake::FakeLoginItems loginItems_;
    std::unique_ptr<AppSettings> settings_;
    std::vector<std::string> changes_;
};

// Every saved setting read back as a defaults value, so one table covers them all.
DefaultsValue read(const AppSettings& s, const std::string& key) {
    if (key == "maxHistoryItems") return s.maxHistoryItems();
    if (key == "ignoredBundleIds") return s.ignoredBundleIds();
    if (key == "secretAutoExpiry") return s.secretAutoExpiry();
    if (key == "organizeAfterCapture") return s.organizeAfterCapture();
    if (key == "retentionDays") return s.retentionDays();
    if (key == "appearanceMode") return s.appearanceMode();
    if (key == "accentColorName") return s.accentColorName();
    if (key == "keywordExpansion") return s.keywordExpansion();
    if (key == "showCaptureToasts") return s.showCaptureToasts();
    if (key == "showFloatingPill") return s.showFloatingPill();
    if (key == "captureScreenshotFiles") return s.captureScreenshotFiles();
    if (key == "iCloudSync") return s.iCloudSync();
    ADD_FAILURE() << "no reader for " << key;
    return false;
}

struct ReadCase {
    const char* name;
    std::string key;
    std::optional<DefaultsValue> stored;
    DefaultsValue expected;
};

using Strings = std::vector<std::string>;

TEST_F(AppSettingsTest, EachKeyReadsAbsentWrongTypeAndStoredValues) {
    const Strings defaultsIds = AppSettings::defaultIgnoredBundleIds();
    const std::vector<ReadCase> cases = {
        {"limitAbsent", "maxHistoryItems", std::nullopt, int64_t{10000}},
        {"limitZero", "maxHistoryItems", int64_t{0}, int64_t{10000}},
        {"limitStored", "maxHistoryItems", int64_t{500}, int64_t{500}},
        {"limitNumericText", "maxHistoryItems", std::string("750"), int64_t{750}},
        {"limitDoubleTruncated", "maxHistoryItems", 1500.7, int64_t{1500}},
        {"limitWrongType", "maxHistoryItems", Strings{"x"}, int64_t{10000}},
        {"limitNegativePassedOn", "maxHistoryItems", int64_t{-5}, int64_t{-5}},
        {"idsAbsent", "ignoredBundleIds", std::nullopt, defaultsIds},
        {"idsWrongType", "ignoredBundleIds", std::string("com.x"), defaultsIds},
        {"idsStored", "ignoredBundleIds", Strings{"a", "b"}, Strings{"a", "b"}},
        {"idsStoredEmpty", "ignoredBundleIds", Strings{}, Strings{}},
        {"expiryAbsent", "secretAutoExpiry", std::nullopt, true},
        {"expiryAsString", "secretAutoExpiry", std::string("false"), true},
        {"expiryAsInteger", "secretAutoExpiry", int64_t{0}, true},
        {"expiryStored", "secretAutoExpiry", false, false},
        {"organizeAbsent", "organizeAfterCapture", std::nullopt, true},
        {"organizeWrongType", "organizeAfterCapture", int64_t{0}, true},
        {"organizeStored", "organizeAfterCapture", false, false},
        {"daysAbsent", "retentionDays", std::nullopt, int64_t{0}},
        {"daysStored", "retentionDays", int64_t{30}, int64_t{30}},
        {"daysAsText", "retentionDays", std::string("30"), int64_t{0}},
        {"daysAsBoolean", "retentionDays", true, int64_t{0}},
        {"appearanceAbsent", "appearanceMode", std::nullopt, std::string("system")},
        {"appearanceStored", "appearanceMode", std::string("dark"), std::string("dark")},
        {"appearanceNumber", "appearanceMode", int64_t{5}, std::string("5")},
        {"appearanceWrongType", "appearanceMode", Strings{"dark"}, std::string("system")},
        {"accentAbsent", "accentColorName", std::nullopt, std::string("system")},
        {"accentStored", "accentColorName", std::string("teal"), std::string("teal")},
        {"accentWrongType", "accentColorName", true, std::string("system")},
        {"expansionAbsent", "keywordExpansion", std::nullopt, false},
        {"expansionWrongType", "keywordExpansion", int64_t{1}, false},
        {"expansionStored", "keywordExpansion", true, true},
        {"toastsAbsent", "showCaptureToasts", std::nullopt, true},
        {"toastsWrongType", "showCaptureToasts", std::string("no"), true},
        {"toastsStored", "showCaptureToasts", false, false},
        {"pillAbsent", "showFloatingPill", std::nullopt, false},
        {"pillWrongType", "showFloatingPill", std::string("true"), false},
        {"pillStored", "showFloatingPill", true, true},
        {"shotsAbsent", "captureScreenshotFiles", std::nullopt, false},
        {"shotsWrongType", "captureScreenshotFiles", 1.0, false},
        {"shotsStored", "captureScreenshotFiles", true, true},
        {"syncAbsent", "iCloudSync", std::nullopt, false},
        {"syncWrongType", "iCloudSync", int64_t{1}, false},
        {"syncStored", "iCloudSync", true, true},
    };
    for (const ReadCase& c : cases) {
        base::DefaultsStore defaults(folder_.path() / (std::string(c.name) + ".json"));
        if (c.stored) {
            ASSERT_TRUE(defaults.set(c.key, *c.stored));
        }
        AppSettings s(defaults, store_, loginItems_);
        EXPECT_EQ(read(s, c.key), c.expected) << c.name;
    }
}

TEST_F(AppSettingsTest, AnEmptyStoreGivesTheDefaultsAndCreatingRunsNoHook) {
    RecordingServices services;
    AppSettings& s = settings();
    s.setServices(&services);
    EXPECT_EQ(s.maxHistoryItems(), 10000);
    EXPECT_THAT(
        Strings(s.ignoredBundleIds().begin(), s.ignoredBundleIds().begin() + 5),
        ElementsAre("com.1password.1password", "com.agilebits.onepassword7",
                    "com.bitwarden.desktop", "com.apple.keychainaccess", "com.apple.Passwords"));
    EXPECT_FALSE(s.capturePaused());
    EXPECT_FALSE(s.launchAtLogin());
    EXPECT_FALSE(s.disableSystemThumbnail());
    EXPECT_FALSE(s.appearance().has_value());
    EXPECT_EQ(kit::currentAppearance(), kit::Appearance::System);
    // Nothing was saved, applied or registered.
    EXPECT_FALSE(std::filesystem::exists(defaultsFile_));
    EXPECT_TRUE(loginItems_.calls.empty());
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(store_.retentionLimit(), 10000);
}

TEST_F(AppSettingsTest, DefaultIgnoredAppsCoverLinuxPasswordManagers) {
    const Strings& ids = AppSettings::defaultIgnoredBundleIds();
    for (const char* id : {"org.keepassxc.KeePassXC", "KeePassXC", "1password", "bitwarden",
                           "org.gnome.seahorse.Application", "org.gnome.World.Secrets"}) {
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    }
}

TEST_F(AppSettingsTest, EveryAssignmentSavesAtOnceAlsoAnEqualValue) {
    AppSettings& s = settings();
    s.setMaxHistoryItems(1000);
    s.setIgnoredBundleIds({"org.example.App"});
    s.setSecretAutoExpiry(true);  // equal to the default, saved all the same
    s.setOrganizeAfterCapture(false);
    s.setRetentionDays(7);
    s.setAppearanceMode("light");
    s.setAccentColorName("green");
    s.setKeywordExpansion(true);
    s.setShowCaptureToasts(false);
    s.setShowFloatingPill(true);
    s.setCaptureScreenshotFiles(true);
    s.setICloudSync(false);  // equal to the default
    s.setCapturePaused(true);
    s.setDisableSystemThumbnail(true);

    const base::DefaultsStore disk = onDisk();
    EXPECT_EQ(disk.object("maxHistoryItems"), DefaultsValue(int64_t{1000}));
    EXPECT_EQ(disk.object("ignoredBundleIds"), DefaultsValue(Strings{"org.example.App"}));
    EXPECT_EQ(disk.object("secretAutoExpiry"), DefaultsValue(true));
    EXPECT_EQ(disk.object("organizeAfterCapture"), DefaultsValue(false));
    EXPECT_EQ(disk.object("retentionDays"), DefaultsValue(int64_t{7}));
    EXPECT_EQ(disk.object("appearanceMode"), DefaultsValue(std::string("light")));
    EXPECT_EQ(disk.object("accentColorName"), DefaultsValue(std::string("green")));
    EXPECT_EQ(disk.object("keywordExpansion"), DefaultsValue(true));
    EXPECT_EQ(disk.object("showCaptureToasts"), DefaultsValue(false));
    EXPECT_EQ(disk.object("showFloatingPill"), DefaultsValue(true));
    EXPECT_EQ(disk.object("captureScreenshotFiles"), DefaultsValue(true));
    EXPECT_EQ(disk.object("iCloudSync"), DefaultsValue(false));
    // Never saved: the pause, and the two settings the desktop keeps.
    EXPECT_FALSE(disk.object("capturePaused"));
    EXPECT_FALSE(disk.object("disableSystemThumbnail"));
    EXPECT_FALSE(disk.object("launchAtLogin"));
    EXPECT_TRUE(s.capturePaused());
    EXPECT_FALSE(s.disableSystemThumbnail());

    // A new object (the next launch) reads what was saved, with the pause off again.
    AppSettings next(*defaults_, store_, loginItems_);
    EXPECT_EQ(next.maxHistoryItems(), 1000);
    EXPECT_EQ(next.appearanceMode(), "light");
    EXPECT_TRUE(next.showFloatingPill());
    EXPECT_FALSE(next.capturePaused());

    EXPECT_THAT(changes_, ElementsAre("maxHistoryItems", "ignoredBundleIds", "secretAutoExpiry",
                                      "organizeAfterCapture", "retentionDays", "appearanceMode",
                                      "accentColorName", "keywordExpansion", "showCaptureToasts",
                                      "showFloatingPill", "captureScreenshotFiles", "iCloudSync",
                                      "capturePaused", "disableSystemThumbnail"));
}

TEST_F(AppSettingsTest, CoreHooksPushTheLimitAndTheExpirySwitch) {
    AppSettings& s = settings();
    s.setMaxHistoryItems(500);
    EXPECT_EQ(store_.retentionLimit(), 500);
    // Values are passed on unbounded; the store's int takes the largest it can hold.
    s.setMaxHistoryItems(int64_t{1} << 40);
    EXPECT_EQ(store_.retentionLimit(), std::numeric_limits<int>::max());
    EXPECT_EQ(onDisk().object("maxHistoryItems"), DefaultsValue(int64_t{1} << 40));

    s.setSecretAutoExpiry(false);
    EXPECT_FALSE(core::SecretDetector::autoExpiryEnabled);
    EXPECT_FALSE(core::SecretDetector::expiryDate("123456", clock_).has_value());
    s.setSecretAutoExpiry(true);
    EXPECT_TRUE(core::SecretDetector::autoExpiryEnabled);
}

TEST_F(AppSettingsTest, LoweringTheLimitDeletesNothingUntilTheNextInsert) {
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(store_.insert("clip " + std::to_string(i), core::ClipKind::text));
        clock_.advance(1);
    }
    settings().setMaxHistoryItems(2);
    EXPECT_EQ(store_.fetchHistory(100).size(), 5u);
    ASSERT_TRUE(store_.insert("clip 5", core::ClipKind::text));
    EXPECT_EQ(store_.fetchHistory(100).size(), 2u);
}

TEST_F(AppSettingsTest, ServiceHooksRunOnEveryAssignmentAfterSaving) {
    RecordingServices services;
    AppSettings& s = settings();
    s.setServices(&services);
    // Each hook runs after its value has been saved.
    std::vector<std::optional<bool>> savedWhenCalled;
    services.probe = [&](const std::string& key) {
        savedWhenCalled.push_back(onDisk().boolean(key));
    };
    s.setKeywordExpansion(true);
    s.setKeywordExpansion(true);
    s.setShowFloatingPill(false);
    s.setCaptureScreenshotFiles(true);
    s.setCaptureScreenshotFiles(false);
    s.setICloudSync(true);
    EXPECT_THAT(services.calls,
                ElementsAre("keywordExpansion=on", "keywordExpansion=on", "floatingPill=off",
                            "screenshotFiles=on", "screenshotFiles=off", "iCloudSync=on"));
    EXPECT_THAT(savedWhenCalled, ElementsAre(true, true, false, true, false, true));
    // Without services the value is still saved.
    s.setServices(nullptr);
    s.setKeywordExpansion(false);
    EXPECT_EQ(onDisk().object("keywordExpansion"), DefaultsValue(false));
    EXPECT_EQ(services.calls.size(), 6u);
}

TEST_F(AppSettingsTest, LaunchAtLoginGoesToTheLoginItemsAndReportsAFailure) {
    loginItems_.enabled = true;
    AppSettings& s = settings();
    EXPECT_TRUE(s.launchAtLogin());
    s.setLaunchAtLogin(true);
    s.setLaunchAtLogin(false);
    EXPECT_THAT(loginItems_.calls, ElementsAre("register", "unregister"));
    EXPECT_FALSE(loginItems_.enabled);

    std::vector<std::string> lines;
    base::setOutSink([&lines](std::string_view line) { lines.emplace_back(line); });
    loginItems_.failure =
        base::Error{base::ErrorCode::unavailable,
                    "cannot write /x/autostart/quorvel.desktop: Read-only file system"};
    s.setLaunchAtLogin(true);
    base::setOutSink(nullptr);
    EXPECT_THAT(lines, ElementsAre("Launch at login unavailable: cannot write "
                                   "/x/autostart/quorvel.desktop: Read-only file system"));
}

TEST_F(AppSettingsTest, AFailedLoginItemChangeShowsTheRealState) {
    AppSettings& s = settings();
    std::vector<std::string> failures;
    std::vector<bool> seenOnChange;
    QObject::connect(&s, &AppSettings::launchAtLoginFailed,
                     [&](const QString& reason) { failures.push_back(reason.toStdString()); });
    QObject::connect(&s, &AppSettings::settingChanged, [&](const QString& key) {
        if (key == "launchAtLogin") seenOnChange.push_back(s.launchAtLogin());
    });
    base::setOutSink([](std::string_view) {});
    loginItems_.failure = base::Error{base::ErrorCode::io, "cannot write the autostart entry"};
    s.setLaunchAtLogin(true);
    base::setOutSink(nullptr);
    EXPECT_FALSE(s.launchAtLogin());
    EXPECT_THAT(failures, ElementsAre("cannot write the autostart entry"));
    EXPECT_THAT(seenOnChange, ElementsAre(false));

    loginItems_.failure.reset();
    s.setLaunchAtLogin(true);
    EXPECT_TRUE(s.launchAtLogin());
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(AppSettingsTest, AccentGoesToTheThemeAndMatchesNamesExactly) {
    RecordingServices services;
    AppSettings& s = settings();
    s.setServices(&services);
    s.setAccentColorName("system");
    const QColor desktop = kit::Theme::current().accent();
    s.setAccentColorName("purple");
    const QColor purple = kit::Theme::current().accent();
    EXPECT_NE(purple, desktop);
    s.setAccentColorName("orange");
    EXPECT_NE(kit::Theme::current().accent(), purple);
    for (const char* other : {"Purple", "", "magenta"}) {
        s.setAccentColorName(other);
        EXPECT_EQ(kit::Theme::current().accent(), desktop) << other;
    }
    EXPECT_EQ(services.calls.front(), "appearance=system/system");
    EXPECT_EQ(services.calls.back(), "appearance=system/magenta");
}

struct AppearanceCase {
    std::string mode;
    std::optional<kit::Appearance> window;
    kit::Appearance theme;
};

TEST_F(AppSettingsTest, AppearanceModesMapToLightDarkOrTheDesktop) {
    RecordingServices services;
    AppSettings& s = settings();
    s.setServices(&services);
    const std::vector<AppearanceCase> cases = {
        {"dark", kit::Appearance::Dark, kit::Appearance::Dark},
        {"light", kit::Appearance::Light, kit::Appearance::Light},
        {"dark", kit::Appearance::Dark, kit::Appearance::Dark},
        {"Dark", std::nullopt, kit::Appearance::System},
        {"light", kit::Appearance::Light, kit::Appearance::Light},
        {"system", std::nullopt, kit::Appearance::System},
        {"", std::nullopt, kit::Appearance::System},
    };
    for (const AppearanceCase& c : cases) {
        s.setAppearanceMode(c.mode);
        EXPECT_EQ(s.appearance(), c.window) << c.mode;
        // The hook ran: the theme holds the new appearance, even without an application.
        EXPECT_EQ(kit::currentAppearance(), c.theme) << c.mode;
    }
}

TEST_F(AppSettingsTest, AppearanceRepaintsTheApplication) {
    testing::ScopedEnv platform("QT_QPA_PLATFORM", std::string("offscreen"));
    testing::ScopedEnv scheme("QUORVEL_COLOR_SCHEME", std::string("light"));
    RecordingServices services;
    AppSettings& s = settings();
    s.setServices(&services);
    int argc = 1;
    char name[] = "app_settings_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    s.setAppearanceMode("dark");
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 160);
    s.setAppearanceMode("light");
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 160);
    s.setAppearanceMode("dark");
    s.setAppearanceMode("unknown");  // follows the desktop, which is light here
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 160);
}

}  // namespace
}  // namespace app
