// quorvel_paste_target: the "other application" of the paste test. It shows a window, asks to be
// activated, prints "ready", and for each Ctrl+V or Ctrl+Shift+V pressed in it reads CLIPBOARD
// and prints "pasted <hex of the text>". Other keys with text print "key <hex>".
#include <cstdio>
#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

namespace {

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Target : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier)) {
            say("pasted " + QGuiApplication::clipboard()->text().toUtf8().toHex().toStdString());
        } else if (!event->text().isEmpty()) {
            say("key " + event->text().toUtf8().toHex().toStdString());
        }
    }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !announced_) {
            announced_ = true;
            requestActivate();
            QTimer::singleShot(200, [] { say("ready"); });
        }
    }

private:
    bool announced_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    Target window;
    window.setTitle("Paste target");
    window.resize(320, 200);
    window.show();
    return app.exec();
}
