// The room the house-ad banner takes in the top-right corner once the garage has asked for it; it stays up
// over every later screen, the race included. In the 1920x1080 reference pixels the game's canvases are
// laid out in, so menus and the race keep their widgets out of it. Plain constants; depends on nothing.
#pragma once

namespace scenes {
// 320x50 on a 1280x720 screen is 480x75 reference pixels, 6 from the edges; each clearance adds a gap.
inline constexpr float kTopRightBannerClearance = 95;        // down from the top edge
inline constexpr float kTopRightBannerWidthClearance = 500;  // left from the right edge
}  // namespace scenes
