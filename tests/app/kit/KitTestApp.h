#pragma once
// The kit's test programs stand on the one offscreen Qt environment of tests/support.

#include <QApplication>

#include "tests/support/QtEnvironment.h"

namespace kittest {

class QtAppEnvironment : public testsupport::QtOffscreenEnvironment<QApplication> {
public:
    QtAppEnvironment() : QtOffscreenEnvironment({}) {}
};

}  // namespace kittest
