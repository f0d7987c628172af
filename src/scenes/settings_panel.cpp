// The settings panel's widgets and how they are wired to the settings components.
#include "scenes/settings_panel.h"

#include <algorithm>
#include <iterator>

#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"
#include "game/settings/bloom.h"
#include "game/settings/control_settings_script.h"
#include "game/settings/desktop_settings.h"
#include "game/settings/graphics_quality_controller.h"
#include "game/settings/key_binding_script.h"
#include "game/settings/settings_panel_script.h"
#include "packages/postfx/post_process_volume.h"
#include "packages/touchcontrols/bindings.h"
#include "scenes/banner_room.h"

namespace scenes {

using mud::Object;
using mud::ui::ButtonStyle;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;

namespace {

// Layout, in reference pixels from the card's edges: a label column from the left, then the controls up to
// the right edge. The card is as designed (kSettingsCardWidth x kSettingsCardHeight) where the screen has
// room and narrower or shorter where a large UI size leaves less: the rows stretch with it, the pages scroll.
constexpr float kPageTop = 230.0f;
// With the card at its designed height, a page's view is 965 - 230 - 24 = 711 pixels tall.
constexpr float kPageBottomMargin = 24.0f;  // between the page's view and the card's lower edge
constexpr float kContentTop = 14.0f;        // the choice rings reach this far above their buttons
constexpr float kLabelX = 60.0f;
constexpr float kLabelWidth = 440.0f;
constexpr float kControlX = 520.0f;
constexpr float kRightMargin = 60.0f;  // the controls end this far from the card's right edge
// 1540 at the designed width. Only the gaps between choice buttons are worked out from it; the
// placements themselves are measured from the card's real right edge, so they still hold when the
// card is narrower.
constexpr float kControlRight = kSettingsCardWidth - kRightMargin;  // at the card's designed width
// The distance from one table row to the next. The widgets in a row are 76 tall, which leaves 24
// clear below them.
constexpr float kRowHeight = 100.0f;
constexpr float kWidgetHeight = 76.0f;
constexpr float kArrowWidth = 84.0f;
constexpr float kValueWidth = 180.0f;
constexpr float kResetHeight = 70.0f;

Placement TopLeft(float x, float y, float w, float h) { return Placement::At(anchor::TopLeft, {x, y}, {w, h}, {0, 0}); }
// `right` from the parent's right edge.
Placement TopRight(float right, float y, float w, float h) {
  // The pivot is the widget's own top-right corner, so `right` is the free space beside it: 60
  // with a width of 84 covers 1456 to 1540 on a 1600-pixel card.
  return Placement::At(anchor::TopRight, {-right, y}, {w, h}, {1, 0});
}
// From `left` to `right` short of the parent's right edge.
Placement Between(float left, float right, float y, float h) {
  // Anchored to both side edges, so the size is what gets taken off the parent's width: 60 and 60
  // on a 1600-pixel card leave 1480. The widget therefore stretches and shrinks with the card,
  // which a fixed width would not.
  return Placement::Span({0, 0}, {1, 0}, {-(left + right), h}, {left, y}, {0, 0});
}
// Part i of n equal parts between `left` and `right` short of the right edge, `gap` apart.
Placement Part(int i, int n, float left, float right, float gap, float y, float h) {
  // Each part is (parent width - fixed) / n wide. The anchors alone would give every part an equal
  // share of the whole parent, so the offset moves part i back by its share of `fixed` and forward
  // by the margin and the gaps before it. For i = 1, n = 2, left 520, right 60, gap 40 on 1600
  // pixels: fixed is 620, the width 490, and x is 800 + 520 - 310 + 40 = 1050, just 40 past the
  // first part's end at 1010.
  const float fi = static_cast<float>(i), fn = static_cast<float>(n);
  const float fixed = left + right + (fn - 1) * gap;  // what the parts share none of
  return Placement::Span({fi / fn, 0}, {(fi + 1) / fn, 0}, {-fixed / fn, h}, {left - fi / fn * fixed + fi * gap, y}, {0, 0});
}
// A placement grown by `by` on every side.
Placement Grown(Placement p, float by) {
  // Moving the position by `by` and adding twice that to the size keeps the centre only for a
  // placement whose pivot is its top-left corner, as Part and TopLeft make them. One from TopRight
  // would come out shifted to the left.
  p.position -= glm::vec2(by);
  p.size += glm::vec2(2 * by);
  return p;
}

using mud::ui::TextOn;

// The label is used without a null check, so pass only objects that were created with one.
void SetLabelSize(Object* button, float fontSize) { mud::ui::LabelOf(button)->fontSize = fontSize; }

// The label column ends at 60 + 440 = 500, 20 short of the controls at 520. Shrinking the text
// keeps a long label inside that column instead of running it under the controls.
Object* RowLabel(Object* page, const std::string& name, const std::string& text, float y) {
  const auto& theme = mud::ui::DefaultTheme();
  Object* label = mud::ui::CreateText(page, name, text, theme.bodyFontSize, TopLeft(kLabelX, y, kLabelWidth, kWidgetHeight),
                                      {.align = mud::ui::TextAlign::Left, .color = theme.text, .bold = true});
  TextOn(label)->shrinkToFit = true;
  return label;
}

// A button that runs `operation` of `target`, with `argument` when it takes one.
Object* Button(Object* parent, const std::string& name, const std::string& label, Placement at, ButtonStyle style,
               mud::Component& target, std::string_view operation, const std::optional<std::string>& argument = std::nullopt,
               float fontSize = 36.0f) {
  Object* b = mud::ui::CreateButton(parent, name, label, at, style);
  // The operation is bound by its name as text, so renaming it in the component means changing the
  // string here too; the compiler does not connect the two.
  mud::ui::BindOperation(b, target, operation, argument);
  SetLabelSize(b, fontSize);
  return b;
}

// A button among a row of choices, with the highlight that shows the chosen one: an accent ring around it.
Object* ChoiceButton(Object* page, const std::string& name, const std::string& label, const std::string& highlightName,
                     const Placement& at, mud::Component& target, std::string_view operation, mud::ObjectRef* highlight) {
  // The ring is a separate image beside the button, not a part of it, so showing or hiding it
  // leaves the button and its binding alone. `highlight` receives the ring, and callers pass the
  // address of a field in the component that owns the choice. `at` must have a top-left pivot,
  // since Grown depends on it.
  const auto& theme = mud::ui::DefaultTheme();
  constexpr float kRing = 9.0f;
  Object* ring = mud::ui::CreateImage(page, highlightName, Grown(at, kRing),
                                      glm::vec4(theme.accent.r, theme.accent.g, theme.accent.b, 0.22f),
                                      mud::ui::ImageShape::Rounded);
  auto* image = ring->GetComponent<mud::ui::Image>();
  image->borderColor = theme.accent;
  image->borderWidth = 5.0f;
  // The ring lies 9 pixels outside the button, so its corner radius is larger by the same 9; the
  // two curves then stay parallel round the corner.
  image->cornerRadius = theme.buttonCornerRadius + kRing;
  // Hidden when built. Nothing here knows the stored choice, so showing the right ring is left to
  // the holder of the reference.
  ring->SetActive(false);
  *highlight = ring;
  return Button(page, name, label, at, ButtonStyle::Secondary, target, operation);
}

// The text wraps from the top of a box of fixed height and the height is not reported back.
// Callers have to move down by the amount they passed, and a longer text may need a larger height
// in both places.
void Note(Object* page, const std::string& name, const std::string& text, float y, float height = 90.0f) {
  const auto& theme = mud::ui::DefaultTheme();
  mud::ui::CreateText(page, name, text, theme.smallFontSize, Between(kLabelX, kRightMargin, y, height),
                      {.align = mud::ui::TextAlign::Left, .verticalAlign = mud::ui::TextVAlign::Top,
                       .color = theme.textMuted, .wordWrap = true});
}

// One row of the desktop settings table: its label and the widgets of its kind, wired to the panel script.
void SettingRow(Object* page, game::SettingsPanelScript* script, const game::SettingInfo& s, float y) {
  const auto& theme = mud::ui::DefaultTheme();
  const std::string key(s.key);
  game::SettingsPanelScript::Row row;
  // The row carries the address of the table entry, not a copy, so the entry has to outlive the
  // script's use of the row.
  row.setting = &s;
  // A toggle carries its own label and spans the whole row, so it needs no RowLabel, arrows or
  // value text. It is bound and left here, with the row's slider and value text not set.
  if (s.kind == game::SettingKind::Toggle) {
    Object* t = mud::ui::CreateToggle(page, key + "Toggle", std::string(s.label), s.defaultValue != 0,
                                      Between(kLabelX, kRightMargin, y, kWidgetHeight));
    mud::ui::LabelOf(t)->bold = true;
    row.toggle = t->GetComponent<mud::ui::Toggle>();
    script->Bind(row);
    return;
  }
  RowLabel(page, key + "Label", std::string(s.label), y);
  // Toggles have returned already, so every kind other than a slider is built below as a choice: a
  // pair of arrows around a well that shows the current value.
  const bool slider = s.kind == game::SettingKind::Slider;
  const std::string back = slider ? "\xE2\x88\x92" : "<";  // −
  const std::string on = slider ? "+" : ">";
  // Both kinds share StepBack and Step, with the setting's key as the argument. That key also
  // begins the names of the row's widgets, so it must be unique in the table.
  Button(page, key + (slider ? "Minus" : "Previous"), back, TopLeft(kControlX, y, kArrowWidth, kWidgetHeight),
         ButtonStyle::Secondary, *script, "StepBack", key, 44.0f);
  Button(page, key + (slider ? "Plus" : "Next"), on, TopRight(kRightMargin, y, kArrowWidth, kWidgetHeight),
         ButtonStyle::Secondary, *script, "Step", key, 44.0f);
  // The space between the two arrows, 24 clear of each: it starts at 520 + 84 + 24 = 628 and ends
  // 60 + 84 + 24 = 168 from the right edge, which is 1432 on a card of the designed width.
  const float innerX = kControlX + kArrowWidth + 24.0f;
  const float innerRight = kRightMargin + kArrowWidth + 24.0f;  // from the right edge
  if (slider) {
    // The bar stops 16 short of the value text: 168 + 180 + 16 = 364 from the right edge, so it
    // runs from 628 to 1236 and the text from 1252 to 1432. It is 32 tall and centred on the
    // 76-pixel row, starting 22 below the row's top.
    Object* bar = mud::ui::CreateSlider(page, key + "Slider", static_cast<float>(s.minValue), static_cast<float>(s.maxValue),
                                        static_cast<float>(s.defaultValue),
                                        Between(innerX, innerRight + kValueWidth + 16.0f, y + kWidgetHeight / 2 - 16.0f, 32.0f), true);
    auto* sl = bar->GetComponent<mud::ui::Slider>();
    // Keeps a drag on whole values.
    sl->wholeNumbers = true;
    row.slider = sl;
    row.valueText = TextOn(mud::ui::CreateText(page, key + "Value", "", theme.bodyFontSize,
                                               TopRight(innerRight, y, kValueWidth, kWidgetHeight),
                                               {.align = mud::ui::TextAlign::Right, .bold = true}));
  } else {
    // The value text is a child of the well and fills it, so it follows the well's width when the
    // card is resized.
    Object* well = mud::ui::CreateImage(page, key + "Well", Between(innerX, innerRight, y, kWidgetHeight),
                                        theme.fieldBackground, mud::ui::ImageShape::Rounded);
    row.valueText = TextOn(mud::ui::CreateText(well, key + "Value", "", theme.bodyFontSize, Placement::Fill(), {.bold = true}));
  }
  // Bound last, when the row holds its widgets. The value text was created empty, so it is the
  // script that has to fill it.
  script->Bind(row);
}

// Under the page's last row.
void PageReset(Object* page, game::SettingsPanelScript* script, const std::string& pageName, float y) {
  // `pageName` is both part of the button's name and the argument of ResetPage. The callers pass
  // the names used for the tabs in BuildSettingsPanel, so a page has to be renamed in both places.
  Button(page, "Reset" + pageName + "Button", "DEFAULTS", TopRight(kRightMargin, y + 10.0f, 420.0f, kResetHeight),
         ButtonStyle::Secondary, *script, "ResetPage", pageName, 30.0f);
}

// Returns where the next widget below the rows may go.
float TableRows(Object* page, game::SettingsPanelScript* script, game::SettingPage which, float y) {
  // Rows appear in table order and entries of other pages take no space. Three matching entries
  // from y = 14 land at 14, 114 and 214 and return 314; with no match, y comes back unchanged.
  for (const game::SettingInfo& s : game::DesktopSettings()) {
    if (s.page != which) continue;
    SettingRow(page, script, s, y);
    y += kRowHeight;
  }
  return y;
}

// Two hand-built choice rows come first, then the table's rows for this page. The controls row
// sits at 14, its note from 100 to 190, the quality row at 204, and the table starts at 304. The
// highlight fields of both components are filled in here, so the components must already exist.
void BuildGamePage(Object* page, const SettingsPanel& p) {
  game::ControlSettingsScript* controls = p.controls;
  game::GraphicsQualityController* quality = p.quality;
  const float top = kContentTop;
  RowLabel(page, "ControlsLabel", "Controls", top);
  // 1020 - 980 = 40, the gap that makes each button exactly 490 wide on a full-width card. On a
  // narrower card the gap stays 40 and the buttons give way.
  constexpr float kSchemeGap = kControlRight - kControlX - 2 * 490.0f;
  ChoiceButton(page, "SteeringButton", "STEERING WHEEL", "steeringActiveImg",
               Part(0, 2, kControlX, kRightMargin, kSchemeGap, top, kWidgetHeight), *controls, "SetSteeringControls",
               &controls->steeringActiveImg);
  ChoiceButton(page, "TouchScreenButton", "TOUCH BUTTONS", "touchScreenActiveImg",
               Part(1, 2, kControlX, kRightMargin, kSchemeGap, top, kWidgetHeight), *controls, "SetTouchScreenControls",
               &controls->touchScreenActiveImg);
  Note(page, "ControlsNote",
       "Steering wheel: keys and stick ease to full lock and the wheel centres itself when let go; a touch screen "
       "gets an on-screen wheel. Touch buttons: direct steering that sweeps to lock at once; a touch screen gets "
       "left and right buttons.",
       top + kWidgetHeight + 10, 90);
  const float qy = top + 190.0f;
  RowLabel(page, "QualityLabel", "Graphics", qy);
  constexpr float kQualityWidth = 320.0f;
  // (1020 - 960) / 2 = 30 between the three buttons, each 320 wide at the designed width.
  const float gap = (kControlRight - kControlX - 3 * kQualityWidth) / 2;
  struct Level {
    const char* name;
    const char* label;
    const char* highlight;
    const char* op;
    mud::ObjectRef* ref;
  } levels[] = {
      {"LowQualityButton", "LOW", "lowQualityImg", "SetLowGraphics", &quality->lowQualityImg},
      {"HighQualityButton", "HIGH", "HighQualityImg", "SetHighGraphics", &quality->HighQualityImg},
      {"UltraQualityButton", "ULTRA", "UltraQualityimg", "SetUltraGraphics", &quality->UltraQualityimg},
  };
  // The count is also the `n` given to Part, so a fourth level needs both changed, and the gap
  // above worked out again.
  for (int i = 0; i < 3; ++i) {
    const Level& l = levels[i];
    ChoiceButton(page, l.name, l.label, l.highlight, Part(i, 3, kControlX, kRightMargin, gap, qy, kWidgetHeight), *quality,
                 l.op, l.ref);
  }
  // TableRows runs first, as an argument, so the rows exist and their end is known before the
  // reset button is placed.
  PageReset(page, p.pages, "GAME", TableRows(page, p.pages, game::SettingPage::Game, qy + kRowHeight));
}

// The table's rows decide where the note goes, so a setting added to the table pushes the note and
// the reset button down without a change here.
void BuildAssistsPage(Object* page, const SettingsPanel& p) {
  const float end = TableRows(page, p.pages, game::SettingPage::Assists, kContentTop);
  Note(page, "AssistsNote",
       "Assists help with the driving from the autopilot's own plan: steering toward the racing line, braking before "
       "the bends, the throttle held, a stuck car put back on the track. They take effect when a race starts. Runs "
       "with any assist on keep their own best times and ghosts, marked ASSISTED.",
       end, 130.0f);
  // The offset repeats the note's height of 130; change one with the other, or the button overlaps
  // the text.
  PageReset(page, p.pages, "ASSISTS", end + 130.0f);
}

void BuildAccessPage(Object* page, const SettingsPanel& p) {
  const float end = TableRows(page, p.pages, game::SettingPage::Access, kContentTop);
  Note(page, "AccessNote",
       "Text and controls sets the size of every menu and of the race's readouts. High-contrast markers show the "
       "race's gates, cars and tags in black, white and yellow. A toggled key stays on from one press to the next; a "
       "nitro that runs dry turns itself off.",
       end, 130.0f);
  // Again the note's height, so the button begins 10 below the note.
  PageReset(page, p.pages, "ACCESS", end + 130.0f);
}

void BuildDisplayPage(Object* page, const SettingsPanel& p) {
  const float end = TableRows(page, p.pages, game::SettingPage::Display, kContentTop);
  Note(page, "DisplayNote", "F11 switches between a window and fullscreen at any time.", end + 20.0f, 50.0f);
  // 20 of space above the note and its height of 50 make the 70 here.
  PageReset(page, p.pages, "DISPLAY", end + 70.0f);
}

void BuildAudioPage(Object* page, const SettingsPanel& p) {
  const float end = TableRows(page, p.pages, game::SettingPage::Audio, kContentTop);
  Note(page, "AudioNote",
       "The sound button on the main menu and on the pause panel mutes everything; these set the levels under it.",
       end + 20.0f, 50.0f);
  PageReset(page, p.pages, "AUDIO", end + 70.0f);
}

// One line for each race action with three rebinding buttons, then the message line with the reset
// for the bindings, then the table's steering rows with a reset of their own. The two DEFAULTS
// buttons do different things: ResetBindings belongs to the key binding script, ResetPage to the
// panel script.
void BuildControlsPage(Object* page, const SettingsPanel& p) {
  const auto& theme = mud::ui::DefaultTheme();
  game::KeyBindingScript* bindings = p.bindings;
  constexpr float kColumnWidth = 320.0f;
  const float gap = (kControlRight - kControlX - 3 * kColumnWidth) / 2;
  const char* headings[] = {"KEY", "SECOND KEY", "PAD"};
  const float top = kContentTop;
  mud::ui::CreateText(page, "ActionHeading", "ACTION", theme.smallFontSize, TopLeft(kLabelX, top, kLabelWidth, 40),
                      {.align = mud::ui::TextAlign::Left, .color = theme.textMuted, .bold = true});
  for (int c = 0; c < 3; ++c)
    TextOn(mud::ui::CreateText(page, std::string(headings[c]) + "Heading", headings[c], theme.smallFontSize,
                               Part(c, 3, kControlX, kRightMargin, gap, top, 40), {.color = theme.textMuted, .bold = true}))
        ->shrinkToFit = true;
  constexpr float kBindingRow = 54.0f;
  constexpr float kBindingHeight = 48.0f;
  // These names, the headings and the three columns of Part all follow the slot index, so a change
  // to the number or order of slots touches all of them.
  const char* slotNames[] = {"1", "2", "Pad"};
  float end = top;
  for (const mud::touch::ActionInfo& info : mud::touch::Actions()) {
    // The line follows the action's numeric value, not its place in the list: value 3 gives 14 +
    // 48 + 3 * 54 = 224. The list may be in any order, but a gap in the values leaves an empty
    // line.
    const float y = top + 48.0f + static_cast<float>(info.action) * kBindingRow;
    // As the list need not be in order, the last entry may not be the lowest on the page; the
    // maximum finds where the lines really end.
    end = std::max(end, y + kBindingRow);
    const std::string id(info.id);
    mud::ui::CreateText(page, id + "Label", std::string(info.label), 32.0f, TopLeft(kLabelX, y, kLabelWidth, kBindingHeight),
                        {.align = mud::ui::TextAlign::Left});
    for (int slot = 0; slot < game::KeyBindingScript::kSlotCount; ++slot) {
      // The action and the slot travel in one argument, the id and the slot name joined by a
      // colon, for example an id followed by ":2" for the second key or ":Pad" for the pad.
      const std::string arg = id + ":" + slotNames[slot];
      Object* b = Button(page, id + (slot == game::KeyBindingScript::kPadSlot ? "Pad" : "Key" + std::to_string(slot + 1)), "-",
                         Part(slot, 3, kControlX, kRightMargin, gap, y, kBindingHeight),
                         ButtonStyle::Secondary, *bindings, "Rebind", arg, 28.0f);
      // Indexed by action and slot, so the script can reach the button of a given binding. The "-"
      // it was created with is only a placeholder.
      bindings->slotButtons[static_cast<int>(info.action)][slot] = b;
    }
  }
  const float messageY = end + 10.0f;
  // The message stops 60 + 440 = 500 from the right edge and the reset button beside it begins at
  // 60 + 420 = 480, which leaves 20 between them.
  bindings->messageText = TextOn(mud::ui::CreateText(page, "bindingMessageText", "", theme.smallFontSize,
                                                     Between(kLabelX, kRightMargin + 440.0f, messageY, kResetHeight),
                                                     {.align = mud::ui::TextAlign::Left, .color = theme.accent}));
  Button(page, "ResetBindingsButton", "DEFAULTS", TopRight(kRightMargin, messageY, 420.0f, kResetHeight),
         ButtonStyle::Secondary, *bindings, "ResetBindings", std::nullopt, 30.0f);
  // How each device steers, under the keys and buttons it steers with.
  const float feel = TableRows(page, p.pages, game::SettingPage::Controls, messageY + kResetHeight + 30.0f);
  PageReset(page, p.pages, "CONTROLS", feel);
}

// The scene's bloom switch and the volume it switches, once per scene.
void EnsureBloomSwitch(mud::Scene& scene) {
  // Looked up by object name, so a second call in the same scene does nothing. Both public
  // builders rely on this, and renaming the object here means changing the lookup as well.
  if (scene.Find("PostProcessing")) return;
  Object* post = scene.CreateObject("PostProcessing");
  post->AddComponent<mud::postfx::PostProcessVolume>();
  post->AddComponent<game::bloom>();
}

}  // namespace

// Works in a fixed order: the bloom switch, the card, the components on it, then the tabs and
// pages. The page builders bind buttons to the components and write widget references into them,
// so adding a page before its component exists would dereference null. No page is hidden or chosen
// here; that is left to the panel script, which gets the list of pages.
SettingsPanel BuildSettingsPanel(Object* parent, const SettingsPanelOptions& options) {
  const auto& theme = mud::ui::DefaultTheme();
  EnsureBloomSwitch(parent->scene());
  SettingsPanel p;
  // Opaque: the menu behind must not show through the rows.
  glm::vec4 cardColor = theme.panel;
  cardColor.a = 0.98f;
  // Under the banner's room, so the top-right corner and the close button stay clear of the banner that stays
  // up over every screen once the garage has shown it.
  constexpr float kBannerOffset = kTopRightBannerClearance - (1080.0f - kSettingsCardHeight) / 2.0f;
  // A centred card would start (1080 - 965) / 2 = 57.5 from the top. The offset adds the
  // difference to the banner's clearance, so the card's top edge lands exactly on that clearance.
  p.card = mud::ui::CreatePanel(parent, "settingsCard",
                                Placement::Centered({kSettingsCardWidth, kSettingsCardHeight}, {0, kBannerOffset}), cardColor);
  auto* fit = p.card->AddComponent<mud::ui::FitInParent>();
  // Resizing changes the card's real width and height, which is why rows are anchored to both
  // edges and pages are able to scroll.
  fit->mode = mud::ui::FitInParent::Mode::Resize;
  fit->marginPx = 20.0f;
  p.pages = p.card->AddComponent<game::SettingsPanelScript>();
  p.bindings = p.card->AddComponent<game::KeyBindingScript>();
  p.controls = p.card->AddComponent<game::ControlSettingsScript>();
  p.quality = p.card->AddComponent<game::GraphicsQualityController>();
  // The panel script gets the two components directly because their settings are not rows of the
  // table and never reach it through Bind.
  p.pages->controls = p.controls;
  p.pages->quality = p.quality;

  mud::ui::CreateText(p.card, "SettingsTitle", "SETTINGS", theme.headingFontSize, TopLeft(kLabelX, 30, 800, 80),
                      {.align = mud::ui::TextAlign::Left, .color = theme.accent, .bold = true});
  // Without a handler there is no close button at all, rather than one that does nothing.
  if (options.onClose)
    mud::ui::CreateIconButton(p.card, "SettingsCloseButton", "close", Placement::At(anchor::TopRight, {-40, 30}, {90, 90}))
        ->GetComponent<mud::ui::Button>()
        ->Bind(options.closeHandlerName, options.onClose);

  // The name serves as the tab's caption, the start of the tab's and page's object names, the
  // argument of ShowPage and the key in the script's page list.
  struct PageSpec {
    const char* name;
    void (*build)(Object*, const SettingsPanel&);
  } specs[] = {{"GAME", BuildGamePage},       {"ASSISTS", BuildAssistsPage}, {"ACCESS", BuildAccessPage},
               {"DISPLAY", BuildDisplayPage}, {"AUDIO", BuildAudioPage},     {"CONTROLS", BuildControlsPage}};
  // The tabs share the card's width by this count, so a new entry narrows them all: six give (1600
  // - 120 - 5 * 16) / 6, about 233 pixels each.
  constexpr int kPages = static_cast<int>(std::size(specs));
  constexpr float kTabGap = 16.0f;
  for (int i = 0; i < kPages; ++i) {
    const std::string name = specs[i].name;
    Object* tab = Button(p.card, name + "Tab", name, Part(i, kPages, kLabelX, kRightMargin, kTabGap, 130, 72),
                         ButtonStyle::Secondary, *p.pages, "ShowPage", name, 30.0f);
    // A page taller than its view scrolls: wheel, keys and pad all reach its last row.
    Object* content = mud::ui::CreateRect(
        p.card, name + "Page", Placement::Span({0, 0}, {1, 1}, {0, -(kPageTop + kPageBottomMargin)}, {0, kPageTop}, {0, 0}));
    // The mask cuts off rows outside the view, so scrolled content does not cover the tabs or
    // spill past the card. Builders place widgets from the top of this rectangle: y = 14 on a page
    // is 244 on the card.
    content->AddComponent<mud::ui::RectMask>();
    content->AddComponent<mud::ui::ScrollView>();
    specs[i].build(content, p);
    // Added in tab order, with the page and its tab together so the script can treat them as a
    // pair.
    p.pages->pages.push_back({name, content, tab});
  }
  // The returned pointers refer to the card and components on it, so they are good only as long as
  // the card exists.
  return p;
}

// Uses the same components as the panel but on an object without widgets, so the highlight
// references stay unset. The bloom switch is made first, as in BuildSettingsPanel, so the scene
// has one when the quality component is added.
void AddSceneSettings(mud::Scene& scene, Object* steeringConttols, Object* touchScreenControls) {
  EnsureBloomSwitch(scene);
  Object* settings = scene.CreateObject("SceneSettings");
  auto* controls = settings->AddComponent<game::ControlSettingsScript>();
  controls->steeringConttols = steeringConttols;
  controls->touchScreenControls = touchScreenControls;
  settings->AddComponent<game::GraphicsQualityController>();
}

// Asks by engine rather than by panel, so a menu can call it without keeping the SettingsPanel it
// built.
bool SettingsPanelTakesBackKey(const mud::Engine& engine) { return game::KeyBindingScript::BlocksBackKey(engine); }

}  // namespace scenes
