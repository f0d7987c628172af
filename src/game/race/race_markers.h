// How the race's markers look, in one place, so that every one tells what it is by its shape as well as its
// colour: on the map the gates still to come are rings, the next gate a diamond, the gates passed small dots,
// the finish a chequer, the ghost a cross, the player an arrow and each rival a shape no other mark has (the
// same shape stands before its name tag). The "Markers" setting chooses the standard colours or a
// high-contrast set in black, white and yellow with heavier outlines. Shape work for the UI's vector
// graphics; no rules.
#pragma once
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

enum class MarkerShape { Circle, Ring, Triangle, Square, Diamond, Pentagon, Hexagon, Star, Cross, Chequer, Arrow };

// The map's marks other than the rivals, each with a shape of its own.
enum class MapMark { GateAhead, NextGate, PassedGate, Finish, Ghost, Player };
MarkerShape ShapeOf(MapMark mark);

// Rival k's shape on the map and the symbol before its name (k from 0; past the fifth they repeat). None of
// them is the shape of another mark on the map.
MarkerShape RivalShape(int rivalIndex);
std::string_view RivalSymbol(int rivalIndex);  // "■", "⬟", "⬢", "★", "▲"

struct MarkerPalette {
  glm::vec4 track, trackEdge;
  glm::vec4 gateAhead, gateNext, gatePassed, start;
  glm::vec4 outline;       // round every marker
  glm::vec4 player;
  glm::vec4 ghost;
  bool rivalsInTheirPaint;  // standard: each rival's dot in its car's colour; high contrast: all white
  glm::vec4 rival;          // when not in their paint
  float outlinePx;          // the outline's width, reference pixels
  float sizeScale;          // markers this much larger
  // The name tags over the cars.
  glm::vec4 tagText, tagOutline;
  float tagOutlineWidth;
  // The next gate's arrow over the track: its body and rim colours (lit from within).
  glm::vec3 arrowBody, arrowRim;
};

const MarkerPalette& StandardMarkers();
const MarkerPalette& HighContrastMarkers();
// The palette the player chose.
const MarkerPalette& MarkersFor(const mud::Engine& engine);
bool HighContrastChosen(const mud::Engine& engine);

// Appends a marker of `shape` centred on `at` (reference pixels of the graphic) with its outline under it
// (an arrow points up).
void AddMarker(std::vector<mud::ui::VectorGraphic::Shape>& out, MarkerShape shape, glm::vec2 at, float radius, glm::vec4 fill,
               glm::vec4 outline, float outlineWidth);
// The player's notched arrowhead, pointing along `forward` (a unit vector on the map), its outline under it.
void AddArrow(std::vector<mud::ui::VectorGraphic::Shape>& out, glm::vec2 at, glm::vec2 forward, float size, glm::vec4 fill,
              glm::vec4 outline, float outlineWidth);

}  // namespace game
