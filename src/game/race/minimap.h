// The race's minimap: the whole track from above (north up) fitted into the widget, with its gates (rings
// still to come, the next one a diamond, passed ones small dots, the finish a chequer), each rival in its
// own shape (and colour), the ghost as a ring and the player's car as an arrow along its heading: every
// marker tells what it is by its shape, in the standard or the high-contrast colours the player chose
// (race_markers.h). Draws through the VectorGraphic on its own object: the track when the colours change,
// the rest each frame. Reads the race context's track guide, progress and player's car; decides nothing.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/engine.h"
#include "game/race/race_context.h"
#include "game/race/race_markers.h"
#include "game/race/race_progress.h"
#include "game/race/track_guide.h"

namespace game {

class Minimap : public mud::Component {
public:
  explicit Minimap(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "Minimap"; }

  struct Car {
    mud::ObjectRef car;  // drawn while shown
    glm::vec4 color{1.0f};
    int rival = -1;      // rival k's shape (RivalShape); -1 for the ghost, a cross
  };
  std::vector<Car> others;  // the opponents (and the ghost), each in its colours
  float paddingPx = 16.0f;  // reference pixels kept free round the track

  // What the last frame put on the map, marker by marker (not the track line): what it stands for
  // ("next gate", "gate", "passed gate", "finish", "rival 1", "ghost", "player"), its shape and colour.
  struct Drawn {
    std::string what;
    MarkerShape shape;
    glm::vec2 atPx;
    glm::vec4 fill;
  };
  const std::vector<Drawn>& drawn() const { return drawn_; }

  // Where a world x/z lands on the map, in the widget's reference pixels (valid after Start).
  glm::vec2 ToMap(glm::vec2 worldXZ) const;
  float metresPerPixel() const { return 1.0f / pixelsPerMetre_; }

protected:
  void Start() override;
  void LateUpdate() override;
  bool OnlyLooks() const override { return true; }

private:
  void Fit(glm::vec2 sizePx);
  void DrawTrack(mud::ui::VectorGraphic& g, const MarkerPalette& colours);
  void Put(mud::ui::VectorGraphic& g, std::string what, MarkerShape shape, glm::vec2 at, float radius, glm::vec4 fill,
           const MarkerPalette& colours);

  RaceContext& race_;

  glm::vec2 centreM_{0.0f};
  glm::vec2 centrePx_{0.0f};
  float pixelsPerMetre_ = 1.0f;
  size_t trackShapes_ = 0;  // shapes that stay from frame to frame; the rest are redrawn
  const MarkerPalette* trackDrawnIn_ = nullptr;  // the colours the track was drawn in
  std::vector<Drawn> drawn_;
};

}  // namespace game
