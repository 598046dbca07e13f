#pragma once
// SheetOverlay: a form shown as a sheet inside the popover: a dimmed backdrop over the whole
// window with the form on a card at the top, at the form's own width. It is a child widget, not
// a dialog, because any dialog closes the popover it would belong to. While it is up, the
// backdrop takes every click, so nothing under it reacts.
//
// Escape: a form that takes Escape as its cancel key handles it itself; any other Escape goes
// on to the window, which closes the popover (the sheet stays for the next opening).
//
// Identity (a widget owned by its host); main thread only. dismiss() hides it at once and
// deletes it from the event loop, so a form's own button may end the sheet.

#include <QPointer>
#include <QWidget>

namespace app::menubar {

class SheetOverlay : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `form`, whose fixed width sets the card's.
    SheetOverlay(QWidget* form, QWidget* host);

    QWidget* form() const { return form_; }
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QWidget* card_;
    QPointer<QWidget> form_;
};

}  // namespace app::menubar
