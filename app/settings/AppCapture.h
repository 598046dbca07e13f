#pragma once
// AppCapture: two values taken once from the process's command line. `sharingType` says whether
// other processes may capture the program's windows ("--capturable"); `initialPopoverTab` is the
// tab the menu-bar popover opens on ("--popover-tab=N").
//
// A namespace of static values, each computed on first read (thread-safe, once) and fixed for the
// life of the process. The pure parsers below serve the statics and the tests.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

enum class SharingType {
    none,      // the window's contents are kept from screen capture and sharing
    readOnly,  // other processes may read the window's contents
};

class AppCapture {
public:
    AppCapture() = delete;

    static SharingType sharingType();
    static int64_t initialPopoverTab();

    // The process's full argument list (argv[0] first), read once from the kernel so that it is
    // there before and without any application object.
    static const std::vector<std::string>& arguments();

    // readOnly when one argument is exactly "--capturable".
    static SharingType sharingTypeFor(const std::vector<std::string>& arguments);
    // The number after the first argument that begins with "--popover-tab=": an optional sign and
    // decimal digits within range, nothing else; 0 when there is no such argument or the first
    // one does not parse.
    static int64_t popoverTabFor(const std::vector<std::string>& arguments);
    // True when one argument is exactly `name`.
    static bool hasSwitch(const std::vector<std::string>& arguments, const std::string& name);
};

}  // namespace app
