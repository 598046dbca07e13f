#pragma once
// The desktop's appearance and animation preferences, as the XDG desktop portal publishes them
// (org.freedesktop.portal.Settings): "org.freedesktop.appearance" color-scheme (0 no preference,
// 1 dark, 2 light) and accent-color (three doubles in 0..1, newer portals only), and
// "org.gnome.desktop.interface" enable-animations. Qt 6.4 has no
// QStyleHints::colorScheme, so the portal is read directly.
//
// The values are asked for once, without waiting, at first use, and then kept current by the
// portal's SettingChanged signal, so a reader always sees the desktop's present value without a
// bus round trip per read; the change signals below also fire when the first answers arrive.
// Without a session bus or a portal the desktop counts as "no preference" and "animations enabled".
//
// Test overrides, read at every call: QUORVEL_COLOR_SCHEME ("dark", "light", anything else: no
// preference) and QUORVEL_REDUCE_MOTION ("1"/"true": animations off, "0"/"false": on).
//
// Identity type; one per process (shared()); main thread only.

#include <optional>

#include <QColor>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

namespace kit {

enum class ColorScheme { NoPreference, Dark, Light };

class DesktopSettings : public QObject {
    Q_OBJECT
public:
    static DesktopSettings& shared();

    ColorScheme colorScheme() const;
    bool animationsEnabled() const;
    // The desktop's accent colour, when the portal publishes one.
    std::optional<QColor> accentColor() const;

    // Maps a portal color-scheme value to the enumeration (unknown values: no preference).
    static ColorScheme schemeFromPortalValue(uint value);
    // Reads the portal's accent-color value, a structure of three doubles; out-of-range
    // components mean "no accent", as the portal specifies.
    static std::optional<QColor> accentFromPortalValue(const QVariant& value);

signals:
    void colorSchemeChanged(kit::ColorScheme scheme);
    void animationsEnabledChanged(bool enabled);

public slots:
    // The portal's SettingChanged signal. Connected by name, since QtDBus offers no
    // pointer-to-member connect for bus signals.
    void onPortalSettingChanged(const QString& nameSpace, const QString& key,
                                const QDBusVariant& value);

private:
    DesktopSettings();
    void readInitialValues();

    ColorScheme portalScheme_ = ColorScheme::NoPreference;
    bool portalAnimations_ = true;
    std::optional<QColor> portalAccent_;
};

}  // namespace kit
