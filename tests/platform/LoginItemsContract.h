#pragma once
// What every LoginItems does, run against the fake and the XDG autostart backend (in a
// temporary XDG_CONFIG_HOME) so that the fake stays honest.

#include <gtest/gtest.h>

#include "platform/LoginItems.h"
#include "tests/support/ResultMatchers.h"

namespace contract {

inline void expectLoginItemsContract(platform::LoginItems& items) {
    EXPECT_FALSE(items.isEnabled());
    // Switching off what is off, or on what is on, is no failure.
    EXPECT_OK(items.unregisterMainApp());
    EXPECT_FALSE(items.isEnabled());
    EXPECT_OK(items.registerMainApp());
    EXPECT_TRUE(items.isEnabled());
    EXPECT_OK(items.registerMainApp());
    EXPECT_TRUE(items.isEnabled());
    EXPECT_OK(items.unregisterMainApp());
    EXPECT_FALSE(items.isEnabled());
}

}  // namespace contract
