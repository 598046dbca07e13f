#include "app/panels/CaretPicker.h"

#include <algorithm>

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include "app/kit/FloatingPanel.h"
#include "app/panels/CaretPickerView.h"
#include "app/paste/PasteService.h"
#include "app/settings/AppSettings.h"
#include "base/Shared.h"
#include "core/ClipStore.h"
#include "platform/FocusTracker.h"
#include "platform/KeyMonitor.h"
#include "platform/Workspace.h"

namespace app {
namespace {
base::Installed<CaretPickerController> gShared{"CaretPickerController"};
}  // namespace

// --- CaretPickerModel ----------------------------------------------------------------------

CaretPickerModel::CaretPickerModel(core::ClipStore& store) : store_(store) {}

void CaretPickerModel::setQuery(std::string query) {
    query_ = std::move(query);
    refresh();
}

void CaretPickerModel::setSelectedIndex(int index) {
    selectedIndex_ = index;
    changed();
}

std::optional<core::ClipItem> CaretPickerModel::selectedItem() const {
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(items_.size()))
        return std::nullopt;
    return items_[static_cast<std::size_t>(selectedIndex_)];
}

void CaretPickerModel::refresh() {
    std::vector<core::ClipItem> found = store_.search(query_, kSearchLimit);
    if (found.size() > static_cast<std::size_t>(kShownRows)) found.resize(kShownRows);
    items_ = std::move(found);
    selectedIndex_ = 0;
    changed();
}

void CaretPickerModel::move(int delta) {
    if (items_.empty()) return;
    const int last = static_cast<int>(items_.size()) - 1;
    selectedIndex_ = std::clamp(selectedIndex_ + delta, 0, last);
    changed();
}

void CaretPickerModel::changed() {
    if (onChange) onChange();
}

// --- CaretPickerController -----------------------------------------------------------------

CaretPickerController& CaretPickerController::shared() {
    return gShared.get();
}
void CaretPickerController::install(CaretPickerController* controller) {
    gShared.install(controller);
}

CaretPickerController::CaretPickerController(core::ClipStore& store, PasteService& paste,
                                             platform::FocusTracker& focus,
                                             platform::Workspace& workspace, AppSettings& settings,
                                             platform::KeyMonitor* clickMonitor)
    : paste_(paste),
      focus_(focus),
      workspace_(workspace),
      settings_(settings),
      clickMonitor_(clickMonitor),
      model_(store) {
    pointerLocation = [] { return QCursor::pos(); };
    model_.onChange = [this] {
        if (view_) view_->modelChanged();
    };
    if (clickMonitor_) {
        clickMonitor_->setHandler([this](const platform::KeyMonitorEvent& event) {
            if (event.type != platform::KeyMonitorEvent::Type::mousePress || !panel_) return;
            const QPoint at = pointerLocation ? pointerLocation() : QCursor::pos();
            if (!panel_->frameGeometry().contains(at)) close();
        });
    }
}

CaretPickerController::~CaretPickerController() {
    if (clickMonitor_) clickMonitor_->setHandler(nullptr);
    close();
}

std::vector<caret::ScreenScale> CaretPickerController::screenScales() {
    std::vector<caret::ScreenScale> scales;
    for (QScreen* screen : QGuiApplication::screens())
        scales.push_back({screen->geometry(), screen->devicePixelRatio()});
    return scales;
}

bool CaretPickerController::isShown() const {
    return panel_ && panel_->isVisible();
}

void CaretPickerController::toggle() {
    if (isShown()) {
        close();
    } else {
        show();
    }
}

caret::Anchor CaretPickerController::locateAnchor() {
    const std::optional<platform::RunningApp> front = workspace_.frontmostApp();
    const std::int64_t frontPid = front ? front->pid : 0;
    const QPoint pointer = pointerLocation ? pointerLocation() : QCursor::pos();
    return caret::anchorFor(focus_.focusedTextGeometry(), frontPid, pointer, screenScales());
}

void CaretPickerController::show() {
    if (isPaletteVisible && isPaletteVisible()) return;
    if (panel_) close();
    model_.setQuery("");

    // Asked before the panel takes the keyboard: the application still has its focus and caret.
    const caret::Anchor anchor = locateAnchor();
    lastAnchor_ = anchor;

    auto* panel =
        new kit::FloatingPanel(kit::PanelKind::Key, kit::PanelLevel::PopUpMenu, &workspace_);
    panel->setObjectName(QStringLiteral("caretPickerPanel"));
    panel->setAppearance(settings_.appearance());
    panel->setCornerRadius(12);
    panel->setShadow(kit::ShadowSpec{});
    auto* view = new CaretPickerView(model_);
    view->setOnRowClicked([this](int index) {
        model_.setSelectedIndex(index);
        pasteSelected();
    });
    QObject::connect(view->searchField(), &QLineEdit::textEdited, view,
                     [this](const QString& text) { model_.setQuery(text.toStdString()); });
    panel->setContent(view);

    const QSize size(CaretPickerView::kWidth,
                     std::max(CaretPickerView::kMinimumHeight, view->fittingHeight()));
    QScreen* screen = QGuiApplication::screenAt(anchor.rect.topLeft().toPoint());
    if (!screen) screen = QGuiApplication::primaryScreen();
    QRect frame(QPoint(0, 0), size);
    if (screen) frame.moveTopLeft(caret::panelOrigin(anchor, size, screen->availableGeometry()));
    panel->setContentGeometry(frame);

    QObject::connect(panel, &kit::FloatingPanel::focusLeftApplication, this, [this] { close(); });
    panel_ = panel;
    view_ = view;
    panel->present();
    if (QWindow* window = panel->windowHandle()) {
        window->installEventFilter(this);
        window_ = window;
    }
    view->searchField()->setFocus(Qt::OtherFocusReason);
    if (clickMonitor_) clickMonitor_->start();
}

void CaretPickerController::close() {
    if (clickMonitor_) clickMonitor_->stop();
    if (window_) window_->removeEventFilter(this);
    window_.clear();
    QPointer<kit::FloatingPanel> panel = panel_;
    panel_.clear();
    view_.clear();
    if (panel) panel->dismiss();
}

void CaretPickerController::pasteSelected() {
    const std::optional<core::ClipItem> item = model_.selectedItem();
    if (!item) return;
    close();
    paste_.paste(*item, true);
}

bool CaretPickerController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::KeyPress || !panel_)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Return:
            pasteSelected();
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_Up:
            model_.move(-1);
            return true;
        case Qt::Key_Down:
            model_.move(+1);
            return true;
        default:
            break;
    }
    if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_1 &&
        key->key() <= Qt::Key_6) {
        model_.setSelectedIndex(key->key() - Qt::Key_1);
        pasteSelected();
        return true;
    }
    // Typing, keypad Enter and every other key go on to the search field.
    return false;
}

}  // namespace app
