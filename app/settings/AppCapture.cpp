#include "app/settings/AppCapture.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <string_view>

namespace app {

namespace {

constexpr std::string_view kPopoverTabPrefix = "--popover-tab=";

std::vector<std::string> readProcessArguments() {
    // /proc/self/cmdline holds the arguments as NUL-terminated strings, unchanged by whatever
    // the program later does to argv.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    while (start < all.size()) {
        std::string::size_type end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return arguments;
}

}  // namespace

const std::vector<std::string>& AppCapture::arguments() {
    static const std::vector<std::string> value = readProcessArguments();
    return value;
}

SharingType AppCapture::sharingType() {
    static const SharingType value = sharingTypeFor(arguments());
    return value;
}

int64_t AppCapture::initialPopoverTab() {
    static const int64_t value = popoverTabFor(arguments());
    return value;
}

bool AppCapture::hasSwitch(const std::vector<std::string>& arguments, const std::string& name) {
    for (const std::string& argument : arguments) {
        if (argument == name) return true;
    }
    return false;
}

SharingType AppCapture::sharingTypeFor(const std::vector<std::string>& arguments) {
    return hasSwitch(arguments, "--capturable") ? SharingType::readOnly : SharingType::none;
}

int64_t AppCapture::popoverTabFor(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (!std::string_view(argument).starts_with(kPopoverTabPrefix)) continue;
        std::string_view rest = std::string_view(argument).substr(kPopoverTabPrefix.size());
        // from_chars takes a leading '-' but not '+'; a '+' must still be followed by a digit.
        if (rest.starts_with('+')) {
            rest.remove_prefix(1);
            if (rest.starts_with('-') || rest.starts_with('+')) return 0;
        }
        if (rest.empty()) return 0;
        int64_t value = 0;
        const char* first = rest.data();
        const char* last = rest.data() + rest.size();
        const auto [end, error] = std::from_chars(first, last, value, 10);
        if (error != std::errc() || end != last) return 0;
        return value;
    }
    return 0;
}

}  // namespace app
