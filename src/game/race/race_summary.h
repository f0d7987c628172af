// The results' own account of a race, below the rows the race controller fills: the level and the mode
// under each result panel's title, why a failed race failed, the finishing order with each rival's gap
// (race mode), what a completed race opened ("RACE MODE UNLOCKED") and what its time figure is. Written once, the frame the outcome
// is known, before either panel shows; each panel's lines are then stacked so its card fits what it shows.
// Reads the race controller's record of the outcome and the standings; decides nothing. Depends on the
// engine core, the UI widgets and the race's controller and standings.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/race/game_manager.h"
#include "game/race/race_context.h"
#include "game/race/race_standings.h"

namespace game {

class RaceSummary : public mud::Component {
public:
  // The outcome and the standings it reads are the race context's.
  explicit RaceSummary(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "RaceSummary"; }

  // One line of a result card: an object placed from the card's top, `heightRef` reference pixels tall.
  struct Line {
    mud::ObjectRef object;
    float heightRef = 0.0f;
  };
  struct StandingRow {
    mud::ObjectRef row;
    mud::Ref<mud::ui::Text> name;  // "2  ASH"
    mud::Ref<mud::ui::Text> gap;   // "35 M BEHIND"
  };
  // One result panel's card and the lines on it this component fills or arranges.
  struct Sheet {
    mud::ObjectRef card;  // its height follows the lines shown
    float topRef = 0.0f;     // where the first line starts
    float gapRef = 0.0f;     // between two lines
    float footerRef = 0.0f;  // kept under the last line, for the buttons
    std::vector<Line> lines;  // top to bottom, shown or not
    mud::Ref<mud::ui::Text> heading;   // "LEVEL 3  PINEWOOD HOLLOW  ·  RACE"
    mud::Ref<mud::ui::Text> reason;    // why it failed (the failed panel)
    mud::ObjectRef positionRow;        // race mode only
    mud::Ref<mud::ui::Text> position;  // "2 / 4"
    std::vector<StandingRow> standings;  // one per car a race can have, first to last
    mud::Ref<mud::ui::Text> unlocked;  // what the race opened (the completed panel)
    mud::Ref<mud::ui::Text> timeLabel;  // what the time figure is (the completed panel): TimeLabelText
  };
  Sheet completed, failed;
  int levelNumber = 0;
  std::string levelName;
  // What the heading puts before the name when it is not "LEVEL " + levelNumber: "CUSTOM", "DAILY".
  std::string levelBadge;

  // ---- the texts, as the player reads them
  static std::string HeadingText(int level, std::string_view name, int mode);  // "LEVEL 3  PINEWOOD HOLLOW  ·  RACE"
  static std::string HeadingText(std::string_view badge, std::string_view name, int mode);  // "CUSTOM  RUSTY WASH  ·  RACE"
  static std::string ModeName(int mode);                                       // "RACE"; "" for no mode
  static std::string FailReasonText(GameManager::FailReason why, std::string_view rivalName);  // "TIME RAN OUT"
  static std::string UnlockedText(int openedLevel, int openedMode);  // "LEVEL 6 UNLOCKED\nRACE MODE UNLOCKED"
  static std::string PositionText(int position, int racers);          // "2 / 4"
  // The time figure beside "YOUR TIME" is the clock, not this run's time: what was left of the allowance when
  // the clock counted down, else the allowance itself, the same on every run. "TIME LEFT", "TIME ALLOWED".
  static std::string TimeLabelText(bool clockCountedDown);
  static std::string StandingName(int place, const RaceStandings::Standing& s);  // "1  ASH", "2  YOU"
  // How far the rival stands from the player: "FINISHED", "35 M BEHIND", "1 GATE AHEAD" (when the gates
  // and the distance disagree, as for a car stranded off the route), "" for the player's own row.
  static std::string GapText(const RaceStandings::Standing& rival, const RaceStandings::Standing& player);

  bool written() const { return written_; }

protected:
  void Start() override;
  void Update() override;

private:
  void Write(const GameManager& gm);
  int ShownMode() const;
  void WriteStandings(Sheet& sheet, const GameManager& gm);
  static void Arrange(Sheet& sheet);
  RaceContext& race_;
  bool written_ = false;
};

}  // namespace game
