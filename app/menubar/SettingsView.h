#pragma once
// SettingsView: the popover's Settings tab, one scrolling grouped form in which the user changes
// every setting of AppSettings, turns sync on and watches its status (only while a sync service
// is given), replays the welcome tour, writes to support, exports and imports the stowbox
// archive, and lists the apps whose copies are never captured.
//
// The form keeps no state of its own besides the ignored-apps editor's text, which is filled
// from the setting once, when the form is built, and from then on drives the setting. Every
// other control shows the settings and is refilled whenever one changes (a change the tour
// makes shows at once). Controls are filled with their signals blocked and write only on a
// user's action, so opening the form writes nothing; a stored value that no choice matches is
// shown as near as the control can show it and is not rewritten.
//
// Export and import results go to the HUD only: the file dialog closes the popover, so their
// completions never touch the form.
//
// Identity widget; main thread only. Everything in Services must outlive the form.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QAbstractButton;

namespace app {

class AccentSwatches;
class AppSettings;
class StowboxTransfer;
class SyncStatusRow;
class SyncStatusSource;
class UrlOpener;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int64_t kHistoryMin = 1000;
    static constexpr int64_t kHistoryMax = 100000;
    static constexpr int64_t kHistoryStep = 1000;

    struct Services {
        AppSettings& settings;
        StowboxTransfer& transfer;
        UrlOpener& urlOpener;
        // The sync service's status; none: this build or session has no sync, and the sync
        // toggle, its status row and its caption are not shown.
        SyncStatusSource* sync = nullptr;
        // "Replay the welcome tour"; empty: Onboarding::show(TourStep::permission).
        std::function<void()> replayTour;
        // The screenshot folder the caption names; empty: ScreenshotWatcher::defaultDirectory().
        std::filesystem::path screenshotFolder;
    };

    explicit SettingsView(Services services, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The editor's text as the ignored-apps list: split at line feeds, each piece trimmed of
    // spaces and tabs, empty pieces dropped; duplicates stay.
    static std::vector<std::string> parseIgnoredText(const QString& text);
    // The mail link of one of the three support links ("issue report", "feedback", "enquiry").
    static QUrl supportMail(const char* subject);

    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    void refresh();
    void applyColors();
    void stepHistory(int direction);

    Services services_;
    QScrollArea* scroll_ = nullptr;
    QComboBox* theme_ = nullptr;
    AccentSwatches* swatches_ = nullptr;
    QLabel* historyLabel_ = nullptr;
    QToolButton* historyDown_ = nullptr;
    QToolButton* historyUp_ = nullptr;
    QComboBox* retention_ = nullptr;
    QAbstractButton* secretExpiry_ = nullptr;
    QAbstractButton* organize_ = nullptr;
    QAbstractButton* keywordExpansion_ = nullptr;
    QAbstractButton* toasts_ = nullptr;
    QAbstractButton* pill_ = nullptr;
    QAbstractButton* screenshots_ = nullptr;
    QAbstractButton* sync_ = nullptr;
    SyncStatusRow* syncRow_ = nullptr;
    QAbstractButton* launchAtLogin_ = nullptr;
    QPlainTextEdit* ignored_ = nullptr;
    bool inColorChange_ = false;
};

}  // namespace app
