// Small helpers every menu controller shares: showing and hiding scene objects through their handles,
// setting a text, reading what a text or input field holds, and the two click cues (skipped when the
// scene has no AudioScript). Depends on the engine core, the UI widgets and the audio cues.
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game::menus {

void Show(const mud::ObjectRef& object, bool shown);
bool IsShown(const mud::ObjectRef& object);
void SetText(const mud::Ref<mud::ui::Text>& text, std::string value);
// The text an object holds: its input field's, else its (or its first child's) text component's; "" if none.
std::string TextOf(const mud::Object* object);

void PlayClick();
void PlaySettingsClick();

}  // namespace game::menus
