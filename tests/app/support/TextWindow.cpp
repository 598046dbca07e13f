#include "tests/app/support/TextWindow.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>

namespace testsupport {

namespace {

std::string unhex(const std::string& hex) {
    return QByteArray::fromHex(QByteArray::fromStdString(hex)).toStdString();
}

}  // namespace

TextWindow::TextWindow() : process_(std::make_unique<QProcess>()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QUORVEL_TEXT_WINDOW_PATH, {});
    if (!process_->waitForStarted(5000)) return;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        process_->waitForReadyRead(50);
        readLines();
        if (!replies_.empty()) {
            const std::string line = replies_.front();
            replies_.pop_front();
            if (line.rfind("ready ", 0) == 0)
                window_ = static_cast<std::uint32_t>(std::stoul(line.substr(6)));
            break;
        }
    }
}

TextWindow::~TextWindow() {
    if (process_->state() == QProcess::NotRunning) return;
    process_->write("quit\n");
    if (!process_->waitForFinished(2000)) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

void TextWindow::readLines() {
    buffer_ += process_->readAllStandardOutput().toStdString();
    for (std::size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (line.rfind("event text ", 0) == 0) {
            const std::size_t space = line.find(' ', 11);
            const long long ns = std::stoll(line.substr(11, space - 11));
            lastChange_ = TimePoint(std::chrono::nanoseconds(ns));
            lastText_ = space == std::string::npos ? std::string() : unhex(line.substr(space + 1));
        } else {
            replies_.push_back(std::move(line));
        }
    }
}

std::optional<std::string> TextWindow::command(const std::string& line, double timeoutSeconds) {
    if (!ok()) return std::nullopt;
    process_->write((line + "\n").c_str());
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutSeconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        process_->waitForReadyRead(5);
        readLines();
        if (!replies_.empty()) {
            std::string reply = replies_.front();
            replies_.pop_front();
            if (reply.rfind("ok", 0) != 0) return std::nullopt;
            return reply.size() > 3 ? reply.substr(3) : std::string();
        }
    }
    return std::nullopt;
}

std::optional<std::string> TextWindow::text() {
    std::optional<std::string> reply = command("text");
    if (!reply) return std::nullopt;
    return unhex(*reply);
}

std::optional<int> TextWindow::cursor() {
    std::optional<std::string> reply = command("cursor");
    if (!reply || reply->empty()) return std::nullopt;
    return std::stoi(*reply);
}

bool TextWindow::clear() {
    const bool cleared = command("clear").has_value();
    if (cleared) lastText_.clear();
    return cleared;
}

bool TextWindow::waitForText(const std::string& expected, double timeoutSeconds, TimePoint* at) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        readLines();
        if (lastText_ == expected) {
            if (at) *at = lastChange_;
            return true;
        }
        if (timer.elapsed() >= timeoutSeconds * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        process_->waitForReadyRead(1);
    }
}

void TextWindow::pump(double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

long long TextWindow::pid() const {
    return process_ ? process_->processId() : 0;
}

}  // namespace testsupport
