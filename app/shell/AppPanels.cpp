#include "app/shell/AppPanels.h"

#include "app/feedback/HUD.h"

namespace app {
namespace {

void notBuilt(const std::string& surface) {
    HUD::show(StandInPanels::notBuiltLine(surface), "exclamationmark.triangle.fill");
}

}  // namespace

std::string StandInPanels::notBuiltLine(const std::string& surface) {
    return "The " + surface + " is not built yet";
}

void StandInPanels::showPalette() {
    notBuilt("palette");
}
void StandInPanels::showCaretPicker() {
    notBuilt("caret picker");
}
void StandInPanels::showPill() {
    notBuilt("floating pill");
}

void StandInPanels::showOrganize(const core::ClipItem&, OrganizeField,
                                 std::function<void()> onDone) {
    notBuilt("organize panel");
    if (onDone) onDone();
}

void StandInPanels::showTourFromStart() {
    notBuilt("welcome tour");
}

}  // namespace app
