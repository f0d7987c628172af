/*
 * Keeps the settings rows' widgets in step with the stored values. A slider drag, toggle flip or
 * arrow goes through WriteSetting or StepSetting, and Show puts the value that call returns into
 * the widgets, so they display the outcome rather than the raw input. Operations find their row by
 * store key, so a row has to be added through Bind before they can reach it.
 */
#include "game/settings/settings_panel_script.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"
#include "game/settings/control_settings_script.h"
#include "game/settings/graphics_quality_controller.h"

namespace game {

void SettingsPanelScript::ListOperations(mud::OperationList& ops) {
  ops.AddWithArgument("ShowPage", [this](const std::string& a) { ShowPage(a); });
  ops.AddWithArgument("Step", [this](const std::string& a) { Step(a); });
  ops.AddWithArgument("StepBack", [this](const std::string& a) { StepBack(a); });
  ops.AddWithArgument("Flip", [this](const std::string& a) { Flip(a); });
  ops.AddWithArgument("ResetPage", [this](const std::string& a) { ResetPage(a); });
}

void SettingsPanelScript::Bind(Row row) {
  // The callbacks hold a copy of the key, not a pointer to the row, because a later push_back can
  // move the rows in memory. The row's setting must not be null here.
  const std::string key(row.setting->key);
  if (auto* slider = row.slider.Get())
    slider->onValueChanged.Add([this, key](float v) {
      if (refreshing_) return;
      // Rounds to the nearest whole number, so a drag to 72.6 writes 73; a plain cast would cut it
      // to 72.
      if (Row* r = Find(key)) Show(*r, WriteSetting(engine(), *r->setting, static_cast<int32_t>(std::lround(v))));
    });
  if (auto* toggle = row.toggle.Get())
    toggle->onValueChanged.Add([this, key](bool on) {
      if (refreshing_) return;
      if (Row* r = Find(key)) Show(*r, WriteSetting(engine(), *r->setting, on ? 1 : 0));
    });
  rows.push_back(row);
}

SettingsPanelScript::Row* SettingsPanelScript::Find(std::string_view key) {
  for (Row& r : rows)
    if (r.setting && r.setting->key == key) return &r;
  mud::Log::Line("settings panel: no row '" + std::string(key) + "'");
  return nullptr;
}

void SettingsPanelScript::Show(const Row& row, int32_t value) {
  // Setting the widgets below can raise the same events as the player's input; while this is true
  // the callbacks return early, so showing a value never writes it again.
  refreshing_ = true;
  if (auto* t = row.valueText.Get()) t->text = FormatSetting(*row.setting, value);
  if (auto* s = row.slider.Get()) s->SetValue(static_cast<float>(value));
  if (auto* t = row.toggle.Get()) t->Set(value != 0);
  refreshing_ = false;
}

void SettingsPanelScript::Refresh() {
  for (const Row& r : rows) Show(r, ReadSetting(engine(), *r.setting));
  // The first page is opened only while none has been chosen, so showing the panel again keeps the
  // player's last tab.
  if (current_.empty() && !pages.empty()) ShowPage(pages.front().name);
}

void SettingsPanelScript::ShowPage(std::string_view name) {
  // The name is checked before anything changes; otherwise an unknown one would hide every page.
  bool known = false;
  for (const Page& p : pages) known |= p.name == name;
  if (!known) {
    mud::Log::Line("settings panel: no page '" + std::string(name) + "'");
    return;
  }
  current_ = std::string(name);
  for (const Page& p : pages) {
    if (mud::Object* o = p.content.Get()) o->SetActive(p.name == name);
    if (mud::Object* t = p.tab.Get())
      mud::ui::StyleButton(t, p.name == name ? mud::ui::ButtonStyle::Primary : mud::ui::ButtonStyle::Secondary);
  }
}

void SettingsPanelScript::Step(std::string_view key) {
  if (Row* r = Find(key)) Show(*r, StepSetting(engine(), *r->setting, +1));
}

void SettingsPanelScript::StepBack(std::string_view key) {
  if (Row* r = Find(key)) Show(*r, StepSetting(engine(), *r->setting, -1));
}

void SettingsPanelScript::Flip(std::string_view key) {
  if (Row* r = Find(key)) Show(*r, StepSetting(engine(), *r->setting, +1));
}

void SettingsPanelScript::ResetPage(std::string_view name) {
  for (const Row& r : rows)
    if (PageName(r.setting->page) == name) Show(r, WriteSetting(engine(), *r.setting, r.setting->defaultValue));
  if (name != PageName(SettingPage::Game)) return;
  if (ControlSettingsScript* c = controls.Get()) c->SetTouchScreenControls();
  if (GraphicsQualityController* q = quality.Get()) q->SetHighGraphics();
}

}  // namespace game
