// The player's own levels on the mode screen: the CUSTOM page of the level list (a page of rows, each a
// custom level with its name, theme, length, best time in the chosen mode and its status; NEW TRACK makes
// another) and the DAILY entry (the day's generated track). Only a level the validator has passed can be
// started: a waiting or checking one shows its progress, a refused one its reason, and neither answers a
// click. A start loads "Custom NAME" or "Daily" behind the loading bar in the mode under "Mode"; "level" is
// left alone (it names a built-in level). The levels come from the CustomLevelCatalogue service; without it
// the page says so. Game rules only.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/menus/custom_level_catalogue.h"
#include "game/keys/level_ref.h"

namespace game {

// The best time of a level in a mode, as the list shows it ("BEST 1:23.45", or "" before a completion);
// the scene wires it to the records.
using BestTimeText = std::function<std::string(int mode, const LevelRef& level)>;

class CustomLevelList : public mud::Component {
public:
  std::string_view TypeName() const override { return "CustomLevelList"; }
  void ListOperations(mud::OperationList& ops) override;

  static constexpr int kRowsPerPage = 5;
  struct Row {
    mud::ObjectRef button;  // the row itself; it answers a click only for a level that can be started
    mud::Ref<mud::ui::Text> name, status;
    mud::Ref<mud::ui::Text> detail;  // theme and length (the file's name until it is read); hidden when refused
    mud::Ref<mud::ui::Text> reason;  // shown only for a refused level: why
    mud::Ref<mud::ui::Text> best;    // shown only once the level has a best time in the mode
  };
  std::vector<Row> rows;
  mud::Ref<mud::ui::Text> pageText;      // "2 / 3"
  mud::Ref<mud::ui::Text> progressText;  // what is being checked or made
  mud::Ref<mud::ui::Text> emptyText;     // shown while there is nothing to list
  mud::ObjectRef previousPageButton, nextPageButton, newTrackButton;
  mud::ObjectRef loading;
  mud::Ref<mud::ui::Slider> loadingbar;
  mud::Ref<mud::ui::Text> loadingPercentageText;
  BestTimeText bestTime;
  std::array<glm::vec4, 4> statusColours{};  // by CustomLevelState: waiting, checking, ready, refused
  int page = 0;  // from 0

  // Starts the level on row `row` (from 0) of the page shown; a level that cannot be started does nothing.
  // True when its load began.
  bool ChooseRow(int row);
  // The level on row `row` (from 0) of the page shown when it can be started, as the row offers it.
  std::optional<std::string> ReadyLevelOnRow(int row) const;
  // Turns to the page that lists `id` (Home coming back from a replay of it); the row it is on, or -1.
  int ShowPageOf(const std::string& id);
  void NextPage();
  void PreviousPage();
  // Makes a new track from a seed of the session's random draws; it joins the list once proved.
  void NewTrackButton();

  // What a row says about a level.
  static std::string DetailText(const CustomLevelInfo& level);  // "FOREST  ·  1.4 KM", or the file's name
  static std::string StatusText(const CustomLevelInfo& level);  // "READY", "CHECKING 40%", "WAITING", "REFUSED"
  static std::string MakingText(const TrackMaking& making);     // "MAKING A NEW TRACK  ·  TRY 2", ...

protected:
  void OnEnable() override;
  void Update() override;

private:
  CustomLevelCatalogue* Catalogue() const;
  void Fill();
  mud::Routine Wait(std::string sceneName);
  std::vector<CustomLevelInfo> levels_;
  bool starting_ = false;
};

// "SATURDAY 8 MARCH 2025".
std::string DayText(levels::LocalDate date);

class DailyLevelEntry : public mud::Component {
public:
  std::string_view TypeName() const override { return "DailyLevelEntry"; }
  void ListOperations(mud::OperationList& ops) override;

  mud::Ref<mud::ui::Text> dateText, statusText;
  // Shown only once the day's track is ready (and the best time once there is one).
  mud::Ref<mud::ui::Text> nameText, detailText, bestText;
  mud::ObjectRef startButton;
  mud::ObjectRef loading;
  mud::Ref<mud::ui::Slider> loadingbar;
  mud::Ref<mud::ui::Text> loadingPercentageText;
  BestTimeText bestTime;

  // Races the day's track once it is ready; true when its load began.
  bool StartButton();
  // The day's track when it is ready to start.
  std::optional<std::string> ReadyLevel() const;

protected:
  void OnEnable() override;
  void Update() override;

private:
  CustomLevelCatalogue* Catalogue() const;
  void Fill();
  mud::Routine Wait();
  bool starting_ = false;
};

}  // namespace game
