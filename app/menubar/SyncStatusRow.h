#pragma once
// SyncStatusRow: the small row of the settings form that shows the sync service's status line
// ("Sync starting…", "Synced 5:46 PM", ...) beside a cloud symbol, and follows each new line.
//
// SyncStatusSource is what the row needs of the sync service: the present status text and a
// signal when it changes. The application gives the form one only while a sync service exists.
//
// Identity widget; main thread only. The source must outlive the row.

#include <QObject>
#include <QString>
#include <QWidget>

class QLabel;

namespace app {

class SyncStatusSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SyncStatusSource() override = default;
    virtual QString statusText() const = 0;

signals:
    // After every change of statusText(); emitted on the main thread.
    void statusChanged();
};

class SyncStatusRow : public QWidget {
    Q_OBJECT
public:
    explicit SyncStatusRow(SyncStatusSource& source, QWidget* parent = nullptr);

    QString text() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    SyncStatusSource& source_;
    QLabel* icon_;
    QLabel* label_;
};

}  // namespace app
