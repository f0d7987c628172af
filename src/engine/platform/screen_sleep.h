// Whether the display may blank while the game runs: kept awake during play, the system's own
// idle behaviour elsewhere. A no-op without SDL video (headless), where only the wish is kept.
// Must not depend on the window module, the object core or game code.
#pragma once

namespace mud {

// True when applied to a running SDL video system. SDL keeps the screen awake by default once
// video starts, so call this after the window opens to set the game's own choice.
bool SetKeepScreenAwake(bool awake);
bool KeepScreenAwake();  // the last wish, applied or not

}  // namespace mud
