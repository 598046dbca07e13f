#pragma once
// The popover's shared pieces: the small buttons of its bars, the one-point divider between
// its parts, and SheetForm, the base of the forms its sheets show (a fixed width, padding, the
// headline title, and the keys: Return presses the default button; Escape presses the cancel
// button where the form has a cancel key, and otherwise goes on to the window).
//
// Widgets; main thread only.

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QPainter;
class QVBoxLayout;
class QLineEdit;

namespace app::menubar {

class ThemedText;

QPushButton* smallButton(const QString& text, QWidget* parent);

// Paints our own drawn glyph of a symbol, for pairs whose filled and outlined forms the icon
// theme draws alike (folder and folder.fill, pin and pin.fill) while the difference means
// something here.
void paintDrawnSymbol(QPainter& painter, const QRectF& rect, const QString& name,
                      const QColor& tint);

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SheetForm : public QWidget {
    Q_OBJECT
public:
    SheetForm(int width, int padding, const QString& title, QWidget* parent = nullptr);

    ThemedText* titleText() const { return title_; }
    QLineEdit* addField(const QString& placeholder, const QString& objectName);
    ThemedText* addCaption(const QString& text);
    // The trailing button row: a spacer, then the cancel and the default button.
    void addButtons(const QString& cancelTitle, const QString& defaultTitle);
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* defaultButton() const { return default_; }
    QVBoxLayout* body() const { return body_; }

    // Whether Escape presses the cancel button.
    void setCancelOnEscape(bool on) { cancelOnEscape_ = on; }
    bool cancelOnEscape() const { return cancelOnEscape_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* body_;
    ThemedText* title_;
    QPushButton* cancel_ = nullptr;
    QPushButton* default_ = nullptr;
    bool cancelOnEscape_ = false;
};

}  // namespace app::menubar
