#pragma once
// One QApplication for a test program, created before the first test and destroyed after the
// last, as Qt needs exactly one per process. Widget tests always run offscreen, never on the
// display of the person running them.

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <QApplication>

namespace kittest {

class QtAppEnvironment : public testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kit_test";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

}  // namespace kittest
