/*
 * Measures a level against fixed distances, angles and counts, and turns each breach into a line
 * of text; an empty list means nothing was found. CheckLevel needs only the level and its route,
 * and gives up early when the route is empty or strays too far out, because the later checks
 * measure along it. CheckLayout walks the generated ground in route steps, and CheckCars needs the
 * number of cars. Each of the three fills its own Report, which the helpers append to. FiguresOf
 * judges nothing; it sums up turning, climb, skill and time for the same level.
 */
#include "game/levels/level_checks.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "game/levels/level_layout.h"
#include "game/levels/level_loader.h"

namespace game::levels {

namespace {

constexpr float kHeadingToleranceDeg = 35.0f;  // a gate may sit a little skew to the track, never across it

// One decimal below 10, none from there on: 4.26 gives "4.3" and 12.4 gives "12". The size is
// tested before rounding, so 9.96 comes out as "10.0".
std::string Fmt(float v) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(std::abs(v) < 10 ? 1 : 0);
  s << v;
  return s.str();
}

struct Report {
  // Held by reference, so the level must outlive the report; each check keeps its report as a
  // local for the length of one call.
  const LevelData& level;
  std::vector<std::string> out;
  void Add(const std::string& field, const std::string& message) { out.push_back(level.fileName + ": " + field + ": " + message); }
};

std::string Indexed(const char* name, size_t i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

// A place on the track: close to the route and facing along it.
void CheckPlace(Report& r, const Route& route, const TrackPlace& place, const std::string& field, float maxOffM) {
  const Route::Projection p = route.Project(place.positionM, place.atM, 60.0f);
  if (p.offRouteM > maxOffM) {
    r.Add(field + ".position", Fmt(p.offRouteM) + " m off the route (at most " + Fmt(maxOffM) + " m)");
    // A place too far off the route gets only this message; its heading is not compared as well.
    return;
  }
  // The heading is compared where the place projects onto the route, not at its stated atM. A
  // difference to either side counts alike.
  const float diff = std::abs(HeadingDifference(route.HeadingAt(p.distanceM), place.headingDeg));
  if (diff > kHeadingToleranceDeg)
    r.Add(field + ".headingDeg", "faces " + Fmt(diff) + " degrees away from the route's direction");
}

// Turns the offset from the zone's centre into the box's own axes, then compares each axis with
// half the size plus the margin, edges included. A box 10 m wide with a margin of 0.5 m reaches
// 5.5 m to each side. The height needs no turning, since the box only yaws.
bool InBox(const FailureZone& z, glm::vec3 p, float marginM) {
  const glm::vec2 f = ForwardFromHeading(z.yawDeg), right = RightOf(f);
  const glm::vec2 d(p.x - z.centerM.x, p.z - z.centerM.z);
  const float x = glm::dot(d, right), zz = -glm::dot(d, f);
  return std::abs(x) <= z.sizeM.x * 0.5f + marginM && std::abs(zz) <= z.sizeM.z * 0.5f + marginM &&
         std::abs(p.y - z.centerM.y) <= z.sizeM.y * 0.5f + marginM;
}

// The route stays inside the open ground, clear of the rim hills; false when it does not (nothing else about
// the track can be judged then).
bool CheckRouteInside(Report& r, const LevelData& level, const Route& route) {
  const TerrainParams& tp = level.terrain;
  const float halfTrack = tp.track.widthM * 0.5f;
  // Takes the rim strip and half the track off half the world, so that the track's edge stays
  // clear and not just its middle. With the default figures: 1024 / 2 - max(40, 63) - 6 = 443 m.
  const float inner = tp.SizeM() * 0.5f - std::max(40.0f, tp.rimWidthM * 0.7f) - halfTrack;
  const auto& samples = route.Samples();
  for (size_t i = 0; i < samples.size(); ++i) {
    // Samples are flat points whose y is world z. Each axis is tested alone, so the open ground is
    // a square around the origin.
    if (std::abs(samples[i].x) > inner || std::abs(samples[i].y) > inner) {
      r.Add("route.points", "the route leaves the open ground at " + Fmt(route.DistanceOfSample(i)) + " m (x " +
                                Fmt(samples[i].x) + ", z " + Fmt(samples[i].y) + "; keep within +-" + Fmt(inner) + ")");
      return false;
    }
  }
  return true;
}

// Clear of itself (two passes of the track must not merge into one another) and no bend too tight.
void CheckRouteShape(Report& r, const LevelData& level, const Route& route) {
  const TerrainParams& tp = level.terrain;
  const auto& samples = route.Samples();
  // With the default track this is 12 + 1.6 * 10 = 28 m between the middles of two passes.
  const float clearance = tp.track.widthM + 1.6f * tp.track.shoulderM;
  bool reported = false;
  // Both loops take every second sample, which leaves about a quarter of the pairs to compare.
  for (size_t i = 0; i < samples.size() && !reported; i += 2) {
    for (size_t j = i + 2; j < samples.size(); j += 2) {
      const float along = route.DistanceOfSample(j) - route.DistanceOfSample(i);
      // Points close together along the route are also close on the ground, so they say nothing
      // about two passes meeting. At a clearance of 28 m, pairs less than 114 m apart along the
      // route are skipped.
      if (along < clearance * 3.0f + 30.0f) continue;
      if (glm::length(samples[i] - samples[j]) < clearance) {
        r.Add("route.points", "the route passes within " + Fmt(glm::length(samples[i] - samples[j])) + " m of itself (at " +
                                  Fmt(route.DistanceOfSample(i)) + " m and " + Fmt(route.DistanceOfSample(j)) +
                                  " m; keep " + Fmt(clearance) + " m apart)");
        // The break leaves only the inner loop; this flag stops the outer one, so a long shared
        // stretch yields one message.
        reported = true;
        break;
      }
    }
  }
  if (route.MinTurnRadiusM() < 12.0f)
    r.Add("route.points", "a bend tighter than 12 m radius (" + Fmt(route.MinTurnRadiusM()) + " m)");
}

// Start, gates and finish straddle the route in driving order, with room for the grid behind the start and
// for stopping beyond the finish; the wrong-way markers lie between them.
void CheckGates(Report& r, const LevelData& level, const Route& route) {
  const TerrainParams& tp = level.terrain;
  const float halfTrack = tp.track.widthM * 0.5f;
  CheckPlace(r, route, level.start, "start", halfTrack);
  // The grid: two cars a row, 7 m between rows, behind the start place and still on the route.
  const float gridDepth = 7.0f * static_cast<float>(level.opponents.size() / 2) + 2.0f;
  if (level.start.atM < gridDepth)
    r.Add("start.atM", "the starting grid needs " + Fmt(gridDepth) + " m of route behind the start (" +
                           std::to_string(level.opponents.size() + 1) + " cars)");
  const glm::vec2 startP = level.start.positionM;
  if (std::abs(startP.x) > tp.SizeM() * 0.5f || std::abs(startP.y) > tp.SizeM() * 0.5f)
    r.Add("start.position", "outside the terrain");
  // Distance of the gate before the one being checked, beginning with the start gate. With the
  // start at 20 m and its gate 14 m ahead, the first checkpoint may stand no earlier than 74 m.
  float previous = level.start.atM + level.startGateAheadM;
  std::string previousName = "the start gate";
  for (size_t i = 0; i < level.checkpoints.size(); ++i) {
    const Checkpoint& cp = level.checkpoints[i];
    const std::string field = Indexed("checkpoints", i);
    // A gate's middle must lie at least 1 m inside both the track's half width and its own. A 16 m
    // gate on a 12 m track may be off by min(6, 8) - 1 = 5 m.
    CheckPlace(r, route, cp.place, field, std::min(halfTrack, cp.widthM * 0.5f) - 1.0f);
    if (cp.widthM < tp.track.widthM)
      r.Add(field + ".widthM", "narrower than the track (" + Fmt(tp.track.widthM) + " m)");
    if (cp.place.atM < previous + 40.0f)
      r.Add(field + ".atM", "at " + Fmt(cp.place.atM) + " m comes less than 40 m after " + previousName + " (" +
                                Fmt(previous) + " m): gates must follow the route in order");
    // Moves on even when this gate was reported, so the next one is measured from its real
    // neighbour.
    previous = cp.place.atM;
    previousName = field;
  }
  if (level.checkpoints.empty()) r.Add("checkpoints", "a level needs at least one checkpoint");
  CheckPlace(r, route, level.finish, "finish", halfTrack);
  // Without checkpoints, this still compares the finish with the start gate, because previous
  // keeps its first value.
  if (level.finish.atM < previous + 40.0f)
    r.Add("finish.atM", "at " + Fmt(level.finish.atM) + " m comes less than 40 m after " + previousName);
  if (level.finish.atM > route.LengthM() - 40.0f)
    r.Add("finish.atM", "leaves less than 40 m of track beyond the finish to stop on");
  if (level.finishWidthM < tp.track.widthM) r.Add("finish.widthM", "narrower than the track");

  for (size_t i = 0; i < level.wrongWayMarkers.size(); ++i) {
    const TrackPlace& m = level.wrongWayMarkers[i];
    CheckPlace(r, route, m, Indexed("wrongWay", i), halfTrack);
    if (m.atM < level.start.atM || m.atM > level.finish.atM)
      r.Add(Indexed("wrongWay", i) + ".atM", "outside the race (between start and finish)");
  }
}

// Ramps on the track between the start gate and the finish, clear of every gate; fords and bridges between
// start and finish, clear of the gates; lakes away from the track.
void CheckHazards(Report& r, const LevelData& level, const Route& route) {
  const TerrainParams& tp = level.terrain;
  const float halfTrack = tp.track.widthM * 0.5f;
  // The order here does not matter: the loops below look through the list until one gate
  // conflicts, and name that one.
  std::vector<float> gates{level.start.atM + level.startGateAheadM, level.finish.atM};
  for (const Checkpoint& cp : level.checkpoints) gates.push_back(cp.place.atM);
  for (size_t i = 0; i < level.ramps.size(); ++i) {
    const StuntRamp& ramp = level.ramps[i];
    const std::string field = Indexed("ramps", i);
    // Half a metre of overhang is allowed: a 6 m ramp on a 12 m track may sit up to 3.5 m off the
    // middle.
    if (std::abs(ramp.offsetM) + ramp.widthM * 0.5f > halfTrack + 0.5f)
      r.Add(field + ".offsetM", "the ramp sticks out of the track");
    if (ramp.place.atM < level.start.atM + level.startGateAheadM + 30.0f || ramp.place.atM > level.finish.atM - 40.0f)
      r.Add(field + ".atM", "ramps belong between the start gate and the finish, 30-40 m clear of both");
    for (float g : gates) {
      if (ramp.place.atM > g - 30.0f && ramp.place.atM < g + ramp.lengthM + ramp.zoneLengthM + 5.0f) {
        r.Add(field + ".atM", "too close to a gate at " + Fmt(g) + " m");
        break;
      }
    }
  }
  for (size_t i = 0; i < tp.features.size(); ++i) {
    const Feature& f = tp.features[i];
    const std::string field = "terrain.features[" + std::to_string(i) + "] (" + FeatureKindName(f.kind) + ")";
    if (f.kind == FeatureKind::Ford || f.kind == FeatureKind::Bridge) {
      if (f.atM < level.start.atM + 40.0f || f.atM > level.finish.atM - 20.0f)
        r.Add(field + ".atM", "must lie between the start and the finish");
      // For these two kinds radiusM is half the length along the track, so the gate must stand 10
      // m beyond either end of the crossing. With a radius of 10 m that is 20 m from its middle.
      for (float g : gates)
        if (std::abs(g - f.atM) < f.radiusM + 10.0f) {
          r.Add(field + ".atM", "overlaps a gate at " + Fmt(g) + " m");
          break;
        }
    }
    if (f.kind == FeatureKind::Lake) {
      const Route::Projection p = route.Project(f.center);
      // The 1.5 radii match the reach CheckLayout uses when it looks for flooding. A 40 m lake
      // beside the default track needs 60 + 6 + 10 = 76 m. If its centre is 70 m away, the message
      // gives 30 m, the gap left after taking off the radius.
      const float keep = f.radiusM * 1.5f + halfTrack + tp.track.shoulderM;
      if (p.offRouteM < keep)
        r.Add(field + ".center", "the lake comes within " + Fmt(p.offRouteM - f.radiusM) +
                                     " m of the track; keep its centre " + Fmt(keep) + " m away");
    }
  }
}

// The field: racing lines inside the track, 3 to 5 opponents each on a line, names for them all; and time
// enough to count down to the start.
void CheckFieldAndTiming(Report& r, const LevelData& level) {
  const float halfTrack = level.terrain.track.widthM * 0.5f;
  if (level.racingLines.empty()) r.Add("racingLines", "opponents need at least one racing line");
  for (size_t i = 0; i < level.racingLines.size(); ++i)
    if (std::abs(level.racingLines[i].offsetM) > halfTrack - 1.5f)
      r.Add(Indexed("racingLines", i) + ".offsetM", "runs too close to the track's edge");
  if (level.opponents.size() < 3 || level.opponents.size() > 5)
    r.Add("opponents", std::to_string(level.opponents.size()) + " opponents; a level has 3 to 5");
  for (size_t i = 0; i < level.opponents.size(); ++i)
    if (level.opponents[i].line >= static_cast<int>(level.racingLines.size()))
      r.Add(Indexed("opponents", i) + ".line", "no racing line " + std::to_string(level.opponents[i].line));
  if (level.driverNames.size() < 3) r.Add("driverNames", "give at least 3 names for the opponents' labels");
  if (level.timing.gameStartTime < 1.0f) r.Add("timing.gameStartTime", "the countdown needs at least 1 s");
}

}  // namespace

std::vector<std::string> CheckLevel(const LevelData& level, const Route& route) {
  Report r{level, {}};
  // The file's name and its number agree (a copied file that kept its old number is a classic slip).
  int fileNumber = 0;
  // Reads the number as decimal, so "level03.json" gives 3. A name without "level" and digits at
  // its front yields no number, and the comparison is skipped.
  if (std::sscanf(level.fileName.c_str(), "level%d.json", &fileNumber) == 1 && fileNumber != level.number)
    r.Add("number", std::to_string(level.number) + " does not match the file name");
  if (route.Empty()) {
    r.Add("route.points", "no route");
    return r.out;
  }
  // One stray sample ends the whole check, so this message hides any others until the route is
  // mended.
  if (!CheckRouteInside(r, level, route)) return r.out;
  CheckRouteShape(r, level, route);
  CheckGates(r, level, route);
  CheckHazards(r, level, route);
  CheckFieldAndTiming(r, level);
  return r.out;
}

std::vector<std::string> CheckLayout(const LevelData& level, const LevelLayout& L) {
  Report r{level, {}};
  const TrackShape& track = level.terrain.track;
  const Route& route = L.route;
  const GroundGrid& g = L.terrain;

  // Near a bridge the ground drops into the river channel while cars drive on the deck, so ground
  // heights there do not describe the road. The 4 m on top of the half length takes in the banks.
  auto underBridge = [&](float d) {
    for (const Feature& f : level.terrain.features)
      if (f.kind == FeatureKind::Bridge && std::abs(d - f.atM) < f.radiusM + 4.0f) return true;
    return false;
  };

  // Grade along the track and level across it, measured on the ground the car drives on.
  const float gradeLimit = track.maxGradePercent / 100.0f + 0.08f;  // fords and mud dip a little more
  // Half a metre in from each edge, so the samples stay on the flat strip and off the shoulder's
  // slope.
  const float lateral = track.widthM * 0.5f - 0.5f;
  for (float d = 0.0f; d + Route::kStepM <= route.LengthM(); d += Route::kStepM) {
    if (underBridge(d) || underBridge(d + Route::kStepM)) continue;
    const glm::vec3 a = L.OnTrack(d), b = L.OnTrack(d + Route::kStepM);
    // The absolute value makes a steep descent count like a climb.
    const float grade = std::abs(b.y - a.y) / Route::kStepM;
    if (grade > gradeLimit) {
      r.Add("terrain.track.maxGradePercent",
            "the track climbs " + Fmt(grade * 100.0f) + "% at " + Fmt(d) + " m (limit " + Fmt(gradeLimit * 100.0f) + "%)");
      // Either break ends the walk along the track, so this loop reports one fault at most,
      // whether of grade or of lean.
      break;
    }
    // The two samples are 2 * lateral apart. On a 12 m track that is 11 m, so the sides may differ
    // in height by 0.88 m.
    const float across = std::abs(L.OnTrack(d, lateral).y - L.OnTrack(d, -lateral).y) / (2.0f * lateral);
    if (across > 0.08f) {
      r.Add("terrain.track.widthM", "the track leans " + Fmt(across * 100.0f) + "% across at " + Fmt(d) + " m");
      break;
    }
  }

  // No failure zone touches the driven track between the start and a little past the finish.
  for (size_t i = 0; i < L.failureZones.size(); ++i) {
    const FailureZone& z = L.failureZones[i];
    const std::string field = z.fromFeature ? std::string("the ") + ZoneKindName(z.kind) + " zone at (" +
                                                  Fmt(z.centerM.x) + ", " + Fmt(z.centerM.z) + ")"
                                            : Indexed("failureZones", i);
    // Covers 30 m beyond the finish, or up to the route's end if that comes first. The loop
    // likewise begins 30 m before the start, which takes in the 16 m grid of a full field.
    const float last = std::min(route.LengthM(), level.finish.atM + 30.0f);
    bool hit = false;
    for (float d = std::max(0.0f, level.start.atM - 30.0f); d <= last && !hit; d += Route::kStepM) {
      for (float side : {-lateral, 0.0f, lateral}) {
        glm::vec3 p = L.OnTrack(d, side);
        // On a bridge the car is at deck height, so the river's zone is compared with the deck and
        // not with the channel bed.
        if (underBridge(d)) p.y = L.RoadHeightAt(d);
        // With the 0.5 m margin these three heights leave no gap from 0.2 m below the surface to
        // 2.7 m above it, so even a thin zone in that span is found.
        for (float up : {0.3f, 1.2f, 2.2f}) {
          if (InBox(z, p + glm::vec3(0, up, 0), 0.5f)) {
            r.Add(field, "covers the track at " + Fmt(d) + " m");
            // Stops all the loops over this zone, so each zone is reported at its first touch
            // only.
            hit = true;
            break;
          }
        }
        if (hit) break;
      }
    }
  }

  for (const WaterBody& w : L.water) {
    if (w.kind != WaterKind::Lake) continue;
    for (float d = 0.0f; d <= route.LengthM(); d += Route::kStepM) {
      const glm::vec3 p = L.OnTrack(d);
      // Both conditions are needed: low ground far from the lake stays dry, and a track close by
      // may pass if it is high enough. With water at 10 m, the track must be at 10.3 m or more
      // within 1.5 radii.
      if (glm::length(glm::vec2(p.x, p.z) - w.centerM) < w.radiusM * 1.5f && p.y < w.levelM + 0.3f) {
        r.Add("terrain.features", "a lake floods the track at " + Fmt(d) + " m");
        break;
      }
    }
  }
  if (!g.Covers(level.start.positionM.x, level.start.positionM.y)) r.Add("start.position", "outside the terrain");
  return r.out;
}

// Car indices count from 0, so with 8 cars index 7 passes and 8 is reported.
std::vector<std::string> CheckCars(const LevelData& level, int carCount) {
  Report r{level, {}};
  for (size_t i = 0; i < level.opponents.size(); ++i)
    if (level.opponents[i].car >= carCount)
      r.Add(Indexed("opponents", i) + ".car", "no car " + std::to_string(level.opponents[i].car) + " (the garage has " +
                                                  std::to_string(carCount) + ")");
  return r.out;
}

// Without a layout there are no road heights, so climb and height range stay 0 while the other
// figures are still worked out.
LevelFigures FiguresOf(const LevelData& level, const Route& route, const LevelLayout* layout) {
  LevelFigures f;
  f.routeLengthM = route.LengthM();
  f.raceLengthM = level.finish.atM - level.start.atM;
  // Adds up turning step by step without its sign, so a 30 degree left bend followed by a 30
  // degree right one counts as 60 and does not cancel out.
  for (float d = level.start.atM; d + Route::kStepM <= level.finish.atM; d += Route::kStepM)
    f.turningDeg += std::abs(HeadingDifference(route.HeadingAt(d), route.HeadingAt(d + Route::kStepM)));
  if (layout) {
    float lo = 1e9f, hi = -1e9f, prev = layout->RoadHeightAt(level.start.atM);
    for (float d = level.start.atM; d <= level.finish.atM; d += Route::kStepM) {
      const float h = layout->RoadHeightAt(d);
      lo = std::min(lo, h);
      hi = std::max(hi, h);
      // Only rises are added. Heights of 10, 12, 11 and 14 m give a climb of 2 + 3 = 5 m, although
      // the range is 4 m.
      f.climbM += std::max(0.0f, h - prev);
      prev = h;
    }
    f.heightRangeM = hi - lo;
  }
  for (const Opponent& o : level.opponents) {
    // Dividing inside the loop means an empty field leaves the mean at 0 and no division by zero
    // takes place.
    f.meanSkill += o.skill / static_cast<float>(level.opponents.size());
    f.maxSkill = std::max(f.maxSkill, o.skill);
  }
  float allowance = level.timing.levelTime;
  for (const Checkpoint& cp : level.checkpoints) allowance += cp.timeToAdd;
  // 90 s plus three checkpoints of 10 s over 1500 m gives 80 s per km. A race length of zero or
  // less gives 0.
  f.allowanceSecondsPerKm = f.raceLengthM > 0 ? allowance / f.raceLengthM * 1000.0f : 0.0f;
  return f;
}

}  // namespace game::levels
