#pragma once
// One running copy per user, data folder and defaults suite. The first launch listens on a
// local socket; a later launch connects, sends "reopen" and is told to exit, and the first one
// answers with its reopen handling.
//
// The socket lives in $XDG_RUNTIME_DIR (else the data folder), is reachable by this user only,
// and is named from the uid, the data folder and the suite, so a test's copy never meets the
// user's. Connecting, removing a socket nobody answers on and listening happen under a lock
// file beside it: two launches at the same moment never both listen, and a socket left by a
// copy that crashed never keeps the next one from starting.
//
// Identity type; main thread only; needs a QCoreApplication.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        primary,    // this copy runs; it now listens
        secondary,  // another copy runs and was asked to reopen: exit 0
        failed,     // neither could be settled (no lock, no listen): run without the guard
    };

    // The socket path for this uid, data folder and suite, in `folder`.
    static QString socketPath(const QString& folder, unsigned uid, const QString& dataFolder,
                              const QString& suite);
    // The path for this process: $XDG_RUNTIME_DIR, else `dataFolder`.
    static QString socketPathForProcess(const QString& dataFolder, const QString& suite);

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    Role claim();
    const QString& path() const { return path_; }

signals:
    // A later launch asked this one to reopen.
    void reopenRequested();

private:
    QString path_;
    QLocalServer server_;
};

}  // namespace app
