// quorvel_text_window: the "other application" of the keyword expander's end-to-end tests and
// benchmark. It shows one plain-text editor window that takes whatever the keyboard types
// (Backspace, arrows and Return edit as in any editor) and speaks a line protocol:
//
//   started:  "ready <window id>" once the window is shown
//   stdin:    "text"   -> "ok <hex of the editor's text>"
//             "cursor" -> "ok <caret position in UTF-16 units>"
//             "clear"  -> "ok" (the editor is emptied)
//             "quit"   -> exits
//   events:   "event text <CLOCK_MONOTONIC ns> <hex of the text>" after every change, stamped
//             when the change happened, so a reader can time arrivals after the fact.

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <QApplication>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

namespace {

void reply(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

long long monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

std::string hex(const QString& text) {
    return text.toUtf8().toHex().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QPlainTextEdit editor;
    editor.setWindowTitle("Quorvel text window");
    editor.resize(480, 240);
    QObject::connect(&editor, &QPlainTextEdit::textChanged, [&editor] {
        reply("event text " + std::to_string(monotonicNanoseconds()) + " " +
              hex(editor.toPlainText()));
    });
    editor.show();
    editor.activateWindow();
    editor.setFocus();

    QTimer exposed;
    QObject::connect(&exposed, &QTimer::timeout, [&] {
        if (!editor.windowHandle() || !editor.windowHandle()->isExposed()) return;
        exposed.stop();
        reply("ready " + std::to_string(editor.winId()));
    });
    exposed.start(10);

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (line == "text") {
                reply("ok " + hex(editor.toPlainText()));
            } else if (line == "cursor") {
                reply("ok " + std::to_string(editor.textCursor().position()));
            } else if (line == "clear") {
                editor.clear();
                reply("ok");
            } else if (line == "quit") {
                app.quit();
            } else {
                reply("err unknown command");
            }
        }
    });
    return app.exec();
}
