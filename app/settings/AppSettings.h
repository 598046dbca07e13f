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
// sync) call the SettingsServices given to setServices(); without one they do nothing.
//
// An identity; one instance per process (shared()), created on first use and never destroyed;
// tests build their own over their own collaborators. Main thread only; no lock. Views observe
// it through settingChanged(), emitted after every assignment and its hook.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QObject>
#include <QString>

#include "app/kit/Theme.h"

namespace base {
class DefaultsStore;
}
namespace core {
class ClipStore;
}

namespace app {

class LoginItems;

// What the service settings switch on and off; filled by the application once its services
// exist. Each is called after the new value has been saved, on every assignment.
class SettingsServices {
public:
    virtual ~SettingsServices() = default;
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

    // The instance over AppDefaults::store(), ClipStore::shared() and the autostart entry.
    static AppSettings& shared();

    // The collaborators must outlive the object.
    AppSettings(base::DefaultsStore& defaults, core::ClipStore& store, LoginItems& loginItems);
    ~AppSettings() override;

    // The default ignored apps: password managers and the system keychain, by their macOS
    // bundle ids and the ids the same and other common password managers have on Linux.
    static const std::vector<std::string>& defaultIgnoredBundleIds();
    // The nine accent choices in the order the settings form shows them (the theme's table).
    static const std::vector<kit::NamedColor>& accents() { return kit::accents(); }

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
    std::optional<kit::Appearance> appearance() const;
    // Makes the appearance and the accent the theme's process-wide ones, which repaints the
    // application and every window it has; windows built later take them when they are built.
    // Before the application object exists only the theme's state is set.
    void applyAppearance();
    // Registers or unregisters the autostart entry after launchAtLogin; a failure prints
    // "Launch at login unavailable: " and the reason on standard output and returns the reason.
    std::optional<std::string> applyLaunchAtLogin();
    // The colour of the accent named accentColorName (exact match), else the desktop's accent,
    // in the theme's present light or dark form.
    QColor accentColor() const;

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
    LoginItems& loginItems_;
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
