#pragma once
// AccentSwatches: the settings form's accent choice, one circle per entry of
// kit::accents() in table order ("system" drawn in the desktop's accent). A ring marks
// the chosen one; a click chooses an entry (and saves it through the settings); each circle's
// tool tip is the entry's name, capitalized.
//
// Identity widget; main thread only. The settings must outlive it.

#include <QAbstractButton>
#include <QWidget>

namespace app {

class AppSettings;

class AccentSwatch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDiameter = 18;

    AccentSwatch(QString name, QWidget* parent = nullptr);
    const QString& name() const { return name_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString name_;
    bool selected_ = false;
};

class AccentSwatches : public QWidget {
    Q_OBJECT
public:
    explicit AccentSwatches(AppSettings& settings, QWidget* parent = nullptr);

    // Moves the ring to the settings' present accent name (none for a name not in the table).
    void refresh();
    AccentSwatch* swatch(const QString& name) const;

private:
    AppSettings& settings_;
};

}  // namespace app
