#pragma once
// Installed<T>: the slot behind a service's `shared()`. The composition root (AppServices) builds
// each service once, in the launch order, and installs it here; nothing builds itself on first
// use. Asking for a service before it was installed is a start-up order bug: get() prints which
// service was asked for and ends the process with status 70, instead of dereferencing null.
//
// A value slot of borrowed pointers; install() and get() from any thread (the pointer is atomic),
// but install happens on the main thread at start, before other threads ask.
//
// Usage, in the service's .cpp:
//     namespace { base::Installed<PasteService> gShared{"PasteService"}; }
//     PasteService& PasteService::shared() { return gShared.get(); }
//     void PasteService::install(PasteService* service) { gShared.install(service); }

#include <atomic>
#include <string_view>

namespace base {

// Prints "Quorvel: <name>::shared() was asked for before AppServices installed it" on standard
// error and ends the process (status 70).
[[noreturn]] void sharedNotInstalled(std::string_view name);

template <typename T>
class Installed {
public:
    explicit constexpr Installed(const char* name) : name_(name) {}
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

    T& get() const {
        T* value = value_.load(std::memory_order_acquire);
        if (!value) sharedNotInstalled(name_);
        return *value;
    }
    bool isInstalled() const { return value_.load(std::memory_order_acquire) != nullptr; }
    // Installs (or, with nullptr, removes: tests) the instance. The caller keeps ownership and
    // keeps it alive while it is installed.
    void install(T* value) { value_.store(value, std::memory_order_release); }

private:
    const char* name_;
    std::atomic<T*> value_{nullptr};
};

}  // namespace base
