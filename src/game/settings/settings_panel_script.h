// The settings panel's controller for the desktop settings table: its pages (tabs), and per table row the
// widgets that show the value (a value text, a slider, a toggle) and the arrows that step it. Every change
// is stored and applied at once through the table; showing the panel reads the stored values back into the
// widgets. Operations take the row's store key or the page's name, so buttons and automation reach them:
// `click SettingsPanelScript.Step(FieldOfView)`. Depends on the engine core and the UI widgets.
#pragma once
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "game/settings/desktop_settings.h"

namespace mud::ui {
class Text;
class Slider;
class Toggle;
class Button;
}  // namespace mud::ui

namespace game {

class ControlSettingsScript;
class GraphicsQualityController;

class SettingsPanelScript : public mud::Component {
public:
  std::string_view TypeName() const override { return "SettingsPanelScript"; }
  void ListOperations(mud::OperationList& ops) override;

  struct Row {
    const SettingInfo* setting = nullptr;
    mud::Ref<mud::ui::Text> valueText;  // may be unset
    mud::Ref<mud::ui::Slider> slider;   // slider rows
    mud::Ref<mud::ui::Toggle> toggle;   // toggle rows
  };
  struct Page {
    std::string name;  // "GAME", "DISPLAY", "AUDIO", "CONTROLS"
    mud::ObjectRef content;
    mud::ObjectRef tab;  // its tab button
  };
  std::vector<Row> rows;
  std::vector<Page> pages;
  // The game page's two choices beside the table rows (may be unset): its reset puts them back to what the
  // first start chose (touch buttons, High), as for the rows.
  mud::Ref<ControlSettingsScript> controls;
  mud::Ref<GraphicsQualityController> quality;

  void ShowPage(std::string_view name);
  void Step(std::string_view key);      // towards the end of the row (right arrow, +)
  void StepBack(std::string_view key);  // towards the start (left arrow, −)
  void Flip(std::string_view key);      // toggles
  // The rows of the page back to their defaults, and on the game page the control scheme and the graphics
  // quality back to the first start's (the controls page resets the bindings itself).
  void ResetPage(std::string_view name);
  // Reads every row from the store into its widgets.
  void Refresh();
  const std::string& currentPage() const { return current_; }

  // Wires a slider's drags and a toggle's flips to the row; called by the builder once the widgets exist.
  void Bind(Row row);

protected:
  void OnEnable() override { Refresh(); }

private:
  Row* Find(std::string_view key);
  void Show(const Row& row, int32_t value);
  std::string current_;
  bool refreshing_ = false;  // widget events caused by Refresh itself write nothing
};

}  // namespace game
