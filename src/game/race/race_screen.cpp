/*
 * Reaches the screen's fields through the member pointers in the table, so the same loops serve
 * plain objects, texts and sliders. WireRaceScreen fills the fields by object name, and
 * CheckRaceScreen afterwards reports what is still unwired, misnamed or ambiguous.
 */
#include "game/race/race_screen.h"

namespace game {

mud::Object* RaceScreenField::ObjectIn(const RaceScreen& screen) const {
  return std::visit(
      [&screen](auto field) -> mud::Object* {
        const auto& ref = screen.*field;
        // The choice is made at compile time because an ObjectRef yields the object itself, while
        // a widget reference yields a component whose object must be asked for.
        if constexpr (std::is_same_v<std::decay_t<decltype(ref)>, mud::ObjectRef>) {
          return ref.Get();
        } else {
          auto* widget = ref.Get();
          return widget ? &widget->object() : nullptr;
        }
      },
      member);
}

bool RaceScreenField::Wire(RaceScreen& screen, mud::Object& object) const {
  return std::visit(
      [&screen, &object](auto field) -> bool {
        auto& ref = screen.*field;
        using RefType = std::decay_t<decltype(ref)>;
        if constexpr (std::is_same_v<RefType, mud::ObjectRef>) {
          ref = &object;
          return true;
        } else {
          using Widget = std::remove_pointer_t<decltype(ref.Get())>;
          // An object without the widget leaves the field empty, even if it was wired before.
          ref = object.GetComponent<Widget>();
          return static_cast<bool>(ref);
        }
      },
      member);
}

void WireRaceScreen(RaceScreen& screen, const mud::Scene& scene) {
  // Wire's result is not needed here: a field left empty shows up in CheckRaceScreen.
  for (const RaceScreenField& field : kRaceScreenFields)
    if (mud::Object* object = scene.Find(field.name)) field.Wire(screen, *object);
}

std::vector<std::string> CheckRaceScreen(const RaceScreen& screen, const mud::Scene& scene) {
  std::vector<std::string> problems;
  for (const RaceScreenField& field : kRaceScreenFields) {
    const mud::Object* object = field.ObjectIn(screen);
    if (!object) {
      problems.push_back(std::string(field.name) + " is not wired");
      // An unwired field gets this one line only; a wired one can collect both faults below.
      continue;
    }
    if (object->name() != field.name) {
      problems.push_back(std::string(field.name) + " sits on '" + object->name() +
                         "'; the object behind a field is named after the field");
    }
    int named = 0;
    // Destroyed objects can still be in the list and must not count as duplicates. A count of zero
    // adds no line, since the name mismatch above has already reported it.
    for (const auto& o : scene.objects()) named += !o->destroyed() && o->name() == field.name ? 1 : 0;
    if (named > 1)
      problems.push_back(std::string(field.name) + " names " + std::to_string(named) + " objects of the scene; it must name one");
  }
  return problems;
}

}  // namespace game
