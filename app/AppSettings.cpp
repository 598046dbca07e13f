#include "app/AppSettings.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "app/AppDefaults.h"
#include "app/LoginItems.h"
#include "base/DefaultsStore.h"
#include "base/Log.h"
#include "core/ClipStore.h"
#include "core/SecretDetector.h"

namespace app {

namespace {

AppSettings::AppearanceApplier& appearanceApplier() {
    static AppSettings::AppearanceApplier applier;
    return applier;
}

QPalette fusionPalette(bool dark) {
    QPalette palette;
    if (!dark) {
        // Fusion's own light palette.
        if (QStyle* fusion = QStyleFactory::create("Fusion")) {
            palette = fusion->standardPalette();
            delete fusion;
        }
        return palette;
    }
    const QColor window(0x2b, 0x2b, 0x2e);
    const QColor base(0x1e, 0x1e, 0x21);
    const QColor text(0xee, 0xee, 0xf0);
    const QColor disabledText(0x80, 0x80, 0x86);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, window.lighter(150));
    palette.setColor(QPalette::Midlight, window.lighter(125));
    palette.setColor(QPalette::Mid, window.darker(120));
    palette.setColor(QPalette::Dark, window.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x62, 0xa0, 0xea));
    palette.setColor(QPalette::LinkVisited, QColor(0x91, 0x41, 0xac));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    return palette;
}

// The built-in appearance: the Fusion style with a light or dark palette. "Follow the desktop"
// without a theme of its own means the style's standard palette.
void applyFusionAppearance(std::optional<Appearance> appearance) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) return;
    if (QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(QStringLiteral("Fusion"));
    }
    const bool dark = appearance == Appearance::dark;
    QApplication::setPalette(appearance ? fusionPalette(dark)
                                        : QApplication::style()->standardPalette());
}

}  // namespace

AppSettings& AppSettings::shared() {
    static AutostartLoginItems* loginItems = new AutostartLoginItems();
    static AppSettings* instance =
        new AppSettings(AppDefaults::store(), core::ClipStore::shared(), *loginItems);
    return *instance;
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

const std::vector<AccentColor>& AppSettings::accents() {
    // The desktop's standard accent colours (GNOME's palette; indigo between its blue and
    // purple).
    static const std::vector<AccentColor> list = {
        {"system", QColor()},
        {"blue", QColor(0x35, 0x84, 0xe4)},
        {"purple", QColor(0x91, 0x41, 0xac)},
        {"pink", QColor(0xd5, 0x61, 0x99)},
        {"red", QColor(0xe6, 0x2d, 0x42)},
        {"orange", QColor(0xed, 0x5b, 0x00)},
        {"green", QColor(0x3a, 0x94, 0x4a)},
        {"teal", QColor(0x21, 0x90, 0xa4)},
        {"indigo", QColor(0x5b, 0x5f, 0xc7)},
    };
    return list;
}

AppSettings::AppSettings(base::DefaultsStore& defaults, core::ClipStore& store,
                         LoginItems& loginItems)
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

void AppSettings::changed(const char* key) { emit settingChanged(QString::fromLatin1(key)); }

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
    applyLaunchAtLogin();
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

std::optional<Appearance> AppSettings::appearance() const {
    if (appearanceMode_ == "light") return Appearance::light;
    if (appearanceMode_ == "dark") return Appearance::dark;
    return std::nullopt;
}

void AppSettings::applyAppearance() {
    const AppearanceApplier& applier = appearanceApplier();
    if (applier) {
        applier(appearance());
    } else {
        applyFusionAppearance(appearance());
    }
}

void AppSettings::setAppearanceApplier(AppearanceApplier applier) {
    appearanceApplier() = std::move(applier);
}

void AppSettings::applyLaunchAtLogin() {
    const std::optional<std::string> error =
        launchAtLogin_ ? loginItems_.registerMainApp() : loginItems_.unregisterMainApp();
    if (error) base::out("Launch at login unavailable: " + *error);
}

QColor AppSettings::systemAccentColor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    }
    return accents()[1].color;
}

QColor AppSettings::accentColor() const {
    for (const AccentColor& accent : accents()) {
        if (accent.name == accentColorName_) {
            return accent.color.isValid() ? accent.color : systemAccentColor();
        }
    }
    return systemAccentColor();
}

}  // namespace app
