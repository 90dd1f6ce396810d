#pragma once

#include <gtest/gtest.h>

#include "core/errors/fatal_error.h"

namespace zelk::testing {

// Runs the action and checks that it requested the error stop with this number and location.
template <typename Action>
void expectFatal(Action&& action, int error_number, int location) {
    try {
        action();
        ADD_FAILURE() << "no error stop; expected error " << error_number << " at " << location;
    } catch (const FatalError& failure) {
        EXPECT_EQ(failure.errorNumber(), error_number);
        EXPECT_EQ(failure.location(), location);
    }
}

}  // namespace zelk::testing
