// The data-file reader: what a parse refuses and where it says it stopped, and how the two policies turn a
// bad field into an error or a fallback.
#include "engine/data/json_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace mud::data {
namespace {

using nlohmann::json;

// One text to parse and the outcome expected; the text is a std::string because the nesting rows
// are assembled at run time.
struct ParseCase {
  const char* name;
  std::string text;
  const char* field;    // expected failure.field; null: the text parses
  const char* problem;  // a piece of failure.problem
};

TEST(ParseJson, RefusesWhatWouldHurtLaterAndSaysWhere) {
  const ParseCase cases[] = {
      {"plain document", R"({"a": [1, 2.5, "x", true, null, {"b": -3}]})", nullptr, ""},
      {"overflowing number", R"({"timing": {"gameStartTime": 4, "levelTime": 1e999}})", "timing.levelTime",
       "the number 1e999 is too large"},
      {"overflowing negative", R"({"route": {"points": [[1, 2], [-1e400, 0]]}})", "route.points[1][0]",
       "the number -1e400 is too large"},
      {"in an array of objects", R"({"cars": [{"massKg": 900}, {"massKg": 1e999}]})", "cars[1].massKg", "too large"},
      {"deep nesting", "{\"cars\":" + std::string(100000, '[') + std::string(100000, ']') + "}", "cars[0][0]",
       "nested deeper than 64 levels"},
      {"as deep as allowed", std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']'), nullptr, ""},
      // A syntax error is named by its place in the text; the field being read is context.
      {"syntax error", R"({"a": [1, }, "b": 2})", "line 1, column 11", "not valid JSON (in a[1]): syntax error"},
      {"cut short", R"({"a": {"b": )", "line 1, column 13", "not valid JSON (in a.b): syntax error"},
      {"empty text", "", "line 1, column 1", "not valid JSON: syntax error"},
      {"after the last key read", "{\"massKg\": 900,\n  ,\"topSpeedKmh\": 1}", "line 2, column 3", "expected string"},
      {"a control byte in a long string",
       "{\"name\": \"" + std::string(5000, 'n') + "\x01\"}", "line 1, column 5011", "control character U+0001"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    json out;
    ParseFailure failure;
    const bool ok = ParseJson(c.text, out, failure);
    EXPECT_EQ(ok, c.field == nullptr) << failure.field << ": " << failure.problem;
    if (ok) continue;
    EXPECT_EQ(failure.field.substr(0, std::string(c.field).size()), c.field);
    EXPECT_NE(failure.problem.find(c.problem), std::string::npos) << failure.problem;
    EXPECT_LE(failure.problem.size(), 300u) << "a message never carries the text it read";
    EXPECT_TRUE(out.is_null()) << "nothing of a refused file is kept";
  }
  json out;
  ParseFailure failure;
  ASSERT_TRUE(ParseJson(R"({"a": [1, 2.5, {"b": -3}], "c": "d"})", out, failure));
  EXPECT_EQ(out, json::parse(R"({"a": [1, 2.5, {"b": -3}], "c": "d"})")) << "the same document as the plain parser";
}

// One field read under each policy: strict files are refused with the error, lenient ones go on with the
// fallback and say what they used.
struct FieldCase {
  const char* name;
  const char* document;
  // Turning every result into text lets one table hold floats, whole numbers, strings, colours and
  // vectors.
  std::function<std::string(JsonObject&)> read;  // the value read, as text
  // The two differ where a bad value can be partly used: a name that is too long becomes the
  // fallback in a strict file and is cut to length in a lenient one.
  std::string strictValue, lenientValue;
  const char* message;  // expected in the one error; null: no error
};

TEST(JsonObject, EachReadChecksKindAndRangeUnderEitherPolicy) {
  // Worked values: "Gravel Hopper" is 6 + 1 + 6 = 13 characters, exactly the limit. In the UTF-8
  // row three characters take four bytes, so a cut by bytes would end one letter short. The
  // colour's last pair, 80 in hexadecimal, is 128, which gives 128/255 for blue. In the vector row
  // the error names the element, p[1], and y comes back as the fallback 7.
  const FieldCase cases[] = {
      {"in range", R"({"v": 2.5})", [](JsonObject& o) { return NumberText(o.Float("v", 1, 0, 10)); }, "2.5", "2.5",
       nullptr},
      {"out of range", R"({"v": 1e30})", [](JsonObject& o) { return NumberText(o.Float("v", 1, 0, 10)); }, "1", "1",
       "f.json: v: must be between 0 and 10, got 1e+30"},
      {"wrong kind", R"({"v": "fast"})", [](JsonObject& o) { return NumberText(o.Float("v", 1, 0, 10)); }, "1", "1",
       "f.json: v: must be a number, got \"fast\""},
      {"missing required", R"({})", [](JsonObject& o) { return std::to_string(o.Int("n", 3, 0, 9, true)); }, "3", "3",
       "f.json: n: missing"},
      {"fraction for a whole number", R"({"n": 2.5})", [](JsonObject& o) { return std::to_string(o.Int("n", 3, 0, 9)); },
       "3", "3", "n: must be a whole number"},
      // Read as a signed 64-bit number this would wrap round to -1, inside the range.
      {"unsigned wrap", R"({"n": 18446744073709551615})",
       [](JsonObject& o) { return std::to_string(o.Int("n", 3, -5, 9)); }, "3", "3", "n: must be between -5 and 9"},
      {"long name", R"({"name": "Gravel Hopper Deluxe Turbo"})",
       [](JsonObject& o) { return o.String("name", "Car", false, 13); }, "Car", "Gravel Hopper",
       "name: longer than 13 characters"},
      // Characters, not bytes: the cut never splits one.
      {"long name in UTF-8", "{\"name\": \"Z\xc3\xbcrich Z\xc3\xbcrich\"}",
       [](JsonObject& o) { return o.String("name", "Car", false, 3); }, "Car", "Z\xc3\xbcr", "longer than 3"},
      {"empty where a name is needed", R"({"name": ""})",
       [](JsonObject& o) { return o.String("name", "Car", false, 20, true); }, "Car", "Car", "must be a non-empty string"},
      {"colour", R"({"c": "#ff0080"})",
       [](JsonObject& o) { return NumberText(o.Colour("c", glm::vec3(0)).b); }, NumberText(128 / 255.0f),
       NumberText(128 / 255.0f), nullptr},
      {"vector beyond its limit", R"({"p": [1, 2e6]})",
       [](JsonObject& o) { return NumberText(o.Vec2("p", glm::vec2(7), true).y); }, "7", "7", "p[1]: must be a number"},
      {"a huge value is described, not dumped", R"({"v": [[[1, 2, 3]]]})",
       [](JsonObject& o) { return NumberText(o.Float("v", 1, 0, 10)); }, "1", "1", "v: must be a number, got an array of 1"},
  };
  // Quiet does not stop messages from being recorded: Log::Contains still has to find them below.
  Log::SetQuiet(true);
  for (const FieldCase& c : cases) {
    for (Policy policy : {Policy::kStrict, Policy::kLenient}) {
      SCOPED_TRACE(std::string(c.name) + (policy == Policy::kStrict ? " (strict)" : " (lenient)"));
      // Uses the library's own parser, so that these rows test the field reads alone and not
      // ParseJson.
      const json doc = json::parse(c.document);
      std::vector<std::string> errors;
      FieldErrors fieldErrors("f.json", policy, errors);
      std::string value;
      {
        // Works on a pointer to the document and reports into fieldErrors, so both must outlive
        // it. The block ends its life before the errors are counted, because a reader reports
        // fields nobody asked for when it is destroyed.
        JsonObject o(&doc, "", fieldErrors);
        value = c.read(o);
      }
      EXPECT_EQ(value, policy == Policy::kStrict ? c.strictValue : c.lenientValue);
      // One error per bad field and no more; the assertion also protects the uses of errors[0]
      // that follow.
      ASSERT_EQ(errors.size(), c.message ? 1u : 0u) << (errors.empty() ? "" : errors[0]);
      if (!c.message) continue;
      EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
      EXPECT_EQ(errors[0].find("; using "), policy == Policy::kStrict ? std::string::npos : errors[0].find("; using "));
      if (policy == Policy::kLenient) {
        EXPECT_TRUE(Log::Contains(errors[0])) << "lenient errors are logged";
      }
    }
  }
  Log::SetQuiet(false);
}

// A key nobody reads: an error that refuses a strict file, a logged warning in a lenient one (its value is
// ignored). Either way the message names file and field, the field cut short when it is long.
TEST(JsonObject, UnknownFieldsFailAStrictFileAndWarnInALenientOne) {
  const json doc = json::parse(R"({"levelTime": 30, "levelTyme": 30, "nested": {"ok": 1, "typo": 2}})");
  for (Policy policy : {Policy::kStrict, Policy::kLenient}) {
    SCOPED_TRACE(policy == Policy::kStrict ? "strict" : "lenient");
    std::vector<std::string> errors;
    FieldErrors fieldErrors("level01.json", policy, errors);
    Log::SetQuiet(true);
    Log::ClearRecent();
    {
      JsonObject o(&doc, "", fieldErrors);
      o.Float("levelTime", 0, 0, 100);
      JsonObject nested = o.Child("nested");
      nested.Int("ok", 0, 0, 5);
    }
    Log::SetQuiet(false);
    const std::string suffix = policy == Policy::kStrict ? "unknown field" : "unknown field; ignored";
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "level01.json: nested.typo: " + suffix);
    EXPECT_EQ(errors[1], "level01.json: levelTyme: " + suffix);
    EXPECT_EQ(Log::Contains("level01.json: levelTyme: unknown field"), policy == Policy::kLenient)
        << "a lenient file is used all the same, so its warnings are logged";
  }
  const json longKey = json::parse("{\"" + std::string(300, 'k') + "\": 1}");
  std::vector<std::string> errors;
  FieldErrors fieldErrors("cars.json", Policy::kStrict, errors);
  { JsonObject o(&longKey, "cars[2]", fieldErrors); }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "cars.json: cars[2]." + std::string(40, 'k') + "...: unknown field");
}

}  // namespace
}  // namespace mud::data
