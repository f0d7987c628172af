/*
 * Draws the custom level page and the daily entry from the catalogue and starts their races. Each
 * frame both components pump the catalogue, then Fill rewrites their texts and buttons from a
 * fresh copy of its state, so a change shows without any notification. A click passes the checks
 * in ChooseRow or StartButton, which set starting_ and run the scene load as a routine. starting_
 * is cleared only when the component is enabled again, so further clicks during a load do nothing.
 * Without a catalogue service both still draw, with a message in place of levels.
 */
#include "game/menus/custom_level_list.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "game/menus/menu_widgets.h"
#include "game/keys/prefs.h"
#include "game/shell/scene_load_routine.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"

namespace game {

using menus::SetText;
using menus::Show;

namespace {

// Changes the ASCII letters only. The bytes of a multi-byte UTF-8 character lie outside a to z, so
// accented letters pass through unharmed but stay lower case.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Rounds to one decimal: 1400 m gives "1.4 KM". The buffer holds the longest text an int can
// produce.
std::string Kilometres(int metres) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f KM", metres / 1000.0);
  return buf;
}

// A text shown only while it says something, so "is there a best time" is a question of shown or hidden.
void SetShownText(const mud::Ref<mud::ui::Text>& text, std::string value) {
  mud::ui::Text* t = text.Get();
  if (!t) return;
  // Must be read before the move below, which leaves value unspecified.
  const bool shown = !value.empty();
  t->text = std::move(value);
  if (t->object().activeSelf() != shown) t->object().SetActive(shown);
}

// Clamps before rounding, so progress slightly outside 0..1 still reads 0% or 100%; 0.404 gives
// "40%".
std::string Percent(float fraction) { return std::to_string(static_cast<int>(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 100))) + "%"; }

// The level load as the level lists run it: the bar and " N%" until the race takes over.
mud::Routine LoadBehindBar(mud::Engine& engine, const std::string& sceneName, const mud::Ref<mud::ui::Slider>& bar,
                           const mud::Ref<mud::ui::Text>& text) {
  SceneLoadRequest request;
  request.sceneName = sceneName;
  request.percentSuffix = "%";
  return LoadSceneWithProgress(engine, std::move(request), bar, text);
}

}  // namespace

std::string DayText(levels::LocalDate date) {
  using namespace std::chrono;
  const year_month_day day{year{date.year}, month{static_cast<unsigned>(date.month)}, std::chrono::day{static_cast<unsigned>(date.day)}};
  // A date that is not in the calendar, such as 30 February, gets the plain date text. This also
  // keeps the month index below within its table.
  if (!day.ok()) return levels::DateText(date);
  static constexpr const char* kWeekdays[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
  static constexpr const char* kMonths[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                              "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
  const weekday w{sys_days{day}};
  // c_encoding counts from Sunday as 0, which is why the weekday table starts there, while months
  // count from 1. 8 March 2025 takes weekday 6 and month entry 2: "SATURDAY 8 MARCH 2025".
  return std::string(kWeekdays[w.c_encoding()]) + " " + std::to_string(date.day) + " " + kMonths[date.month - 1] + " " +
         std::to_string(date.year);
}

// ---- the CUSTOM page ------------------------------------------------------------------------------------

void CustomLevelList::ListOperations(mud::OperationList& ops) {
  // The operation counts rows from 1 and ChooseRow from 0. Text that is not a number becomes 0 in
  // atoi, so -1 here, which ChooseRow turns down.
  ops.AddWithArgument("ChooseRow", [this](const std::string& row) { ChooseRow(std::atoi(row.c_str()) - 1); },
                      mud::WholeNumberFrom(1, kRowsPerPage));
  ops.Add("NextPage", [this] { NextPage(); });
  ops.Add("PreviousPage", [this] { PreviousPage(); });
  ops.Add("NewTrackButton", [this] { NewTrackButton(); });
}

CustomLevelCatalogue* CustomLevelList::Catalogue() const { return engine().service<CustomLevelCatalogue>(); }

std::string CustomLevelList::DetailText(const CustomLevelInfo& level) {
  // An empty theme stands for a file not read yet, whatever the level's state.
  if (level.theme.empty()) return level.fileName;
  return Upper(level.theme) + "  \u00B7  " + Kilometres(level.raceLengthM);
}

std::string CustomLevelList::StatusText(const CustomLevelInfo& level) {
  switch (level.state) {
    case CustomLevelState::Waiting: return "WAITING";
    case CustomLevelState::Checking: return "CHECKING " + Percent(level.progress);
    case CustomLevelState::Ready: return "READY";
    case CustomLevelState::Refused: return "REFUSED";
  }
  return "";
}

std::string CustomLevelList::MakingText(const TrackMaking& making) {
  // Busy is tested first, so the error of an earlier attempt is hidden while a new one runs.
  if (making.busy) return "MAKING A NEW TRACK" + (making.what.empty() ? std::string() : "  \u00B7  " + Upper(making.what));
  if (!making.lastError.empty()) return "NO NEW TRACK: " + Upper(making.lastError);
  return "";
}

void CustomLevelList::OnEnable() {
  starting_ = false;
  if (CustomLevelCatalogue* catalogue = Catalogue()) {
    // Yesterday's daily track is one of the player's levels from today on.
    catalogue->KeepEarlierDailies(levels::Today());
    // Listing after the move lets the rows include a track that has just joined the folder.
    catalogue->Refresh();
  }
  Fill();
}

void CustomLevelList::Update() {
  // Pumping before Fill puts a verdict on screen in the frame it is applied.
  if (CustomLevelCatalogue* catalogue = Catalogue()) catalogue->Pump();
  Fill();
}

void CustomLevelList::Fill() {
  CustomLevelCatalogue* catalogue = Catalogue();
  // ChooseRow and ReadyLevelOnRow look rows up in this copy, so a row number means what was last
  // drawn, not what the catalogue holds by then.
  levels_ = catalogue ? catalogue->Levels() : std::vector<CustomLevelInfo>{};
  // Rounds up: 11 levels on rows of 5 give (11 + 4) / 5 = 3 pages. An empty list still counts as
  // one page, which keeps the clamp below valid.
  const int pages = std::max(1, (static_cast<int>(levels_.size()) + kRowsPerPage - 1) / kRowsPerPage);
  // The one place that bounds page: NextPage and PreviousPage step without a check, and the list
  // may have shrunk since the last draw.
  page = std::clamp(page, 0, pages - 1);
  const int mode = Prefs::GetInt(engine(), keys::kMode);
  for (size_t r = 0; r < rows.size(); ++r) {
    const size_t index = static_cast<size_t>(page * kRowsPerPage) + r;
    const Row& row = rows[r];
    mud::Object* button = row.button.Get();
    if (!button) continue;
    if (index >= levels_.size()) {
      button->SetActive(false);
      continue;
    }
    const CustomLevelInfo& level = levels_[index];
    button->SetActive(true);
    if (auto* b = button->GetComponent<mud::ui::Button>()) b->interactable = level.state == CustomLevelState::Ready;
    SetText(row.name, level.name.empty() ? level.id : level.name);
    const bool refused = level.state == CustomLevelState::Refused;
    // A refused level shows its reason in place of theme and length; the empty one of the two
    // texts is hidden.
    SetShownText(row.detail, refused ? "" : DetailText(level));
    SetShownText(row.reason, refused ? level.reason : "");
    SetText(row.status, StatusText(level));
    // The state's number is the index, so statusColours must follow the order of CustomLevelState.
    if (mud::ui::Text* status = row.status.Get()) status->color = statusColours[static_cast<size_t>(level.state)];
    // bestTime may be unwired, and calling an empty std::function throws, hence the test first.
    SetShownText(row.best, level.state == CustomLevelState::Ready && bestTime ? bestTime(mode, LevelRef::Custom(level.id)) : "");
  }
  SetText(pageText, std::to_string(page + 1) + " / " + std::to_string(pages));
  Show(previousPageButton, page > 0);
  Show(nextPageButton, page + 1 < pages);
  const TrackMaking making = catalogue ? catalogue->Making() : TrackMaking{};
  SetText(progressText, MakingText(making));
  if (mud::Object* b = newTrackButton.Get())
    if (auto* button = b->GetComponent<mud::ui::Button>()) button->interactable = catalogue && !making.busy;
  SetText(emptyText, !catalogue ? "CUSTOM LEVELS NEED A DATA FOLDER"
                     : levels_.empty() ? "NO CUSTOM LEVELS YET: NEW TRACK MAKES ONE, OR PUT LEVEL FILES IN LEVELS/ OF THE DATA FOLDER"
                                       : "");
}

bool CustomLevelList::ChooseRow(int row) {
  if (starting_ || row < 0 || row >= kRowsPerPage) return false;
  const size_t index = static_cast<size_t>(page * kRowsPerPage + row);
  CustomLevelCatalogue* catalogue = Catalogue();
  if (!catalogue || index >= levels_.size()) return false;
  // The file may have changed since the list was made: only a level still proved as it is now starts.
  catalogue->Refresh();
  // Looked up by id because Refresh may have reordered or dropped entries; levels_ is still the
  // list the player clicked on.
  const std::optional<CustomLevelInfo> level = catalogue->Find(levels_[index].id);
  if (!level || level->state != CustomLevelState::Ready) {
    // Redraws so the row shows the state that stopped the start.
    Fill();
    return false;
  }
  const std::string scene = scene_names::CustomSceneName(level->id);
  // Tested before starting_ is set, so a scene that cannot be resolved leaves the page usable.
  if (engine().FindOrResolveScene(scene) < 0) {
    mud::Log::Line("CustomLevelList: no scene " + scene);
    return false;
  }
  menus::PlayClick();
  starting_ = true;
  Show(loading, true);
  StartRoutine(Wait(scene));
  return true;
}

// Answers from the last drawn list without a Refresh, so ChooseRow can still refuse the same row
// if its file has changed.
std::optional<std::string> CustomLevelList::ReadyLevelOnRow(int row) const {
  if (row < 0 || row >= kRowsPerPage) return std::nullopt;
  const size_t index = static_cast<size_t>(page * kRowsPerPage + row);
  if (index >= levels_.size() || levels_[index].state != CustomLevelState::Ready) return std::nullopt;
  return levels_[index].id;
}

int CustomLevelList::ShowPageOf(const std::string& id) {
  // Brings levels_ up to date before the search. The entry at index 7 is then on page 1, row 2,
  // and the second Fill draws that page. An unknown id does not turn the page.
  Fill();
  for (size_t i = 0; i < levels_.size(); ++i)
    if (levels_[i].id == id) {
      page = static_cast<int>(i) / kRowsPerPage;
      Fill();
      return static_cast<int>(i) % kRowsPerPage;
    }
  return -1;
}

mud::Routine CustomLevelList::Wait(std::string sceneName) { return LoadBehindBar(engine(), sceneName, loadingbar, loadingPercentageText); }

void CustomLevelList::NextPage() {
  menus::PlayClick();
  // May step past the end; Fill brings it back, so on the last page the click changes nothing.
  ++page;
  Fill();
}

void CustomLevelList::PreviousPage() {
  menus::PlayClick();
  --page;
  Fill();
}

void CustomLevelList::NewTrackButton() {
  CustomLevelCatalogue* catalogue = Catalogue();
  // Repeats the test behind the button's interactable flag, since the listed operation calls this
  // method directly.
  if (!catalogue || catalogue->Making().busy) return;
  menus::PlayClick();
  // Both bounds are positive and fit a 32-bit int, so the cast cannot wrap a negative number into
  // a huge seed.
  catalogue->MakeNewTrack(static_cast<uint64_t>(engine().random().Range(1, 2000000000)));
  Fill();
}

// ---- the DAILY entry -------------------------------------------------------------------------------------

void DailyLevelEntry::ListOperations(mud::OperationList& ops) { ops.Add("StartButton", [this] { StartButton(); }); }

CustomLevelCatalogue* DailyLevelEntry::Catalogue() const { return engine().service<CustomLevelCatalogue>(); }

void DailyLevelEntry::OnEnable() {
  starting_ = false;
  if (CustomLevelCatalogue* catalogue = Catalogue()) catalogue->PrepareDaily(levels::Today());
  Fill();
}

void DailyLevelEntry::Update() {
  if (CustomLevelCatalogue* catalogue = Catalogue()) {
    catalogue->Pump();
    // Past midnight the entry moves on to the new day's track.
    catalogue->PrepareDaily(levels::Today());
  }
  Fill();
}

void DailyLevelEntry::Fill() {
  CustomLevelCatalogue* catalogue = Catalogue();
  // The default DailyTrack is Idle, so without a catalogue the switch below lands on the message
  // about the data folder.
  const DailyTrack daily = catalogue ? catalogue->Daily() : DailyTrack{};
  const bool ready = daily.state == DailyTrack::State::Ready;
  SetText(dateText, catalogue ? DayText(daily.date) : "");
  SetShownText(nameText, ready ? daily.name : "");
  SetShownText(detailText, ready ? Upper(daily.theme) + "  \u00B7  " + Kilometres(daily.raceLengthM) : "");
  SetShownText(bestText, ready && bestTime ? bestTime(Prefs::GetInt(engine(), keys::kMode), LevelRef::Custom(daily.id)) : "");
  std::string status;
  switch (daily.state) {
    case DailyTrack::State::Idle: status = catalogue ? "" : "THE DAILY TRACK NEEDS A DATA FOLDER"; break;
    case DailyTrack::State::Making:
      status = "MAKING TODAY'S TRACK" + (daily.what.empty() ? std::string("...") : "  \u00B7  " + Upper(daily.what));
      break;
    case DailyTrack::State::Ready: status = "THE SAME TRACK FOR EVERY PLAYER TODAY"; break;
    case DailyTrack::State::Failed: status = "NO TRACK TODAY: " + Upper(daily.reason); break;
  }
  SetText(statusText, status);
  if (mud::Object* b = startButton.Get())
    if (auto* button = b->GetComponent<mud::ui::Button>()) button->interactable = ready;
}

bool DailyLevelEntry::StartButton() {
  CustomLevelCatalogue* catalogue = Catalogue();
  // Asks the catalogue for the current state rather than trusting what Fill last drew.
  if (starting_ || !catalogue || catalogue->Daily().state != DailyTrack::State::Ready) return false;
  // One fixed scene name serves every day; the day's id is used for the records, not for the load.
  const std::string scene(scene_names::kDaily);
  if (engine().FindOrResolveScene(scene) < 0) return false;
  menus::PlayClick();
  starting_ = true;
  Show(loading, true);
  StartRoutine(Wait());
  return true;
}

std::optional<std::string> DailyLevelEntry::ReadyLevel() const {
  const CustomLevelCatalogue* catalogue = Catalogue();
  if (!catalogue) return std::nullopt;
  const DailyTrack daily = catalogue->Daily();
  if (daily.state != DailyTrack::State::Ready) return std::nullopt;
  return daily.id;
}

mud::Routine DailyLevelEntry::Wait() {
  return LoadBehindBar(engine(), std::string(scene_names::kDaily), loadingbar, loadingPercentageText);
}

}  // namespace game
