#pragma once
// CaptureToast: the small card that slides up at the bottom right of the screen to confirm a
// capture: a thumbnail or a symbol, a title, an optional subtitle and the palette's shortcut.
// It never takes the keyboard; hovering enlarges it a little and a click opens the palette.
// Toasts that arrive while one shows replace its content in place and raise a count badge; the
// card leaves 2.0 s after the last toast (3.2 s with a thumbnail).
//
// show() may be called from any thread; the work is queued onto the main thread through the
// scheduler. Everything else runs on the main thread. One instance, built over the main
// scheduler and installed by the composition root (AppServices); the scheduler must outlive it.

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Scheduler.h"

namespace kit {
class FloatingPanel;
}

namespace app {

class ToastView;

class CaptureToast {
public:
    static constexpr int kWidth = 340;
    static constexpr int kHeight = 74;
    static constexpr int kRightMargin = 24;
    static constexpr int kBottomOffset = 84;
    static constexpr int kBottomOffsetAbovePalette = 300;
    static constexpr double kDismissSeconds = 2.0;
    static constexpr double kDismissSecondsWithImage = 3.2;
    static constexpr const char* kShortcutText = "Shift+Super+V";
    // The shorter side of the image the card keeps: its 46-pixel icon at three device pixels a
    // pixel.
    static constexpr int kImageSide = 46 * 3;

    struct Content {
        std::optional<QImage> image;
        QString title;
        std::optional<QString> subtitle;
        QString symbol = QStringLiteral("doc.on.clipboard.fill");
    };

    // `scheduler` carries show() to the main thread and times the dismissal.
    explicit CaptureToast(platform::Scheduler& scheduler);
    ~CaptureToast();
    CaptureToast(const CaptureToast&) = delete;
    CaptureToast& operator=(const CaptureToast&) = delete;

    // The installed instance; asking before installation ends the process with a message.
    static CaptureToast& shared();
    // nullptr uninstalls (tests). The caller keeps ownership.
    static void install(CaptureToast* toast);
    // Opens the palette; set by the application.
    std::function<void()> openPalette;
    // Whether the palette is on screen (the toast then sits above it).
    std::function<bool()> isPaletteVisible;

    void show(std::optional<std::string> imagePath, std::string title,
              std::optional<std::string> subtitle = std::nullopt);

    // The model the card draws, for the view and for tests.
    const Content& content() const { return content_; }
    int count() const { return count_; }
    unsigned pulse() const { return pulse_; }
    kit::FloatingPanel* panel() const;
    ToastView* view() const;

    // A click on the card.
    void open();

private:
    void present(const std::optional<std::string>& imagePath, const QString& title,
                 const std::optional<QString>& subtitle);
    void buildPanel();
    void position(bool animated);
    void scheduleDismiss(bool hasImage);
    void dismiss(bool animated);

    platform::Scheduler* scheduler_ = nullptr;
    QPointer<kit::FloatingPanel> panel_;
    QPointer<ToastView> view_;
    platform::ScheduledTask dismissWork_;
    Content content_;
    int count_ = 1;
    unsigned pulse_ = 0;
    // Expires with the toast, so a show() still queued when it goes does nothing.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace app
