#pragma once
// The one Qt application of a test program (Qt needs exactly one per process), as a gtest
// environment: created before the first test, destroyed after the last.
//
// Widget tests run offscreen, never on the display of the person running them:
//
//   [[maybe_unused]] auto* const env = testsupport::addQtOffscreenEnvironment();
//
// Tests of Qt code on X11 get a private Xvfb display (optionally with openbox) first, and skip
// when it did not start (link x11_test_support):
//
//   auto* const env = testsupport::addQtX11Environment<QGuiApplication>({.windowManager = true});
//   TEST(...) { if (!env->display->ok()) GTEST_SKIP() << env->display->error(); ... }

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include <QByteArray>

#include "tests/platform/support/XvfbDisplay.h"

// The default application type; a test that takes it includes <QApplication> itself.
class QApplication;

namespace testsupport {

struct OffscreenOptions {
    // QUORVEL_REDUCE_MOTION=1: animations end at once, so no test waits for one.
    bool reduceMotion = false;
};

template <typename App>
class QtOffscreenEnvironment : public ::testing::Environment {
public:
    explicit QtOffscreenEnvironment(OffscreenOptions options) : options_(options) {}

    void SetUp() override {
        // Offscreen always, never the display of the person running the tests; options given
        // to the offscreen platform (a screen configuration file) stay.
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::string_view(platform).rfind("offscreen", 0) != 0)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (options_.reduceMotion) ::setenv("QUORVEL_REDUCE_MOTION", "1", 1);
        app = std::make_unique<App>(argc_, argv_);
    }
    void TearDown() override { app.reset(); }

    std::unique_ptr<App> app;

private:
    OffscreenOptions options_;
    int argc_ = 1;
    char name_[32] = "quorvel-test";
    char* argv_[2] = {name_, nullptr};
};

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

// Each registers its environment with gtest (which owns it) and returns it.
template <typename App = QApplication>
QtOffscreenEnvironment<App>* addQtOffscreenEnvironment(OffscreenOptions options = {}) {
    auto* env = new QtOffscreenEnvironment<App>(options);
    ::testing::AddGlobalTestEnvironment(env);
    return env;
}

template <typename App>
QtX11Environment<App>* addQtX11Environment(XvfbDisplay::Options options = {}) {
    auto* env = new QtX11Environment<App>(options);
    ::testing::AddGlobalTestEnvironment(env);
    return env;
}

}  // namespace testsupport
