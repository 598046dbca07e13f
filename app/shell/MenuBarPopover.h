#pragma once
// The popover's content as the program shows it: the menu-bar window (MainView) with the
// settings form on its Settings tab, over the installed services.
//
// Main thread only; the services must outlive every content built.

#include "app/shell/Popover.h"

namespace app {

class AppServices;

PopoverFactory menuBarPopover(AppServices& services);

}  // namespace app
