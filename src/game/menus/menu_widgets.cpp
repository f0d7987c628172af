/*
 * Puts the null test for handles and for the audio cues in one place, so a menu whose reference
 * yields no object skips that step and carries on.
 */
#include "game/menus/menu_widgets.h"

#include "game/settings/audio_script.h"

namespace game::menus {

void Show(const mud::ObjectRef& object, bool shown) {
  if (mud::Object* o = object.Get()) o->SetActive(shown);
}

bool IsShown(const mud::ObjectRef& object) {
  const mud::Object* o = object.Get();
  return o && o->activeInHierarchy();
}

void SetText(const mud::Ref<mud::ui::Text>& text, std::string value) {
  if (mud::ui::Text* t = text.Get()) t->text = std::move(value);
}

std::string TextOf(const mud::Object* object) {
  if (!object) return {};
  // An input field wins even when it is empty: the text search below is then not tried, so an
  // empty name field reads as "".
  if (const auto* field = object->GetComponent<mud::ui::InputField>()) return field->text;
  if (const auto* text = object->GetComponentInChildren<mud::ui::Text>()) return text->text;
  return {};
}

void PlayClick() {
  if (AudioScript* cues = AudioScript::instance) cues->PlayClickSound();
}

void PlaySettingsClick() {
  if (AudioScript* cues = AudioScript::instance) cues->PlaySettingsClickSound();
}

}  // namespace game::menus
