#include "app/menubar/MainView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "app/capture/ClipboardWatcher.h"
#include "app/capture/SecureInputMonitor.h"
#include "app/kit/Shapes.h"
#include "app/menubar/FolderSheet.h"
#include "app/menubar/HistoryTab.h"
#include "app/menubar/PinboardsTab.h"
#include "app/menubar/PopoverStyle.h"
#include "app/menubar/SheetOverlay.h"
#include "app/menubar/SnippetSheet.h"
#include "app/menubar/SnippetsTab.h"
#include "app/menubar/StatusBar.h"
#include "app/panels/OrganizeView.h"
#include "app/settings/AppSettings.h"

namespace app::menubar {

namespace {

// One segment of the tab picker: a checkable button drawn as part of one rounded track.
class SegmentButton final : public QAbstractButton {
public:
    SegmentButton(const QString& text, int index, QWidget* parent)
        : QAbstractButton(parent), index_(index) {
        setText(text);
        setCheckable(true);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kit::Theme theme = kit::Theme::of(this);
        const QRectF r = QRectF(rect());
        if (isChecked()) {
            const QRectF knob = r.adjusted(2, 2, -2, -2);
            kit::drawShadow(painter, knob, 5, kit::ShadowSpec{2, QColor(0, 0, 0, 50), {0, 0.5}});
            painter.fillPath(kit::continuousRoundedRect(knob, 5),
                             theme.isDark() ? QColor(0x63, 0x63, 0x66) : QColor(Qt::white));
        } else if (index_ > 0 && !previousChecked()) {
            painter.fillRect(QRectF(0, 5, 1, r.height() - 10),
                             theme.color(kit::ColorToken::Separator));
        }
        painter.setFont(kit::font(12, isChecked() ? kit::Weight::Medium : kit::Weight::Regular));
        painter.setPen(theme.resolve(kit::ColorToken::Primary));
        painter.drawText(r, Qt::AlignCenter, text());
    }

private:
    bool previousChecked() const {
        const auto siblings =
            parentWidget()->findChildren<SegmentButton*>(Qt::FindDirectChildrenOnly);
        for (SegmentButton* other : siblings)
            if (other->index_ == index_ - 1) return other->isChecked();
        return false;
    }
    int index_;
};

class PickerTrack final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kit::Theme theme = kit::Theme::of(this);
        painter.fillPath(
            kit::continuousRoundedRect(QRectF(rect()), 7),
            theme.resolve(kit::Color(kit::ColorToken::Primary, theme.isDark() ? 0.12 : 0.07)));
    }
};

class PlaceholderSettings final : public QWidget {
public:
    using QWidget::QWidget;
};

}  // namespace

MainView::MainView(ClipboardWatcher& watcher, SecureInputMonitor& secureInput,
                   AppSettings& settings, int64_t tab, PasteCallback onPaste,
                   core::ClipStore& store, platform::KeySender& keySender,
                   SnippetImport& snippetImport, platform::Scheduler& scheduler,
                   SettingsFactory settingsFactory, std::function<void()> onQuit, QWidget* parent)
    : QWidget(parent),
      watcher_(watcher),
      secureInput_(secureInput),
      settings_(settings),
      store_(store),
      keySender_(keySender),
      snippetImport_(snippetImport),
      scheduler_(scheduler),
      onPaste_(std::move(onPaste)),
      settingsFactory_(std::move(settingsFactory)),
      onQuit_(std::move(onQuit)),
      tab_(tab),
      picker_(new QButtonGroup(this)),
      layout_(new QVBoxLayout(this)),
      statusBar_(new StatusBar(watcher, secureInput, settings, keySender, this)) {
    setObjectName(QStringLiteral("mainView"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    auto* track = new PickerTrack(this);
    auto* trackLayout = new QHBoxLayout(track);
    trackLayout->setContentsMargins(0, 0, 0, 0);
    trackLayout->setSpacing(0);
    const QString titles[] = {QStringLiteral("History"), QStringLiteral("Snippets"),
                              QStringLiteral("Pinboards"), QStringLiteral("Settings")};
    for (int i = 0; i < 4; ++i) {
        auto* button = new SegmentButton(titles[i], i, track);
        button->setObjectName(QStringLiteral("tabButton%1").arg(i));
        picker_->addButton(button, i);
        trackLayout->addWidget(button);
    }
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(8, 8, 8, 8);
    pickerRow->addWidget(track);
    layout_->addLayout(pickerRow);
    layout_->addWidget(new Divider(this));
    layout_->addStretch(1);  // replaced by the content
    layout_->addWidget(new Divider(this));
    layout_->addWidget(statusBar_);

    connect(picker_, &QButtonGroup::idClicked, this, [this](int id) {
        // From the event loop: the old tab is torn down outside the picker's click.
        QMetaObject::invokeMethod(
            this, [this, id] { setTab(id); }, Qt::QueuedConnection);
    });
    connect(&watcher_, &ClipboardWatcher::capturedTodayChanged, this, &MainView::refreshStatus);
    connect(&watcher_, &ClipboardWatcher::itemsChanged, this, &MainView::refreshStatus);
    connect(&secureInput_, &SecureInputMonitor::secureInputActiveChanged, this,
            &MainView::refreshStatus);
    connect(&secureInput_, &SecureInputMonitor::culpritNameChanged, this, &MainView::refreshStatus);
    connect(&settings_, &AppSettings::settingChanged, this, [this] {
        refreshStatus();
        // The accent and appearance are read at paint time: every part repaints, the list's
        // viewport included (a parent's update does not repaint its children).
        update();
        for (QWidget* child : findChildren<QWidget*>()) child->update();
    });
    buildContent();
}

MainView::~MainView() = default;

QAbstractButton* MainView::tabButton(int index) const {
    return picker_->button(index);
}

HistoryTab* MainView::historyTab() const {
    return qobject_cast<HistoryTab*>(content_.data());
}

SheetOverlay* MainView::sheet() const {
    return sheet_.data();
}

QWidget* MainView::sheetForm() const {
    return sheet_ ? sheet_->form() : nullptr;
}

void MainView::setTab(int64_t tab) {
    if (tab == tab_ && content_) return;
    tab_ = tab;
    buildContent();
}

void MainView::refreshStatus() {
    statusBar_->refresh();
}

void MainView::reload() {
    watcher_.reload(searchText_.toStdString());
}

void MainView::focusSearch() {
    if (sheet_ && sheet_->form()) {
        QWidget* form = sheet_->form();
        QWidget* target = form->focusWidget() ? form->focusWidget() : form;
        target->setFocus(Qt::PopupFocusReason);
        return;
    }
    if (HistoryTab* history = historyTab()) history->searchField()->setFocus(Qt::PopupFocusReason);
}

void MainView::buildContent() {
    // The picker shows the chosen tab; for a value outside 0-3 no segment is checked.
    picker_->setExclusive(false);
    for (QAbstractButton* button : picker_->buttons())
        button->setChecked(picker_->id(button) == tab_);
    picker_->setExclusive(true);

    if (content_) {
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    } else if (QLayoutItem* spacer = layout_->itemAt(2); spacer && spacer->spacerItem()) {
        delete layout_->takeAt(2);
    }
    QPointer<MainView> self(this);
    const auto reload = [self] {
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (self) self->reload();
                },
                Qt::QueuedConnection);
    };
    QWidget* content = nullptr;
    if (tab_ == 0) {
        HistoryTab::Callbacks callbacks;
        callbacks.searchChanged = [self](const QString& text) {
            if (!self) return;
            self->searchText_ = text;
            self->reload();
        };
        callbacks.paste = [self](const core::ClipItem& item) {
            if (self && self->onPaste_) self->onPaste_(item);
        };
        callbacks.saveSnippet = [self](const core::ClipItem& item) {
            if (self) self->openSnippetSheet(item);
        };
        callbacks.organize = [self](const core::ClipItem& item) {
            if (self) self->openOrganizeSheet(item);
        };
        callbacks.reload = reload;
        callbacks.quit = [self] {
            if (self && self->onQuit_) self->onQuit_();
        };
        content = new HistoryTab(watcher_, store_, searchText_, std::move(callbacks), this);
    } else if (tab_ == 1) {
        SnippetsTab::Callbacks callbacks;
        callbacks.paste = [self](const core::ClipItem& item) {
            if (self && self->onPaste_) self->onPaste_(item);
        };
        callbacks.edit = [self](const core::ClipItem& item) {
            if (self) self->openSnippetSheet(item);
        };
        callbacks.reload = reload;
        content = new SnippetsTab(watcher_, store_, snippetImport_, std::move(callbacks), this);
    } else if (tab_ == 2) {
        PinboardsTab::Callbacks callbacks;
        callbacks.presentSheet = [self](const FolderSheetMode& mode, std::function<void()> done) {
            if (self) self->openFolderSheet(mode, std::move(done));
        };
        callbacks.reload = reload;
        content = new PinboardsTab(watcher_, store_, std::move(callbacks), this);
    } else {
        content = settingsFactory_ ? settingsFactory_() : nullptr;
        if (!content) content = new PlaceholderSettings;
        content->setParent(this);
    }
    layout_->insertWidget(2, content, 1);
    content->show();
    content_ = content;
    if (sheet_) sheet_->raise();
}

void MainView::showSheet(QWidget* form) {
    if (sheet_) sheet_->dismiss();
    sheet_ = new SheetOverlay(form, this);
    if (content_) content_->setEnabled(false);
    form->setFocus();
    if (QWidget* first = form->focusWidget(); first && first != form) first->setFocus();
}

void MainView::closeSheet() {
    if (sheet_) sheet_->dismiss();
    sheet_ = nullptr;
    if (content_) content_->setEnabled(true);
}

void MainView::openSnippetSheet(const core::ClipItem& item) {
    snippetDraft_ = item;
    QPointer<MainView> self(this);
    auto* form = new SnippetSheet(store_, item, [self] {
        if (!self) return;
        self->snippetDraft_.reset();
        self->closeSheet();
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self) self->reload();
            },
            Qt::QueuedConnection);
    });
    showSheet(form);
    form->nameField()->setFocus();
}

void MainView::openOrganizeSheet(const core::ClipItem& item) {
    organizeDraft_ = item;
    QPointer<MainView> self(this);
    auto* form = new OrganizeView(store_, scheduler_, item, QStringLiteral("Cancel"),
                                  OrganizeView::Field::tags, [self] {
                                      if (!self) return;
                                      self->organizeDraft_.reset();
                                      self->closeSheet();
                                      QMetaObject::invokeMethod(
                                          self,
                                          [self] {
                                              if (self) self->reload();
                                          },
                                          Qt::QueuedConnection);
                                  });
    showSheet(form);
}

void MainView::openFolderSheet(const FolderSheetMode& mode, std::function<void()> done) {
    QPointer<MainView> self(this);
    auto* form = new FolderSheet(store_, mode, [self, done = std::move(done)] {
        if (!self) return;
        self->closeSheet();
        QMetaObject::invokeMethod(
            self,
            [self, done] {
                if (done) done();
            },
            Qt::QueuedConnection);
    });
    showSheet(form);
    form->field()->setFocus();
}

}  // namespace app::menubar
