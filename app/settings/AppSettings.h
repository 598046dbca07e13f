#pragma once
// AppSettings: the program's one settings object. Every user preference is read from the
// defaults store when the object is created and saved under its own key at every assignment,
// also of an equal value; where another part of the program must change state, the setting's
// hook runs synchronously before the setter returns. Creating the object runs no hook: process
// start and the application delegate apply what must be applied at launch.
//
// Three settings are not kept in the defaults store: `capturePaused` is never saved (false at
// each launch), `launchAtLogin` lives in the desktop's autostart entries, and
// `disableSystemThumbnail` has no counterpart on this desktop: it reads false and assigning it
// changes nothing.
//
// The hooks that start or stop a service (keyword expansion, the pill, the screenshot watcher,
// sync) and apply the appearance call the SettingsServices given to setServices(); without one
// they do nothing. The settings are values only: the UI kit is the services' business.
//
// An identity; one instance per process, built and installed by the composition root
// (AppServices) and never destroyed; tests build their own over their own collaborators. Main
// thread only; no lock. Views observe it through settingChanged(), emitted after every assignment
// and its hook.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "platform/Appearance.h"

namespace base {
class DefaultsStore;
}
namespace core {
class ClipStore;
}
namespace platform {
class LoginItems;
}

namespace app {

// What the service settings switch on and off; filled by the application once its services
// exist. Each is called after the new value has been saved, on every assignment.
class SettingsServices {
public:
    virtual ~SettingsServices() = default;
    // Makes `appearanceMode` ("light", "dark", else the desktop's) and the accent named
    // `accentName` the process-wide ones that windows paint with; called by applyAppearance()
    // and by every assignment of either setting.
    virtual void appearanceChanged(const std::string& appearanceMode,
                                   const std::string& accentName) = 0;
    virtual void keywordExpansionChanged(bool on) = 0;
    virtual void floatingPillChanged(bool on) = 0;
    virtual void screenshotFilesChanged(bool on) = 0;
    virtual void iCloudSyncChanged(bool on) = 0;
};

class AppSettings : public QObject {
    Q_OBJECT
public:
    // Defaults keys, one per saved setting.
    static constexpr const char* maxHistoryItemsKey = "maxHistoryItems";
    static constexpr const char* ignoredBundleIdsKey = "ignoredBundleIds";
    static constexpr const char* secretAutoExpiryKey = "secretAutoExpiry";
    static constexpr const char* organizeAfterCaptureKey = "organizeAfterCapture";
    static constexpr const char* retentionDaysKey = "retentionDays";
    static constexpr const char* appearanceModeKey = "appearanceMode";
    static constexpr const char* accentColorNameKey = "accentColorName";
    static constexpr const char* keywordExpansionKey = "keywordExpansion";
    static constexpr const char* showCaptureToastsKey = "showCaptureToasts";
    static constexpr const char* showFloatingPillKey = "showFloatingPill";
    static constexpr const char* captureScreenshotFilesKey = "captureScreenshotFiles";
    static constexpr const char* iCloudSyncKey = "iCloudSync";

    static constexpr int64_t defaultMaxHistoryItems = 10000;

    // The installed instance; asking before installation ends the process with a message.
    static AppSettings& shared();
    static bool isInstalled();
    // nullptr uninstalls (tests). The caller keeps ownership.
    static void install(AppSettings* settings);

    // The collaborators must outlive the object.
    AppSettings(base::DefaultsStore& defaults, core::ClipStore& store,
                platform::LoginItems& loginItems);
    ~AppSettings() override;

    // The default ignored apps: password managers and the system keychain, by their macOS
    // bundle ids and the ids the same and other common password managers have on Linux.
    static const std::vector<std::string>& defaultIgnoredBundleIds();

    base::DefaultsStore& defaults() const { return defaults_; }

    void setServices(SettingsServices* services) { services_ = services; }

    int64_t maxHistoryItems() const { return maxHistoryItems_; }
    // maxHistoryItems as the store's limit, which counts in int (a larger one is as good as none).
    int retentionLimit() const;
    void setMaxHistoryItems(int64_t value);
    const std::vector<std::string>& ignoredBundleIds() const { return ignoredBundleIds_; }
    void setIgnoredBundleIds(std::vector<std::string> value);
    bool secretAutoExpiry() const { return secretAutoExpiry_; }
    void setSecretAutoExpiry(bool value);
    bool launchAtLogin() const { return launchAtLogin_; }
    void setLaunchAtLogin(bool value);
    bool organizeAfterCapture() const { return organizeAfterCapture_; }
    void setOrganizeAfterCapture(bool value);
    bool capturePaused() const { return capturePaused_; }
    void setCapturePaused(bool value);
    int64_t retentionDays() const { return retentionDays_; }
    void setRetentionDays(int64_t value);
    const std::string& appearanceMode() const { return appearanceMode_; }
    void setAppearanceMode(std::string value);
    const std::string& accentColorName() const { return accentColorName_; }
    void setAccentColorName(std::string value);
    bool keywordExpansion() const { return keywordExpansion_; }
    void setKeywordExpansion(bool value);
    bool showCaptureToasts() const { return showCaptureToasts_; }
    void setShowCaptureToasts(bool value);
    bool showFloatingPill() const { return showFloatingPill_; }
    void setShowFloatingPill(bool value);
    bool captureScreenshotFiles() const { return captureScreenshotFiles_; }
    void setCaptureScreenshotFiles(bool value);
    bool disableSystemThumbnail() const { return false; }
    void setDisableSystemThumbnail(bool value);
    bool iCloudSync() const { return iCloudSync_; }
    void setICloudSync(bool value);

    // Light for "light", dark for "dark", none (follow the desktop) for anything else. Every
    // window builder takes its appearance from here.
    std::optional<platform::Appearance> appearance() const;
    // Hands the appearance and the accent to the services (appearanceChanged), which make them
    // the process-wide ones: the application and every window it has repaint, and windows built
    // later take them when they are built.
    void applyAppearance();
    // Registers or unregisters the autostart entry after launchAtLogin; a failure prints
    // "Launch at login unavailable: " and the reason on standard output and returns the reason.
    std::optional<std::string> applyLaunchAtLogin();

signals:
    // After every assignment of the setting with this key (the property's name for the three
    // settings without a defaults key).
    void settingChanged(const QString& key);
    // A change of launchAtLogin could not be made; launchAtLogin() then holds the real state
    // again. Emitted before the settingChanged of that assignment.
    void launchAtLoginFailed(const QString& reason);

private:
    void saveBool(const char* key, bool value);
    void changed(const char* key);

    base::DefaultsStore& defaults_;
    core::ClipStore& store_;
    platform::LoginItems& loginItems_;
    SettingsServices* services_ = nullptr;

    int64_t maxHistoryItems_ = defaultMaxHistoryItems;
    std::vector<std::string> ignoredBundleIds_;
    bool secretAutoExpiry_ = true;
    bool launchAtLogin_ = false;
    bool organizeAfterCapture_ = true;
    bool capturePaused_ = false;
    int64_t retentionDays_ = 0;
    std::string appearanceMode_ = "system";
    std::string accentColorName_ = "system";
    bool keywordExpansion_ = false;
    bool showCaptureToasts_ = true;
    bool showFloatingPill_ = false;
    bool captureScreenshotFiles_ = false;
    bool iCloudSync_ = false;
};

}  // namespace app
