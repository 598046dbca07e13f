// Test-only program: a window with a plain text field and a password field, driven over stdin,
// for the focus tracker's tests. Accessibility is on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 in
// its environment), and its application name is "Vault Helper".
//
// Commands, one per line, each answered with one line:
//   focus plain | focus password   give that field the keyboard focus  -> "ok"
//   text <word> <caret>            plain field: set the text, put the caret -> "ok x y w h" (the
//                                  field's screen rectangle)
//   quit

#include <unistd.h>

#include <cstdio>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vault Helper");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QLineEdit(&window);
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(plain);
    layout->addWidget(password);
    window.resize(300, 120);
    window.show();
    window.activateWindow();

    auto reply = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    std::string buffer;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[512];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            app.quit();
            return;
        }
        buffer.append(chunk, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = buffer.find('\n')) != std::string::npos) {
            const QStringList words = QString::fromStdString(buffer.substr(0, end)).split(' ');
            buffer.erase(0, end + 1);
            if (words.value(0) == "quit") {
                app.quit();
                return;
            }
            window.activateWindow();
            window.raise();
            if (words.value(0) == "focus") {
                (words.value(1) == "password" ? password : plain)->setFocus(Qt::OtherFocusReason);
                reply("ok");
            } else if (words.value(0) == "text") {
                plain->setText(words.value(1));
                plain->setCursorPosition(words.value(2).toInt());
                const QRect r(plain->mapToGlobal(QPoint(0, 0)), plain->size());
                reply("ok " + std::to_string(r.x()) + " " + std::to_string(r.y()) + " " +
                      std::to_string(r.width()) + " " + std::to_string(r.height()));
            } else {
                reply("err unknown command");
            }
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
