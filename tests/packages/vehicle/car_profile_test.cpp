// Car data: the shipped cars load cleanly and differ, and every broken field is named with its file and
// replaced by a safe value.
#include "packages/vehicle/car_profile.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

namespace mud::vehicle {
namespace {

// Checks the car data loader against the shipped cars.json and against damaged copies of it. The
// damage tests read the shipped text, break one field, one car's text or the whole file, and hand
// the result to ParseCarProfiles under a made-up file name that the error must then repeat. The
// damage tables feed parameterised tests, so a new case is usually just a new row. The log is
// silenced only around the calls that are expected to fail. Further tests cover torque lookup and
// which changes alter the driving fingerprint.
const std::string kCarsPath = std::string(MUDLARK_ASSETS_DIR) + "/cars.json";

// If the file cannot be opened this returns an empty string, and the callers' json::parse then
// throws, so a missing asset shows up as a failed test.
std::string ShippedText() {
  std::ifstream in(kCarsPath);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CarProfileTest, ShippedCarsLoadCleanlyAndDiffer) {
  const CarProfileList list = LoadCarProfiles(kCarsPath);
  // The message is evaluated only when the check fails, so front() is not called on a clean, empty
  // error list.
  ASSERT_TRUE(list.ok()) << list.errors.front();
  ASSERT_EQ(list.cars.size(), 6u);
  EXPECT_EQ(list.cars.front().price, 0) << "the first car is always owned";
  std::set<std::string> names;
  std::set<BodyStyle> styles;
  std::set<std::tuple<float, float, float>> colours;
  for (size_t i = 0; i < list.cars.size(); ++i) {
    const CarProfile& c = list.cars[i];
    names.insert(c.name);
    styles.insert(c.body.style);
    colours.insert({c.colours.body.r, c.colours.body.g, c.colours.body.b});
    // The comparison is strict, so two cars at the same price fail. With the first car at 0, each
    // later price must be above zero.
    if (i > 0) {
      EXPECT_GT(c.price, list.cars[i - 1].price) << c.name << ": the garage lists cars by price";
    }
    EXPECT_GT(PeakTorqueNm(c.engine), 0.0f) << c.name;
  }
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(styles.size(), 6u) << "one car of each body style";
  EXPECT_EQ(colours.size(), 6u);
}

// The peak of the curve is not the peak of the power: 1.0 × 3000 rpm gives 3000, while 0.75 × 4500
// rpm gives 3375. The expected peak torque is therefore about 283 Nm, worked out at 4500 rpm.
TEST(CarProfileTest, TorqueCurveAndPeakTorqueMatchThePower) {
  EngineSpec e;
  e.powerKw = 100.0f;
  e.idleRpm = 1000.0f;
  e.redlineRpm = 6000.0f;
  e.torqueCurve = {{1000.0f, 0.5f}, {3000.0f, 1.0f}, {6000.0f, 0.5f}};
  // Outside the curve the end factors hold, here 0.5 at both 500 and 9000 rpm. Between points the
  // factor is linear: 2000 is halfway from 1000 to 3000, so it is halfway from 0.5 to 1.0.
  EXPECT_FLOAT_EQ(TorqueFactorAt(e, 500.0f), 0.5f);
  EXPECT_FLOAT_EQ(TorqueFactorAt(e, 2000.0f), 0.75f);
  EXPECT_FLOAT_EQ(TorqueFactorAt(e, 9000.0f), 0.5f);
  // Power peaks where factor × rpm is largest: f = 1.5 - rpm/6000 between 3000 and 6000 peaks at 4500 rpm
  // with f = 0.75, so 100 kW = T × 0.75 × 4500 × 2π/60.
  EXPECT_NEAR(PeakTorqueNm(e), 100000.0f / (0.75f * 4500.0f * 2.0f * 3.14159265f / 60.0f), 1.0f);
}

// One broken field in an otherwise good file: the error names the file and the field, the value falls
// back, and the other cars are untouched.
struct BrokenField {
  const char* name;
  const char* pointer;  // JSON pointer into the shipped file
  // Because null means removal, this table cannot test a field that is present but set to null.
  nlohmann::json value; // null removes the field
  const char* field;    // expected in the message
};

class BrokenFieldTest : public testing::TestWithParam<BrokenField> {};

TEST_P(BrokenFieldTest, NamesFileAndFieldAndCarriesOn) {
  const BrokenField& c = GetParam();
  nlohmann::json doc = nlohmann::json::parse(ShippedText());
  const nlohmann::json::json_pointer ptr(c.pointer);
  // Removal needs the parent object, since a JSON pointer cannot erase its own target. Assigning
  // through doc[ptr] creates a key that is not there, which the unknown-field rows depend on.
  if (c.value.is_null())
    doc.at(ptr.parent_pointer()).erase(ptr.back());
  else
    doc[ptr] = c.value;
  Log::SetQuiet(true);
  const CarProfileList list = ParseCarProfiles(doc.dump(), "cars-under-test.json");
  // Restored before the first ASSERT, because a failing ASSERT leaves the test at once and would
  // keep the log quiet for later tests.
  Log::SetQuiet(false);
  // Exactly one error means that a fault does not set off others: a missing engine group is
  // reported once, not once for each field inside it.
  ASSERT_EQ(list.errors.size(), 1u) << (list.errors.empty() ? "" : list.errors[0]);
  EXPECT_NE(list.errors[0].find("cars-under-test.json: "), std::string::npos) << list.errors[0];
  EXPECT_NE(list.errors[0].find(c.field), std::string::npos) << list.errors[0];
  // Quiet mode must still record messages for this to pass.
  EXPECT_TRUE(Log::Contains(c.field)) << "field errors are logged";
  ASSERT_EQ(list.cars.size(), 6u);
  const CarProfile& broken = list.cars[1];
  // These limits hold for each row, whichever field was broken. A mass of -5 must have become
  // positive, and an empty gear list must have been filled.
  EXPECT_GT(broken.massKg, 0.0f);
  EXPECT_FALSE(broken.gearbox.forwardRatios.empty());
  EXPECT_GE(broken.engine.torqueCurve.size(), 2u);
  EXPECT_LE(broken.suspension.travelM, broken.suspension.restLengthM);
  EXPECT_EQ(list.cars[2].name, "Gravel Hopper");
}

// Indices in the expected messages count from zero: in 3.0, 1.5, 2.0 the fault is ratio 2, the
// value that rises again, and in the backwards curve it is point 1, where 2000 follows 3000.
INSTANTIATE_TEST_SUITE_P(
    Fields, BrokenFieldTest,
    testing::Values(
        BrokenField{"NegativeMass", "/cars/1/massKg", -5, "cars[1].massKg: must be between"},
        BrokenField{"MissingTopSpeed", "/cars/1/topSpeedKmh", nullptr, "cars[1].topSpeedKmh: missing"},
        BrokenField{"MassAsText", "/cars/1/massKg", "heavy", "cars[1].massKg: must be a number"},
        BrokenField{"FractionalPrice", "/cars/1/price", 99.5, "cars[1].price: must be a whole number"},
        BrokenField{"GearsGoingUp", "/cars/1/gears/forward", {3.0, 1.5, 2.0}, "cars[1].gears.forward: ratio 2"},
        BrokenField{"NoGears", "/cars/1/gears/forward", nlohmann::json::array(), "cars[1].gears.forward"},
        BrokenField{"UnknownStyle", "/cars/1/body/style", "hovercraft", "cars[1].body.style: must be one of"},
        BrokenField{"CurveBackwards", "/cars/1/engine/torqueCurve", {{3000, 0.9}, {2000, 1.0}},
                    "cars[1].engine.torqueCurve: point 1 rpm"},
        BrokenField{"BadColour", "/cars/1/colours/body", "teal", "cars[1].colours.body"},
        BrokenField{"TravelPastRest", "/cars/1/suspension/travelM", 0.9, "cars[1].suspension.travelM"},
        BrokenField{"TooSoft", "/cars/1/suspension/frequencyHz", 0.6, "cars[1].suspension.frequencyHz: too soft"},
        BrokenField{"BadDrive", "/cars/1/handling/drive", "both", "cars[1].handling.drive"},
        BrokenField{"WheelbaseLongerThanCar", "/cars/1/body/wheelbaseM", 7.5, "cars[1].body.wheelbaseM"},
        BrokenField{"MissingEngine", "/cars/1/engine", nullptr, "cars[1].engine: missing"},
        BrokenField{"UnknownField", "/cars/1/topSpeedKph", 180, "cars[1].topSpeedKph: unknown field; ignored"},
        BrokenField{"UnknownGroupField", "/cars/1/body/roofRack", true, "cars[1].body.roofRack: unknown field"}),
    [](const auto& info) { return std::string(info.param.name); });

// Text no JSON reader takes, inside one car of an otherwise good file: that car is the default car, in its
// own place (the garage's store keys go by position), and every other car is read as written.
struct BrokenCarText {
  const char* name;
  // Must dump to text that appears nowhere earlier in the file, since only the first match is
  // replaced.
  nlohmann::json placeholder;  // put at /cars/1/massKg, then replaced in the text by `damage`
  // Spliced in as raw text, so it can hold what a JSON value cannot.
  std::string damage;
  const char* expected;  // in the one error
};
// GoogleTest finds this by argument lookup and prints the case name instead of the struct's raw
// bytes.
void PrintTo(const BrokenCarText& c, std::ostream* os) { *os << c.name; }

class BrokenCarTextTest : public testing::TestWithParam<BrokenCarText> {};

TEST_P(BrokenCarTextTest, CostsThatCarAlone) {
  nlohmann::json doc = nlohmann::json::parse(ShippedText());
  doc["cars"][1]["massKg"] = GetParam().placeholder;
  std::string text = doc.dump(2);
  const std::string placeholder = GetParam().placeholder.dump();
  const size_t at = text.find(placeholder);
  ASSERT_NE(at, std::string::npos);
  // The comma already in the dump stays after the replaced value, so the damage "900," leaves two
  // commas in a row.
  text.replace(at, placeholder.size(), GetParam().damage);
  Log::SetQuiet(true);
  const CarProfileList list = ParseCarProfiles(text, "cars.json");
  Log::SetQuiet(false);
  const CarProfileList shipped = LoadCarProfiles(kCarsPath);
  ASSERT_EQ(list.cars.size(), shipped.cars.size());
  // Names are compared by position, so a dropped or shifted car fails here as well as a wrongly
  // replaced one.
  for (size_t i = 0; i < list.cars.size(); ++i)
    EXPECT_EQ(list.cars[i].name, i == 1 ? DefaultCarProfile().name : shipped.cars[i].name) << i;
  EXPECT_EQ(DrivingFingerprint(list.cars[2]), DrivingFingerprint(shipped.cars[2])) << "read as written";
  ASSERT_EQ(list.errors.size(), 1u) << list.errors[0];
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(list.errors[0].rfind("cars.json: cars[1]", 0), 0u) << list.errors[0];
  EXPECT_NE(list.errors[0].find(GetParam().expected), std::string::npos) << list.errors[0];
  EXPECT_NE(list.errors[0].find("using the default car"), std::string::npos) << list.errors[0];
}

// 1e999 is valid JSON grammar but beyond the range of a double, and 200 brackets go well past the
// limit of 64 levels.
INSTANTIATE_TEST_SUITE_P(
    Cars, BrokenCarTextTest,
    testing::Values(BrokenCarText{"NumberTooLarge", 123456.5, "1e999", "cars[1].massKg: the number 1e999 is too large"},
                    BrokenCarText{"NestedTooDeep", 123456.5, std::string(200, '[') + std::string(200, ']'),
                                  "nested deeper than 64 levels"},
                    BrokenCarText{"SyntaxError", 123456.5, "900,", "not valid JSON (in massKg)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BrokenFile {
  const char* name;
  // Only the pointer is kept, so the text must outlive the tests, as string literals and the
  // namespace-scope kDeeplyNested do.
  const char* text;
  const char* expected;
};

class BrokenFileTest : public testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenFileTest, FallsBackToTheDefaultCar) {
  Log::SetQuiet(true);
  const CarProfileList list = ParseCarProfiles(GetParam().text, "odd.json");
  Log::SetQuiet(false);
  ASSERT_FALSE(list.ok());
  EXPECT_NE(list.errors[0].find("odd.json: "), std::string::npos) << list.errors[0];
  EXPECT_NE(list.errors[0].find(GetParam().expected), std::string::npos) << list.errors[0];
  // Even a file with no usable car yields one car, so the list is not empty after a failure.
  ASSERT_EQ(list.cars.size(), 1u);
  EXPECT_EQ(list.cars[0].name, DefaultCarProfile().name);
}

// A hundred thousand levels of nesting: refused where it starts, never walked or printed.
const std::string kDeeplyNested = "{\"cars\":" + std::string(100000, '[') + std::string(100000, ']') + "}";

// The last three rows are valid JSON without a usable car list, and they share one message.
INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest,
                         testing::Values(BrokenFile{"NotJson", "{ \"cars\": [", "not valid JSON"},
                                         BrokenFile{"MassTooLargeForADouble", "{ \"cars\": [{ \"massKg\": 1e999 }] }",
                                                    "cars[0].massKg: the number 1e999 is too large"},
                                         BrokenFile{"NestedDeep", kDeeplyNested.c_str(), "nested deeper than 64 levels"},
                                         BrokenFile{"NoCars", "{ \"vans\": [] }", "cars: must be a non-empty array"},
                                         BrokenFile{"EmptyCars", "{ \"cars\": [] }", "cars: must be a non-empty array"},
                                         BrokenFile{"TopLevelArray", "[1, 2]", "cars: must be a non-empty array"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CarProfileTest, TheDrivingFingerprintChangesWithTheDriveAndNotWithThePaint) {
  const CarProfile base = DefaultCarProfile();
  const uint64_t print = DrivingFingerprint(base);
  struct Change {
    const char* what;
    void (*apply)(CarProfile&);
    bool drivesDifferently;
  };
  // The steps are small, such as 0.01 of grip, so a fingerprint that rounded coarsely would fail.
  // The drive layout row works only while the default car is not front-driven.
  const Change changes[] = {
      {"name", [](CarProfile& p) { p.name = "Another"; }, false},
      {"price", [](CarProfile& p) { p.price += 500; }, false},
      {"paint", [](CarProfile& p) { p.colours.body = {0.1f, 0.2f, 0.9f}; }, false},
      {"mass", [](CarProfile& p) { p.massKg += 1.0f; }, true},
      {"power", [](CarProfile& p) { p.engine.powerKw *= 1.01f; }, true},
      {"a torque point", [](CarProfile& p) { p.engine.torqueCurve.back().factor -= 0.01f; }, true},
      {"a gear", [](CarProfile& p) { p.gearbox.forwardRatios.push_back(0.7f); }, true},
      {"grip", [](CarProfile& p) { p.handling.grip += 0.01f; }, true},
      {"drive layout", [](CarProfile& p) { p.handling.drive = DriveLayout::Front; }, true},
      {"springs", [](CarProfile& p) { p.suspension.frequencyHz += 0.1f; }, true},
      {"wheelbase", [](CarProfile& p) { p.body.wheelbaseM += 0.05f; }, true},
      {"nitro", [](CarProfile& p) { p.nitroForceN += 10.0f; }, true},
  };
  for (const Change& c : changes) {
    // A fresh copy for each row keeps one change from hiding or adding to another.
    CarProfile changed = base;
    c.apply(changed);
    // Comparing two booleans checks both directions: driving changes must alter the fingerprint,
    // and name, price and paint must not.
    EXPECT_EQ(DrivingFingerprint(changed) != print, c.drivesDifferently) << c.what;
  }
}

TEST(CarProfileTest, UnreadableFileNamesThePath) {
  Log::SetQuiet(true);
  const CarProfileList list = LoadCarProfiles("/nonexistent/cars.json");
  Log::SetQuiet(false);
  ASSERT_EQ(list.errors.size(), 1u);
  // "(file)" takes the place of the field name when the file as a whole is at fault.
  EXPECT_NE(list.errors[0].find("/nonexistent/cars.json: (file): cannot be read"), std::string::npos) << list.errors[0];
  EXPECT_EQ(list.cars.size(), 1u);
}

}  // namespace
}  // namespace mud::vehicle
