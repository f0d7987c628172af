// The world of a race scene, built from a level's data and its generated layout: sky and sun, the terrain
// (drawn chunks with the track painted in, and the heightfield the cars drive on), water, props, fences,
// bridges, ramps, and the tagged track objects with their trigger volumes (start gate, checkpoints,
// wrong-way markers, finish, failure and stunt zones). Scene content only: no race rules decided here.
#pragma once
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/levels/level_data.h"
#include "game/levels/level_layout.h"
#include "packages/vehicle/raycast_car.h"

namespace scenes::race {

// Where the cars line up: slot 0 is the pole; each slot is a body-box centre on the ground (add the car's
// ride height) and the heading along the track.
struct GridSlot {
  glm::vec3 groundM{0.0f};
  float headingDeg = 0.0f;
};
std::vector<GridSlot> StartGrid(const game::levels::LevelData& level, const game::levels::LevelLayout& layout,
                                int slots);

glm::quat YawQuat(float headingDeg);

// The centres of the start gate's two pillars on the ground, where BuildTrackObjects puts the gate.
std::vector<glm::vec3> StartGatePillarsM(const game::levels::LevelData& level, const game::levels::LevelLayout& layout);

// The ground under the wheels: hard track on the carved corridor, blending over a few metres into grass off
// it, and mud in the level's mud patches. Keeps its own copy of what it reads, so it outlives the layout.
mud::vehicle::SurfaceMap TrackSurfaceMap(const game::levels::LevelData& level, const game::levels::LevelLayout& layout);

void BuildEnvironment(mud::Scene& scene, const game::levels::LevelData& level);
// The drawn parts are mesh recipes, made only when first to be drawn; with `drawn` false (headless) the terrain
// and the props bring only what the cars touch.
void BuildTerrain(mud::Scene& scene, const game::levels::LevelData& level, const game::levels::LevelLayout& layout,
                  bool drawn);
void BuildWater(mud::Scene& scene, const game::levels::LevelData& level, const game::levels::LevelLayout& layout);
void BuildProps(mud::Scene& scene, const game::levels::LevelData& level, const game::levels::LevelLayout& layout,
                bool drawn);
// Gates, markers, zones, ramps and bridges. Names: "StartPoint", "CheckPoint1".., "WrongWay1"..,
// "Finish", "FailureZone1".., "Ramp1".., "StuntZone1".., "Bridge1"..
void BuildTrackObjects(mud::Scene& scene, const game::levels::LevelData& level,
                       const game::levels::LevelLayout& layout);

// A small model of the level (its arch under its sky colour, on a patch of its ground) for "Prefab/Level"+N.
mud::Object* BuildLevelBadge(mud::Scene& scene, mud::Object* parent, const game::levels::LevelData& level);

}  // namespace scenes::race
