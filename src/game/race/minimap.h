// The race's minimap: the whole track from above (north up) fitted into the widget, with its gates (the
// next one picked out, the finish chequered), every car as a dot in its own colour and the player's car as
// an arrow along its heading. Draws through the VectorGraphic on its own object: the track once, the cars
// each frame. Reads the race context's track guide, progress and player's car; decides nothing.
#pragma once
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/core/engine.h"
#include "game/race/race_context.h"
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
  };
  std::vector<Car> others;  // the opponents (and the ghost), each in its colours
  glm::vec4 playerColor{1.0f, 0.86f, 0.2f, 1.0f};
  glm::vec4 trackColor{0.92f, 0.90f, 0.84f, 0.9f};
  glm::vec4 edgeColor{0.05f, 0.06f, 0.08f, 0.75f};
  float paddingPx = 16.0f;  // reference pixels kept free round the track

  // Where a world x/z lands on the map, in the widget's reference pixels (valid after Start).
  glm::vec2 ToMap(glm::vec2 worldXZ) const;
  float metresPerPixel() const { return 1.0f / pixelsPerMetre_; }

protected:
  void Start() override;
  void LateUpdate() override;
  bool OnlyLooks() const override { return true; }

private:
  void Fit(glm::vec2 sizePx);

  RaceContext& race_;

  glm::vec2 centreM_{0.0f};
  glm::vec2 centrePx_{0.0f};
  float pixelsPerMetre_ = 1.0f;
  size_t trackShapes_ = 0;  // shapes that stay from frame to frame; the rest are redrawn
};

}  // namespace game
