// The assert tier stops a debug build at a broken wiring invariant, naming it and its place; a kept one
// costs nothing.
#include <gtest/gtest.h>

#include "engine/core/assert.h"

namespace mud {
namespace {

#ifndef NDEBUG
TEST(AssertDeathTest, ABrokenInvariantStopsWithItsPlaceAndWhatItWanted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int* missing = nullptr;
  EXPECT_DEATH(MUD_ASSERT(missing != nullptr, "the builder wires the clock"),
               "assert_test.cpp:[0-9]+: broken wiring: the builder wires the clock \\(missing != nullptr\\)");
  int kept = 1;
  MUD_ASSERT(kept == 1, "never fires");
}
#endif

}  // namespace
}  // namespace mud
