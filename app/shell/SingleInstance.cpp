#include "app/shell/SingleInstance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

#include "base/Log.h"

namespace app {
namespace {

constexpr int kConnectMs = 1000;
constexpr int kLockMs = 10000;
constexpr qsizetype kMaxSocketPath = 107;
const QByteArray kReopen = QByteArrayLiteral("reopen\n");

}  // namespace

QString SingleInstance::socketPath(const QString& folder, unsigned uid, const QString& dataFolder,
                                   const QString& suite) {
    const QByteArray key = (dataFolder + QLatin1Char('\n') + suite).toUtf8();
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return QDir(folder).filePath(QStringLiteral("quorvel-%1-%2.socket").arg(uid).arg(digest));
}

QString SingleInstance::socketPathForProcess(const QString& dataFolder, const QString& suite) {
    const unsigned uid = static_cast<unsigned>(::getuid());
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists()) folder = dataFolder;
    QString path = socketPath(folder, uid, dataFolder, suite);
    // A socket's path has room for 107 bytes; a deep folder gets the temporary folder instead
    // (the socket is still this user's only, and its name still tells the copies apart).
    if (path.toLocal8Bit().size() > kMaxSocketPath)
        path = socketPath(QDir::tempPath(), uid, dataFolder, suite);
    return path;
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            // The later launch may be gone before its line is read: read on both signals.
            auto drain = [this, socket] {
                while (socket->canReadLine()) {
                    if (socket->readLine() == kReopen) emit reopenRequested();
                }
            };
            connect(socket, &QLocalSocket::readyRead, this, drain);
            connect(socket, &QLocalSocket::disconnected, this, [socket, drain] {
                drain();
                socket->deleteLater();
            });
            drain();
        }
    });
}

SingleInstance::~SingleInstance() {
    server_.close();
}

SingleInstance::Role SingleInstance::claim() {
    QLockFile lock(path_ + QStringLiteral(".lock"));
    // A lock left by a copy that died is taken over (QLockFile checks its pid).
    if (!lock.tryLock(kLockMs)) {
        base::log("could not take the single-instance lock; running without it");
        return Role::failed;
    }
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (socket.waitForConnected(kConnectMs)) {
        socket.write(kReopen);
        socket.waitForBytesWritten(kConnectMs);
        socket.disconnectFromServer();
        return Role::secondary;
    }
    // Nobody answers: whatever socket is there is stale.
    QLocalServer::removeServer(path_);
    if (!server_.listen(path_)) {
        base::logf("could not listen for a second launch: {}", server_.errorString().toStdString());
        return Role::failed;
    }
    return Role::primary;
}

}  // namespace app
