#include "platform/x11/AtspiFocusTracker.h"

#include <atspi/atspi.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::x11 {

namespace {

// libatspi keeps its connection in process-wide state and can be set up once per process.
std::mutex gInitMutex;
bool gInitialised = false;

void clearError(GError*& error) {
    if (error) g_error_free(error);
    error = nullptr;
}

FocusedElement describe(AtspiAccessible* source) {
    FocusedElement element;
    GError* error = nullptr;
    element.passwordText = atspi_accessible_get_role(source, &error) == ATSPI_ROLE_PASSWORD_TEXT;
    clearError(error);
    if (AtspiStateSet* states = atspi_accessible_get_state_set(source)) {
        element.editableText = atspi_state_set_contains(states, ATSPI_STATE_EDITABLE);
        g_object_unref(states);
    }
    if (AtspiAccessible* application = atspi_accessible_get_application(source, &error)) {
        if (gchar* name = atspi_accessible_get_name(application, &error)) {
            element.applicationName = name;
            g_free(name);
        }
        clearError(error);
        g_object_unref(application);
    }
    clearError(error);
    element.pid = atspi_accessible_get_process_id(source, &error);
    clearError(error);
    return element;
}

std::optional<ScreenRect> characterRect(AtspiText* text, int offset) {
    GError* error = nullptr;
    AtspiRect* rect =
        atspi_text_get_character_extents(text, offset, ATSPI_COORD_TYPE_SCREEN, &error);
    clearError(error);
    if (!rect) return std::nullopt;
    ScreenRect result{rect->x, rect->y, rect->width, rect->height};
    g_boxed_free(ATSPI_TYPE_RECT, rect);
    return result;
}

std::optional<ScreenRectF> rangeRect(AtspiText* text, TextRange range) {
    if (range.location < 0 || range.length < 0) return std::nullopt;
    GError* error = nullptr;
    AtspiRect* rect = nullptr;
    if (range.length <= 1) {
        rect =
            atspi_text_get_character_extents(text, range.location, ATSPI_COORD_TYPE_SCREEN, &error);
    } else {
        rect = atspi_text_get_range_extents(text, range.location, range.location + range.length,
                                            ATSPI_COORD_TYPE_SCREEN, &error);
    }
    clearError(error);
    if (!rect) return std::nullopt;
    // An empty range is the caret itself: the left edge of the character it stands before.
    ScreenRectF result{static_cast<double>(rect->x), static_cast<double>(rect->y),
                       range.length == 0 ? 0.0 : static_cast<double>(rect->width),
                       static_cast<double>(rect->height)};
    g_boxed_free(ATSPI_TYPE_RECT, rect);
    return result;
}

// The selected range, else the caret as an empty range.
std::optional<TextRange> selectionOf(AtspiText* text) {
    GError* error = nullptr;
    const int selections = atspi_text_get_n_selections(text, &error);
    clearError(error);
    if (selections > 0) {
        if (AtspiRange* range = atspi_text_get_selection(text, 0, &error)) {
            const int start = std::min(range->start_offset, range->end_offset);
            const int end = std::max(range->start_offset, range->end_offset);
            g_boxed_free(ATSPI_TYPE_RANGE, range);
            clearError(error);
            if (end > start && start >= 0) return TextRange{start, end - start};
        }
        clearError(error);
    }
    const int offset = atspi_text_get_caret_offset(text, &error);
    const bool failed = error != nullptr;
    clearError(error);
    if (failed || offset < 0) return std::nullopt;
    return TextRange{offset, 0};
}

std::optional<ScreenRect> extentsOf(AtspiAccessible* element) {
    AtspiComponent* component = atspi_accessible_get_component_iface(element);
    if (!component) return std::nullopt;
    GError* error = nullptr;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    clearError(error);
    g_object_unref(component);
    if (!rect) return std::nullopt;
    ScreenRect result{rect->x, rect->y, rect->width, rect->height};
    g_boxed_free(ATSPI_TYPE_RECT, rect);
    return result;
}

}  // namespace

struct AtspiFocusTracker::Impl {
    double answerTimeout = 0.25;
    std::thread thread;
    // Set by the tracker thread before it reports ready; read by the others afterwards.
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    bool running = false;

    // Tracker thread only.
    AtspiEventListener* listener = nullptr;
    AtspiAccessible* current = nullptr;
    // The element of another application that took the focus last, kept while our own windows
    // hold it and after its focus-out: the caret picker asks for it after one of our panels had
    // the keyboard, and an application whose window is activated again does not announce its
    // focused element anew. Whoever uses it checks that its process is still the frontmost one.
    AtspiAccessible* followed = nullptr;
    std::int64_t followedPid = 0;

    mutable std::mutex mutex;
    std::optional<FocusedElement> focused;

    void setFollowed(AtspiAccessible* source, std::int64_t pid) {
        if (followed) g_object_unref(followed);
        followed = source ? static_cast<AtspiAccessible*>(g_object_ref(source)) : nullptr;
        followedPid = source ? pid : 0;
    }

    void setCurrent(AtspiAccessible* source) {
        if (current) g_object_unref(current);
        current = source ? static_cast<AtspiAccessible*>(g_object_ref(source)) : nullptr;
        std::optional<FocusedElement> element;
        if (source) {
            element = describe(source);
            setFollowed(source, element->pid);
        }
        std::lock_guard lock(mutex);
        focused = std::move(element);
    }

    // Our own windows' focus, noted without asking our own process anything: its main thread
    // may be the one waiting on this thread (stop(), a request), and would answer only after
    // the bus's call timeout.
    void setOwnFocus(std::int64_t pid) {
        if (current) g_object_unref(current);
        current = nullptr;
        std::lock_guard lock(mutex);
        focused = FocusedElement{.pid = pid};
    }

    static void onFocusEvent(AtspiEvent* event, void* data) {
        auto* impl = static_cast<Impl*>(data);
        if (event->source) {
            GError* error = nullptr;
            // Answered by the bus daemon, not by the element's application.
            const std::int64_t pid = atspi_accessible_get_process_id(event->source, &error);
            clearError(error);
            if (pid == static_cast<std::int64_t>(::getpid())) {
                if (event->detail1 != 0) impl->setOwnFocus(pid);
            } else if (event->detail1 != 0) {
                impl->setCurrent(event->source);
            } else if (event->source == impl->current) {
                // libatspi keeps one object per remote element, so the pointers compare.
                impl->setCurrent(nullptr);
            }
        }
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    void run(std::promise<bool>& ready) {
        GMainContext* ctx = g_main_context_new();
        g_main_context_push_thread_default(ctx);
        bool ok = false;
        {
            std::lock_guard lock(gInitMutex);
            if (!gInitialised) {
                atspi_init();
                gInitialised = true;
            }
            ok = atspi_get_a11y_bus() != nullptr;
            if (ok) atspi_set_main_context(ctx);
        }
        GError* error = nullptr;
        if (ok) {
            listener = atspi_event_listener_new(&Impl::onFocusEvent, this, nullptr);
            ok = atspi_event_listener_register(listener, "object:state-changed:focused", &error);
            clearError(error);
        }
        if (!ok) {
            if (listener) g_object_unref(listener);
            listener = nullptr;
            g_main_context_pop_thread_default(ctx);
            g_main_context_unref(ctx);
            ready.set_value(false);
            return;
        }
        context = ctx;
        loop = g_main_loop_new(ctx, FALSE);
        ready.set_value(true);
        g_main_loop_run(loop);

        atspi_event_listener_deregister(listener, "object:state-changed:focused", &error);
        clearError(error);
        g_object_unref(listener);
        listener = nullptr;
        setCurrent(nullptr);
        setFollowed(nullptr, 0);
        // Let the sources of the last calls finish before the context goes.
        while (g_main_context_iteration(ctx, FALSE)) {
        }
        g_main_loop_unref(loop);
        loop = nullptr;
        context = nullptr;
        g_main_context_pop_thread_default(ctx);
        g_main_context_unref(ctx);
    }
};

AtspiFocusTracker::AtspiFocusTracker(double answerTimeout) : impl_(std::make_shared<Impl>()) {
    impl_->answerTimeout = answerTimeout;
}

AtspiFocusTracker::~AtspiFocusTracker() {
    stop();
}

bool AtspiFocusTracker::start() {
    if (impl_->running) return true;
    std::promise<bool> ready;
    std::future<bool> started = ready.get_future();
    impl_->thread = std::thread([impl = impl_, &ready] { impl->run(ready); });
    // run() always answers, and does so before blocking in its loop.
    impl_->running = started.get();
    if (!impl_->running) impl_->thread.join();
    return impl_->running;
}

void AtspiFocusTracker::stop() {
    if (!impl_->running) return;
    g_main_loop_quit(impl_->loop);
    impl_->thread.join();
    impl_->running = false;
}

bool AtspiFocusTracker::isRunning() const {
    return impl_->running;
}

std::optional<FocusedElement> AtspiFocusTracker::focused() const {
    std::lock_guard lock(impl_->mutex);
    // An application that quits while it has the focus sends no focus-out: its element is gone
    // with its process.
    if (impl_->focused && impl_->focused->pid > 0 &&
        ::kill(static_cast<pid_t>(impl_->focused->pid), 0) != 0 && errno == ESRCH) {
        return std::nullopt;
    }
    return impl_->focused;
}

namespace {

// Runs `read` on the tracker thread, where every AT-SPI call is made, and waits for its answer
// at most `timeout` seconds, so that all the reads of one request share one timeout. The thread
// keeps its own reference to the request past a timeout here, so a late answer still lands in
// a live request.
template <typename T>
std::optional<T> askTrackerThread(GMainContext* context, double timeout,
                                  std::function<std::optional<T>()> read) {
    struct Request {
        std::function<std::optional<T>()> read;
        std::mutex mutex;
        std::condition_variable done;
        bool answered = false;
        std::optional<T> result;
    };
    auto request = std::make_shared<Request>();
    request->read = std::move(read);
    auto* held = new std::shared_ptr<Request>(request);
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto& req = **static_cast<std::shared_ptr<Request>*>(data);
            std::optional<T> result = req.read();
            std::lock_guard lock(req.mutex);
            req.result = std::move(result);
            req.answered = true;
            req.done.notify_all();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<Request>*>(data); });
    std::unique_lock lock(request->mutex);
    if (!request->done.wait_for(lock, std::chrono::duration<double>(timeout),
                                [&] { return request->answered; }))
        return std::nullopt;
    return request->result;
}

}  // namespace

std::optional<ScreenRect> AtspiFocusTracker::caretBounds() {
    if (!impl_->running) return std::nullopt;
    return askTrackerThread<ScreenRect>(
        impl_->context, impl_->answerTimeout, [impl = impl_]() -> std::optional<ScreenRect> {
            std::optional<ScreenRect> result;
            if (AtspiAccessible* current = impl->current) {
                if (AtspiText* text = atspi_accessible_get_text_iface(current)) {
                    GError* error = nullptr;
                    const int offset = atspi_text_get_caret_offset(text, &error);
                    const bool failed = error != nullptr;
                    clearError(error);
                    if (!failed && offset >= 0) {
                        result = characterRect(text, offset);
                        // At the end of the text there is no character: the caret stands at
                        // the right edge of the last one.
                        if (result && result->width == 0 && result->height == 0 && offset > 0) {
                            if (auto last = characterRect(text, offset - 1);
                                last && last->height > 0) {
                                result =
                                    ScreenRect{last->x + last->width, last->y, 0, last->height};
                            }
                        }
                    }
                    g_object_unref(text);
                }
            }
            return result;
        });
}

}  // namespace platform::x11

namespace platform::x11 {

std::optional<FocusedTextGeometry> AtspiFocusTracker::focusedTextGeometry() {
    if (!impl_->running) return std::nullopt;
    return askTrackerThread<FocusedTextGeometry>(
        impl_->context, impl_->answerTimeout,
        [impl = impl_]() -> std::optional<FocusedTextGeometry> {
            std::optional<FocusedTextGeometry> result;
            if (AtspiAccessible* current = impl->followed) {
                FocusedTextGeometry geometry;
                geometry.pid = impl->followedPid;
                if (AtspiText* text = atspi_accessible_get_text_iface(current)) {
                    geometry.selection = selectionOf(text);
                    if (geometry.selection) {
                        for (const TextRange& range : caretCandidateRanges(*geometry.selection)) {
                            geometry.rangeBounds.emplace_back(range, rangeRect(text, range));
                        }
                    }
                    g_object_unref(text);
                }
                geometry.elementExtents = extentsOf(current);
                result = std::move(geometry);
            }
            return result;
        });
}

}  // namespace platform::x11
