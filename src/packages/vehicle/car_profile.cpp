#include "packages/vehicle/car_profile.h"

#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace mud::vehicle {

namespace {

using nlohmann::json;

constexpr std::array<std::pair<BodyStyle, std::string_view>, 6> kStyleNames{{
    {BodyStyle::Buggy, "buggy"},
    {BodyStyle::Pickup, "pickup"},
    {BodyStyle::RallyHatch, "rally_hatch"},
    {BodyStyle::Jeep, "jeep"},
    {BodyStyle::MonsterTruck, "monster_truck"},
    {BodyStyle::Sports, "sports"},
}};

std::string Fmt(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

std::string HexColour(const glm::vec3& c) {
  char buf[8];
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

// Reads fields of one JSON object; every problem becomes "FILE: PATH.FIELD: problem; using FALLBACK".
class FieldReader {
public:
  FieldReader(const std::string& file, std::vector<std::string>& errors) : file_(file), errors_(errors) {}

  void Error(const std::string& field, const std::string& problem, const std::string& fallback) {
    std::string line = file_ + ": " + field + ": " + problem;
    if (!fallback.empty()) line += "; using " + fallback;
    Log::Line(line);
    errors_.push_back(std::move(line));
  }

  // nullptr when missing (and reported, unless optional).
  const json* Find(const json& obj, const std::string& path, const char* key, bool required) {
    auto it = obj.find(key);
    if (it != obj.end()) return &*it;
    if (required) Error(path + "." + key, "missing", "");
    return nullptr;
  }

  float Number(const json& obj, const std::string& path, const char* key, float fallback, float lo, float hi,
               bool required = true) {
    const std::string field = path + "." + key;
    const json* v = Find(obj, path, key, false);
    if (!v) {
      if (required) Error(field, "missing", Fmt(fallback));
      return fallback;
    }
    if (!v->is_number()) {
      Error(field, "must be a number, got " + v->dump(), Fmt(fallback));
      return fallback;
    }
    const float f = v->get<float>();
    if (!std::isfinite(f) || f < lo || f > hi) {
      Error(field, "must be between " + Fmt(lo) + " and " + Fmt(hi) + ", got " + v->dump(), Fmt(fallback));
      return fallback;
    }
    return f;
  }

  int Integer(const json& obj, const std::string& path, const char* key, int fallback, int lo, int hi) {
    const std::string field = path + "." + key;
    const json* v = Find(obj, path, key, false);
    if (!v) {
      Error(field, "missing", std::to_string(fallback));
      return fallback;
    }
    if (!v->is_number_integer()) {
      Error(field, "must be a whole number, got " + v->dump(), std::to_string(fallback));
      return fallback;
    }
    const auto i = v->get<long long>();
    if (i < lo || i > hi) {
      Error(field, "must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", got " + v->dump(),
            std::to_string(fallback));
      return fallback;
    }
    return static_cast<int>(i);
  }

  std::string String(const json& obj, const std::string& path, const char* key, const std::string& fallback) {
    const std::string field = path + "." + key;
    const json* v = Find(obj, path, key, false);
    if (!v || !v->is_string() || v->get<std::string>().empty()) {
      Error(field, v ? "must be a non-empty string, got " + v->dump() : "missing", "\"" + fallback + "\"");
      return fallback;
    }
    return v->get<std::string>();
  }

  glm::vec3 Colour(const json& obj, const std::string& path, const char* key, glm::vec3 fallback, bool required) {
    const std::string field = path + "." + key;
    const json* v = Find(obj, path, key, false);
    if (!v) {
      if (required) Error(field, "missing", HexColour(fallback));
      return fallback;
    }
    unsigned r = 0, g = 0, b = 0;
    char tail = 0;
    if (!v->is_string() || v->get<std::string>().size() != 7 ||
        std::sscanf(v->get<std::string>().c_str(), "#%2x%2x%2x%c", &r, &g, &b, &tail) != 3) {
      Error(field, "must be a colour like \"#c04020\", got " + v->dump(), HexColour(fallback));
      return fallback;
    }
    return glm::vec3(float(r), float(g), float(b)) / 255.0f;
  }

  // The group object under key, or nullptr (reported once) when missing or not an object: the caller then
  // takes the whole group from the default car rather than reporting each of its fields.
  const json* Group(const json& obj, const std::string& path, const char* key) {
    const json* v = Find(obj, path, key, false);
    if (!v || !v->is_object()) {
      Error(path + "." + key, v ? "must be an object, got " + v->dump() : "missing", "the default " + std::string(key));
      return nullptr;
    }
    return v;
  }

private:
  const std::string& file_;
  std::vector<std::string>& errors_;
};

std::vector<TorquePoint> DefaultCurve(float idleRpm, float redlineRpm) {
  const float r = redlineRpm;
  return {{idleRpm, 0.55f}, {0.4f * r, 0.85f}, {0.65f * r, 1.0f}, {0.85f * r, 0.95f}, {r, 0.8f}};
}

EngineSpec ReadEngine(FieldReader& in, const json& obj, const std::string& path, const EngineSpec& def) {
  EngineSpec e;
  e.powerKw = in.Number(obj, path, "powerKw", def.powerKw, 10.0f, 2000.0f);
  e.idleRpm = in.Number(obj, path, "idleRpm", def.idleRpm, 300.0f, 3000.0f);
  e.redlineRpm = in.Number(obj, path, "redlineRpm", def.redlineRpm, 2000.0f, 20000.0f);
  if (e.redlineRpm < e.idleRpm + 1000.0f) {
    in.Error(path + ".redlineRpm", "must be at least 1000 above idleRpm", Fmt(e.idleRpm + 4000.0f));
    e.redlineRpm = e.idleRpm + 4000.0f;
  }
  const std::string field = path + ".torqueCurve";
  const json* curve = in.Find(obj, path, "torqueCurve", false);
  bool good = curve && curve->is_array() && curve->size() >= 2;
  std::string problem = curve ? "must be an array of at least two [rpm, factor] pairs" : "missing";
  if (good) {
    for (size_t i = 0; i < curve->size() && good; ++i) {
      const json& p = (*curve)[i];
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
        good = false;
        problem = "point " + std::to_string(i) + " must be [rpm, factor], got " + p.dump();
        break;
      }
      const TorquePoint tp{p[0].get<float>(), p[1].get<float>()};
      if (!(tp.factor > 0.0f && tp.factor <= 1.5f)) {
        good = false;
        problem = "point " + std::to_string(i) + " factor must be in (0, 1.5], got " + p[1].dump();
      } else if (!e.torqueCurve.empty() && !(tp.rpm > e.torqueCurve.back().rpm)) {
        good = false;
        problem = "point " + std::to_string(i) + " rpm must be above the previous point's";
      }
      e.torqueCurve.push_back(tp);
    }
  }
  if (!good) {
    in.Error(field, problem, "a standard curve");
    e.torqueCurve = DefaultCurve(e.idleRpm, e.redlineRpm);
  }
  return e;
}

GearboxSpec ReadGears(FieldReader& in, const json& obj, const std::string& path, const GearboxSpec& def) {
  GearboxSpec g;
  const json* fwd = in.Find(obj, path, "forward", false);
  bool good = fwd && fwd->is_array() && !fwd->empty() && fwd->size() <= 10;
  std::string problem = fwd ? "must be an array of 1 to 10 ratios" : "missing";
  if (good) {
    for (size_t i = 0; i < fwd->size(); ++i) {
      const json& r = (*fwd)[i];
      if (!r.is_number() || !(r.get<float>() > 0.05f) || r.get<float>() > 20.0f) {
        good = false;
        problem = "ratio " + std::to_string(i) + " must be a number in (0.05, 20], got " + r.dump();
        break;
      }
      if (!g.forwardRatios.empty() && !(r.get<float>() < g.forwardRatios.back())) {
        good = false;
        problem = "ratio " + std::to_string(i) + " must be lower than the gear before it";
        break;
      }
      g.forwardRatios.push_back(r.get<float>());
    }
  }
  if (!good) {
    in.Error(path + ".forward", problem, "the default gears");
    g.forwardRatios = def.forwardRatios;
  }
  g.reverseRatio = in.Number(obj, path, "reverse", def.reverseRatio, 0.1f, 20.0f);
  g.shiftSeconds = in.Number(obj, path, "shiftSeconds", def.shiftSeconds, 0.0f, 1.0f, false);
  return g;
}

HandlingSpec ReadHandling(FieldReader& in, const json& obj, const std::string& path, const HandlingSpec& def) {
  HandlingSpec h;
  h.steerAngleDeg = in.Number(obj, path, "steerAngleDeg", def.steerAngleDeg, 5.0f, 60.0f);
  h.highSpeedSteerFactor = in.Number(obj, path, "highSpeedSteerFactor", def.highSpeedSteerFactor, 0.05f, 1.0f);
  h.grip = in.Number(obj, path, "grip", def.grip, 0.2f, 3.0f);
  h.rearGripFactor = in.Number(obj, path, "rearGripFactor", def.rearGripFactor, 0.5f, 1.5f, false);
  h.brakeDecelG = in.Number(obj, path, "brakeDecelG", def.brakeDecelG, 0.2f, 3.0f);
  h.downforce = in.Number(obj, path, "downforce", def.downforce, 0.0f, 20.0f);
  const json* drive = in.Find(obj, path, "drive", false);
  const std::string name = drive && drive->is_string() ? drive->get<std::string>() : "";
  if (name == "rear")
    h.drive = DriveLayout::Rear;
  else if (name == "front")
    h.drive = DriveLayout::Front;
  else if (name == "all")
    h.drive = DriveLayout::All;
  else {
    in.Error(path + ".drive", drive ? "must be \"rear\", \"front\" or \"all\", got " + drive->dump() : "missing",
             "\"all\"");
    h.drive = DriveLayout::All;
  }
  return h;
}

SuspensionSpec ReadSuspension(FieldReader& in, const json& obj, const std::string& path, const SuspensionSpec& def) {
  SuspensionSpec s;
  s.restLengthM = in.Number(obj, path, "restLengthM", def.restLengthM, 0.05f, 1.5f);
  s.travelM = in.Number(obj, path, "travelM", def.travelM, 0.02f, 1.5f);
  if (s.travelM > s.restLengthM) {
    in.Error(path + ".travelM", "must not exceed restLengthM", Fmt(s.restLengthM * 0.8f));
    s.travelM = s.restLengthM * 0.8f;
  }
  s.frequencyHz = in.Number(obj, path, "frequencyHz", def.frequencyHz, 0.5f, 5.0f);
  // The car must sit on its springs, not on the bump stops.
  const float omega = 2.0f * 3.14159265f * s.frequencyHz;
  const float sag = 9.81f / (omega * omega);
  if (sag > 0.85f * s.travelM) {
    const float stiffer = std::sqrt(9.81f / (0.6f * s.travelM)) / (2.0f * 3.14159265f);
    in.Error(path + ".frequencyHz", "too soft for travelM: it would sag " + Fmt(sag) + " m", Fmt(stiffer));
    s.frequencyHz = stiffer;
  }
  s.dampingRatio = in.Number(obj, path, "dampingRatio", def.dampingRatio, 0.05f, 2.0f);
  s.antiRollNpm = in.Number(obj, path, "antiRollNpm", def.antiRollNpm, 0.0f, 200000.0f);
  return s;
}

BodySpec ReadBody(FieldReader& in, const json& obj, const std::string& path, const BodySpec& def) {
  BodySpec b;
  const json* style = in.Find(obj, path, "style", false);
  const auto parsed = style && style->is_string() ? ParseBodyStyle(style->get<std::string>()) : std::nullopt;
  if (parsed) {
    b.style = *parsed;
  } else {
    std::string known;
    for (const auto& [s, n] : kStyleNames) known += (known.empty() ? "" : ", ") + std::string(n);
    in.Error(path + ".style", style ? "must be one of " + known + ", got " + style->dump() : "missing",
             "\"" + std::string(BodyStyleName(def.style)) + "\"");
    b.style = def.style;
  }
  b.lengthM = in.Number(obj, path, "lengthM", def.lengthM, 1.0f, 10.0f);
  b.widthM = in.Number(obj, path, "widthM", def.widthM, 0.8f, 4.0f);
  b.heightM = in.Number(obj, path, "heightM", def.heightM, 0.3f, 4.0f);
  b.wheelRadiusM = in.Number(obj, path, "wheelRadiusM", def.wheelRadiusM, 0.15f, 1.5f);
  b.wheelWidthM = in.Number(obj, path, "wheelWidthM", def.wheelWidthM, 0.05f, 1.0f);
  b.wheelbaseM = in.Number(obj, path, "wheelbaseM", def.wheelbaseM, 0.5f, b.lengthM);
  b.trackM = in.Number(obj, path, "trackM", def.trackM, 0.5f, b.widthM + 1.0f);
  b.groundClearanceM = in.Number(obj, path, "groundClearanceM", def.groundClearanceM, 0.05f, 2.0f);
  b.comHeightM = in.Number(obj, path, "comHeightM", def.comHeightM, 0.1f, 3.0f);
  return b;
}

CarProfile ReadCar(FieldReader& in, const json& obj, const std::string& path) {
  const CarProfile def = DefaultCarProfile();
  CarProfile c = def;
  c.name = in.String(obj, path, "name", def.name);
  c.price = in.Integer(obj, path, "price", 0, 0, 10'000'000);
  c.massKg = in.Number(obj, path, "massKg", def.massKg, 200.0f, 10000.0f);
  c.topSpeedKmh = in.Number(obj, path, "topSpeedKmh", def.topSpeedKmh, 30.0f, 400.0f);
  if (const json* g = in.Group(obj, path, "engine")) c.engine = ReadEngine(in, *g, path + ".engine", def.engine);
  if (const json* g = in.Group(obj, path, "gears")) c.gearbox = ReadGears(in, *g, path + ".gears", def.gearbox);
  if (const json* g = in.Group(obj, path, "handling"))
    c.handling = ReadHandling(in, *g, path + ".handling", def.handling);
  if (const json* g = in.Group(obj, path, "suspension"))
    c.suspension = ReadSuspension(in, *g, path + ".suspension", def.suspension);
  if (const json* g = in.Group(obj, path, "body")) c.body = ReadBody(in, *g, path + ".body", def.body);
  if (const json* g = in.Group(obj, path, "nitro")) {
    c.nitroCapacitySeconds = in.Number(*g, path + ".nitro", "capacitySeconds", def.nitroCapacitySeconds, 0.0f, 60.0f);
    c.nitroForceN = in.Number(*g, path + ".nitro", "forceN", def.nitroForceN, 0.0f, 50000.0f);
  }
  if (const json* g = in.Group(obj, path, "colours")) {
    c.colours.body = in.Colour(*g, path + ".colours", "body", def.colours.body, true);
    c.colours.accent = in.Colour(*g, path + ".colours", "accent", def.colours.accent, true);
    c.colours.wheels = in.Colour(*g, path + ".colours", "wheels", def.colours.wheels, false);
  }
  return c;
}

}  // namespace

std::string_view BodyStyleName(BodyStyle style) {
  for (const auto& [s, n] : kStyleNames)
    if (s == style) return n;
  return "rally_hatch";
}

std::optional<BodyStyle> ParseBodyStyle(std::string_view name) {
  for (const auto& [s, n] : kStyleNames)
    if (n == name) return s;
  return std::nullopt;
}

CarProfile DefaultCarProfile() {
  CarProfile c;
  c.name = "Car";
  c.engine.torqueCurve = DefaultCurve(c.engine.idleRpm, c.engine.redlineRpm);
  c.gearbox.forwardRatios = {3.4f, 2.2f, 1.6f, 1.25f, 1.0f};
  return c;
}

CarProfileList ParseCarProfiles(std::string_view jsonText, const std::string& fileName) {
  CarProfileList out;
  FieldReader in(fileName, out.errors);
  json doc;
  try {
    doc = json::parse(jsonText.begin(), jsonText.end());
  } catch (const json::parse_error& e) {
    in.Error("(file)", std::string("not valid JSON: ") + e.what(), "the default car");
    out.cars.push_back(DefaultCarProfile());
    return out;
  }
  const json* cars = doc.is_object() ? in.Find(doc, "(file)", "cars", false) : nullptr;
  if (!cars || !cars->is_array() || cars->empty()) {
    in.Error("cars", "must be a non-empty array of car objects", "the default car");
    out.cars.push_back(DefaultCarProfile());
    return out;
  }
  for (size_t i = 0; i < cars->size(); ++i) {
    const std::string path = "cars[" + std::to_string(i) + "]";
    const json& car = (*cars)[i];
    if (!car.is_object()) {
      in.Error(path, "must be an object, got " + car.dump(), "the default car");
      out.cars.push_back(DefaultCarProfile());
      continue;
    }
    out.cars.push_back(ReadCar(in, car, path));
  }
  return out;
}

CarProfileList LoadCarProfiles(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    CarProfileList out;
    FieldReader(path, out.errors).Error("(file)", "cannot be read", "the default car");
    out.cars.push_back(DefaultCarProfile());
    return out;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return ParseCarProfiles(text.str(), path);
}

float TorqueFactorAt(const EngineSpec& engine, float rpm) {
  const auto& c = engine.torqueCurve;
  if (c.empty()) return 1.0f;
  if (rpm <= c.front().rpm) return c.front().factor;
  if (rpm >= c.back().rpm) return c.back().factor;
  const auto hi = std::upper_bound(c.begin(), c.end(), rpm, [](float r, const TorquePoint& p) { return r < p.rpm; });
  const auto lo = hi - 1;
  const float t = (rpm - lo->rpm) / (hi->rpm - lo->rpm);
  return lo->factor + (hi->factor - lo->factor) * t;
}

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

}  // namespace mud::vehicle
