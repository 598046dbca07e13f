#include "platform/x11/X11Workspace.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QSocketNotifier>
#include <QUrl>

#include <xcb/xcb.h>

#include "base/Files.h"

namespace platform::x11 {

namespace {

// Desktop files hold a few kilobytes.
constexpr std::uint64_t kMaxDesktopFileBytes = 1024 * 1024;

struct DesktopEntry {
    std::string name;
    std::string icon;
    std::string startupWMClass;
};

// The message locale's lookup keys, best first, as the Desktop Entry rules match them:
// "de_DE.UTF-8@euro" gives de_DE@euro, de_DE, de@euro, de.
std::vector<std::string> localeKeys() {
    const char* value = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = std::getenv(name);
        if (value && *value) break;
    }
    std::string locale = value ? value : "";
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::string modifier;
    if (auto at = locale.find('@'); at != std::string::npos) {
        modifier = locale.substr(at);
        locale.resize(at);
    }
    if (auto dot = locale.find('.'); dot != std::string::npos) locale.resize(dot);
    std::string lang = locale.substr(0, locale.find('_'));
    std::vector<std::string> keys;
    auto add = [&](const std::string& k) {
        if (!k.empty() && std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    };
    if (!modifier.empty()) add(locale + modifier);
    add(locale);
    if (!modifier.empty()) add(lang + modifier);
    add(lang);
    return keys;
}

// The [Desktop Entry] group's Name (in the message locale where the file has it), Icon and
// StartupWMClass.
std::optional<DesktopEntry> readDesktopFile(const std::filesystem::path& file,
                                            const std::vector<std::string>& locales) {
    // Any program may put a file here: one that is no regular file or is huge is no entry.
    const auto text = base::readFileCapped(file, kMaxDesktopFileBytes);
    if (!text) return std::nullopt;
    std::istringstream in(text.value());
    DesktopEntry entry;
    size_t nameRank = locales.size() + 1;  // lower is better; locales.size() = unlocalised
    bool inGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            if (inGroup) break;
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (key == "Name" && nameRank > locales.size()) {
            entry.name = value;
            nameRank = locales.size();
        } else if (key.compare(0, 5, "Name[") == 0 && key.back() == ']') {
            std::string tag = key.substr(5, key.size() - 6);
            auto it = std::find(locales.begin(), locales.end(), tag);
            if (it != locales.end() && size_t(it - locales.begin()) < nameRank) {
                entry.name = value;
                nameRank = size_t(it - locales.begin());
            }
        } else if (key == "Icon")
            entry.icon = value;
        else if (key == "StartupWMClass")
            entry.startupWMClass = value;
    }
    return entry;
}

std::vector<std::filesystem::path> applicationDirs() {
    std::vector<std::filesystem::path> dirs;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome) {
        dirs.emplace_back(std::filesystem::path(dataHome) / "applications");
    } else if (home && *home) {
        dirs.emplace_back(std::filesystem::path(home) / ".local/share/applications");
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start)
            dirs.emplace_back(std::filesystem::path(list.substr(start, end - start)) /
                              "applications");
        start = end + 1;
    }
    return dirs;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Desktop files by desktop-file id; earlier folders win, as in the XDG menu rules.
class DesktopIndex {
public:
    void load() {
        if (loaded_) return;
        loaded_ = true;
        const std::vector<std::string> locales = localeKeys();
        for (const auto& dir : applicationDirs()) {
            std::error_code ec;
            auto it = std::filesystem::recursive_directory_iterator(
                dir, std::filesystem::directory_options::skip_permission_denied, ec);
            if (ec) continue;
            for (; it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                if (ec) break;
                const auto& path = it->path();
                if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
                // The id of applications/kde4/foo.desktop is "kde4-foo".
                std::string id = std::filesystem::relative(path, dir, ec).string();
                if (ec) continue;
                id.resize(id.size() - std::strlen(".desktop"));
                for (char& c : id)
                    if (c == '/') c = '-';
                if (entries_.count(id)) continue;
                if (auto entry = readDesktopFile(path, locales))
                    entries_.emplace(id, std::move(*entry));
            }
        }
    }

    const DesktopEntry* find(const std::string& id) {
        load();
        auto it = entries_.find(id);
        return it == entries_.end() ? nullptr : &it->second;
    }

    // The id of the desktop file for a window class, or "".
    std::string idForClass(const std::string& instance, const std::string& wmClass) {
        load();
        for (const auto& [id, entry] : entries_)
            if (!entry.startupWMClass.empty() &&
                (entry.startupWMClass == wmClass || entry.startupWMClass == instance))
                return id;
        for (const std::string& candidate : {wmClass, instance, lower(wmClass), lower(instance)})
            if (!candidate.empty() && entries_.count(candidate)) return candidate;
        return {};
    }

private:
    bool loaded_ = false;
    std::map<std::string, DesktopEntry> entries_;
};

}  // namespace

struct X11Workspace::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::function<bool()> reduceMotionSource;
    std::unique_ptr<QSocketNotifier> notifier;
    DesktopIndex desktop;
    std::optional<RunningApp> last;
    xcb_window_t lastActive = 0;
    bool ownActive = false;
    xcb_window_t ownActiveWindow = 0;
    std::int64_t ownPid = ::getpid();

    xcb_atom_t activeWindow = 0, wmPid = 0, utf8 = 0, gtkAppId = 0, kdeDesktopFile = 0,
               supportingWmCheck = 0;

    ~Impl() {
        notifier.reset();
        if (c) xcb_disconnect(c);
    }

    bool open() {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            return false;
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char* names[] = {"_NET_ACTIVE_WINDOW",
                               "_NET_WM_PID",
                               "UTF8_STRING",
                               "_GTK_APPLICATION_ID",
                               "_KDE_NET_WM_DESKTOP_FILE",
                               "_NET_SUPPORTING_WM_CHECK"};
        xcb_atom_t* targets[] = {&activeWindow, &wmPid,          &utf8,
                                 &gtkAppId,     &kdeDesktopFile, &supportingWmCheck};
        xcb_intern_atom_cookie_t cookies[6];
        for (int i = 0; i < 6; ++i)
            cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
        for (int i = 0; i < 6; ++i) {
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookies[i], nullptr);
            *targets[i] = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(r);
        }
        // Only property changes of the root window: the active window moving.
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        if (QCoreApplication::instance()) {
            notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c),
                                                         QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                             [this] { drain(); });
        }
        return true;
    }

    // Handles queued events; a change of _NET_ACTIVE_WINDOW is followed at once, so a window
    // that was active only briefly is still remembered.
    void drain() {
        if (!c) return;
        // The round trips of update() can pull further events off the socket into xcb's queue,
        // where the socket notifier would not see them: go round until none is left.
        for (;;) {
            bool activeChanged = false;
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    auto* pn = reinterpret_cast<xcb_property_notify_event_t*>(e);
                    if (pn->window == root && pn->atom == activeWindow) activeChanged = true;
                }
                free(e);
            }
            if (!activeChanged) return;
            update(true);
        }
    }

    std::string stringProperty(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
        if (!property) return {};
        auto cookie = xcb_get_property(c, 0, w, property, type, 0, 1024);
        xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
        std::string out;
        if (r && r->format == 8)
            out.assign(static_cast<const char*>(xcb_get_property_value(r)),
                       size_t(xcb_get_property_value_length(r)));
        free(r);
        while (!out.empty() && out.back() == '\0') out.pop_back();
        return out;
    }

    std::optional<uint32_t> cardinal(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
        if (!property) return std::nullopt;
        auto cookie = xcb_get_property(c, 0, w, property, type, 0, 1);
        xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
        std::optional<uint32_t> out;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            out = *static_cast<const uint32_t*>(xcb_get_property_value(r));
        free(r);
        return out;
    }

    bool hasWindowManager() {
        auto check = cardinal(root, supportingWmCheck, XCB_ATOM_WINDOW);
        return check && *check != 0;
    }

    bool windowExists(xcb_window_t w) {
        auto cookie = xcb_get_window_attributes(c, w);
        xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(c, cookie, nullptr);
        bool exists = r != nullptr;
        free(r);
        return exists;
    }

    // The top-level client window holding the focus when no window manager reports one.
    xcb_window_t focusedTopLevel() {
        auto cookie = xcb_get_input_focus(c);
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, cookie, nullptr);
        xcb_window_t w = r ? r->focus : 0;
        free(r);
        if (w == XCB_NONE || w == XCB_INPUT_FOCUS_POINTER_ROOT || w == root) return 0;
        for (int depth = 0; depth < 64; ++depth) {
            if (!stringProperty(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).empty()) return w;
            auto tc = xcb_query_tree(c, w);
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, tc, nullptr);
            xcb_window_t parent = tree ? tree->parent : 0;
            free(tree);
            if (!parent || parent == root) return w;
            w = parent;
        }
        return w;
    }

    xcb_window_t currentActive() {
        if (auto active = cardinal(root, activeWindow, XCB_ATOM_WINDOW);
            active && hasWindowManager())
            return *active;
        return focusedTopLevel();
    }

    RunningApp describe(xcb_window_t w) {
        RunningApp app;
        app.window = w;
        if (auto pid = cardinal(w, wmPid, XCB_ATOM_CARDINAL)) app.pid = *pid;
        std::string cls = stringProperty(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        std::string instance = cls.substr(0, cls.find('\0'));
        std::string wmClass =
            cls.find('\0') == std::string::npos ? std::string() : cls.substr(cls.find('\0') + 1);
        std::string id = stringProperty(w, gtkAppId, XCB_ATOM_ANY);
        if (id.empty()) id = stringProperty(w, kdeDesktopFile, XCB_ATOM_ANY);
        if (id.size() > 8 && id.compare(id.size() - 8, 8, ".desktop") == 0)
            id.resize(id.size() - 8);
        if (id.empty()) id = desktop.idForClass(instance, wmClass);
        const DesktopEntry* entry = id.empty() ? nullptr : desktop.find(id);
        if (id.empty()) id = !wmClass.empty() ? wmClass : instance;
        app.appId = id;
        app.name =
            entry && !entry->name.empty() ? entry->name : (!wmClass.empty() ? wmClass : instance);
        return app;
    }

    // `announced`: the window manager just set the active window, so a window id seen before
    // may now name a new window (X ids are reused) and is described afresh.
    void update(bool announced = false) {
        if (!c) return;
        xcb_window_t w = currentActive();
        if (w == 0) {
            ownActive = false;
            return;
        }
        if (w == lastActive && last && !announced) {
            ownActive = false;
            return;
        }
        // The property can name a window that is already gone; such a window is not remembered.
        if (!windowExists(w)) return;
        auto pid = cardinal(w, wmPid, XCB_ATOM_CARDINAL);
        ownActive = pid && std::int64_t(*pid) == ownPid;
        if (ownActive) {
            ownActiveWindow = w;
            return;
        }
        lastActive = w;
        last = describe(w);
    }

    bool activate(const RunningApp& app) {
        if (!c || app.window == 0) return false;
        auto w = xcb_window_t(app.window);
        if (!windowExists(w)) return false;
        if (hasWindowManager()) {
            xcb_client_message_event_t msg{};
            msg.response_type = XCB_CLIENT_MESSAGE;
            msg.format = 32;
            msg.window = w;
            msg.type = activeWindow;
            msg.data.data32[0] = 2;  // source: a pager, i.e. the user's own choice
            msg.data.data32[1] = XCB_CURRENT_TIME;
            msg.data.data32[2] = 0;
            xcb_send_event(
                c, 0, root,
                XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                reinterpret_cast<const char*>(&msg));
        } else {
            uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME);
        }
        xcb_flush(c);
        return !xcb_connection_has_error(c);
    }
};

X11Workspace::X11Workspace(std::function<bool()> reduceMotionSource)
    : impl_(std::make_unique<Impl>()) {
    impl_->reduceMotionSource = std::move(reduceMotionSource);
    if (impl_->open()) impl_->update();
}

X11Workspace::~X11Workspace() = default;

bool X11Workspace::connected() const {
    return impl_->c != nullptr;
}

std::optional<RunningApp> X11Workspace::frontmostApp() {
    impl_->drain();
    impl_->update();
    return impl_->last;
}

bool X11Workspace::thisProgramIsActive() {
    impl_->drain();
    impl_->update();
    return impl_->ownActive;
}

std::optional<std::uint64_t> X11Workspace::activeOwnWindow() {
    impl_->drain();
    impl_->update();
    if (!impl_->ownActive) return std::nullopt;
    return impl_->ownActiveWindow;
}

bool X11Workspace::isThisProgram(const RunningApp& app) const {
    return app.pid != 0 && app.pid == impl_->ownPid;
}

bool X11Workspace::activate(const RunningApp& app) {
    return impl_->activate(app);
}

std::optional<std::string> X11Workspace::iconForAppId(const std::string& appId) {
    if (appId.empty()) return std::nullopt;
    const DesktopEntry* entry = impl_->desktop.find(appId);
    if (!entry || entry->icon.empty()) return std::nullopt;
    return entry->icon;
}

bool X11Workspace::reduceMotion() {
    return impl_->reduceMotionSource ? impl_->reduceMotionSource() : false;
}

// Both go to the desktop's opener (xdg-open through Qt's desktop services, or the portal): the
// program never starts a path or a command line of its own, so a clip's text cannot choose what
// runs. Needs a QGuiApplication; without one Qt refuses and the call answers false.
bool X11Workspace::openUrl(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid()) return false;
    return QDesktopServices::openUrl(address);
}

bool X11Workspace::openFile(const std::string& path) {
    if (path.empty()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace platform::x11
