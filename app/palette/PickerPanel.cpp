#include "app/palette/PickerPanel.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWindow>

#include "app/feedback/HUD.h"
#include "app/kit/MainScreen.h"
#include "app/kit/Symbols.h"
#include "app/kit/X11Support.h"
#include "app/palette/PaletteTexts.h"
#include "app/palette/PickerView.h"
#include "app/panels/EditPanel.h"
#include "app/panels/TagPanel.h"
#include "app/paste/PasteService.h"
#include "app/paste/StackManager.h"
#include "app/settings/AppSettings.h"
#include "app/settings/TourEvents.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "base/Shared.h"
#include "core/ClipStore.h"
#include "platform/KeyMonitor.h"

namespace app {
namespace {

base::Installed<PickerPanelController> gShared{"PickerPanelController"};

constexpr const char* kCopied = "Copied";
constexpr const char* kCopiedSymbol = "checkmark.circle.fill";

}  // namespace

PickerPanelController& PickerPanelController::shared() {
    return gShared.get();
}
PickerPanelController* PickerPanelController::sharedIfInstalled() {
    return gShared.isInstalled() ? &gShared.get() : nullptr;
}
void PickerPanelController::install(PickerPanelController* controller) {
    gShared.install(controller);
}

PickerPanelController::PickerPanelController(Services services)
    : services_(services),
      model_(std::make_unique<PickerModel>(services.store, services.stack, services.defaults,
                                           services.workspace, services.scheduler, services.clock,
                                           services.mainExecutor)) {
    showOrganize = [](const core::ClipItem& item, OrganizeView::Field field,
                      std::function<void()> done) {
        TagPanelController::shared().show(item, field, std::move(done));
    };
    showEdit = [](const core::ClipItem& item, std::function<void()> done) {
        EditPanelController::shared().show(item, std::move(done));
    };
    platform::Workspace* workspace = &services_.workspace;
    screenFrame = [workspace] { return kit::mainScreenFrame(workspace); };
    connect(model_.get(), &PickerModel::closeRequested, this, [this] { close(); });
    if (services_.clickMonitor) {
        services_.clickMonitor->setHandler([this](const platform::KeyMonitorEvent& event) {
            if (event.type != platform::KeyMonitorEvent::Type::mousePress || !panel_) return;
            if (event.button != 1 && event.button != 3) return;
            // Presses in our own windows (the palette, a menu, the Organize panel) keep it.
            if (QApplication::activePopupWidget()) return;
            const QPoint at = pointerLocation ? pointerLocation() : QCursor::pos();
            if (QWidget* window = QApplication::topLevelAt(at); window && window->isVisible())
                return;
            close();
        });
    }
}

PickerPanelController::~PickerPanelController() {
    if (services_.clickMonitor) services_.clickMonitor->setHandler(nullptr);
    close();
    if (sharedIfInstalled() == this) install(nullptr);
}

bool PickerPanelController::isVisible() const {
    return panel_ && panel_->isVisible();
}

void PickerPanelController::toggle() {
    if (isVisible()) {
        close();
    } else {
        show();
    }
}

void PickerPanelController::show() {
    if (panel_) close();
    model_->reset();

    const QRect frame = screenFrame ? screenFrame() : QRect(0, 0, 1200, 800);
    const int width = frame.width() - 2 * kSideInset;
    auto* panel = new kit::FloatingPanel(kit::PanelKind::Key, kit::PanelLevel::Floating,
                                         &services_.workspace);
    panel->setObjectName(QStringLiteral("palettePanel"));
    panel->setAppearance(services_.settings.appearance());
    panel->setCornerRadius(PickerView::kCornerRadius);
    panel->setShadow(kit::ShadowSpec{18, QColor(0, 0, 0, 70), {0, 6}});
    base::log(std::string("palette appearance=") + (panel->theme().isDark() ? "dark" : "light"));

    CardStrip::Actions actions;
    actions.copy = [this](const core::ClipItem& item) {
        return services_.paste.paste(item, false);
    };
    actions.pasteNow = [this](const core::ClipItem& item) {
        close();
        services_.paste.paste(item, true);
    };
    actions.menu = [this](const core::ClipItem& item, int index, QPoint at) {
        showMenu(item, index, at);
    };
    auto* view = new PickerView(PickerView::Services{*model_, services_.scheduler, services_.clock,
                                                     services_.defaults, services_.settings},
                                std::move(actions));
    panel->setContent(view);
    panel->setContentGeometry(QRect(frame.left() + kSideInset,
                                    frame.bottom() + 1 - kBottomInset - kHeight, width, kHeight));
    connect(panel, &kit::FloatingPanel::focusLeftApplication, this, [this] { close(); });
    panel_ = panel;
    view_ = view;
    panel->present();
    if (QWindow* window = panel->windowHandle()) {
        window->installEventFilter(this);
        window_ = window;
    }
    view->searchField()->setFocus(Qt::OtherFocusReason);
    model_->setActive(true);
    base::NotificationCenter::defaultCenter().post(TourEvents::paletteDidShow, this);
    if (services_.clickMonitor) services_.clickMonitor->start();
}

void PickerPanelController::close() {
    if (services_.clickMonitor) services_.clickMonitor->stop();
    if (window_) window_->removeEventFilter(this);
    window_.clear();
    if (model_) model_->setActive(false);
    QPointer<kit::FloatingPanel> panel = panel_;
    panel_.clear();
    view_.clear();
    if (panel) panel->dismiss();
}

void PickerPanelController::pasteSelected(bool copyOnly) {
    const std::vector<core::ClipItem> items = model_->selectedItems();
    if (items.empty()) return;
    close();
    bool written = false;
    if (items.size() == 1) {
        written = services_.paste.paste(items.front(), !copyOnly);
    } else {
        written = services_.paste.pasteJoined(items, !copyOnly);
    }
    // "Copied" only for a write that happened: otherwise it would at once replace the paste
    // service's own line about why nothing was written.
    if (copyOnly && written) HUD::show(kCopied, kCopiedSymbol);
}

void PickerPanelController::organizeSelected(OrganizeView::Field focus) {
    const std::optional<core::ClipItem> item = model_->selectedItem();
    if (!item || item->id < 1 || !showOrganize) return;
    showOrganize(*item, focus, [this] { afterPanel(); });
}

void PickerPanelController::afterPanel() {
    model_->reloadItems();
    if (panel_) {
        panel_->raise();
        panel_->activateWindow();
        // The window manager decides who gets the keyboard back from the closed panel.
        if (kit::x11::available())
            kit::x11::activateOwnWindow(static_cast<kit::x11::WindowId>(panel_->internalWinId()));
        if (view_) view_->searchField()->setFocus(Qt::OtherFocusReason);
    }
}

void PickerPanelController::toggleCapturePaused() {
    AppSettings& settings = services_.settings;
    settings.setCapturePaused(!settings.capturePaused());
    if (settings.capturePaused()) {
        HUD::show("Capture paused", "pause.circle.fill");
    } else {
        HUD::show("Capture resumed", "record.circle");
    }
    if (view_) view_->update();
}

void PickerPanelController::escape() {
    PickerModel& m = *model_;
    palettekeys::Layers layers;
    layers.cheatSheetOpen = m.cheatSheetOpen();
    layers.previewOpen = m.previewOpen();
    layers.typeFilterSet = m.typeFilter().has_value();
    layers.scopeNotClipboard = !(m.filter() == PickerFilter::clipboard());
    layers.searchTextNotEmpty = !m.searchText().empty();
    switch (palettekeys::innermost(layers)) {
        case palettekeys::Layer::cheatSheet:
            m.setCheatSheetOpen(false);
            break;
        case palettekeys::Layer::preview:
            m.setPreviewOpen(false);
            break;
        case palettekeys::Layer::typeFilter:
            m.setTypeFilter(std::nullopt);
            m.refresh();
            break;
        case palettekeys::Layer::scope:
            m.setFilter(PickerFilter::clipboard());
            m.refresh();
            break;
        case palettekeys::Layer::searchText:
            m.setSearchText("");
            break;
        case palettekeys::Layer::palette:
            close();
            break;
    }
}

void PickerPanelController::perform(const palettekeys::Decision& decision) {
    using palettekeys::Action;
    PickerModel& m = *model_;
    switch (decision.action) {
        case Action::toggleExplorer:
            m.setExplorerOpen(!m.explorerOpen());
            break;
        case Action::organizeTags:
            organizeSelected(OrganizeView::Field::tags);
            break;
        case Action::jumpToTopTag:
            m.jumpToTopTag();
            break;
        case Action::organizePinboard:
            organizeSelected(OrganizeView::Field::pinboard);
            break;
        case Action::toggleCapturePaused:
            toggleCapturePaused();
            break;
        case Action::undoDelete:
            m.undoDelete();
            break;
        case Action::openSelected:
            m.openSelected();
            break;
        case Action::selectAll: {
            std::set<int> all;
            for (int i = 0; i < static_cast<int>(m.items().size()); ++i) all.insert(i);
            m.setSelection(std::move(all));
            break;
        }
        case Action::togglePreview:
            m.setPreviewOpen(!m.previewOpen());
            break;
        case Action::showEmoji:
            m.showEmoji();
            break;
        case Action::toggleCheatSheet:
            m.setCheatSheetOpen(!m.cheatSheetOpen());
            break;
        case Action::showMostRecent:
            m.showMostRecent();
            break;
        case Action::toggleLinks:
            m.toggleType(ContentType::link);
            break;
        case Action::toggleImages:
            m.toggleType(ContentType::image);
            break;
        case Action::toggleGifs:
            m.toggleType(ContentType::gif);
            break;
        case Action::toggleScreenshots:
            m.toggleType(ContentType::screenshot);
            break;
        case Action::explorerActivate:
            m.explorerActivate();
            break;
        case Action::explorerClose:
            m.setExplorerOpen(false);
            break;
        case Action::explorerCollapse:
            m.explorerCollapse();
            break;
        case Action::explorerExpand:
            m.explorerExpand();
            break;
        case Action::explorerUp:
            m.explorerMove(-1);
            break;
        case Action::explorerDown:
            m.explorerMove(1);
            break;
        case Action::previousScope:
            m.cycleFilter(-1);
            break;
        case Action::nextScope:
            m.cycleFilter(1);
            break;
        case Action::previousType:
            m.cycleType(-1);
            break;
        case Action::nextType:
            m.cycleType(1);
            break;
        case Action::movePrevious:
            m.moveSelection(-1, decision.extending);
            break;
        case Action::moveNext:
            m.moveSelection(1, decision.extending);
            break;
        case Action::paste:
            pasteSelected(decision.copyOnly);
            break;
        case Action::deleteSelected:
            m.deleteSelected();
            break;
        case Action::escape:
            escape();
            break;
        case Action::quickPaste:
            m.select(decision.number - 1);
            pasteSelected(false);
            break;
    }
}

bool PickerPanelController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::KeyPress || !panel_)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    palettekeys::State state;
    state.explorerOpen = model_->explorerOpen();
    state.explorerSearchEmpty = model_->explorerSearch().empty();
    state.selectionEmpty = model_->selection().empty();
    const std::optional<palettekeys::Decision> decision =
        palettekeys::decide(key->key(), key->modifiers(), state);
    if (!decision) return false;
    perform(*decision);
    return true;
}

void PickerPanelController::showMenu(const core::ClipItem& item, int index, QPoint globalPos) {
    (void)index;
    auto* menu = new QMenu(view_);
    menu->setObjectName(QStringLiteral("cardMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool onStack = services_.stack.contains(item.id);
    for (const palettetexts::MenuItem& entry : palettetexts::menuItems(item, onStack)) {
        if (entry.action == palettetexts::MenuAction::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(entry.title));
        const palettetexts::MenuAction what = entry.action;
        connect(action, &QAction::triggered, this, [this, item, what] {
            switch (what) {
                case palettetexts::MenuAction::paste:
                    close();
                    services_.paste.paste(item, true);
                    break;
                case palettetexts::MenuAction::copy:
                    if (services_.paste.paste(item, false)) HUD::show(kCopied, kCopiedSymbol);
                    break;
                case palettetexts::MenuAction::edit:
                    if (showEdit) showEdit(item, [this] { afterPanel(); });
                    break;
                case palettetexts::MenuAction::open:
                    model_->open(item);
                    break;
                case palettetexts::MenuAction::stack:
                    if (services_.stack.contains(item.id)) {
                        services_.stack.remove(item.id);
                    } else {
                        services_.stack.add(item.id);
                    }
                    model_->reloadItems();
                    break;
                case palettetexts::MenuAction::pin:
                    services_.store.setPinned(item.id, !item.pinned);
                    model_->reloadItems();
                    break;
                case palettetexts::MenuAction::organize:
                    if (showOrganize)
                        showOrganize(item, OrganizeView::Field::tags, [this] { afterPanel(); });
                    break;
                case palettetexts::MenuAction::remove:
                    model_->deleteItem(item);
                    break;
                case palettetexts::MenuAction::divider:
                    break;
            }
        });
    }
    menu->popup(globalPos);
}

}  // namespace app
