#include "scenes/race_results.h"

#include <string>

#include "engine/core/assert.h"
#include "engine/ui/ui_builder.h"
#include "game/race/result_widgets.h"

namespace scenes::race {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

namespace {

// Reference pixels. The lines start under the title's accent bar; the footer keeps the buttons' row clear.
constexpr float kTopRef = 140.0f;
constexpr float kGapRef = 4.0f;
constexpr float kHeadingRef = 40.0f;
constexpr float kRowRef = 48.0f;
constexpr float kStandingRef = 34.0f;
constexpr float kNoteRef = 46.0f;
constexpr float kRowFont = 34.0f;
constexpr float kSideMarginRef = 70.0f;  // between a row's words and the card's edge

float CardWidth(Object* card) {
  const auto* rect = card->GetComponent<ui::RectTransform>();
  MUD_ASSERT(rect, "a result card has a rect");
  return rect->sizeDelta.x;
}

// A full-width line of the card; RaceSummary moves it down to its place.
Object* Line(Object* card, const std::string& name, float heightRef) {
  return ui::CreateRect(card, name, Placement::At(anchor::Top, {0, 0}, {CardWidth(card) - 2 * kSideMarginRef, heightRef}));
}

ui::TextOptions Aligned(ui::TextAlign align, bool bold, glm::vec4 color = {1, 1, 1, 1}) {
  ui::TextOptions o;
  o.align = align;
  o.bold = bold;
  o.color = color;
  return o;
}

// A line of its own words, centred across the card.
ui::Text* Note(Object* card, const std::string& name, float heightRef, float fontSize, bool bold, glm::vec4 color) {
  Object* line = ui::CreateText(card, name, "", fontSize,
                                Placement::At(anchor::Top, {0, 0}, {CardWidth(card) - 2 * kSideMarginRef, heightRef}),
                                Aligned(ui::TextAlign::Center, bold, color));
  return ui::TextOn(line);
}

// A label on the left and its figure on the right.
Object* Row(Object* card, const std::string& rowName, const std::string& label, const std::string& labelName,
            const std::string& valueName, glm::vec4 valueColor = {1, 1, 1, 1}) {
  Object* row = Line(card, rowName, kRowRef);
  ui::CreateText(row, labelName, label, kRowFont, Placement::Fill(), Aligned(ui::TextAlign::Left, false));
  ui::CreateText(row, valueName, "", kRowFont, Placement::Fill(), Aligned(ui::TextAlign::Right, true, valueColor));
  return row;
}

game::RaceSummary::Sheet NewSheet(Object* card, float footerRef) {
  game::RaceSummary::Sheet sheet;
  sheet.card = card;
  sheet.topRef = kTopRef;
  sheet.gapRef = kGapRef;
  sheet.footerRef = footerRef;
  return sheet;
}

void AddHeading(game::RaceSummary::Sheet& sheet, Object* card) {
  const ui::Theme& theme = ui::DefaultTheme();
  sheet.heading = Note(card, "ResultLevelText", kHeadingRef, theme.smallFontSize, true, theme.textMuted);
  sheet.lines.push_back({&sheet.heading->object(), kHeadingRef});
}

// The finishing order: the player's place, then one line per car, first to last. Hidden outside race mode.
void AddStandings(game::RaceSummary::Sheet& sheet, Object* card) {
  const ui::Theme& theme = ui::DefaultTheme();
  Object* position = Row(card, "RacePositionRow", "POSITION", "RacePositionLabel", "RacePositionValue", theme.focusRing);
  sheet.positionRow = position;
  sheet.position = ui::TextOn(position->Find("RacePositionValue"));
  sheet.lines.push_back({position, kRowRef});
  position->SetActive(false);
  for (int i = 1; i <= kMostRacers; ++i) {
    Object* row = Line(card, "Standing" + std::to_string(i), kStandingRef);
    game::RaceSummary::StandingRow standing;
    standing.row = row;
    standing.name = ui::TextOn(ui::CreateText(row, "StandingName", "", theme.smallFontSize, Placement::Fill(),
                                              Aligned(ui::TextAlign::Left, false, theme.textMuted)));
    standing.gap = ui::TextOn(ui::CreateText(row, "StandingGap", "", theme.smallFontSize, Placement::Fill(),
                                             Aligned(ui::TextAlign::Right, false, theme.textMuted)));
    sheet.standings.push_back(standing);
    sheet.lines.push_back({row, kStandingRef});
    row->SetActive(false);
  }
}

}  // namespace

game::RaceSummary::Sheet BuildCompletedRows(Object* card) {
  const ui::Theme& theme = ui::DefaultTheme();
  // The buttons' row at the bottom: 96 high, 36 up from the edge, and a little air above it.
  game::RaceSummary::Sheet sheet = NewSheet(card, 24.0f + 96.0f + 36.0f);
  AddHeading(sheet, card);
  const char* rows[][3] = {{"EARNING", "EarningRow", "earningText"}, {"BONUS", "BonusRow", "bonusText"},
                           {"TIME", "TimeRow", "finalTime"},         {"TOTAL", "TotalRow", "finalScoreText"},
                           {"STAR POINTS", "StarPointsRow", "starsText"}};
  for (const auto& r : rows) sheet.lines.push_back({Row(card, r[1], r[0], std::string(r[0]) + "Label", r[2]), kRowRef});
  // The summary says which time the clock's figure is once the mode is known.
  sheet.timeLabel = ui::TextOn(card->Find("TIMELabel"));
  // The star points count up on their own a while after the panel shows.
  Object* stars = card->Find("starsText");
  ui::TextOn(stars)->text = " 0";
  ui::TextOn(stars)->color = theme.accent;
  stars->AddComponent<game::StarsPercentage>()->score = ui::TextOn(stars);
  // This run's time and the level's best in this mode, with the badge between the best's label and figure.
  sheet.lines.push_back({Row(card, "YourTimeRow", "YOUR TIME", "YourTimeLabel", "yourTimeText"), kRowRef});
  Object* best = Row(card, "BestTimeRow", "BEST", "BestTimeLabel", "bestTimeText", theme.focusRing);
  sheet.lines.push_back({best, kRowRef});
  Object* badge = ui::CreateText(best, "newBestBadge", "NEW BEST!", theme.smallFontSize,
                                 Placement::At(anchor::Left, {140, 0}, {240, 40}, {0.0f, 0.5f}),
                                 Aligned(ui::TextAlign::Left, true, theme.focusRing));
  badge->SetActive(false);
  AddStandings(sheet, card);
  sheet.unlocked = Note(card, "UnlockedText", kNoteRef, 32.0f, true, theme.focusRing);
  sheet.lines.push_back({&sheet.unlocked->object(), kNoteRef});
  sheet.unlocked->object().SetActive(false);
  return sheet;
}

game::RaceSummary::Sheet BuildFailedRows(Object* card) {
  const ui::Theme& theme = ui::DefaultTheme();
  game::RaceSummary::Sheet sheet = NewSheet(card, 24.0f + 96.0f + 60.0f);
  AddHeading(sheet, card);
  ui::Text* hint = Note(card, "FailedHint", 60.0f, theme.bodyFontSize, false, theme.text);
  hint->text = "SO CLOSE - GIVE IT ANOTHER GO";
  sheet.lines.push_back({&hint->object(), 60.0f});
  sheet.reason = Note(card, "FailReasonText", kNoteRef, 34.0f, true, theme.danger);
  sheet.lines.push_back({&sheet.reason->object(), kNoteRef});
  sheet.reason->object().SetActive(false);
  AddStandings(sheet, card);
  return sheet;
}

}  // namespace scenes::race
