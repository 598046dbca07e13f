#include "app/settings/AppSettings.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "base/DefaultsStore.h"
#include "base/Log.h"
#include "base/Shared.h"
#include "core/ClipStore.h"
#include "core/SecretDetector.h"
#include "platform/LoginItems.h"

namespace app {

namespace {
base::Installed<AppSettings> gShared{"AppSettings"};
}

AppSettings& AppSettings::shared() {
    return gShared.get();
}
bool AppSettings::isInstalled() {
    return gShared.isInstalled();
}
void AppSettings::install(AppSettings* settings) {
    gShared.install(settings);
}

const std::vector<std::string>& AppSettings::defaultIgnoredBundleIds() {
    static const std::vector<std::string> ids = {
        "com.1password.1password",
        "com.agilebits.onepassword7",
        "com.bitwarden.desktop",
        "com.apple.keychainaccess",
        "com.apple.Passwords",
        // The same apps on Linux, by desktop-file id and window class.
        "1password",
        "1Password",
        "bitwarden",
        "Bitwarden",
        // Linux keyring managers, in place of the keychain apps.
        "org.gnome.seahorse.Application",
        "seahorse",
        "Seahorse",
        "org.kde.kwalletmanager5",
        "kwalletmanager5",
        // Other common password managers on Linux.
        "org.keepassxc.KeePassXC",
        "KeePassXC",
        "keepass2",
        "KeePass2",
        "org.gnome.World.Secrets",
        "Secrets",
        "qtpass",
        "QtPass",
        "enpass",
        "Enpass",
        "proton-pass",
        "Proton Pass",
    };
    return ids;
}

AppSettings::AppSettings(base::DefaultsStore& defaults, core::ClipStore& store,
                         platform::LoginItems& loginItems)
    : defaults_(defaults), store_(store), loginItems_(loginItems) {
    // Reading order as the settings were declared; nothing is saved or applied here.
    capturePaused_ = false;
    maxHistoryItems_ = defaults_.integerOrZero(maxHistoryItemsKey);
    if (maxHistoryItems_ == 0) maxHistoryItems_ = defaultMaxHistoryItems;
    ignoredBundleIds_ =
        defaults_.stringList(ignoredBundleIdsKey).value_or(defaultIgnoredBundleIds());
    secretAutoExpiry_ = defaults_.boolean(secretAutoExpiryKey).value_or(true);
    launchAtLogin_ = loginItems_.isEnabled();
    organizeAfterCapture_ = defaults_.boolean(organizeAfterCaptureKey).value_or(true);
    iCloudSync_ = defaults_.boolean(iCloudSyncKey).value_or(false);
    retentionDays_ = defaults_.storedInteger(retentionDaysKey).value_or(0);
    captureScreenshotFiles_ = defaults_.boolean(captureScreenshotFilesKey).value_or(false);
    appearanceMode_ = defaults_.string(appearanceModeKey).value_or("system");
    accentColorName_ = defaults_.string(accentColorNameKey).value_or("system");
    keywordExpansion_ = defaults_.boolean(keywordExpansionKey).value_or(false);
    showCaptureToasts_ = defaults_.boolean(showCaptureToastsKey).value_or(true);
    showFloatingPill_ = defaults_.boolean(showFloatingPillKey).value_or(false);
}

AppSettings::~AppSettings() = default;

void AppSettings::saveBool(const char* key, bool value) {
    if (!defaults_.set(key, value)) base::logf("could not save the setting {}", key);
}

void AppSettings::changed(const char* key) {
    emit settingChanged(QString::fromLatin1(key));
}

void AppSettings::setMaxHistoryItems(int64_t value) {
    maxHistoryItems_ = value;
    if (!defaults_.set(maxHistoryItemsKey, value)) {
        base::logf("could not save the setting {}", maxHistoryItemsKey);
    }
    store_.setRetentionLimit(retentionLimit());
    changed(maxHistoryItemsKey);
}

int AppSettings::retentionLimit() const {
    return static_cast<int>(std::clamp<int64_t>(maxHistoryItems_, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

void AppSettings::setIgnoredBundleIds(std::vector<std::string> value) {
    ignoredBundleIds_ = std::move(value);
    if (!defaults_.set(ignoredBundleIdsKey, ignoredBundleIds_)) {
        base::logf("could not save the setting {}", ignoredBundleIdsKey);
    }
    changed(ignoredBundleIdsKey);
}

void AppSettings::setSecretAutoExpiry(bool value) {
    secretAutoExpiry_ = value;
    saveBool(secretAutoExpiryKey, value);
    core::SecretDetector::autoExpiryEnabled.store(value);
    changed(secretAutoExpiryKey);
}

void AppSettings::setLaunchAtLogin(bool value) {
    launchAtLogin_ = value;
    if (const auto error = applyLaunchAtLogin()) {
        // Keeping the assigned value would show a switch in a state the desktop does not have.
        launchAtLogin_ = loginItems_.isEnabled();
        emit launchAtLoginFailed(QString::fromStdString(*error));
    }
    changed("launchAtLogin");
}

void AppSettings::setOrganizeAfterCapture(bool value) {
    organizeAfterCapture_ = value;
    saveBool(organizeAfterCaptureKey, value);
    changed(organizeAfterCaptureKey);
}

void AppSettings::setCapturePaused(bool value) {
    capturePaused_ = value;
    changed("capturePaused");
}

void AppSettings::setRetentionDays(int64_t value) {
    retentionDays_ = value;
    if (!defaults_.set(retentionDaysKey, value)) {
        base::logf("could not save the setting {}", retentionDaysKey);
    }
    changed(retentionDaysKey);
}

void AppSettings::setAppearanceMode(std::string value) {
    appearanceMode_ = std::move(value);
    if (!defaults_.set(appearanceModeKey, appearanceMode_)) {
        base::logf("could not save the setting {}", appearanceModeKey);
    }
    applyAppearance();
    changed(appearanceModeKey);
}

void AppSettings::setAccentColorName(std::string value) {
    accentColorName_ = std::move(value);
    if (!defaults_.set(accentColorNameKey, accentColorName_)) {
        base::logf("could not save the setting {}", accentColorNameKey);
    }
    // The theme paints with the accent it holds; views repaint on settingChanged.
    applyAppearance();
    changed(accentColorNameKey);
}

void AppSettings::setKeywordExpansion(bool value) {
    keywordExpansion_ = value;
    saveBool(keywordExpansionKey, value);
    if (services_) services_->keywordExpansionChanged(value);
    changed(keywordExpansionKey);
}

void AppSettings::setShowCaptureToasts(bool value) {
    showCaptureToasts_ = value;
    saveBool(showCaptureToastsKey, value);
    changed(showCaptureToastsKey);
}

void AppSettings::setShowFloatingPill(bool value) {
    showFloatingPill_ = value;
    saveBool(showFloatingPillKey, value);
    if (services_) services_->floatingPillChanged(value);
    changed(showFloatingPillKey);
}

void AppSettings::setCaptureScreenshotFiles(bool value) {
    captureScreenshotFiles_ = value;
    saveBool(captureScreenshotFilesKey, value);
    if (services_) services_->screenshotFilesChanged(value);
    changed(captureScreenshotFilesKey);
}

void AppSettings::setDisableSystemThumbnail(bool) {
    // This desktop has no screenshot thumbnail switch to keep the value in.
    changed("disableSystemThumbnail");
}

void AppSettings::setICloudSync(bool value) {
    iCloudSync_ = value;
    saveBool(iCloudSyncKey, value);
    if (services_) services_->iCloudSyncChanged(value);
    changed(iCloudSyncKey);
}

std::optional<platform::Appearance> AppSettings::appearance() const {
    if (appearanceMode_ == "light") return platform::Appearance::Light;
    if (appearanceMode_ == "dark") return platform::Appearance::Dark;
    return std::nullopt;
}

void AppSettings::applyAppearance() {
    if (services_) services_->appearanceChanged(appearanceMode_, accentColorName_);
}

std::optional<std::string> AppSettings::applyLaunchAtLogin() {
    const base::Result<void> switched =
        launchAtLogin_ ? loginItems_.registerMainApp() : loginItems_.unregisterMainApp();
    if (switched) return std::nullopt;
    base::out("Launch at login unavailable: " + switched.error().message);
    return switched.error().message;
}

}  // namespace app
