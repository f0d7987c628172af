/*
 * Turns the text of a cars file into car profiles that can be driven even when parts of it cannot
 * be used, and works out torque and a fingerprint from a finished profile. LoadCarProfiles fetches
 * the text and ParseCarProfiles parses it, car by car if the whole is refused. The readers below
 * it share one error collector that writes into the result's own list, and hand down a path such
 * as cars[2].engine so messages name the place. A bad value is replaced at the smallest level that
 * works: field, list, group, car, then the whole list. The torque and fingerprint functions read
 * only the profile they are given.
 */
#include "packages/vehicle/car_profile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "engine/core/file_io.h"
#include "engine/data/json_reader.h"

namespace mud::vehicle {

namespace {

using nlohmann::json;

// Searched in both directions, by BodyStyleName and ParseBodyStyle, and listed in the error for an
// unknown style. A style without a row here could not be chosen in the file and would be written
// as "rally_hatch".
constexpr std::array<std::pair<BodyStyle, std::string_view>, 6> kStyleNames{{
    {BodyStyle::Buggy, "buggy"},
    {BodyStyle::Pickup, "pickup"},
    {BodyStyle::RallyHatch, "rally_hatch"},
    {BodyStyle::Jeep, "jeep"},
    {BodyStyle::MonsterTruck, "monster_truck"},
    {BodyStyle::Sports, "sports"},
}};

using data::JsonObject;

std::string Fmt(float v) { return data::NumberText(v); }

// Names are drawn in the garage and over the cars.
constexpr size_t kMaxNameCharacters = 24;
constexpr size_t kMaxTaglineCharacters = 64;  // one line under the car's name in the garage
// Limits both ways of reading the cars array, the normal one and the one car at a time.
constexpr size_t kMaxCars = 64;
// Far above the shipped file (a few kilobytes).
constexpr size_t kMaxFileBytes = 1u << 20;

// A plausible curve scaled to the engine: with idle 900 and redline 7000 the points fall at 900,
// 2800, 4550, 5950 and 7000 rpm, with full torque at 4550.
std::vector<TorquePoint> DefaultCurve(float idleRpm, float redlineRpm) {
  const float r = redlineRpm;
  return {{idleRpm, 0.55f}, {0.4f * r, 0.85f}, {0.65f * r, 1.0f}, {0.85f * r, 0.95f}, {r, 0.8f}};
}

EngineSpec ReadEngine(JsonObject& o, const EngineSpec& def) {
  EngineSpec e;
  e.powerKw = o.Float("powerKw", def.powerKw, 10.0f, 2000.0f, true);
  e.idleRpm = o.Float("idleRpm", def.idleRpm, 300.0f, 3000.0f, true);
  e.redlineRpm = o.Float("redlineRpm", def.redlineRpm, 2000.0f, 20000.0f, true);
  // Each rpm has passed its own range by now, but the pair can still clash: idle 2500 with redline
  // 3000 leaves only 500 between them, so the redline becomes 6500. This comes before the curve
  // because the standard curve is built from both values.
  if (e.redlineRpm < e.idleRpm + 1000.0f) {
    o.errors().Add(o.Field("redlineRpm"), "must be at least 1000 above idleRpm", Fmt(e.idleRpm + 4000.0f));
    e.redlineRpm = e.idleRpm + 4000.0f;
  }
  // The curve is taken whole or not at all. One bad point discards the rest, since a curve with a
  // hole in it would have a different shape and so a different peak torque.
  const json* curve = o.Get("torqueCurve", false);
  bool good = curve && curve->is_array() && curve->size() >= 2 && curve->size() <= 64;
  std::string problem = curve ? "must be an array of 2 to 64 [rpm, factor] pairs" : "missing";
  if (good) {
    for (size_t i = 0; i < curve->size() && good; ++i) {
      const json& p = (*curve)[i];
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
        good = false;
        problem = "point " + std::to_string(i) + " must be [rpm, factor], got " + data::Describe(p);
        break;
      }
      const double rpm = p[0].get<double>(), factor = p[1].get<double>();
      if (!(factor > 0.0 && factor <= 1.5)) {
        good = false;
        problem = "point " + std::to_string(i) + " factor must be in (0, 1.5], got " + data::Describe(p[1]);
      } else if (!(rpm >= 0.0 && rpm <= 30000.0)) {
        good = false;
        problem = "point " + std::to_string(i) + " rpm must be between 0 and 30000, got " + data::Describe(p[0]);
      } else if (!e.torqueCurve.empty() && !(rpm > e.torqueCurve.back().rpm)) {
        good = false;
        problem = "point " + std::to_string(i) + " rpm must be above the previous point's";
      }
      // A point that failed a check above is added too, which does no harm: good is then false,
      // the loop ends and the whole curve is replaced below.
      e.torqueCurve.push_back({static_cast<float>(rpm), static_cast<float>(factor)});
    }
  }
  if (!good) {
    o.errors().Add(o.Field("torqueCurve"), problem, "a standard curve");
    e.torqueCurve = DefaultCurve(e.idleRpm, e.redlineRpm);
  }
  return e;
}

// The forward ratios stand or fall together, as the torque curve does, while reverse and shift
// time are read on their own and survive a bad list. Ratios must fall strictly from gear to gear,
// so 3.4, 2.2, 2.2 is refused at index 2.
GearboxSpec ReadGears(JsonObject& o, const GearboxSpec& def) {
  GearboxSpec g;
  const json* fwd = o.Get("forward", false);
  bool good = fwd && fwd->is_array() && !fwd->empty() && fwd->size() <= 10;
  std::string problem = fwd ? "must be an array of 1 to 10 ratios" : "missing";
  if (good) {
    for (size_t i = 0; i < fwd->size(); ++i) {
      const json& r = (*fwd)[i];
      // Asking the JSON library for a number from another type throws, so anything else becomes 0
      // here and is reported by the check below.
      const double ratio = r.is_number() ? r.get<double>() : 0.0;
      if (!r.is_number() || !(ratio > 0.05) || ratio > 20.0) {
        good = false;
        problem = "ratio " + std::to_string(i) + " must be a number in (0.05, 20], got " + data::Describe(r);
        break;
      }
      if (!g.forwardRatios.empty() && !(ratio < g.forwardRatios.back())) {
        good = false;
        problem = "ratio " + std::to_string(i) + " must be lower than the gear before it";
        break;
      }
      g.forwardRatios.push_back(static_cast<float>(ratio));
    }
  }
  if (!good) {
    o.errors().Add(o.Field("forward"), problem, "the default gears");
    // Overwrites any ratios accepted before the bad one.
    g.forwardRatios = def.forwardRatios;
  }
  g.reverseRatio = o.Float("reverse", def.reverseRatio, 0.1f, 20.0f, true);
  g.shiftSeconds = o.Float("shiftSeconds", def.shiftSeconds, 0.0f, 1.0f);
  return g;
}

HandlingSpec ReadHandling(JsonObject& o, const HandlingSpec& def) {
  HandlingSpec h;
  h.steerAngleDeg = o.Float("steerAngleDeg", def.steerAngleDeg, 5.0f, 60.0f, true);
  h.highSpeedSteerFactor = o.Float("highSpeedSteerFactor", def.highSpeedSteerFactor, 0.05f, 1.0f, true);
  h.grip = o.Float("grip", def.grip, 0.2f, 3.0f, true);
  h.rearGripFactor = o.Float("rearGripFactor", def.rearGripFactor, 0.5f, 1.5f);
  h.brakeDecelG = o.Float("brakeDecelG", def.brakeDecelG, 0.2f, 3.0f, true);
  h.downforce = o.Float("downforce", def.downforce, 0.0f, 20.0f, true);
  const json* drive = o.Get("drive", false);
  // A missing or non-text value becomes the empty string, which matches no layout and so ends in
  // the error branch. The type is checked first because get throws on a mismatch.
  const std::string name = drive && drive->is_string() ? drive->get<std::string>() : "";
  if (name == "rear")
    h.drive = DriveLayout::Rear;
  else if (name == "front")
    h.drive = DriveLayout::Front;
  else if (name == "all")
    h.drive = DriveLayout::All;
  else {
    o.errors().Add(o.Field("drive"),
                   drive ? "must be \"rear\", \"front\" or \"all\", got " + data::Describe(*drive) : "missing",
                   "\"all\"");
    h.drive = DriveLayout::All;
  }
  return h;
}

SuspensionSpec ReadSuspension(JsonObject& o, const SuspensionSpec& def) {
  SuspensionSpec s;
  s.restLengthM = o.Float("restLengthM", def.restLengthM, 0.05f, 1.5f, true);
  s.travelM = o.Float("travelM", def.travelM, 0.02f, 1.5f, true);
  // Settled before the frequency, because the sag check below measures against the final travel.
  if (s.travelM > s.restLengthM) {
    o.errors().Add(o.Field("travelM"), "must not exceed restLengthM", Fmt(s.restLengthM * 0.8f));
    s.travelM = s.restLengthM * 0.8f;
  }
  s.frequencyHz = o.Float("frequencyHz", def.frequencyHz, 0.5f, 5.0f, true);
  // The car must sit on its springs, not on the bump stops.
  const float omega = 2.0f * 3.14159265f * s.frequencyHz;
  // A spring's static sag depends only on its frequency, g / omega², so the mass is not needed. At
  // 1.6 Hz omega is about 10.05 and the sag about 0.097 m.
  const float sag = 9.81f / (omega * omega);
  if (sag > 0.85f * s.travelM) {
    // The same formula solved for the frequency that sags 60% of the travel. With 0.25 m of
    // travel, 0.9 Hz would sag 0.31 m, over the 0.21 m allowed, and is raised to about 1.29 Hz,
    // which sags 0.15 m.
    const float stiffer = std::sqrt(9.81f / (0.6f * s.travelM)) / (2.0f * 3.14159265f);
    o.errors().Add(o.Field("frequencyHz"), "too soft for travelM: it would sag " + Fmt(sag) + " m", Fmt(stiffer));
    s.frequencyHz = stiffer;
  }
  s.dampingRatio = o.Float("dampingRatio", def.dampingRatio, 0.05f, 2.0f, true);
  s.antiRollNpm = o.Float("antiRollNpm", def.antiRollNpm, 0.0f, 200000.0f, true);
  return s;
}

BodySpec ReadBody(JsonObject& o, const BodySpec& def) {
  BodySpec b;
  const json* style = o.Get("style", false);
  const auto parsed = style && style->is_string() ? ParseBodyStyle(style->get<std::string>()) : std::nullopt;
  if (parsed) {
    b.style = *parsed;
  } else {
    std::string known;
    for (const auto& [s, n] : kStyleNames) known += (known.empty() ? "" : ", ") + std::string(n);
    o.errors().Add(o.Field("style"), style ? "must be one of " + known + ", got " + data::Describe(*style) : "missing",
                   "\"" + std::string(BodyStyleName(def.style)) + "\"");
    b.style = def.style;
  }
  b.lengthM = o.Float("lengthM", def.lengthM, 1.0f, 10.0f, true);
  b.widthM = o.Float("widthM", def.widthM, 0.8f, 4.0f, true);
  b.heightM = o.Float("heightM", def.heightM, 0.3f, 4.0f, true);
  b.wheelRadiusM = o.Float("wheelRadiusM", def.wheelRadiusM, 0.15f, 1.5f, true);
  b.wheelWidthM = o.Float("wheelWidthM", def.wheelWidthM, 0.05f, 1.0f, true);
  // The upper limits here and for the track use the length and width just read, so those two must
  // be read first.
  b.wheelbaseM = o.Float("wheelbaseM", def.wheelbaseM, 0.5f, b.lengthM, true);
  b.trackM = o.Float("trackM", def.trackM, 0.5f, b.widthM + 1.0f, true);
  b.groundClearanceM = o.Float("groundClearanceM", def.groundClearanceM, 0.05f, 2.0f, true);
  b.comHeightM = o.Float("comHeightM", def.comHeightM, 0.1f, 3.0f, true);
  return b;
}

// A group of fields (engine, gears, ...): when it is missing or not an object, it is reported once and the
// caller takes the whole group from the default car rather than reporting each of its fields.
bool ReadGroup(JsonObject& car, const char* key, const std::function<void(JsonObject&)>& read) {
  const json* v = car.Get(key, false);
  if (!v || !v->is_object()) {
    car.errors().Add(car.Field(key), v ? "must be an object, got " + data::Describe(*v) : "missing",
                     "the default " + std::string(key));
    return false;
  }
  // The group carries its full path, so an error inside it reads like cars[2].engine.powerKw.
  JsonObject group(v, car.Field(key), car.errors());
  read(group);
  return true;
}

CarProfile ReadCar(JsonObject& o) {
  const CarProfile def = DefaultCarProfile();
  // Starts as a full copy of the default car. A group that ReadGroup rejects never runs its lambda
  // and simply keeps these values, which is why its result can be ignored below.
  CarProfile c = def;
  c.name = o.String("name", def.name, true, kMaxNameCharacters, true);
  c.tagline = o.String("tagline", "", false, kMaxTaglineCharacters);
  c.price = o.Int("price", 0, 0, 10'000'000, true);
  c.massKg = o.Float("massKg", def.massKg, 200.0f, 10000.0f, true);
  c.topSpeedKmh = o.Float("topSpeedKmh", def.topSpeedKmh, 30.0f, 400.0f, true);
  ReadGroup(o, "engine", [&](JsonObject& g) { c.engine = ReadEngine(g, def.engine); });
  ReadGroup(o, "gears", [&](JsonObject& g) { c.gearbox = ReadGears(g, def.gearbox); });
  ReadGroup(o, "handling", [&](JsonObject& g) { c.handling = ReadHandling(g, def.handling); });
  ReadGroup(o, "suspension", [&](JsonObject& g) { c.suspension = ReadSuspension(g, def.suspension); });
  ReadGroup(o, "body", [&](JsonObject& g) { c.body = ReadBody(g, def.body); });
  ReadGroup(o, "nitro", [&](JsonObject& g) {
    c.nitroForceN = g.Float("forceN", def.nitroForceN, 0.0f, 50000.0f, true);
  });
  ReadGroup(o, "colours", [&](JsonObject& g) {
    c.colours.body = g.Colour("body", def.colours.body, true);
    c.colours.accent = g.Colour("accent", def.colours.accent, true);
    c.colours.wheels = g.Colour("wheels", def.colours.wheels, false);
  });
  return c;
}

}  // namespace

// The returned view points at a string literal, so it stays valid for the whole run.
std::string_view BodyStyleName(BodyStyle style) {
  for (const auto& [s, n] : kStyleNames)
    if (s == style) return n;
  return "rally_hatch";
}

// The match is exact, capitals included; the caller decides what replaces an unknown name.
std::optional<BodyStyle> ParseBodyStyle(std::string_view name) {
  for (const auto& [s, n] : kStyleNames)
    if (n == name) return s;
  return std::nullopt;
}

// Only the lists need filling in, since the other fields have their defaults in the structs. The
// curve is built from those default rpm values, so changing them moves the curve along.
CarProfile DefaultCarProfile() {
  CarProfile c;
  c.name = "Car";
  c.engine.torqueCurve = DefaultCurve(c.engine.idleRpm, c.engine.redlineRpm);
  c.gearbox.forwardRatios = {3.4f, 2.2f, 1.6f, 1.25f, 1.0f};
  return c;
}

namespace {

// Appends to out.cars one car per array element, in order, so a car keeps its index even when an
// earlier one is unusable. A missing, empty or oversized array gives a single default car instead.
void ReadCars(const json* doc, data::FieldErrors& errors, CarProfileList& out) {
  const json* cars = doc && doc->is_object() && doc->contains("cars") ? &doc->at("cars") : nullptr;
  if (!cars || !cars->is_array() || cars->empty() || cars->size() > kMaxCars) {
    errors.Add("cars", "must be a non-empty array of at most " + std::to_string(kMaxCars) + " car objects",
               "the default car");
    out.cars.push_back(DefaultCarProfile());
    return;
  }
  for (size_t i = 0; i < cars->size(); ++i) {
    const std::string path = "cars[" + std::to_string(i) + "]";
    const json& car = (*cars)[i];
    if (!car.is_object()) {
      errors.Add(path, "must be an object, got " + data::Describe(car), "the default car");
      out.cars.push_back(DefaultCarProfile());
      continue;
    }
    JsonObject o(&car, path, errors);
    out.cars.push_back(ReadCar(o));
  }
}

// A file the JSON reader refuses as a whole: when its cars array can still be told apart, each car is read
// on its own, so a car that cannot be read is the default car in its own place and costs no other car.
bool ReadCarsOneByOne(std::string_view jsonText, const data::ParseFailure& whole, data::FieldErrors& errors,
                      CarProfileList& out) {
  std::vector<std::string_view> elements;
  // Returning false here leaves out and errors untouched, so the caller can still report the
  // original failure and add its own default car.
  if (!data::SplitTopLevelArray(jsonText, "cars", kMaxCars, elements) || elements.empty()) return false;
  // Compared after the loop to tell whether any car explained the refusal.
  const size_t errorsBefore = errors.count();
  for (size_t i = 0; i < elements.size(); ++i) {
    const std::string path = "cars[" + std::to_string(i) + "]";
    json car;
    data::ParseFailure failure;
    if (!data::ParseJson(elements[i], car, failure)) {
      // Gives the best position known. Each element is a view into jsonText, so its start plus the
      // failure's byte is the position in the whole file: an element starting at byte 120 that
      // fails at its byte 15 is reported at byte 135. Without a byte, a field name is joined to
      // the path, with a dot unless it starts with a bracket.
      std::string field = path;
      if (failure.byte != std::string_view::npos)
        field += ", " + data::LineAndColumn(jsonText, static_cast<size_t>(elements[i].data() - jsonText.data()) + failure.byte);
      else if (failure.field != "(file)")
        field += (failure.field.front() == '[' ? "" : ".") + failure.field;
      errors.Add(field, failure.problem, "the default car");
      out.cars.push_back(DefaultCarProfile());
      continue;
    }
    if (!car.is_object()) {
      errors.Add(path, "must be an object, got " + data::Describe(car), "the default car");
      out.cars.push_back(DefaultCarProfile());
      continue;
    }
    JsonObject o(&car, path, errors);
    out.cars.push_back(ReadCar(o));
  }
  // Every car read on its own: what the reader refused lies outside the cars, and is said as well.
  if (errors.count() == errorsBefore) errors.Add(whole.field, whole.problem, "the cars read one by one");
  return true;
}

}  // namespace

CarProfileList ParseCarProfiles(std::string_view jsonText, const std::string& fileName) {
  CarProfileList out;
  // Writes straight into out.errors, so a single entry is enough to make ok() false, although the
  // cars are still usable.
  data::FieldErrors errors(fileName, data::Policy::kLenient, out.errors);
  json doc;
  if (data::ParseFailure failure; !data::ParseJson(jsonText, doc, failure)) {
    if (ReadCarsOneByOne(jsonText, failure, errors, out)) return out;
    errors.Add(failure.field, failure.problem, "the default car");
    out.cars.push_back(DefaultCarProfile());
    return out;
  }
  ReadCars(&doc, errors, out);
  return out;
}

// An unreadable file is not fatal: it gives one default car and one error. The path also serves as
// the file name in front of each message.
CarProfileList LoadCarProfiles(const std::string& path) {
  const FileText file = ReadRegularFile(path, kMaxFileBytes);
  if (!file.ok) {
    CarProfileList out;
    data::FieldErrors(path, data::Policy::kLenient, out.errors)
        .Add("(file)", "cannot be read (" + file.error + ")", "the default car");
    out.cars.push_back(DefaultCarProfile());
    return out;
  }
  return ParseCarProfiles(file.text, path);
}

float TorqueFactorAt(const EngineSpec& engine, float rpm) {
  const auto& c = engine.torqueCurve;
  if (c.empty()) return 1.0f;
  if (rpm <= c.front().rpm) return c.front().factor;
  if (rpm >= c.back().rpm) return c.back().factor;
  // The two returns above leave rpm strictly inside the curve, so hi is neither the first point
  // nor past the end, and lo exists. lo->rpm <= rpm < hi->rpm also keeps the division below from
  // being by zero. Halfway between (4550, 1.0) and (5950, 0.95), at 5250 rpm, the result is 0.975.
  const auto hi = std::upper_bound(c.begin(), c.end(), rpm, [](float r, const TorquePoint& p) { return r < p.rpm; });
  const auto lo = hi - 1;
  const float t = (rpm - lo->rpm) / (hi->rpm - lo->rpm);
  return lo->factor + (hi->factor - lo->factor) * t;
}

// Power is torque times angular speed, so its peak lies above the rpm of best torque. For the
// default car factor × rpm is greatest near 6300 rpm, at 0.9 × 6300, or about 594 rad/s; 120 kW
// divided by that gives about 202 Nm.
float PeakTorqueNm(const EngineSpec& engine) {
  // Scan the curve finely up to the redline for the rpm of peak power.
  float best = 0.0f;
  const float from = engine.idleRpm, to = engine.redlineRpm;
  for (int i = 0; i <= 400; ++i) {
    const float rpm = from + (to - from) * float(i) / 400.0f;
    best = std::max(best, TorqueFactorAt(engine, rpm) * rpm * (2.0f * 3.14159265f / 60.0f));
  }
  return best > 0.0f ? engine.powerKw * 1000.0f / best : 0.0f;
}

uint64_t DrivingFingerprint(const CarProfile& p) {
  // FNV-1a over each number's bits, in a fixed order.
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](float v) {
    uint32_t bits;
    // Copying the bits is the well-defined way to view a float as an integer. The shifts below
    // take the low byte first, so the result does not depend on the machine's byte order.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  };
  auto whole = [&add](int v) { add(static_cast<float>(v)); };
  add(p.massKg);
  add(p.topSpeedKmh);
  add(p.engine.powerKw);
  add(p.engine.idleRpm);
  add(p.engine.redlineRpm);
  // The count goes in ahead of the list, so values cannot slide from one list into the next and
  // still give the same sequence.
  whole(static_cast<int>(p.engine.torqueCurve.size()));
  for (const TorquePoint& t : p.engine.torqueCurve) {
    add(t.rpm);
    add(t.factor);
  }
  whole(static_cast<int>(p.gearbox.forwardRatios.size()));
  for (float r : p.gearbox.forwardRatios) add(r);
  add(p.gearbox.reverseRatio);
  add(p.gearbox.shiftSeconds);
  const HandlingSpec& hs = p.handling;
  // The order and set of values are part of the result: adding, removing or moving one changes the
  // fingerprints, and stored ones stop matching. The same goes for reordering DriveLayout or
  // BodyStyle, whose positions are hashed.
  for (float v : {hs.steerAngleDeg, hs.highSpeedSteerFactor, hs.grip, hs.rearGripFactor, hs.brakeDecelG, hs.downforce}) add(v);
  whole(static_cast<int>(hs.drive));
  const SuspensionSpec& s = p.suspension;
  for (float v : {s.restLengthM, s.travelM, s.frequencyHz, s.dampingRatio, s.antiRollNpm}) add(v);
  const BodySpec& b = p.body;
  whole(static_cast<int>(b.style));
  for (float v : {b.lengthM, b.widthM, b.heightM, b.wheelRadiusM, b.wheelWidthM, b.wheelbaseM, b.trackM,
                  b.groundClearanceM, b.comHeightM})
    add(v);
  add(p.nitroForceN);
  return h;
}

}  // namespace mud::vehicle
