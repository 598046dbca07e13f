#include "app/shell/DesktopPanels.h"

#include <utility>

#include "app/feedback/CaptureToast.h"
#include "app/kit/FloatingPanel.h"
#include "app/palette/PickerPanel.h"
#include "app/panels/CaretPicker.h"
#include "app/panels/CaretPickerView.h"
#include "app/panels/DoubleTapCommandMonitor.h"
#include "app/panels/FloatingPill.h"
#include "app/panels/TagPanel.h"
#include "app/sync/SyncService.h"
#include "app/tour/Onboarding.h"
#include "app/tour/TourStep.h"

namespace app {

void ServiceSync::start() {
    SyncService::shared().start();
}
void ServiceSync::stop() {
    SyncService::shared().stop();
}

DesktopPanels::DesktopPanels(std::function<void()> togglePalette) {
    CaretPickerController::shared().isPaletteVisible = [this] { return isPaletteVisible(); };
    CaptureToast::shared().isPaletteVisible = [this] { return isPaletteVisible(); };
    CaptureToast::shared().openPalette = [this] { showPalette(); };
    FloatingPillController::shared().togglePalette = std::move(togglePalette);
}

bool DesktopPanels::isPaletteVisible() const {
    return PickerPanelController::shared().isVisible();
}
void DesktopPanels::showPalette() {
    PickerPanelController::shared().show();
}
void DesktopPanels::closePalette() {
    PickerPanelController::shared().close();
}

bool DesktopPanels::isCaretPickerVisible() const {
    return CaretPickerController::shared().isShown();
}
void DesktopPanels::showCaretPicker() {
    CaretPickerController::shared().show();
}
void DesktopPanels::closeCaretPicker() {
    CaretPickerController::shared().close();
}

void DesktopPanels::startDoubleTap(std::function<void()> handler) {
    DoubleTapCommandMonitor& monitor = DoubleTapCommandMonitor::shared();
    monitor.onDoubleTap = std::move(handler);
    monitor.start();
}

void DesktopPanels::showPill() {
    FloatingPillController::shared().show();
}
void DesktopPanels::hidePill() {
    FloatingPillController::shared().hide();
}

void DesktopPanels::showOrganize(const core::ClipItem& item, OrganizeField field,
                                 std::function<void()> onDone) {
    TagPanelController::shared().show(
        item,
        field == OrganizeField::tags ? OrganizeView::Field::tags : OrganizeView::Field::pinboard,
        std::move(onDone));
}

void DesktopPanels::showTourIfNeeded() {
    Onboarding::showIfNeeded();
}
void DesktopPanels::showTourFromStart() {
    Onboarding::show(TourStep::permission);
}

}  // namespace app
