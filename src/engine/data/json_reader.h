// The one reader of the game's JSON data files (levels, car profiles, links): a parse that refuses what
// would hurt the game later (nesting deeper than kMaxDepth, numbers too large for a double) and says where
// it stopped, and a field reader that checks each field's kind and range and names file and field in every
// message. Its policy decides what a bad field means: Strict collects errors and the file is refused (a
// level), Lenient logs each and carries on with the fallback value (a car's profile).
// Depends on engine/core (log, file reading) and nlohmann-json; only its forward declarations here.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mud::data {

// Far deeper than any data file of ours nests; a hostile file stops here instead of at the end of the stack.
inline constexpr int kMaxDepth = 64;

struct ParseFailure {
  // Where the parse stopped: the field of a value refused ("timing.levelTime", "cars[0]"), the place of a
  // syntax error ("line 3, column 14"), or "(file)".
  std::string field;
  // "the number 1e999 is too large", "nested deeper than 64 levels", "not valid JSON (in cars[0]): ..."; one
  // short printable line whatever the text held.
  std::string problem;
  size_t byte = std::string_view::npos;  // a syntax error's byte offset in the text
};

// Parses text into `out`; false with `failure` filled when the text is refused.
bool ParseJson(std::string_view text, nlohmann::json& out, ParseFailure& failure);

// "line 3, column 14" for a byte offset of text (lines and columns counted from 1, columns in bytes).
std::string LineAndColumn(std::string_view text, size_t byte);

// The elements of the array under `key` in the top-level object of `text`, as spans of the text, found by
// quotes and brackets alone (nothing is parsed), so a caller can read each element on its own and one broken
// element costs only itself. False when the text has no such array, it has more than maxElements elements, or
// its quotes and brackets do not close.
bool SplitTopLevelArray(std::string_view text, std::string_view key, size_t maxElements,
                        std::vector<std::string_view>& elements);

// Reads `path` (a regular file of at most maxBytes) and parses it. On failure `failure.field` is "(file)"
// for a file that cannot be read.
bool LoadJsonFile(const std::string& path, size_t maxBytes, nlohmann::json& out, ParseFailure& failure);

enum class Policy { kStrict, kLenient };

// The problems found in one file, each "FILE: FIELD: problem" and, when lenient, "; using FALLBACK".
class FieldErrors {
public:
  FieldErrors(std::string file, Policy policy, std::vector<std::string>& out)
      : file_(std::move(file)), policy_(policy), out_(out) {}
  // Lenient errors are logged as they are found (the file is used all the same, so nobody else would).
  void Add(const std::string& field, const std::string& problem, const std::string& fallback = "");
  Policy policy() const { return policy_; }
  const std::string& file() const { return file_; }
  size_t count() const { return out_.size(); }

private:
  std::string file_;
  Policy policy_;
  std::vector<std::string>& out_;
};

// A short picture of a value for a message: scalars as written (long ones cut), containers by their kind,
// so a message never carries a whole file.
std::string Describe(const nlohmann::json& value);

// A key as messages name it: printable, and cut after 40 characters.
std::string ShownKey(std::string_view key);

// A number as messages write it (shortest form).
std::string NumberText(double value);

// Number of characters (UTF-8 code points) in text.
size_t CharacterCount(std::string_view text);

// One JSON object being read. Each read names its field; a missing required field or a value of the wrong
// kind or outside its range is an error and gives the fallback. A key nobody read is reported as unknown
// when the object goes: under the strict policy an error (a typo in a level file must not pass), under the
// lenient one a logged warning (the value is ignored).
class JsonObject {
public:
  JsonObject(const nlohmann::json* object, std::string path, FieldErrors& errors);
  JsonObject(JsonObject&& other) noexcept;
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;
  JsonObject& operator=(JsonObject&&) = delete;
  ~JsonObject();

  // "path.key", or just "key" at the top.
  std::string Field(const std::string& key) const;
  const std::string& path() const { return path_; }
  FieldErrors& errors() { return errors_; }
  bool valid() const;  // an object was found here
  bool Has(const std::string& key) const;

  // The raw value (marked as read), or null when absent; a required one is then reported missing.
  const nlohmann::json* Get(const std::string& key, bool required);

  float Float(const std::string& key, float fallback, float lo, float hi, bool required = false);
  int Int(const std::string& key, int fallback, int lo, int hi, bool required = false);
  bool Bool(const std::string& key, bool fallback);
  // A string of at most maxCharacters; a longer one is an error (lenient: its first maxCharacters are kept).
  std::string String(const std::string& key, const std::string& fallback, bool required = false,
                     size_t maxCharacters = 256, bool nonEmpty = false);
  // "#rrggbb"
  glm::vec3 Colour(const std::string& key, glm::vec3 fallback, bool required = false);
  // An array of exactly count numbers, each within +-limit; false (and `out` untouched) otherwise.
  bool Numbers(const std::string& key, float* out, size_t count, bool required, float limit);
  glm::vec2 Vec2(const std::string& key, glm::vec2 fallback, bool required = false, float limit = 1e5f);
  glm::vec3 Vec3(const std::string& key, glm::vec3 fallback, bool required = false, float limit = 1e5f);

  // A nested object; an absent optional one reads as an empty (invalid) object whose reads give fallbacks.
  JsonObject Child(const std::string& key, bool required = false);
  // An array of objects, at most maxCount of them.
  std::vector<JsonObject> Objects(const std::string& key, bool required = false, size_t maxCount = 1000);

private:
  bool Report(const std::string& key, const std::string& problem, const std::string& fallback);

  const nlohmann::json* object_;
  std::string path_;
  FieldErrors& errors_;
  std::set<std::string> read_;
};

}  // namespace mud::data
