#pragma once
// Checks that an action raises the coded engine error with exactly this code, location and
// message.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/errors.h"

namespace orvane::test {

inline void ExpectEngineError(const std::function<void()>& action, int code, int location,
                              const std::string& message) {
  try {
    action();
    ADD_FAILURE() << "no error raised; expected: " << message;
  } catch (const ExbTableError& e) {
    EXPECT_EQ(e.Code(), code);
    EXPECT_EQ(e.Location(), location);
    EXPECT_EQ(std::string(e.what()), message);
  }
}

}  // namespace orvane::test
