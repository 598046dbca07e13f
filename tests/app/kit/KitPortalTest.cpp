// The desktop settings against a real session bus (a private dbus-daemon) with a stand-in for the
// desktop portal's Settings interface: the first values arrive without blocking, including the
// portal's extra variant wrapping, and later changes arrive by its SettingChanged signal and
// reach the theme and Reduce Motion.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include "app/kit/DesktopSettings.h"
#include "app/kit/Motion.h"
#include "app/kit/Theme.h"

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";

// Answers Read as the portal's first version does: the value inside one variant more than the
// signature says.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 1;
    bool animations = false;
    double accent[3] = {1.0, 0.5, 0.0};

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        QVariant inner;
        if (nameSpace == "org.freedesktop.appearance" && key == "color-scheme") {
            inner = QVariant::fromValue(colorScheme);
        } else if (nameSpace == "org.freedesktop.appearance" && key == "accent-color") {
            QDBusArgument rgb;
            rgb.beginStructure();
            rgb << accent[0] << accent[1] << accent[2];
            rgb.endStructure();
            inner = QVariant::fromValue(rgb);
        } else if (nameSpace == "org.gnome.desktop.interface" && key == "enable-animations") {
            inner = QVariant::fromValue(animations);
        } else {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(QString()))));
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(inner)));
    }
};

// The portal's own connection, apart from the one the program uses, as another process's would be.
QDBusConnection portalBus() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
}

void emitChange(const QString& nameSpace, const QString& key, const QVariant& value) {
    auto signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    portalBus().send(signal);
}

struct BusEnv : testing::Environment {
    void SetUp() override {
        // A private session bus for this test program only.
        FILE* out =
            popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (!out) return;
        char address[512] = {0}, pidText[32] = {0};
        const bool read =
            std::fgets(address, sizeof address, out) && std::fgets(pidText, sizeof pidText, out);
        pclose(out);
        if (!read) return;
        std::string a(address);
        while (!a.empty() && (a.back() == '\n' || a.back() == '\r')) a.pop_back();
        daemonPid = std::atoi(pidText);
        setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1);
        // This program tests the real reading of the desktop's settings.
        unsetenv("QUORVEL_TESTING");
        unsetenv("QUORVEL_COLOR_SCHEME");
        unsetenv("QUORVEL_REDUCE_MOTION");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "kit_portal_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        portal = std::make_unique<FakePortal>();
        auto bus = portalBus();
        ok = bus.isConnected() && bus.registerService(kService) &&
             bus.registerObject(kPath, portal.get(), QDBusConnection::ExportAllSlots);
    }
    void TearDown() override {
        portal.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        app.reset();
        if (daemonPid > 0) kill(daemonPid, SIGTERM);
    }
    std::unique_ptr<QApplication> app;
    std::unique_ptr<FakePortal> portal;
    int daemonPid = -1;
    bool ok = false;
};

BusEnv* env = static_cast<BusEnv*>(testing::AddGlobalTestEnvironment(new BusEnv));

TEST(DesktopPortal, FirstValuesArriveWithoutBlockingThenChangesFollow) {
    if (!env->ok) GTEST_SKIP() << "no private session bus (dbus-daemon missing?)";
    kit::applyAppearance(kit::Appearance::System);  // creates the settings, asks the portal
    auto& settings = kit::DesktopSettings::shared();
    QSignalSpy scheme(&settings, &kit::DesktopSettings::colorSchemeChanged);
    // The answers come through the event loop, after the call that asked for them returned.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return settings.colorScheme() == kit::ColorScheme::Dark; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return kit::reduceMotion(); }, 30000));
    EXPECT_GE(scheme.count(), 1);
    // The desktop's accent is the system accent choice; named accents keep their own colour.
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings.accentColor().has_value(); }, 30000));
    EXPECT_EQ(kit::systemAccent(false), QColor::fromRgbF(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(kit::accentColor("system", true), QColor::fromRgbF(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(kit::accentColor("teal", false), kit::Theme(false, {}).color(kit::ColorToken::Teal));
    // Following the system: the application palette turned dark with the answer.
    EXPECT_TRUE(kit::Theme::current().isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              kit::Theme(true, {}).color(kit::ColorToken::WindowBackground));

    emitChange("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(2u));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return settings.colorScheme() == kit::ColorScheme::Light; }, 30000));
    EXPECT_FALSE(kit::Theme::current().isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              kit::Theme(false, {}).color(kit::ColorToken::WindowBackground));

    // The portal's "no accent" is out-of-range components: back to the standard blue.
    {
        QDBusArgument none;
        none.beginStructure();
        none << -1.0 << -1.0 << -1.0;
        none.endStructure();
        emitChange("org.freedesktop.appearance", "accent-color", QVariant::fromValue(none));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !settings.accentColor().has_value(); }, 30000));
    EXPECT_EQ(kit::systemAccent(false), kit::Theme(false, {}).color(kit::ColorToken::Blue));

    emitChange("org.gnome.desktop.interface", "enable-animations", QVariant(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !kit::reduceMotion(); }, 30000));

    // A forced appearance ignores the desktop's scheme.
    kit::applyAppearance(kit::Appearance::Dark);
    emitChange("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(2u));
    QTest::qWait(100);
    EXPECT_TRUE(kit::Theme::current().isDark());
    kit::applyAppearance(kit::Appearance::System);
}

}  // namespace

#include "KitPortalTest.moc"
