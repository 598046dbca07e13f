// quorvel_x11_helper: the "other application" of the X11 tests. It owns the clipboard with given
// formats, shows a window with a chosen WM_CLASS and app id, and reports the text of keys typed
// into that window. The line protocol is documented in XvfbDisplay.h.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QtGui/qguiapplication_platform.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <xcb/xcb.h>

namespace {

void reply(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray unhex(const QString& text) {
    return QByteArray::fromHex(text.toLatin1());
}

xcb_connection_t* xcbConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

class TestWindow : public QRasterWindow {
public:
    bool exposed = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(QPoint(), size()), Qt::white);
    }
    void exposeEvent(QExposeEvent* e) override {
        QRasterWindow::exposeEvent(e);
        if (isExposed()) exposed = true;
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!e->text().isEmpty()) reply("event key " + e->text().toUtf8().toHex().toStdString());
    }
};

std::unique_ptr<TestWindow> window;

void showWindow(const QStringList& args) {
    if (args.size() < 4) return reply("err usage");
    window = std::make_unique<TestWindow>();
    window->resize(320, 200);
    window->setTitle(QString::fromUtf8(unhex(args[3])));
    xcb_window_t id = xcb_window_t(window->winId());
    if (xcb_connection_t* c = xcbConnection()) {
        // Qt writes its own WM_CLASS at creation; ours replaces it before the window is mapped.
        QByteArray cls = args[1].toUtf8() + '\0' + args[2].toUtf8() + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(cls.size()), cls.constData());
        if (args.size() > 4) {
            QByteArray appId = args[4].toUtf8();
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_GTK_APPLICATION_ID"),
                                atom(c, "UTF8_STRING"), 8, uint32_t(appId.size()),
                                appId.constData());
        }
        xcb_flush(c);
    }
    window->show();
    window->requestActivate();
    // A loaded machine can take seconds to map and expose a window under a window manager.
    QElapsedTimer waited;
    waited.start();
    while (!window->exposed && waited.elapsed() < 15000) {
        QGuiApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!window->exposed) ::usleep(2000);
    }
    if (!window->exposed) return reply("err not exposed");
    reply("ok " + std::to_string(id));
}

// The clipboard is owned through a connection of our own rather than through QClipboard: Qt
// claims the selection with the time of the last event it saw, and a claim older than the
// current owner's is ignored by the server, which would make tests flaky whenever another client
// (the program under test) took the clipboard after this helper started. Here every claim uses a
// fresh server time. A "hung" owner claims the selection and never answers a request, to test
// that readers bound their wait.
class ClipOwner {
public:
    bool open() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return false;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                          &mask);
        clipboard_ = atom(c_, "CLIPBOARD");
        targets_ = atom(c_, "TARGETS");
        timestampAtom_ = atom(c_, "TIMESTAMP");
        utf8_ = atom(c_, "UTF8_STRING");
        stamp_ = atom(c_, "QUORVEL_HELPER_STAMP");
        xcb_flush(c_);
        notifier_ =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
        return true;
    }

    // `contentDelay`: milliseconds before a request for content is answered; negative: never.
    bool own(const std::vector<std::pair<QByteArray, QByteArray>>& formats, bool hang,
             int contentDelay = 0) {
        offer(formats);
        hang_ = hang;
        contentDelay_ = contentDelay;
        ownTime_ = freshTime();
        owned_ = claim(clipboard_, ownTime_);
        return owned_;
    }

    // PRIMARY, as a program does when text is selected in it; the offers are the ones served.
    bool ownPrimary(const std::vector<std::pair<QByteArray, QByteArray>>& formats) {
        offer(formats);
        hang_ = false;
        contentDelay_ = 0;
        ownTime_ = freshTime();
        return claim(XCB_ATOM_PRIMARY, ownTime_);
    }

    // Whether the helper held CLIPBOARD and gave it up.
    bool clear() {
        drain();
        if (!owned_) return false;
        xcb_set_selection_owner(c_, XCB_NONE, clipboard_, freshTime());
        owned_ = false;
        xcb_flush(c_);
        return true;
    }

private:
    struct Offer {
        xcb_atom_t target;
        xcb_atom_t type;
        QByteArray data;
    };

    void offer(const std::vector<std::pair<QByteArray, QByteArray>>& formats) {
        offers_.clear();
        for (const auto& [mime, data] : formats) {
            if (mime == "text/plain") {
                // What a toolkit offers for plain text: the ICCCM name and the MIME names.
                offers_.push_back({utf8_, utf8_, data});
                offers_.push_back({atom(c_, "text/plain;charset=utf-8"), utf8_, data});
            }
            xcb_atom_t a = atom(c_, mime.constData());
            offers_.push_back({a, a, data});
        }
    }

    // Whether the server took the claim.
    bool claim(xcb_atom_t selection, xcb_timestamp_t time) {
        xcb_set_selection_owner(c_, window_, selection, time);
        auto cookie = xcb_get_selection_owner(c_, selection);
        xcb_get_selection_owner_reply_t* r = xcb_get_selection_owner_reply(c_, cookie, nullptr);
        const bool owner = r && r->owner == window_;
        free(r);
        drain();
        return owner;
    }

    // The server's current time: a property change on our own window reports it.
    xcb_timestamp_t freshTime() {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, stamp_, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(c_);
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            uint8_t type = e->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                auto* pn = reinterpret_cast<xcb_property_notify_event_t*>(e);
                if (pn->window == window_ && pn->atom == stamp_) {
                    xcb_timestamp_t t = pn->time;
                    free(e);
                    return t;
                }
            }
            handle(e);
            free(e);
        }
        return XCB_CURRENT_TIME;
    }

    void drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            handle(e);
            free(e);
        }
        xcb_flush(c_);
    }

    void handle(xcb_generic_event_t* e) {
        uint8_t type = e->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            if (owned_) {
                owned_ = false;
                reply("event clip-lost");
            }
        } else if (type == XCB_SELECTION_REQUEST) {
            answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
        }
    }

    void answer(const xcb_selection_request_event_t& req, bool delayed = false) {
        if (hang_) {
            reply("event request-ignored");
            return;
        }
        const bool content = req.target != targets_ && req.target != timestampAtom_;
        if (content && !delayed && contentDelay_ != 0) {
            if (contentDelay_ < 0) {
                reply("event request-ignored");
                return;
            }
            // Answered later from the content as it is then, as a busy owner would.
            reply("event request-delayed");
            QTimer::singleShot(contentDelay_, [this, req] { answer(req, true); });
            return;
        }
        xcb_atom_t property = req.property == XCB_NONE ? req.target : req.property;
        bool served = true;
        if (req.target == targets_) {
            std::vector<xcb_atom_t> list{targets_, timestampAtom_};
            for (const auto& o : offers_) list.push_back(o.target);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, req.requestor, property, XCB_ATOM_ATOM,
                                32, uint32_t(list.size()), list.data());
        } else if (req.target == timestampAtom_) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, req.requestor, property,
                                XCB_ATOM_INTEGER, 32, 1, &ownTime_);
        } else {
            served = false;
            for (const auto& o : offers_) {
                if (o.target != req.target) continue;
                // Test data stays far below the maximum request size, so no INCR transfer.
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, req.requestor, property, o.type, 8,
                                    uint32_t(o.data.size()), o.data.constData());
                served = true;
                break;
            }
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = req.time;
        notify.requestor = req.requestor;
        notify.selection = req.selection;
        notify.target = req.target;
        notify.property = served ? property : xcb_atom_t(XCB_NONE);
        xcb_send_event(c_, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(c_);
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, timestampAtom_ = 0, utf8_ = 0, stamp_ = 0;
    xcb_timestamp_t ownTime_ = 0;
    std::vector<Offer> offers_;
    bool owned_ = false;
    bool hang_ = false;
    int contentDelay_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};

ClipOwner clipOwner;

void handle(const QString& line) {
    QStringList args = line.split(' ', Qt::SkipEmptyParts);
    if (args.isEmpty()) return reply("err empty");
    const QString& cmd = args[0];
    if (cmd == "quit") {
        QGuiApplication::quit();
    } else if (cmd == "clip" || cmd == "clip-hang" || cmd == "primary") {
        if (args.size() % 2 != 1) return reply("err usage");
        std::vector<std::pair<QByteArray, QByteArray>> formats;
        for (int i = 1; i + 1 < args.size(); i += 2)
            formats.emplace_back(args[i].toUtf8(), unhex(args[i + 1]));
        const bool owner = cmd == "primary" ? clipOwner.ownPrimary(formats)
                                            : clipOwner.own(formats, cmd == "clip-hang");
        reply(owner ? "ok" : "err not owner");
    } else if (cmd == "clip-slow") {
        if (args.size() < 2 || args.size() % 2 != 0) return reply("err usage");
        std::vector<std::pair<QByteArray, QByteArray>> formats;
        for (int i = 2; i + 1 < args.size(); i += 2)
            formats.emplace_back(args[i].toUtf8(), unhex(args[i + 1]));
        reply(clipOwner.own(formats, false, args[1].toInt()) ? "ok" : "err not owner");
    } else if (cmd == "clear-clip") {
        reply(clipOwner.clear() ? "ok" : "ok not-owner");
    } else if (cmd == "window") {
        showWindow(args);
    } else if (cmd == "activate") {
        if (!window) return reply("err no window");
        window->raise();
        window->requestActivate();
        reply("ok");
    } else if (cmd == "pid") {
        reply("ok " + std::to_string(::getpid()));
    } else {
        reply("err unknown command");
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    if (!clipOwner.open()) {
        std::fprintf(stderr, "quorvel_x11_helper: cannot open the X display\n");
        return 1;
    }

    std::string pending;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[65536];
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            QGuiApplication::quit();  // the test closed our stdin or died
            return;
        }
        pending.append(buf, size_t(n));
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            QString line = QString::fromStdString(pending.substr(0, nl));
            pending.erase(0, nl + 1);
            handle(line);
        }
    });

    reply("ready");
    const int status = app.exec();
    window.reset();  // before the application and its X connection go
    return status;
}
