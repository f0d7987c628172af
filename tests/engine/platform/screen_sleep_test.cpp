// Keep-awake follows the wish on a running video system and is a recorded no-op without one.
#include <SDL.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/platform/screen_sleep.h"

namespace mud {
namespace {

TEST(ScreenSleep, WithoutVideoOnlyTheWishIsKept) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_FALSE(SetKeepScreenAwake(true));
  EXPECT_TRUE(KeepScreenAwake());
  EXPECT_FALSE(SetKeepScreenAwake(false));
  EXPECT_FALSE(KeepScreenAwake());
}

TEST(ScreenSleep, WithVideoTheScreenSaverFollowsTheWish) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  for (bool awake : {false, true, false}) {
    EXPECT_TRUE(SetKeepScreenAwake(awake));
    EXPECT_EQ(KeepScreenAwake(), awake);
    EXPECT_EQ(SDL_IsScreenSaverEnabled() == SDL_TRUE, !awake);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace mud
