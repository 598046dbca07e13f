#include "app/menubar/SettingsView.h"

#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/capture/ScreenshotWatcher.h"
#include "app/exchange/StowboxTransfer.h"
#include "app/feedback/HUD.h"
#include "app/kit/Shapes.h"
#include "app/kit/Theme.h"
#include "app/menubar/AccentSwatches.h"
#include "app/menubar/SyncStatusRow.h"
#include "app/menubar/UrlOpener.h"
#include "app/settings/AppSettings.h"
#include "app/tour/Onboarding.h"
#include "app/tour/TourStep.h"

namespace app {
namespace {

const char* const kRole = "quorvelRole";

struct Choice {
    const char* label;
    int64_t value;
};
constexpr Choice kRetention[] = {
    {"Never (keep forever)", 0}, {"1 year", 365}, {"1 month", 30}, {"1 week", 7}, {"1 day", 1},
};

// An on/off switch: a capsule in the accent colour when on, with a round knob.
class Switch : public QAbstractButton {
public:
    explicit Switch(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const kit::Theme theme = kit::Theme::of(this);
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = isChecked() ? theme.accent() : theme.color(kit::ColorToken::Quaternary);
        if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.5);
        p.fillPath(kit::capsule(track), fill);
        const double knob = track.height() - 3;
        const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
        p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
        p.setBrush(QColor(Qt::white));
        p.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
    }
};

// A section's rounded background.
class Group : public QWidget {
public:
    explicit Group(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(8);
    }
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const kit::Theme theme = kit::Theme::of(this);
        const QPainterPath shape =
            kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
        p.fillPath(shape, theme.color(kit::ColorToken::ControlBackground));
        p.setPen(QPen(theme.color(kit::ColorToken::Separator), 0.5));
        p.drawPath(shape);
    }
};

QLabel* textLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::font(kit::TextStyle::Body));
    return label;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::font(kit::TextStyle::Caption2));
    label->setProperty(kRole, QStringLiteral("caption"));
    return label;
}

// A label that takes the row's room and a control at its right.
QWidget* row(const QString& text, QWidget* control, QWidget* parent, QLabel** labelOut = nullptr) {
    auto* line = new QWidget(parent);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    QLabel* label = textLabel(text, line);
    h->addWidget(label, 1);
    control->setParent(line);
    h->addWidget(control, 0, Qt::AlignVCenter);
    if (labelOut) *labelOut = label;
    return line;
}

QAbstractButton* toggle(const char* name, const QString& text, Group* group) {
    auto* control = new Switch(group);
    control->setObjectName(QString::fromLatin1(name));
    control->setAccessibleName(text);
    group->column()->addWidget(row(text, control, group));
    return control;
}

QToolButton* linkButton(const char* name, const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(kit::font(kit::TextStyle::Caption));
    button->setProperty(kRole, QStringLiteral("link"));
    return button;
}

// The folder with the home folder written as "~".
QString displayPath(const std::filesystem::path& folder) {
    const QString path = QString::fromStdString(folder.string());
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QLatin1String("/") &&
        (path == home || path.startsWith(home + QLatin1Char('/')))) {
        return QStringLiteral("~") + path.mid(home.size());
    }
    return path;
}

}  // namespace

SettingsView::SettingsView(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("settingsView"));
    build();
    refresh();
    // The editor is filled once; afterwards it drives the setting, never the reverse.
    {
        const QSignalBlocker blocker(ignored_);
        QStringList lines;
        for (const std::string& id : services_.settings.ignoredBundleIds()) {
            lines << QString::fromStdString(id);
        }
        ignored_->setPlainText(lines.join(QLatin1Char('\n')));
    }
    connect(&services_.settings, &AppSettings::settingChanged, this, &SettingsView::refresh);
    connect(&services_.settings, &AppSettings::launchAtLoginFailed, this,
            [](const QString& reason) {
                HUD::show("Launch at login unavailable: " + reason.toStdString(),
                          "exclamationmark.triangle.fill");
            });
    applyColors();
}

SettingsView::~SettingsView() = default;

std::vector<std::string> SettingsView::parseIgnoredText(const QString& text) {
    std::vector<std::string> ids;
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (begin < end && blank(piece[begin])) ++begin;
        while (end > begin && blank(piece[end - 1])) --end;
        if (end > begin) ids.push_back(piece.mid(begin, end - begin).toStdString());
    }
    return ids;
}

QUrl SettingsView::supportMail(const char* subject) {
    QString encoded = QString::fromLatin1(subject);
    encoded.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return QUrl(
        QStringLiteral("mailto:") +
            QString::fromUtf8(tour::supportAddress().data(), tour::supportAddress().size()) +
            QStringLiteral("?subject=Quorvel%20") + encoded,
        QUrl::StrictMode);
}

void SettingsView::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("settingsScrollArea"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(14, 12, 14, 14);
    form->setSpacing(6);
    scroll_->setWidget(content);

    auto header = [&](const QString& text) {
        auto* label = new QLabel(text, content);
        label->setFont(kit::font(kit::TextStyle::Subheadline));
        label->setProperty(kRole, QStringLiteral("header"));
        label->setContentsMargins(4, 8, 0, 0);
        label->setWordWrap(true);
        form->addWidget(label);
    };
    auto group = [&] {
        auto* g = new Group(content);
        form->addWidget(g);
        return g;
    };
    auto gap = [&] { form->addSpacing(10); };

    // 1. Appearance.
    header(QStringLiteral("Appearance"));
    Group* appearance = group();
    theme_ = new QComboBox();
    theme_->setObjectName(QStringLiteral("themePicker"));
    theme_->addItem(QStringLiteral("Follow System"), QStringLiteral("system"));
    theme_->addItem(QStringLiteral("Light"), QStringLiteral("light"));
    theme_->addItem(QStringLiteral("Dark"), QStringLiteral("dark"));
    appearance->column()->addWidget(row(QStringLiteral("Theme"), theme_, appearance));
    swatches_ = new AccentSwatches(services_.settings);
    appearance->column()->addWidget(row(QStringLiteral("Accent"), swatches_, appearance));
    connect(theme_, &QComboBox::activated, this, [this](int index) {
        services_.settings.setAppearanceMode(theme_->itemData(index).toString().toStdString());
    });
    gap();

    // 2. History and capture.
    Group* history = group();
    auto* stepper = new QWidget();
    auto* steps = new QHBoxLayout(stepper);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(0);
    historyDown_ = new QToolButton(stepper);
    historyDown_->setObjectName(QStringLiteral("historyLimitDown"));
    historyDown_->setText(QStringLiteral("\u2212"));
    historyDown_->setAccessibleName(QStringLiteral("Fewer history items"));
    historyUp_ = new QToolButton(stepper);
    historyUp_->setObjectName(QStringLiteral("historyLimitUp"));
    historyUp_->setText(QStringLiteral("+"));
    historyUp_->setAccessibleName(QStringLiteral("More history items"));
    for (QToolButton* b : {historyDown_, historyUp_}) {
        b->setFixedSize(24, 22);
        b->setAutoRepeat(true);
    }
    steps->addWidget(historyDown_);
    steps->addWidget(historyUp_);
    history->column()->addWidget(row(QString(), stepper, history, &historyLabel_));
    historyLabel_->setObjectName(QStringLiteral("historyLimitLabel"));
    connect(historyDown_, &QToolButton::clicked, this, [this] { stepHistory(-1); });
    connect(historyUp_, &QToolButton::clicked, this, [this] { stepHistory(+1); });

    retention_ = new QComboBox();
    retention_->setObjectName(QStringLiteral("retentionPicker"));
    for (const Choice& choice : kRetention) {
        retention_->addItem(QString::fromLatin1(choice.label), QVariant::fromValue(choice.value));
    }
    history->column()->addWidget(row(QStringLiteral("Expire history after"), retention_, history));
    connect(retention_, &QComboBox::activated, this, [this](int index) {
        services_.settings.setRetentionDays(retention_->itemData(index).toLongLong());
    });
    history->column()->addWidget(
        caption(QStringLiteral("Pinned, filed, and snippet items never expire."), history));

    secretExpiry_ =
        toggle("secretAutoExpiryToggle",
               QStringLiteral("Auto-expire secrets (OTP codes, card numbers) after 60s"), history);
    organize_ =
        toggle("organizeAfterCaptureToggle",
               QStringLiteral("Ask for tags/pinboard after Shift+Super+2 capture"), history);
    keywordExpansion_ = toggle("keywordExpansionToggle",
                               QStringLiteral("Expand snippet keywords as you type"), history);
    history->column()->addWidget(caption(
        QStringLiteral("Type a snippet's keyword (e.g. :addr) in any app and it expands inline. "
                       "Watches typing while on; never stored; skips ignored apps."),
        history));
    toasts_ = toggle("showCaptureToastsToggle",
                     QStringLiteral("Show a toast when something is captured"), history);
    pill_ = toggle("showFloatingPillToggle", QStringLiteral("Show floating paste button"), history);
    history->column()->addWidget(caption(
        QStringLiteral("A small pill that stays on screen \u2014 click to paste the latest clip; "
                       "hover for recent ones. Drag to move it."),
        history));
    screenshots_ =
        toggle("captureScreenshotFilesToggle", QStringLiteral("Capture screenshot files"), history);
    const std::filesystem::path folder = services_.screenshotFolder.empty()
                                             ? ScreenshotWatcher::defaultDirectory()
                                             : services_.screenshotFolder;
    QLabel* screenshotCaption =
        caption(QStringLiteral("Watches your screenshot folder (%1) and OCR-indexes new shots.")
                    .arg(displayPath(folder)),
                history);
    screenshotCaption->setObjectName(QStringLiteral("screenshotFolderCaption"));
    history->column()->addWidget(screenshotCaption);
    // No thumbnail switch: this desktop's screenshot tools have no delayed thumbnail to hide, and
    // a switch that changes nothing would report a success that is not.

    connect(secretExpiry_, &QAbstractButton::clicked, this,
            [this](bool on) { services_.settings.setSecretAutoExpiry(on); });
    connect(organize_, &QAbstractButton::clicked, this,
            [this](bool on) { services_.settings.setOrganizeAfterCapture(on); });
    connect(keywordExpansion_, &QAbstractButton::clicked, this,
            [this](bool on) { services_.settings.setKeywordExpansion(on); });
    connect(toasts_, &QAbstractButton::clicked, this,
            [this](bool on) { services_.settings.setShowCaptureToasts(on); });
    connect(pill_, &QAbstractButton::clicked, this,
            [this](bool on) { services_.settings.setShowFloatingPill(on); });
    connect(screenshots_, &QAbstractButton::clicked, this,
            [this](bool on) { services_.settings.setCaptureScreenshotFiles(on); });
    gap();

    // 3. Sync, login, tour and support.
    Group* general = group();
    if (services_.sync) {
        sync_ = toggle("syncToggle",
                       QStringLiteral("Sync with your sync server (all your computers)"), general);
        syncRow_ = new SyncStatusRow(*services_.sync, general);
        general->column()->addWidget(syncRow_);
        general->column()->addWidget(caption(
            QStringLiteral("Needs a sync server \u2014 see docs/sync-setup.md. Expiring secrets "
                           "never sync."),
            general));
        connect(sync_, &QAbstractButton::clicked, this,
                [this](bool on) { services_.settings.setICloudSync(on); });
    }
    launchAtLogin_ = toggle("launchAtLoginToggle", QStringLiteral("Launch at login"), general);
    connect(launchAtLogin_, &QAbstractButton::clicked, this,
            [this](bool on) { services_.settings.setLaunchAtLogin(on); });
    auto* replay = new QPushButton(QStringLiteral("Replay the welcome tour"), general);
    replay->setObjectName(QStringLiteral("replayTourButton"));
    auto* replayLine = new QHBoxLayout();
    replayLine->addWidget(replay);
    replayLine->addStretch(1);
    general->column()->addLayout(replayLine);
    connect(replay, &QPushButton::clicked, this, [this] {
        if (services_.replayTour) {
            services_.replayTour();
        } else {
            Onboarding::show(TourStep::permission);
        }
    });
    auto* links = new QHBoxLayout();
    links->setSpacing(14);
    links->setContentsMargins(0, 0, 0, 0);
    struct Link {
        const char* name;
        const char* text;
        const char* subject;
    };
    for (const Link& link : {Link{"reportIssueLink", "Report an issue", "issue report"},
                             Link{"sendFeedbackLink", "Send feedback", "feedback"},
                             Link{"enquiriesLink", "Enquiries", "enquiry"}}) {
        QToolButton* button = linkButton(link.name, QString::fromLatin1(link.text), general);
        links->addWidget(button);
        connect(button, &QToolButton::clicked, this,
                [this, subject = link.subject] { services_.urlOpener.open(supportMail(subject)); });
    }
    links->addStretch(1);
    general->column()->addLayout(links);
    general->column()->addWidget(caption(
        QStringLiteral("A short guided tour of copying, the Shift+Super+V palette, screenshot "
                       "OCR, and snippets."),
        general));
    gap();

    // 4. Stowbox.
    header(QStringLiteral("Stowbox"));
    Group* stowbox = group();
    auto* transfer = new QHBoxLayout();
    auto* exportButton = new QPushButton(QStringLiteral("Export\u2026"), stowbox);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    auto* importButton = new QPushButton(QStringLiteral("Import\u2026"), stowbox);
    importButton->setObjectName(QStringLiteral("importButton"));
    transfer->addWidget(exportButton);
    transfer->addWidget(importButton);
    transfer->addStretch(1);
    stowbox->column()->addLayout(transfer);
    stowbox->column()->addWidget(caption(
        QStringLiteral("Share snippets and pinboards (or everything) as a .quorvel file a friend "
                       "can import. Items they already have are skipped; expiring secrets and "
                       "file references never leave this computer."),
        stowbox));
    // The file dialog closes the popover, and the form may be gone when the result arrives:
    // the completions touch only the HUD.
    connect(exportButton, &QPushButton::clicked, this, [this] {
        services_.transfer.runExport(
            [](const QString& line) { HUD::show(line.toStdString(), "square.and.arrow.up"); });
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        services_.transfer.runImport(
            [](const QString& line) { HUD::show(line.toStdString(), "square.and.arrow.down"); });
    });
    gap();

    // 5. Ignored apps.
    header(QStringLiteral("Never capture from (app ids, one per line)"));
    Group* ignoredGroup = group();
    ignored_ = new QPlainTextEdit(ignoredGroup);
    ignored_->setObjectName(QStringLiteral("ignoredAppsEditor"));
    ignored_->setFont(kit::font(kit::TextStyle::Caption, kit::Design::Monospaced));
    ignored_->setFixedHeight(100);
    ignored_->setLineWrapMode(QPlainTextEdit::NoWrap);
    ignoredGroup->column()->addWidget(ignored_);
    connect(ignored_, &QPlainTextEdit::textChanged, this, [this] {
        services_.settings.setIgnoredBundleIds(parseIgnoredText(ignored_->toPlainText()));
    });

    form->addStretch(1);
}

void SettingsView::stepHistory(int direction) {
    const int64_t value = services_.settings.maxHistoryItems();
    if (direction < 0 && value <= kHistoryMin) return;
    if (direction > 0 && value >= kHistoryMax) return;
    services_.settings.setMaxHistoryItems(
        std::clamp(value + direction * kHistoryStep, kHistoryMin, kHistoryMax));
}

void SettingsView::refresh() {
    AppSettings& s = services_.settings;
    {
        const QSignalBlocker blocker(theme_);
        // A stored mode other than the three behaves like "system", so that is what shows.
        const int index = theme_->findData(QString::fromStdString(s.appearanceMode()));
        theme_->setCurrentIndex(index < 0 ? 0 : index);
    }
    swatches_->refresh();

    const int64_t limit = s.maxHistoryItems();
    historyLabel_->setText(QStringLiteral("Keep up to %1 history items").arg(limit));
    historyDown_->setEnabled(limit > kHistoryMin);
    historyUp_->setEnabled(limit < kHistoryMax);
    {
        const QSignalBlocker blocker(retention_);
        // A number of days no choice offers shows no choice.
        retention_->setCurrentIndex(retention_->findData(QVariant::fromValue(s.retentionDays())));
    }

    const std::pair<QAbstractButton*, bool> switches[] = {
        {secretExpiry_, s.secretAutoExpiry()},
        {organize_, s.organizeAfterCapture()},
        {keywordExpansion_, s.keywordExpansion()},
        {toasts_, s.showCaptureToasts()},
        {pill_, s.showFloatingPill()},
        {screenshots_, s.captureScreenshotFiles()},
        {sync_, s.iCloudSync()},
        {launchAtLogin_, s.launchAtLogin()},
    };
    for (const auto& [control, on] : switches) {
        if (!control) continue;
        const QSignalBlocker blocker(control);
        control->setChecked(on);
        control->update();
    }
    if (syncRow_) syncRow_->setVisible(s.iCloudSync());
}

void SettingsView::applyColors() {
    const kit::Theme theme = kit::Theme::of(this);
    for (QLabel* label : findChildren<QLabel*>()) {
        const QString role = label->property(kRole).toString();
        if (role.isEmpty()) continue;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.color(role == QLatin1String("caption")
                                                               ? kit::ColorToken::Tertiary
                                                               : kit::ColorToken::Secondary));
        label->setPalette(palette);
    }
    for (QToolButton* button : findChildren<QToolButton*>()) {
        if (button->property(kRole).toString() != QLatin1String("link")) continue;
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, theme.accent());
        button->setPalette(palette);
    }
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) &&
        !inColorChange_) {
        inColorChange_ = true;
        applyColors();
        inColorChange_ = false;
    }
}

}  // namespace app
