#include "game/race/race_summary.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_system.h"
#include "game/keys/store_keys.h"

namespace game {

namespace {

// Names on the results read as the rows' labels do; only ASCII letters change (names come from level files).
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void SetText(const mud::Ref<mud::ui::Text>& text, std::string value) {
  if (mud::ui::Text* t = text.Get()) t->text = std::move(value);
}

void Show(const mud::ObjectRef& object, bool shown) {
  if (mud::Object* o = object.Get()) o->SetActive(shown);
}

void ShowText(const mud::Ref<mud::ui::Text>& text, bool shown) {
  if (mud::ui::Text* t = text.Get()) t->object().SetActive(shown);
}

// A line that must stay on one line of a card: smaller type first (down to two thirds), then cut with an
// ellipsis. `share` of the line's width is the text's (a name leaves room for the gap beside it).
// A rect's width in reference pixels from its anchors up the chain, whether or not it was laid out yet
// (a line hidden until now never was).
float WidthOf(const mud::Object& o) {
  const auto* rect = o.GetComponent<mud::ui::RectTransform>();
  if (!rect) return 1920.0f;  // a canvas's reference width
  const float span = rect->anchorMax.x - rect->anchorMin.x;
  return rect->sizeDelta.x + (span > 0.0f && o.parent() ? span * WidthOf(*o.parent()) : 0.0f);
}

void FitWidth(const mud::ui::UiSystem* ui, const mud::Ref<mud::ui::Text>& ref, float share = 1.0f) {
  mud::ui::Text* text = ref.Get();
  if (!ui || !text || text->text.empty()) return;
  const float room = WidthOf(text->object()) * share;
  auto width = [&] { return ui->MeasureText(text->text, text->fontSize, text->bold).x; };
  const float smallest = text->fontSize * 0.67f;
  while (width() > room && text->fontSize * 0.94f >= smallest) text->fontSize *= 0.94f;
  std::string cut = text->text;
  while (!cut.empty() && width() > room) {
    cut.pop_back();
    while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();  // whole characters
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    text->text = cut + "\xE2\x80\xA6";
  }
}

std::string Counted(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string RaceSummary::ModeName(int mode) {
  switch (mode) {
    case keys::kModeFree: return "FREE RIDE";
    case keys::kModeMultiPlayer: return "RACE";
    case keys::kModeTimeTrial: return "TIME TRIAL";
  }
  return {};
}

std::string RaceSummary::HeadingText(int level, std::string_view name, int mode) {
  return HeadingText("LEVEL " + std::to_string(level), name, mode);
}

std::string RaceSummary::HeadingText(std::string_view badge, std::string_view name, int mode) {
  std::string text(badge);
  if (!name.empty()) text += "  " + Upper(name);
  if (const std::string m = ModeName(mode); !m.empty()) text += "  \u00b7  " + m;
  return text;
}

std::string RaceSummary::FailReasonText(GameManager::FailReason why, std::string_view rivalName) {
  using Why = GameManager::FailReason;
  switch (why) {
    case Why::TimeRanOut: return "TIME RAN OUT";
    case Why::RivalFinishedFirst: return (rivalName.empty() ? std::string("A RIVAL") : Upper(rivalName)) + " FINISHED FIRST";
    case Why::LeftTheCourse: return "OFF THE COURSE";
    case Why::None: break;
  }
  return {};
}

std::string RaceSummary::UnlockedText(int openedLevel, int openedMode) {
  std::string text;
  // One line each: the two together are wider than a result card.
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "\n") + part; };
  if (openedLevel > 0) add("LEVEL " + std::to_string(openedLevel) + " UNLOCKED");
  if (const std::string m = ModeName(openedMode); !m.empty() && openedMode != keys::kModeFree) add(m + " MODE UNLOCKED");
  return text;
}

std::string RaceSummary::TimeLabelText(bool clockCountedDown) { return clockCountedDown ? "TIME LEFT" : "TIME ALLOWED"; }

std::string RaceSummary::PositionText(int position, int racers) {
  return std::to_string(position) + " / " + std::to_string(racers);
}

std::string RaceSummary::StandingName(int place, const RaceStandings::Standing& s) {
  return std::to_string(place) + "  " + (s.isPlayer ? std::string("YOU") : Upper(s.name));
}

std::string RaceSummary::GapText(const RaceStandings::Standing& rival, const RaceStandings::Standing& player) {
  if (rival.isPlayer) return {};
  if (rival.place.finishOrder >= 0) return "FINISHED";
  const bool ahead = IsAhead(rival.place, player.place);
  const std::string way = ahead ? " AHEAD" : " BEHIND";
  const float d = rival.place.alongM - player.place.alongM;
  // The distance says it while it agrees with the order; a car stranded off the route can stand far along
  // it with fewer gates, and then the gates say it.
  if (ahead ? d >= 0.0f : d <= 0.0f) {
    const int metres = static_cast<int>(std::lround(std::abs(d)));
    return metres < 1 ? std::string("ALONGSIDE") : std::to_string(metres) + " M" + way;
  }
  const int gates = std::abs(rival.place.gatesPassed - player.place.gatesPassed);
  if (gates > 0) return Counted(gates, "GATE", "GATES") + way;
  return ahead ? "AHEAD" : "BEHIND";
}

void RaceSummary::Start() {
  // Laid out once as built, so a card shown before any outcome (a tool, a test) reads in order.
  Arrange(completed);
  Arrange(failed);
}

void RaceSummary::Update() {
  const GameManager* gm = &race_.controller();
  if (written_ || !(gm->isLevelCompleted || gm->isLevelFailed)) return;
  Write(*gm);
  written_ = true;
}

void RaceSummary::Write(const GameManager& gm) {
  const std::string heading =
      levelBadge.empty() ? HeadingText(levelNumber, levelName, ShownMode()) : HeadingText(levelBadge, levelName, ShownMode());
  for (Sheet* sheet : {&completed, &failed}) {
    SetText(sheet->heading, heading);
    WriteStandings(*sheet, gm);
  }
  std::string rivalHome;
  if (gm.failReason == GameManager::FailReason::RivalFinishedFirst)
    for (const RaceStandings::Standing& s : race_.standings().FinalOrder())
      if (!s.isPlayer && s.place.finishOrder >= 0 && rivalHome.empty()) rivalHome = s.name;
  const std::string reason = gm.isLevelFailed ? FailReasonText(gm.failReason, rivalHome) : std::string();
  SetText(failed.reason, reason);
  ShowText(failed.reason, !reason.empty());
  const std::string opened = gm.isLevelCompleted ? UnlockedText(gm.openedLevel, gm.openedMode) : std::string();
  SetText(completed.unlocked, opened);
  SetText(completed.timeLabel, TimeLabelText(race_.mode().RunsCountdown()));
  ShowText(completed.unlocked, !opened.empty());
  const int openedLines = 1 + static_cast<int>(std::count(opened.begin(), opened.end(), '\n'));
  for (Line& line : completed.lines)
    if (completed.unlocked && line.object.Get() == &completed.unlocked->object()) line.heightRef *= static_cast<float>(openedLines);
  // Names come from files and may be long: each keeps to its line.
  const auto* ui = mud::ui::UiSystem::Of(engine());
  for (Sheet* sheet : {&completed, &failed}) {
    FitWidth(ui, sheet->heading);
    FitWidth(ui, sheet->reason);
    for (const StandingRow& row : sheet->standings) FitWidth(ui, row.name, 0.6f);
  }
  Arrange(completed);
  Arrange(failed);
}

int RaceSummary::ShownMode() const {
  const RaceMode& mode = race_.mode();
  return mode.listed() ? mode.number() : -1;  // an unlisted mode has no name to show
}

void RaceSummary::WriteStandings(Sheet& sheet, const GameManager& gm) {
  const std::vector<RaceStandings::Standing>* order = &race_.standings().FinalOrder();
  const bool race = race_.mode().ShowsPlace() && order && order->size() > 1;
  Show(sheet.positionRow, race);
  const RaceStandings::Standing* player = nullptr;
  int playerAt = 0;
  if (race)
    for (size_t i = 0; i < order->size(); ++i)
      if ((*order)[i].isPlayer) {
        player = &(*order)[i];
        playerAt = static_cast<int>(i) + 1;
      }
  SetText(sheet.position, race ? PositionText(playerAt, static_cast<int>(order->size())) : std::string());
  for (size_t i = 0; i < sheet.standings.size(); ++i) {
    StandingRow& row = sheet.standings[i];
    const bool shown = race && player && i < order->size();
    Show(row.row, shown);
    if (!shown) continue;
    const RaceStandings::Standing& s = (*order)[i];
    SetText(row.name, StandingName(static_cast<int>(i) + 1, s));
    SetText(row.gap, GapText(s, *player));
  }
}

void RaceSummary::Arrange(Sheet& sheet) {
  float y = sheet.topRef;
  bool any = false;
  for (const Line& line : sheet.lines) {
    mud::Object* o = line.object.Get();
    if (!o || !o->activeSelf()) continue;
    if (auto* rect = o->GetComponent<mud::ui::RectTransform>()) {
      rect->anchorMin.y = rect->anchorMax.y = 0.0f;
      rect->pivot.y = 0.0f;
      rect->anchoredPosition.y = y;
      rect->sizeDelta.y = line.heightRef;
    }
    y += line.heightRef + sheet.gapRef;
    any = true;
  }
  if (any) y -= sheet.gapRef;
  if (mud::Object* card = sheet.card.Get())
    if (auto* rect = card->GetComponent<mud::ui::RectTransform>()) rect->sizeDelta.y = y + sheet.footerRef;
}

}  // namespace game
