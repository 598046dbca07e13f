#include "app/kit/DesktopSettings.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace kit {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
constexpr const char* kAccentKey = "accent-color";
constexpr const char* kInterfaceNamespace = "org.gnome.desktop.interface";
constexpr const char* kAnimationsKey = "enable-animations";

// A portal that does not answer leaves the values unknown.
constexpr int kReadTimeoutMs = 2000;

// Settings.Read wraps the value in one variant more than the signature says (a known quirk of
// the portal's first version); unwrap until a plain value remains.
QVariant unwrap(QVariant v) {
    for (int i = 0; i < 3; ++i) {
        if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
        } else if (v.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto arg = v.value<QDBusArgument>();
            if (arg.currentType() != QDBusArgument::VariantType) break;
            QDBusVariant inner;
            arg >> inner;
            v = inner.variant();
        } else {
            break;
        }
    }
    return v;
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

}  // namespace

DesktopSettings& DesktopSettings::shared() {
    static auto* instance = new DesktopSettings;  // lives for the process
    return *instance;
}

DesktopSettings::DesktopSettings() {
    readInitialValues();
}

void DesktopSettings::readInitialValues() {
    // Tests set QUORVEL_TESTING and must never depend on the desktop of the person running them.
    if (env("QUORVEL_TESTING")) return;
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // QtDBus 6.4 finds slot parameter types by name, and a QDBusVariant parameter is unknown to
    // it until the metatype has been registered: without this the subscription fails silently.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(kPortalService, kPortalPath, kPortalInterface, QStringLiteral("SettingChanged"),
                this, SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    // The first values are asked for without waiting: the bus may have to start the portal,
    // which must not hold up the program's start. Until the answers come the desktop counts as
    // "no preference" with animations on; each answer is handled like a change signal.
    const std::pair<const char*, const char*> keys[] = {{kAppearanceNamespace, kColorSchemeKey},
                                                        {kAppearanceNamespace, kAccentKey},
                                                        {kInterfaceNamespace, kAnimationsKey}};
    for (const auto& [nameSpace, key] : keys) {
        auto call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInterface,
                                                   QStringLiteral("Read"));
        call << QString::fromLatin1(nameSpace) << QString::fromLatin1(key);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReadTimeoutMs), this);
        const QString ns = QString::fromLatin1(nameSpace), k = QString::fromLatin1(key);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, ns, k](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                        return;
                    }
                    onPortalSettingChanged(ns, k,
                                           QDBusVariant(unwrap(reply.arguments().constFirst())));
                });
    }
}

void DesktopSettings::onPortalSettingChanged(const QString& nameSpace, const QString& key,
                                             const QDBusVariant& value) {
    const QVariant v = unwrap(value.variant());
    if (nameSpace == QLatin1String(kAppearanceNamespace) && key == QLatin1String(kColorSchemeKey)) {
        const ColorScheme scheme = schemeFromPortalValue(v.toUInt());
        if (scheme != portalScheme_) {
            portalScheme_ = scheme;
            emit colorSchemeChanged(colorScheme());
        }
    } else if (nameSpace == QLatin1String(kAppearanceNamespace) &&
               key == QLatin1String(kAccentKey)) {
        portalAccent_ = accentFromPortalValue(v);
    } else if (nameSpace == QLatin1String(kInterfaceNamespace) &&
               key == QLatin1String(kAnimationsKey) && v.userType() == QMetaType::Bool) {
        if (v.toBool() != portalAnimations_) {
            portalAnimations_ = v.toBool();
            emit animationsEnabledChanged(animationsEnabled());
        }
    }
}

ColorScheme DesktopSettings::schemeFromPortalValue(uint value) {
    switch (value) {
        case 1:
            return ColorScheme::Dark;
        case 2:
            return ColorScheme::Light;
        default:
            return ColorScheme::NoPreference;
    }
}

std::optional<QColor> DesktopSettings::accentFromPortalValue(const QVariant& value) {
    if (value.userType() != qMetaTypeId<QDBusArgument>()) return std::nullopt;
    const auto arg = value.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::StructureType) return std::nullopt;
    double rgb[3] = {-1, -1, -1};
    arg.beginStructure();
    for (double& c : rgb) {
        if (arg.atEnd()) return std::nullopt;
        arg >> c;
    }
    arg.endStructure();
    for (double c : rgb) {
        if (!(c >= 0.0 && c <= 1.0)) return std::nullopt;
    }
    return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                            static_cast<float>(rgb[2]));
}

std::optional<QColor> DesktopSettings::accentColor() const {
    return portalAccent_;
}

ColorScheme DesktopSettings::colorScheme() const {
    if (const char* o = env("QUORVEL_COLOR_SCHEME")) {
        if (std::strcmp(o, "dark") == 0) return ColorScheme::Dark;
        if (std::strcmp(o, "light") == 0) return ColorScheme::Light;
        return ColorScheme::NoPreference;
    }
    return portalScheme_;
}

bool DesktopSettings::animationsEnabled() const {
    if (const char* o = env("QUORVEL_REDUCE_MOTION")) {
        return !(std::strcmp(o, "1") == 0 || std::strcmp(o, "true") == 0);
    }
    return portalAnimations_;
}

}  // namespace kit
