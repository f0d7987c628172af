/*
 * Turns the JSON text of a level into a LevelData, or into a list of messages saying what is wrong
 * with it. Reading runs in two passes: the Read functions fill the level field by field and set
 * aside places on the track as PlaceSpec entries, then ResolvePlaces turns those into positions
 * and headings once the Route has been built from the control points. Errors gather in one shared
 * list, so a single run can report many bad fields. Each pass must end with that list empty before
 * the next begins, and the level is handed over only if CheckLevel adds nothing either.
 */
#include "game/levels/level_loader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "engine/core/file_io.h"
#include "engine/data/json_reader.h"
#include "game/levels/level_checks.h"
#include "game/levels/route.h"

namespace game::levels {

using nlohmann::json;

// These words are also the file's vocabulary: ParsePropKind compares the text with them, so
// renaming one here changes which files load. A new kind needs a case here and an entry in
// ParsePropKind's list. The "?" is reached only by a value outside the enum's cases.
const char* PropKindName(PropKind kind) {
  switch (kind) {
    case PropKind::Pine: return "pine";
    case PropKind::Broadleaf: return "broadleaf";
    case PropKind::DeadTree: return "deadtree";
    case PropKind::Cactus: return "cactus";
    case PropKind::Palm: return "palm";
    case PropKind::Rock: return "rock";
    case PropKind::Bush: return "bush";
  }
  return "?";
}

// ReadTerrain finds a feature's kind by comparing its "type" with these words, so they must stay
// equal to what the files hold.
const char* FeatureKindName(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::Hill: return "hill";
    case FeatureKind::Plateau: return "plateau";
    case FeatureKind::Ridge: return "ridge";
    case FeatureKind::Lake: return "lake";
    case FeatureKind::Mud: return "mud";
    case FeatureKind::Ford: return "ford";
    case FeatureKind::Bridge: return "bridge";
  }
  return "?";
}

// Read backwards by ReadZonesAndRamps in the same way, to match a zone's "kind".
const char* ZoneKindName(ZoneKind kind) {
  switch (kind) {
    case ZoneKind::Water: return "water";
    case ZoneKind::Cliff: return "cliff";
    case ZoneKind::Bounds: return "bounds";
    case ZoneKind::Lava: return "lava";
  }
  return "?";
}

std::string LevelLoadResult::ErrorText() const {
  std::string text;
  for (const auto& e : errors) text += e + "\n";
  return text;
}

// Pads to two digits without cutting longer numbers: 7 gives level07.json and 123 gives
// level123.json. The longest int takes 11 characters with its sign, so the name needs at most 22
// bytes with its terminator and fits the buffer.
std::string LevelFileName(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "level%02d.json", n);
  return buf;
}

std::string LevelFilePath(const std::string& assetsDir, int n) { return assetsDir + "/levels/" + LevelFileName(n); }

namespace {

std::string Num(double v) { return mud::data::NumberText(v); }

using Obj = mud::data::JsonObject;
using mud::data::FieldErrors;

// Bound on "atM" in metres, in both directions. It only stops absurd numbers; whether the place
// lies on the route is decided later, in Resolve.
constexpr float kBig = 1e5f;
// Together with kMaxRouteLengthM this limits the work of building a Route, which walks its curve
// in steps of a quarter of a metre.
constexpr size_t kMaxRoutePoints = 1000;
constexpr float kMaxRouteLengthM = 20000.0f;
// Names are drawn on screen: the level's in the title, the drivers' over their cars.
constexpr size_t kMaxNameCharacters = 32;
constexpr size_t kMaxDriverNameCharacters = 16;
constexpr size_t kMaxDriverNames = 64;

// A place given either by distance along the route ("atM", negative counts from the end) or by position
// ("position" [x, z], with an optional "headingDeg"; the route's own heading otherwise).
struct PlaceSpec {
  // Tells which of atM and position holds the place; the other keeps its default.
  bool byDistance = false;
  float atM = 0.0f;
  glm::vec2 position{0.0f};
  bool hasHeading = false;
  float headingDeg = 0.0f;
  // The JSON path of the place, kept because Resolve reports errors after the JSON objects have
  // been left behind.
  std::string field;
};

// Reads a place without judging it against the route, which does not exist yet. If both forms are
// given the error is recorded and atM is the one read, so the remaining fields still get their
// checks.
PlaceSpec ReadPlace(Obj& o, bool required) {
  PlaceSpec p;
  p.field = o.path();
  const bool hasAt = o.Has("atM"), hasPos = o.Has("position");
  if (hasAt && hasPos) o.errors().Add(o.path(), "give either atM or position, not both");
  if (!hasAt && !hasPos && required) o.errors().Add(o.Field("atM"), "missing (or give position)");
  if (hasAt) {
    p.byDistance = true;
    p.atM = o.Float("atM", 0, -kBig, kBig);
  } else {
    // Read as optional, since a place with neither form has already been reported above under atM.
    p.position = o.Vec2("position", {0, 0}, false);
  }
  if (o.Has("headingDeg")) {
    p.hasHeading = true;
    p.headingDeg = o.Float("headingDeg", 0, -720, 720);
  }
  return p;
}

// Yields a place with distance, position and heading all filled in, whichever form the file used.
// On an empty route or a distance off its ends it returns a default place; the latter also records
// an error, which makes ParseLevel stop before anything uses that default.
TrackPlace Resolve(const PlaceSpec& profile, const Route& route, mud::data::FieldErrors& errors) {
  TrackPlace place;
  if (route.Empty()) return place;
  if (profile.byDistance) {
    // The range is tested after the conversion, so negative distances are covered too: counted
    // from the end of a 1200 m route, -100 becomes 1100 and passes, while -1300 becomes -100 and
    // is refused.
    const float d = route.Resolve(profile.atM);
    if (d < 0.0f || d > route.LengthM()) {
      errors.Add(profile.field + ".atM", Num(profile.atM) + " m is beyond the route (" + Num(std::round(route.LengthM())) +
                                          " m long)");
      return place;
    }
    place.atM = d;
    place.positionM = route.PointAt(d);
    place.headingDeg = route.HeadingAt(d);
  } else {
    // The position stays exactly where the file put it, even off the centre line. Only the
    // distance and the default heading come from the nearest point of the route.
    place.positionM = profile.position;
    place.atM = route.Project(profile.position).distanceM;
    place.headingDeg = route.HeadingAt(place.atM);
  }
  // Applied last so that a heading in the file overrides the route's own in both forms.
  if (profile.hasHeading) place.headingDeg = profile.headingDeg;
  return place;
}

// An unknown name is reported and read as a rock, so the rest of the layer is still checked; the
// error keeps the level from being delivered.
PropKind ParsePropKind(Obj& o, const std::string& key) {
  const std::string s = o.String(key, "rock", true);
  for (PropKind k : {PropKind::Pine, PropKind::Broadleaf, PropKind::DeadTree, PropKind::Cactus, PropKind::Palm,
                     PropKind::Rock, PropKind::Bush})
    if (s == PropKindName(k)) return k;
  o.errors().Add(o.Field(key), "\"" + s + "\" is not a prop kind (pine, broadleaf, deadtree, cactus, palm, rock, bush)");
  return PropKind::Rock;
}

// Most fields pass the theme's present value as the fallback, so defaults for what a file may omit
// live in Theme's initialisers rather than here. Rules that tie two fields together are tested
// right after the second is read.
void ReadTheme(Obj o, Theme& t) {
  t.name = o.String("name", "", true, kMaxNameCharacters);
  t.skyTop = o.Colour("skyTop", t.skyTop, true);
  t.skyHorizon = o.Colour("skyHorizon", t.skyHorizon, true);
  t.fogColor = o.Colour("fogColor", t.fogColor, true);
  t.fogStartM = o.Float("fogStartM", t.fogStartM, 0, 5000);
  t.fogEndM = o.Float("fogEndM", t.fogEndM, 1, 10000);
  // Equal distances are refused as well: a start and an end both at 300 is an error, which keeps
  // the width of the fog band above zero.
  if (t.fogEndM <= t.fogStartM) o.errors().Add(o.Field("fogEndM"), "must be beyond fogStartM");
  t.sunDirection = o.Vec3("sunDirection", t.sunDirection, true);
  if (t.sunDirection.y <= 0.02f) o.errors().Add(o.Field("sunDirection"), "must point above the horizon (y > 0)");
  t.sunColor = o.Colour("sunColor", t.sunColor, true);
  t.ambient = o.Colour("ambient", t.ambient, true);
  t.cloudCover = o.Float("cloudCover", t.cloudCover, 0, 1);
  {
    Obj p = o.Child("palette", true);
    GroundPalette& g = t.palette;
    g.grass = p.Colour("grass", g.grass, true);
    g.grassAlt = p.Colour("grassAlt", g.grassAlt, true);
    g.dirt = p.Colour("dirt", g.dirt, true);
    g.rock = p.Colour("rock", g.rock, true);
    g.snow = p.Colour("snow", g.snow);
    g.sand = p.Colour("sand", g.sand);
    g.sandBelowM = p.Float("sandBelowM", g.sandBelowM, -1000, 1000);
    g.snowAboveM = p.Float("snowAboveM", g.snowAboveM, -1000, 1000);
    g.dirtSlopeDegrees = p.Float("dirtSlopeDegrees", g.dirtSlopeDegrees, 0, 90);
    g.rockSlopeDegrees = p.Float("rockSlopeDegrees", g.rockSlopeDegrees, 0, 90);
  }
  t.trackColor = o.Colour("trackColor", t.trackColor, true);
  t.mudColor = o.Colour("mudColor", t.mudColor);
  t.waterColor = o.Colour("waterColor", t.waterColor);
  t.waterGlows = o.Bool("waterGlows", false);
  {
    Obj f = o.Child("fence");
    t.fenceColor = f.Colour("color", t.fenceColor);
    t.fenceSpacingM = f.Float("spacingM", 0, 0, 200);
    // Zero, which is also the default, is exempt from the minimum, so the accepted values are 0
    // and 3 to 200.
    if (t.fenceSpacingM > 0 && t.fenceSpacingM < 3) f.errors().Add(f.Field("spacingM"), "posts closer than 3 m");
  }
  for (Obj& p : o.Objects("props")) {
    PropLayer layer;
    layer.kind = ParsePropKind(p, "kind");
    layer.perHectare = p.Float("perHectare", 1, 0, 200, true);
    layer.minScale = p.Float("minScale", layer.minScale, 0.1f, 10);
    layer.maxScale = p.Float("maxScale", layer.maxScale, 0.1f, 10);
    if (layer.maxScale < layer.minScale) p.errors().Add(p.Field("maxScale"), "must be at least minScale");
    layer.color = p.Colour("color", layer.color, true);
    layer.trunkColor = p.Colour("trunkColor", layer.trunkColor);
    layer.clearanceM = p.Float("clearanceM", layer.clearanceM, 0, 200);
    layer.solid = p.Bool("solid", true);
    // Layers keep the file's order, which matters because a placed prop refers to its layer by
    // index.
    t.props.push_back(layer);
  }
}

// Features placed along the track cannot get their centre here. They are stored without one and
// noted in routeFeatures for ResolvePlaces to finish.
void ReadTerrain(Obj o, TerrainParams& t, std::vector<std::pair<size_t, PlaceSpec>>& routeFeatures) {
  // The upper limit is the largest 32-bit signed int, so the value is read as an int and the cast
  // to unsigned cannot change it.
  t.seed = static_cast<uint32_t>(o.Int("seed", 1, 0, 2147483647, true));
  t.cells = o.Int("cells", t.cells, 64, 1024);
  // A power of two has a single bit set, which subtracting one clears: 256 & 255 is 0, but 300 &
  // 299 is 296. With the range above, that leaves 64, 128, 256, 512 and 1024.
  if (t.cells & (t.cells - 1)) o.errors().Add(o.Field("cells"), "must be a power of two");
  t.cellSizeM = o.Float("cellSizeM", t.cellSizeM, 0.5f, 4.0f);
  t.baseHeightM = o.Float("baseHeightM", t.baseHeightM, -500, 500);
  t.rimHeightM = o.Float("rimHeightM", t.rimHeightM, 0, 300);
  t.rimWidthM = o.Float("rimWidthM", t.rimWidthM, 0, 1000);
  {
    Obj n = o.Child("noise", true);
    NoiseParams& p = t.noise;
    p.amplitudeM = n.Float("amplitudeM", p.amplitudeM, 0, 200);
    p.wavelengthM = n.Float("wavelengthM", p.wavelengthM, 10, 5000);
    p.octaves = n.Int("octaves", p.octaves, 1, 8);
    p.persistence = n.Float("persistence", p.persistence, 0, 1);
    p.lacunarity = n.Float("lacunarity", p.lacunarity, 1.2f, 4);
    p.ridged = n.Float("ridged", p.ridged, 0, 1);
    p.warpM = n.Float("warpM", p.warpM, 0, 500);
  }
  {
    Obj k = o.Child("track", true);
    TrackShape& s = t.track;
    s.widthM = k.Float("widthM", s.widthM, 6, 40, true);
    s.shoulderM = k.Float("shoulderM", s.shoulderM, 2, 60);
    s.bankRatio = k.Float("bankRatio", s.bankRatio, 0.5f, 10);
    s.maxGradePercent = k.Float("maxGradePercent", s.maxGradePercent, 1, 30);
    s.smoothingM = k.Float("smoothingM", s.smoothingM, 4, 400);
  }
  for (Obj& f : o.Objects("features")) {
    Feature feat;
    const std::string type = f.String("type", "", true);
    bool known = false;
    for (FeatureKind k : {FeatureKind::Hill, FeatureKind::Plateau, FeatureKind::Ridge, FeatureKind::Lake,
                          FeatureKind::Mud, FeatureKind::Ford, FeatureKind::Bridge})
      if (type == FeatureKindName(k)) feat.kind = k, known = true;
    if (!known) {
      f.errors().Add(f.Field("type"),
                     "\"" + type + "\" is not a feature (hill, plateau, ridge, lake, mud, ford, bridge)");
      // Without a kind there is no telling which fields to expect, so the rest of this feature is
      // passed over.
      continue;
    }
    const bool alongTrack = feat.kind == FeatureKind::Ford || feat.kind == FeatureKind::Bridge;
    // Kinds share the same two numbers under different field names. For a lake, mud, ford or
    // bridge, heightM holds a depth as a positive number, while for a hill, plateau or ridge it is
    // a height that may be negative.
    switch (feat.kind) {
      case FeatureKind::Hill:
      case FeatureKind::Plateau:
        feat.radiusM = f.Float("radiusM", 50, 2, 2000, true);
        feat.heightM = f.Float("heightM", 10, -300, 300, true);
        break;
      case FeatureKind::Ridge:
        // A ridge is given by its two ends, so it takes neither "atM" nor "center" and skips the
        // placing step after the switch.
        feat.center = f.Vec2("from", {0, 0}, true);
        feat.end = f.Vec2("to", {0, 0}, true);
        feat.radiusM = f.Float("radiusM", 30, 2, 1000, true);
        feat.heightM = f.Float("heightM", 10, -300, 300, true);
        break;
      case FeatureKind::Lake:
        feat.radiusM = f.Float("radiusM", 40, 5, 1000, true);
        feat.heightM = f.Float("depthM", 4, 0.5f, 100, true);
        break;
      case FeatureKind::Mud:
        feat.radiusM = f.Float("radiusM", 8, 1, 200, true);
        feat.heightM = f.Float("depthM", 0.25f, 0, 2);
        break;
      case FeatureKind::Ford:
        // Half the length is stored, measured from the middle: a ford 20 m long has radiusM 10.
        // Bridges do the same.
        feat.radiusM = 0.5f * f.Float("lengthM", 20, 4, 200, true);
        feat.heightM = f.Float("depthM", 0.4f, 0.1f, 1.0f);
        break;
      case FeatureKind::Bridge:
        feat.radiusM = 0.5f * f.Float("lengthM", 24, 6, 120, true);
        feat.heightM = f.Float("depthM", 6, 2, 60);
        break;
    }
    // Features keep the file's order, so messages about features[i] point at the i-th one in the file.
    if (feat.kind != FeatureKind::Ridge && (alongTrack || f.Has("atM"))) {
      feat.onRoute = true;
      PlaceSpec profile;
      profile.field = f.path();
      profile.byDistance = true;
      // Required, so a ford or bridge lacking it is reported here; other kinds reach this line
      // only when the file has the field.
      profile.atM = f.Float("atM", 0, -kBig, kBig, true);
      // Fords and bridges stay on the centre line, so an "offsetM" is not read for them.
      feat.offsetM = alongTrack ? 0.0f : f.Float("offsetM", 0, -500, 500);
      // The size before the push_back below is the index this feature is about to get. An index is
      // kept rather than a pointer because the vector may move its elements as it grows.
      routeFeatures.emplace_back(t.features.size(), profile);
    } else if (feat.kind != FeatureKind::Ridge) {
      feat.center = f.Vec2("center", {0, 0}, true);
    }
    t.features.push_back(feat);
  }
}

// The route's control points, each inside the terrain and all together at most kMaxRouteLengthM long: the
// curve is sampled every few metres and checked against itself, so its size must be bounded before it is made.
void ReadRoute(Obj r, const TerrainParams& terrain, std::vector<glm::vec2>& points) {
  const json* pts = r.Get("points", true);
  if (!pts) return;
  if (!pts->is_array() || pts->size() < 3 || pts->size() > kMaxRoutePoints) {
    r.errors().Add(r.Field("points"), "must be an array of 3 to " + std::to_string(kMaxRoutePoints) + " [x, z] points");
    return;
  }
  // The terrain is centred on the origin, so one 1024 m wide accepts coordinates from -512 to 512,
  // edges included.
  const float half = terrain.SizeM() * 0.5f;
  float lengthM = 0.0f;
  for (size_t i = 0; i < pts->size(); ++i) {
    const json& p = (*pts)[i];
    const std::string field = r.Field("points") + "[" + std::to_string(i) + "]";
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
      r.errors().Add(field, "must be [x, z]");
      // A bad point is left out and the loop goes on, so one run names each bad point. The gap
      // does no harm, as the recorded error stops the load before a Route is built.
      continue;
    }
    const double x = p[0].get<double>(), z = p[1].get<double>();
    // Written as a negated test so that a value that is not a number would fail it too.
    if (!(std::abs(x) <= half && std::abs(z) <= half)) {
      r.errors().Add(field, "[" + Num(x) + ", " + Num(z) + "] is outside the terrain (+-" + Num(half) + " m)");
      continue;
    }
    const glm::vec2 point(static_cast<float>(x), static_cast<float>(z));
    // Sums the straight lines between accepted points. The curve through them is at least that
    // long, so this is a cheap lower estimate made before any sampling.
    if (!points.empty()) lengthM += std::hypot(point.x - points.back().x, point.y - points.back().y);
    points.push_back(point);
  }
  if (lengthM > kMaxRouteLengthM)
    r.errors().Add(r.Field("points"), "the route is " + Num(std::round(lengthM)) + " m long (at most " +
                                          Num(kMaxRouteLengthM) + " m)");
}

// The places a file gives by distance along the route or by position, resolved once the route is known.
struct PlaceSpecs {
  std::vector<std::pair<size_t, PlaceSpec>> routeFeatures;  // index into terrain.features, place
  PlaceSpec start, finish;
  // checkpoints and ramps run parallel to the vectors of the same name in LevelData: entry i here
  // is the place of entry i there. Both must be appended to together.
  std::vector<PlaceSpec> checkpoints, markers, ramps;
  // Zero means that no spacing was asked for.
  float wrongWayEveryM = 0.0f;
};

// The gates: start, checkpoints, the wrong-way markers (spaced or listed) and the finish.
void ReadGates(Obj& o, LevelData& level, PlaceSpecs& places) {
  FieldErrors& errors = o.errors();
  {
    Obj s = o.Child("start", true);
    places.start = ReadPlace(s, true);
  }
  level.startGateAheadM = o.Float("startGateAheadM", level.startGateAheadM, 4, 100);
  for (Obj& c : o.Objects("checkpoints", true)) {
    Checkpoint cp;
    places.checkpoints.push_back(ReadPlace(c, true));
    cp.widthM = c.Float("widthM", cp.widthM, 4, 60);
    // The wide range lets negative values through so that the next line can report them in plainer
    // words.
    cp.timeToAdd = c.Float("timeToAdd", cp.timeToAdd, -1e4f, 1e4f, true);
    if (cp.timeToAdd < 0) errors.Add(c.Field("timeToAdd"), "must be 0 or more");
    level.checkpoints.push_back(cp);
  }
  if (o.Has("wrongWay")) {
    // The JSON type picks the form: an object gives a spacing, an array lists the places. An empty
    // array leaves both the list and the spacing unset, which results in no markers, just like
    // leaving the key out.
    const json* w = o.Get("wrongWay", false);
    if (w->is_object()) {
      Obj ww(w, "wrongWay", errors);
      places.wrongWayEveryM = ww.Float("everyM", 150, 30, 5000, true);
    } else if (w->is_array()) {
      for (Obj& m : o.Objects("wrongWay")) places.markers.push_back(ReadPlace(m, true));
    } else {
      errors.Add("wrongWay", "must be {\"everyM\": metres} or an array of places");
    }
  }
  Obj f = o.Child("finish", true);
  places.finish = ReadPlace(f, true);
  level.finishWidthM = f.Float("widthM", level.finishWidthM, 6, 80);
}

// What is on the track besides the gates: the failure zones and the ramps.
void ReadZonesAndRamps(Obj& o, LevelData& level, PlaceSpecs& places) {
  for (Obj& z : o.Objects("failureZones")) {
    FailureZone zone;
    const std::string kind = z.String("kind", "", true);
    bool known = false;
    for (ZoneKind k : {ZoneKind::Water, ZoneKind::Cliff, ZoneKind::Bounds, ZoneKind::Lava})
      if (kind == ZoneKindName(k)) zone.kind = k, known = true;
    // Unlike an unknown feature, a zone of unknown kind is read to the end, because its fields are
    // the same for every kind.
    if (!known) z.errors().Add(z.Field("kind"), "\"" + kind + "\" is not a zone kind (water, cliff, bounds, lava)");
    zone.centerM = z.Vec3("center", zone.centerM, true);
    zone.sizeM = z.Vec3("size", zone.sizeM, true);
    if (zone.sizeM.x <= 0 || zone.sizeM.y <= 0 || zone.sizeM.z <= 0)
      z.errors().Add(z.Field("size"), "every side must be positive");
    zone.yawDeg = z.Float("yawDeg", 0, -720, 720);
    level.failureZones.push_back(zone);
  }
  for (Obj& r : o.Objects("ramps")) {
    StuntRamp ramp;
    places.ramps.push_back(ReadPlace(r, true));
    ramp.offsetM = r.Float("offsetM", 0, -50, 50);
    ramp.widthM = r.Float("widthM", ramp.widthM, 2, 30);
    ramp.lengthM = r.Float("lengthM", ramp.lengthM, 3, 40);
    ramp.heightM = r.Float("heightM", ramp.heightM, 0.2f, 6);
    ramp.zoneLengthM = r.Float("zoneLengthM", ramp.zoneLengthM, 4, 120);
    level.ramps.push_back(ramp);
  }
}

// The field: the racing lines, the opponents on them and the pool their names are drawn from.
void ReadField(Obj& o, LevelData& level) {
  FieldErrors& errors = o.errors();
  for (Obj& l : o.Objects("racingLines", true)) {
    RacingLine line;
    // Unnamed lines are numbered from 0, so the first becomes line0, whereas unnamed opponents
    // below count from 1.
    line.name = l.String("name", "line" + std::to_string(level.racingLines.size()), false, kMaxNameCharacters);
    line.offsetM = l.Float("offsetM", 0, -40, 40);
    line.spacingM = l.Float("spacingM", line.spacingM, 2, 50);
    level.racingLines.push_back(line);
  }
  for (Obj& p : o.Objects("opponents", true)) {
    Opponent op;
    op.name = p.String("name", "Opponent " + std::to_string(level.opponents.size() + 1), false, kMaxNameCharacters);
    op.car = p.Int("car", 0, 0, 99, true);
    op.skill = p.Float("skill", op.skill, 0, 1, true);
    op.line = p.Int("line", 0, 0, 99);
    level.opponents.push_back(op);
  }
  const json* names = o.Get("driverNames", false);
  if (!names) return;
  // A list that is too long is refused whole, before its entries are looked at.
  if (!names->is_array() || names->size() > kMaxDriverNames) {
    errors.Add("driverNames", "must be an array of at most " + std::to_string(kMaxDriverNames) + " strings");
    return;
  }
  for (size_t i = 0; i < names->size(); ++i) {
    const json& name = (*names)[i];
    // The type test must come first, since get_ref throws on a value that is not a string. The
    // limit uses CharacterCount because size() counts bytes, and an accented letter takes two of
    // them in UTF-8.
    if (name.is_string() && !name.get_ref<const std::string&>().empty() &&
        mud::data::CharacterCount(name.get_ref<const std::string&>()) <= kMaxDriverNameCharacters)
      level.driverNames.push_back(name.get<std::string>());
    else
      errors.Add("driverNames[" + std::to_string(i) + "]",
                 "must be a name of 1 to " + std::to_string(kMaxDriverNameCharacters) + " characters");
  }
}

// All four times are required. The failed and complete times may be 0, but the start and level
// times may not.
void ReadTiming(Obj t, Timing& tm) {
  tm.gameStartTime = t.Float("gameStartTime", tm.gameStartTime, 0.5f, 30, true);
  tm.levelTime = t.Float("levelTime", tm.levelTime, 5, 3600, true);
  tm.levelFailedTime = t.Float("levelFailedTime", tm.levelFailedTime, 0, 30, true);
  tm.levelCompleteTime = t.Float("levelCompleteTime", tm.levelCompleteTime, 0, 30, true);
}

// Every place against the route: the gates, the ramps, the route features, and the wrong-way markers,
// listed or spaced evenly between start and finish clear of the gates (so a marker never sits inside one).
void ResolvePlaces(LevelData& level, const PlaceSpecs& places, const Route& route, FieldErrors& errors) {
  // The gates come first because the spacing of the markers at the end reads their distances.
  level.start = Resolve(places.start, route, errors);
  level.finish = Resolve(places.finish, route, errors);
  for (size_t i = 0; i < places.checkpoints.size(); ++i)
    level.checkpoints[i].place = Resolve(places.checkpoints[i], route, errors);
  for (size_t i = 0; i < places.ramps.size(); ++i) level.ramps[i].place = Resolve(places.ramps[i], route, errors);
  for (const auto& [index, profile] : places.routeFeatures) {
    Feature& feat = level.terrain.features[index];
    const TrackPlace p = Resolve(profile, route, errors);
    // Replaces whatever the file gave with the distance from the start, so later code need not
    // handle negative values.
    feat.atM = p.atM;
    // The offset is taken across the track's heading at that place: a positive one moves the
    // centre to the right, a negative one to the left.
    feat.center = p.positionM + RightOf(ForwardFromHeading(p.headingDeg)) * feat.offsetM;
  }
  // Listed markers are used as they stand, without the clearance test that spaced ones go through.
  if (!places.markers.empty()) {
    for (const PlaceSpec& s : places.markers) level.wrongWayMarkers.push_back(Resolve(s, route, errors));
    return;
  }
  if (places.wrongWayEveryM <= 0) return;
  std::vector<float> gates{level.start.atM, level.finish.atM};
  for (const Checkpoint& c : level.checkpoints) gates.push_back(c.place.atM);
  // The first marker sits half a spacing past the start, and the last must be more than 20 m
  // before the finish. With the start at 10, the finish at 1000 and a spacing of 150 the
  // candidates are 85, 235, 385, 535, 685 and 835; the next, 985, is past 980. A finish before the
  // start gives none.
  for (float d = level.start.atM + places.wrongWayEveryM * 0.5f; d < level.finish.atM - 20.0f; d += places.wrongWayEveryM) {
    bool clear = true;
    // A candidate within 15 m of a gate is dropped, not moved: a checkpoint at 390 removes the
    // marker at 385 and leaves the others where they were.
    for (float g : gates) clear = clear && std::abs(g - d) > 15.0f;
    if (!clear) continue;
    level.wrongWayMarkers.push_back({route.PointAt(d), route.HeadingAt(d), d});
  }
}

}  // namespace

// Bad content comes back as messages in the result, and level stays unset on every early return.
// Errors added through the FieldErrors object land in result.errors, so testing that list covers
// everything the readers reported.
LevelLoadResult ParseLevel(std::string_view text, const std::string& fileName) {
  LevelLoadResult result;
  mud::data::FieldErrors errors(fileName, mud::data::Policy::kStrict, result.errors);
  json root;
  if (mud::data::ParseFailure failure; !mud::data::ParseJson(text, root, failure)) {
    errors.Add(failure.field, failure.problem);
    return result;
  }
  if (!root.is_object()) {
    errors.Add("(file)", "must hold one JSON object");
    return result;
  }

  LevelData level;
  level.fileName = fileName;
  PlaceSpecs places;
  {
    // The braces around this object matter: its unknown keys are reported when it goes out of
    // scope, which has to happen before the error test that follows.
    Obj o(&root, "", errors);
    const int format = o.Int("format", kLevelFormat, 1, 1000, true);
    // Reading carries on after a mismatch, so a file in another format may bring further messages
    // with this one.
    if (format != kLevelFormat) errors.Add("format", "this game reads format " + std::to_string(kLevelFormat));
    level.number = o.Int("number", 1, 1, 99, true);
    level.name = o.String("name", "", true, kMaxNameCharacters);
    ReadTheme(o.Child("theme", true), level.theme);
    // Must run before ReadRoute, which tests the control points against the terrain's size.
    ReadTerrain(o.Child("terrain", true), level.terrain, places.routeFeatures);
    ReadRoute(o.Child("route", true), level.terrain, level.routeControlM);
    ReadGates(o, level, places);
    ReadZonesAndRamps(o, level, places);
    ReadField(o, level);
    ReadTiming(o.Child("timing", true), level.timing);
  }  // unknown top-level keys are reported here
  if (!result.errors.empty()) return result;  // places cannot be resolved against a broken route

  // Serves this function's resolving and checking only; the level itself carries the control
  // points.
  const Route route(level.routeControlM);
  // Points closer than 1 cm to the one before are dropped by Route, so a list repeating a single
  // point passes ReadRoute but ends here.
  if (route.Empty() || route.LengthM() < 50.0f) {
    errors.Add("route.points", "the route is shorter than 50 m");
    return result;
  }
  ResolvePlaces(level, places, route, errors);
  // A place that failed to resolve holds defaults, which would only set off misleading messages in
  // CheckLevel.
  if (!result.errors.empty()) return result;

  // These messages are added as they come, without passing through FieldErrors, so nothing here
  // puts the file name in front of them.
  for (const std::string& e : CheckLevel(level, route)) result.errors.push_back(e);
  if (result.errors.empty()) result.level = std::move(level);
  return result;
}

LevelLoadResult LoadLevelFile(const std::string& path) {
  // With no slash in the path, find_last_of gives npos, and adding one wraps to 0, so the whole
  // path serves as the name.
  const std::string fileName = path.substr(path.find_last_of('/') + 1);
  const mud::FileText file = mud::ReadRegularFile(path, kMaxLevelFileBytes);
  if (!file.ok) {
    LevelLoadResult r;
    // Built by hand in the form the other messages have, as no FieldErrors exists until ParseLevel
    // runs.
    r.errors.push_back(fileName + ": (file): cannot be read from " + path + " (" + file.error + ")");
    return r;
  }
  return ParseLevel(file.text, fileName);
}

}  // namespace game::levels
