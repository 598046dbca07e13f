#pragma once
// The light or dark look of windows: follow the desktop, or force light or dark. A value shared
// by the settings (what the user chose) and the UI kit (what windows paint with).

namespace platform {

enum class Appearance { System, Light, Dark };

}  // namespace platform
