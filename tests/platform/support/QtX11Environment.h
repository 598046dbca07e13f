#pragma once
// A gtest environment for tests of Qt code on X11: a private Xvfb display (optionally with
// openbox), then a Qt application of type App on it, destroyed in the opposite order. Tests
// skip when the display did not start:
//
//   auto* const env = testsupport::addQtX11Environment<QGuiApplication>({.windowManager = true});
//   TEST(...) { if (!env->display->ok()) GTEST_SKIP() << env->display->error(); ... }

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>

#include "tests/platform/support/XvfbDisplay.h"

namespace testsupport {

template <typename App>
class QtX11Environment : public ::testing::Environment {
public:
    explicit QtX11Environment(XvfbDisplay::Options options) : options_(options) {}

    void SetUp() override {
        display = std::make_unique<XvfbDisplay>(options_);
        if (!display->ok()) return;
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = std::make_unique<App>(argc_, argv_);
    }
    void TearDown() override {
        app.reset();
        display.reset();
    }

    std::unique_ptr<XvfbDisplay> display;
    std::unique_ptr<App> app;

private:
    XvfbDisplay::Options options_;
    int argc_ = 1;
    char name_[32] = "quorvel-x11-test";
    char* argv_[2] = {name_, nullptr};
};

// Registers the environment with gtest (which owns it) and returns it.
template <typename App>
QtX11Environment<App>* addQtX11Environment(XvfbDisplay::Options options = {}) {
    auto* env = new QtX11Environment<App>(options);
    ::testing::AddGlobalTestEnvironment(env);
    return env;
}

}  // namespace testsupport
