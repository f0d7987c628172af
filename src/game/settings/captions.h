// Captions for the race's sounds that tell the player something (the countdown, a checkpoint, the wrong
// way, the clock running out, the nitro running dry, the result), for players who cannot hear them: the
// short line each cue shows, and the strip on the race screen that shows the latest few for a moment each.
// Shown only while the "Captions" setting is on; the cues themselves are AudioScript's. Depends on the
// engine core and the UI widgets.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace mud::ui {
class Text;
}

namespace game {

// The line a cue shows: what it sounds like, then what it means ("[chime] Checkpoint"). `detail` is the
// count for the countdown ("3", "GO!") and the seconds left for the clock; cues that tell nothing (a
// button's click) have none: "".
enum class CaptionedCue { CountDown, CheckPoint, WrongWay, ClockTick, NitroEmpty, LevelComplete, LevelFailed };
std::string CaptionFor(CaptionedCue cue, std::string_view detail = {});

// Whether the player has captions on.
bool CaptionsOn(const mud::Engine& engine);

class CaptionStrip : public mud::Component {
public:
  std::string_view TypeName() const override { return "CaptionStrip"; }

  // The strip's lines, newest first: each a shown-or-hidden object whose own or first child Text shows the
  // caption. The builder makes them; the strip fills them in order.
  std::vector<mud::ObjectRef> lines;
  float showSeconds = 2.5f;  // of real time, so a paused race's last caption still goes

  // Puts a caption at the top of the strip, moving the others down; the oldest drops off when all lines
  // are in use. A caption the same as the newest one renews it instead.
  void Show(std::string text);
  // The captions on the strip now, newest first.
  std::vector<std::string> Shown() const;

protected:
  void Update() override;

private:
  struct Entry {
    std::string text;
    double shownAt;
  };
  void Refresh();
  std::vector<Entry> entries_;  // newest first
};

}  // namespace game
