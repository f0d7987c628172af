/*
 * Turns JSON text into a document or one located failure, then reads fields out of it and collects
 * each problem under its path. ParseJson feeds the parser's events to BoundedBuilder, which grows
 * the tree itself and stops at the first refusal. JsonObject wraps one object of that tree; its
 * getters note the key they were asked for, check the value and report what they refuse.
 * Destroying a JsonObject reports the keys nobody asked for, so the document and the FieldErrors
 * must outlive it. SplitTopLevelArray works on the raw text and builds no document.
 */
#include "engine/data/json_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/core/file_io.h"
#include "engine/core/log.h"

namespace mud::data {

using nlohmann::json;

namespace {

// The first `characters` UTF-8 characters of text.
std::string Utf8Prefix(const std::string& text, size_t characters) {
  size_t cut = 0;
  for (size_t chars = 0; cut < text.size() && chars < characters; ++chars) {
    // Takes one lead byte, then its continuation bytes (10xxxxxx), so a cut never splits a
    // character: one character of "éa" is two bytes.
    ++cut;
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) ++cut;
  }
  return text.substr(0, cut);
}

// Builds the document itself so it knows, at every moment, where in the file the parser is: a refused
// number or a too deep nesting is then reported with its field, and the parse stops there.
class BoundedBuilder {
public:
  explicit BoundedBuilder(json& root) : root_(root) {}
  ParseFailure failure;

  bool null() { return Place(json(nullptr)); }
  bool boolean(bool value) { return Place(json(value)); }
  bool number_integer(json::number_integer_t value) { return Place(json(value)); }
  bool number_unsigned(json::number_unsigned_t value) { return Place(json(value)); }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    // Path must be asked for before the value is inserted, while it still names the slot the
    // number was meant for.
    if (!std::isfinite(value)) return Refuse("the number " + text + " is too large");
    return Place(json(value));
  }
  bool string(json::string_t& value) { return Place(json(std::move(value))); }
  bool binary(json::binary_t&) { return Refuse("binary values are not JSON text"); }
  bool start_object(std::size_t) { return Open(json::object()); }
  bool key(json::string_t& key) {
    // Kept until the value arrives: Insert stores under it and Path names it, so a refusal in
    // between can still say which field was being read.
    frames_.back().key = std::move(key);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(json::array()); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t position, const std::string& token, const json::exception& e) {
    // Id 406 is a number the parser could not hold (1e999).
    if (e.id == 406) return Refuse("the number " + PrintableText(token.substr(0, 40)) + " is too large");
    // The place is where the text goes wrong, not the last key read before it; the field being read then
    // is context only.
    failure.byte = position > 0 ? position - 1 : 0;
    failure.problem = "not valid JSON";
    if (const std::string where = Path(); where != "(file)") failure.problem += " (in " + where + ")";
    failure.problem += ": " + SyntaxReason(e.what());
    return false;
  }

private:
  // The parser's reason without its own prefix ("[json.exception...] parse error at line 1, column 11: ") or
  // the text it had read (which can be a whole long string), as one short printable line.
  static std::string SyntaxReason(std::string what) {
    // The first ": " ends the prefix, since the line and column in it come before that colon. The
    // position is dropped because LineAndColumn works it out again.
    if (const size_t colon = what.find(": "); what.rfind("[json.exception", 0) == 0 && colon != std::string::npos)
      what = what.substr(colon + 2);
    if (const size_t lastRead = what.find("; last read:"); lastRead != std::string::npos) what.resize(lastRead);
    std::string shown = PrintableText(what);
    if (shown.size() > 160) shown = shown.substr(0, 160) + "...";
    return shown;
  }

  struct Frame {
    // Points into the tree under root_. It stays valid because a parent array gets no new element
    // while one of its children is open, so its storage cannot move beneath the child's frame.
    json* container;
    std::string key;   // objects: the key whose value comes next
    size_t count = 0;  // arrays: the elements so far
  };

  // Where the next value goes: "route.points[0][1]".
  std::string Path() const {
    // For {"route":{"points":[[1, ... the frames are two objects with keys route and points, the
    // outer array with count 1 and the inner one with count 1. The outer gives 1 - 1 = 0 and the
    // inner its next slot, 1: "route.points[0][1]".
    std::string path;
    for (size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      if (f.container->is_array()) {
        // An open element was counted when it was placed; the innermost array names the next slot.
        const size_t index = i + 1 < frames_.size() ? f.count - 1 : f.count;
        path += "[" + std::to_string(index) + "]";
      } else {
        if (!path.empty()) path += '.';
        path += ShownKey(f.key);
      }
    }
    // Sixty-four levels of brackets are allowed; a message needs the start of the way there.
    if (path.size() > 200) path = path.substr(0, 200) + "...";
    return path.empty() ? "(file)" : path;
  }
  // Returning false makes the parser stop. The byte offset is left alone, which is how ParseJson
  // knows to keep this path as the place rather than a line and column.
  bool Refuse(std::string problem) {
    failure.field = Path();
    failure.problem = std::move(problem);
    return false;
  }
  json* Insert(json&& value) {
    // With no open container the value is the whole document, which may be a bare number or string
    // as well as an object.
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& f = frames_.back();
    if (f.container->is_array()) {
      f.container->push_back(std::move(value));
      ++f.count;
      return &f.container->back();
    }
    // A repeated key finds the slot made the first time and overwrites it, so {"a":1,"a":2} ends
    // up with a = 2.
    json& slot = (*f.container)[f.key];
    slot = std::move(value);
    return &slot;
  }
  bool Place(json&& value) {
    Insert(std::move(value));
    return true;
  }
  bool Open(json&& container) {
    // Checked before inserting, so the refused container is never placed and Path still names
    // where it would have gone.
    if (frames_.size() >= static_cast<size_t>(kMaxDepth))
      return Refuse("nested deeper than " + std::to_string(kMaxDepth) + " levels");
    // The frame needs the address of the container inside the tree, not of the argument, which has
    // been moved from.
    json* placed = Insert(std::move(container));
    frames_.push_back({placed, {}, 0});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return true;
  }

  json& root_;
  std::vector<Frame> frames_;
};

}  // namespace

// On failure out is null and failure holds either a line and column (bad syntax) or a field path
// (a refused value).
bool ParseJson(std::string_view text, json& out, ParseFailure& failure) {
  out = json();
  BoundedBuilder builder(out);
  const bool ok = json::sax_parse(text.begin(), text.end(), &builder);
  if (ok) return true;
  failure = builder.failure;
  // Only parse_error sets byte, so a syntax error is placed by its position in the text and a
  // refused value keeps its path.
  if (failure.byte != std::string_view::npos) failure.field = LineAndColumn(text, failure.byte);
  if (failure.problem.empty()) failure = {"(file)", "not valid JSON"};
  // Drop the half-built document now: a caller must not see part of a refused file.
  out = json();
  return false;
}

// When the file cannot be read, out keeps whatever it held before; once parsing starts it is
// reset.
bool LoadJsonFile(const std::string& path, size_t maxBytes, json& out, ParseFailure& failure) {
  const FileText file = ReadRegularFile(path, maxBytes);
  if (!file.ok) {
    failure = {"(file)", "cannot be read from " + path + " (" + file.error + ")"};
    return false;
  }
  return ParseJson(file.text, out, failure);
}

std::string LineAndColumn(std::string_view text, size_t byte) {
  // Clamped so that an error reported at or past the end of the text still gives a place.
  byte = std::min(byte, text.size());
  const std::string_view before = text.substr(0, byte);
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t lineStart = before.rfind('\n');
  // Both numbers start at 1, and columns count bytes, not characters. In "{\n x" byte 3 is the x:
  // one newline lies before it, at offset 1, so the line is 2 and the column 3 - 2 + 1 = 2.
  const size_t column = byte - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

namespace {

size_t SkipSpace(std::string_view text, size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  return i;
}

// The end (one past) of the string starting at text[i] == '"', or npos when it does not close.
size_t StringEnd(std::string_view text, size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The end (one past) of the value starting at text[i]: a string, a bracketed value (brackets inside strings
// do not count), or a bare word up to the next separator. npos when it does not close.
size_t ValueEnd(std::string_view text, size_t i) {
  if (i >= text.size()) return std::string_view::npos;
  if (text[i] == '"') return StringEnd(text, i);
  if (text[i] == '[' || text[i] == '{') {
    // The first character read is the opening bracket, so depth is 1 before any closing one can
    // lower it.
    size_t depth = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        i = StringEnd(text, i);
        if (i == std::string_view::npos) return i;
        // StringEnd gives the position after the quote and the loop adds one more; without this
        // step the character right behind the string, perhaps the closing bracket, would be
        // missed.
        --i;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0) return i + 1;
      }
    }
    return std::string_view::npos;
  }
  while (i < text.size() && text[i] != ',' && text[i] != ']' && text[i] != '}' && text[i] != ' ' && text[i] != '\n' &&
         text[i] != '\t' && text[i] != '\r')
    ++i;
  return i;
}

}  // namespace

bool SplitTopLevelArray(std::string_view text, std::string_view key, size_t maxElements,
                        std::vector<std::string_view>& elements) {
  // The elements are views into text, so they hold only as long as its storage does. True means
  // the array was read to its closing bracket; what follows it is not looked at. After false,
  // elements may hold those found before the trouble, so callers must not use them.
  elements.clear();
  size_t i = SkipSpace(text, 0);
  if (i >= text.size() || text[i] != '{') return false;
  i = SkipSpace(text, i + 1);
  while (i < text.size() && text[i] == '"') {
    const size_t keyEnd = StringEnd(text, i);
    if (keyEnd == std::string_view::npos) return false;
    // Drops both quotes. The name is compared as written, so a key spelled with escapes in the
    // file does not match its plain form.
    const std::string_view name = text.substr(i + 1, keyEnd - i - 2);
    i = SkipSpace(text, keyEnd);
    if (i >= text.size() || text[i] != ':') return false;
    i = SkipSpace(text, i + 1);
    // If the key's value is not an array, it is skipped like any other value and the search goes
    // on with the next key.
    if (name == key && i < text.size() && text[i] == '[') {
      i = SkipSpace(text, i + 1);
      if (i < text.size() && text[i] == ']') return true;  // an empty array
      for (;;) {
        const size_t end = ValueEnd(text, i);
        // An empty value (end == i) covers a stray comma: in [1,] the second pass starts at the
        // bracket and is refused. The count is checked before adding, so exactly maxElements are
        // accepted.
        if (end == std::string_view::npos || end == i || elements.size() >= maxElements) return false;
        elements.push_back(text.substr(i, end - i));
        i = SkipSpace(text, end);
        if (i >= text.size()) return false;
        if (text[i] == ']') return true;
        if (text[i] != ',') return false;
        i = SkipSpace(text, i + 1);
      }
    }
    const size_t end = ValueEnd(text, i);
    if (end == std::string_view::npos || end == i) return false;
    i = SkipSpace(text, end);
    // A closing brace here means the object ended without the key, which is also false.
    if (i >= text.size() || text[i] != ',') return false;
    i = SkipSpace(text, i + 1);
  }
  return false;
}

std::string ShownKey(std::string_view key) {
  constexpr size_t kMaxShown = 40;
  // Keys come from the file and may be very long or hold control characters, so messages show a
  // short, printable form.
  const std::string cut(key);
  if (CharacterCount(cut) <= kMaxShown) return PrintableText(cut);
  return PrintableText(Utf8Prefix(cut, kMaxShown)) + "...";
}

void FieldErrors::Add(const std::string& field, const std::string& problem, const std::string& fallback) {
  std::string line = file_ + ": " + field + ": " + problem;
  // Only the lenient policy names the fallback and logs at once; under the strict one the line is
  // just collected.
  if (policy_ == Policy::kLenient && !fallback.empty()) line += "; using " + fallback;
  if (policy_ == Policy::kLenient) Log::Line(line);
  out_.push_back(std::move(line));
}

std::string NumberText(double value) {
  char buf[32];
  // Six significant digits hide the float's tail: 0.1f widened to double is about 0.1000000015 but
  // prints as 0.1.
  std::snprintf(buf, sizeof buf, "%g", value);
  return buf;
}

std::string Describe(const json& value) {
  if (value.is_object()) return "an object";
  if (value.is_array()) return "an array of " + std::to_string(value.size());
  // The replace handler puts a substitute character for invalid UTF-8, where the default one would
  // throw while a message is being built.
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  constexpr size_t kMaxShown = 40;
  if (CharacterCount(text) > kMaxShown) text = Utf8Prefix(text, kMaxShown) + "...";
  return text;
}

size_t CharacterCount(std::string_view text) {
  size_t n = 0;
  // Counts each byte that is not a continuation byte, so "é" (two bytes) adds one.
  for (unsigned char c : text) n += (c & 0xc0) != 0x80;
  return n;
}

// ---------------------------------------------------------------------------------------------------------

JsonObject::JsonObject(const json* object, std::string path, FieldErrors& errors)
    : object_(object), path_(std::move(path)), errors_(errors) {}

JsonObject::JsonObject(JsonObject&& other) noexcept
    : object_(other.object_), path_(std::move(other.path_)), errors_(other.errors_), read_(std::move(other.read_)) {
  // Without this the moved-from object would still be valid, and its destructor would report every
  // key as unknown because its read_ has been moved away. The vector in Objects moves its elements
  // whenever it grows.
  other.object_ = nullptr;
}

JsonObject::~JsonObject() {
  if (!valid()) return;
  const bool strict = errors_.policy() == Policy::kStrict;
  // A key counts as known once a getter has asked for it, even if its value was refused; Has alone
  // does not mark it. All reads must therefore be done before the object is destroyed.
  for (auto it = object_->begin(); it != object_->end(); ++it)
    if (!read_.count(it.key()))
      errors_.Add((path_.empty() ? "" : path_ + ".") + ShownKey(it.key()), strict ? "unknown field" : "unknown field; ignored");
}

std::string JsonObject::Field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

bool JsonObject::valid() const { return object_ && object_->is_object(); }

bool JsonObject::Has(const std::string& key) const { return valid() && object_->contains(key); }

bool JsonObject::Report(const std::string& key, const std::string& problem, const std::string& fallback) {
  errors_.Add(Field(key), problem, fallback);
  return false;
}

const json* JsonObject::Get(const std::string& key, bool required) {
  // Marked before the lookup, so a value that is then refused is not reported a second time as
  // unknown.
  read_.insert(key);
  if (!Has(key)) {
    if (required) errors_.Add(Field(key), "missing");
    return nullptr;
  }
  return &object_->at(key);
}

float JsonObject::Float(const std::string& key, float fallback, float lo, float hi, bool required) {
  read_.insert(key);
  if (!Has(key)) {
    if (required) Report(key, "missing", NumberText(fallback));
    return fallback;
  }
  const json& v = object_->at(key);
  if (!v.is_number()) return Report(key, "must be a number, got " + Describe(v), NumberText(fallback)), fallback;
  const double d = v.get<double>();
  // Both limits are allowed values. The fallback itself is not checked against them, so a caller
  // may use one outside the range as a sign that nothing was given.
  if (!std::isfinite(d) || d < lo || d > hi)
    return Report(key, "must be between " + NumberText(lo) + " and " + NumberText(hi) + ", got " + Describe(v),
                  NumberText(fallback)),
           fallback;
  return static_cast<float>(d);
}

int JsonObject::Int(const std::string& key, int fallback, int lo, int hi, bool required) {
  read_.insert(key);
  const std::string fallbackText = std::to_string(fallback);
  if (!Has(key)) {
    if (required) Report(key, "missing", fallbackText);
    return fallback;
  }
  const json& v = object_->at(key);
  // A number written 3.0 is parsed as a float and refused here, although its value is whole.
  if (!v.is_number_integer()) return Report(key, "must be a whole number, got " + Describe(v), fallbackText), fallback;
  // Compared as a double first: an unsigned 64-bit value read as a signed one would wrap into the range.
  const double d = v.get<double>();
  if (d < lo || d > hi)
    return Report(key, "must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", got " + Describe(v),
                  fallbackText),
           fallback;
  return static_cast<int>(v.get<long long>());
}

bool JsonObject::Bool(const std::string& key, bool fallback) {
  const json* v = Get(key, false);
  if (!v) return fallback;
  if (!v->is_boolean())
    return Report(key, "must be true or false, got " + Describe(*v), fallback ? "true" : "false"), fallback;
  return v->get<bool>();
}

std::string JsonObject::String(const std::string& key, const std::string& fallback, bool required,
                               size_t maxCharacters, bool nonEmpty) {
  read_.insert(key);
  const std::string fallbackText = "\"" + fallback + "\"";
  if (!Has(key)) {
    if (required) Report(key, "missing", fallbackText);
    return fallback;
  }
  const json& v = object_->at(key);
  if (!v.is_string() || (nonEmpty && v.get_ref<const std::string&>().empty()))
    return Report(key, std::string(nonEmpty ? "must be a non-empty string" : "must be a string") + ", got " + Describe(v),
                  fallbackText),
           fallback;
  const std::string& text = v.get_ref<const std::string&>();
  if (CharacterCount(text) <= maxCharacters) return text;
  const std::string problem = "longer than " + std::to_string(maxCharacters) + " characters";
  // A too long text is refused under the strict policy but shortened under the lenient one: with a
  // limit of 3, "abcd" gives the fallback or "abc".
  if (errors_.policy() == Policy::kStrict) return Report(key, problem, ""), fallback;
  Report(key, problem, "the first " + std::to_string(maxCharacters));
  return Utf8Prefix(text, maxCharacters);
}

glm::vec3 JsonObject::Colour(const std::string& key, glm::vec3 fallback, bool required) {
  auto hex = [](glm::vec3 c) {
    char buf[8];
    // Clamping keeps each channel within 0 to 255, so it prints as two digits and the text just
    // fits buf with its terminator.
    auto byte = [](float v) { return static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return std::string(buf);
  };
  read_.insert(key);
  if (!Has(key)) {
    if (required) Report(key, "missing", hex(fallback));
    return fallback;
  }
  const json& v = object_->at(key);
  unsigned r = 0, g = 0, b = 0;
  char tail = 0;
  // The trailing %c catches a short last pair: in "#12345g" blue reads only 5, the g becomes a
  // fourth conversion and the result is not 3. A good "#ff8000" gives 255, 128, 0.
  if (!v.is_string() || v.get_ref<const std::string&>().size() != 7 ||
      std::sscanf(v.get_ref<const std::string&>().c_str(), "#%2x%2x%2x%c", &r, &g, &b, &tail) != 3)
    return Report(key, "must be a colour \"#rrggbb\", got " + Describe(v), hex(fallback)), fallback;
  return glm::vec3(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)) / 255.0f;
}

bool JsonObject::Numbers(const std::string& key, float* out, size_t count, bool required, float limit) {
  const json* v = Get(key, required);
  if (!v) return false;
  if (!v->is_array() || v->size() != count)
    return Report(key, "must be an array of " + std::to_string(count) + " numbers", "");
  // Filled first and copied out only when every element has passed, so a refused array leaves the
  // caller's numbers untouched. It has room for four, so count must not exceed that.
  float read[4] = {};
  for (size_t i = 0; i < count && i < 4; ++i) {
    const json& e = (*v)[i];
    if (!e.is_number() || !std::isfinite(e.get<double>()) || std::abs(e.get<double>()) > limit) {
      errors_.Add(Field(key) + "[" + std::to_string(i) + "]", "must be a number within +-" + NumberText(limit));
      return false;
    }
    read[i] = static_cast<float>(e.get<double>());
  }
  for (size_t i = 0; i < count && i < 4; ++i) out[i] = read[i];
  return true;
}

glm::vec2 JsonObject::Vec2(const std::string& key, glm::vec2 fallback, bool required, float limit) {
  float v[2];
  return Numbers(key, v, 2, required, limit) ? glm::vec2(v[0], v[1]) : fallback;
}

glm::vec3 JsonObject::Vec3(const std::string& key, glm::vec3 fallback, bool required, float limit) {
  float v[3];
  return Numbers(key, v, 3, required, limit) ? glm::vec3(v[0], v[1], v[2]) : fallback;
}

JsonObject JsonObject::Child(const std::string& key, bool required) {
  const json* v = Get(key, required);
  if (v && !v->is_object()) {
    errors_.Add(Field(key), "must be an object, got " + Describe(*v));
    v = nullptr;
  }
  // An absent or wrong child still comes back as an object, but one that is not valid: optional
  // reads give their fallbacks quietly, while required ones are each reported as missing under
  // this path.
  return JsonObject(v, Field(key), errors_);
}

std::vector<JsonObject> JsonObject::Objects(const std::string& key, bool required, size_t maxCount) {
  std::vector<JsonObject> out;
  const json* v = Get(key, required);
  if (!v) return out;
  if (!v->is_array()) {
    errors_.Add(Field(key), "must be an array, got " + Describe(*v));
    return out;
  }
  // Too many entries yield an empty list, not the first maxCount of them.
  if (v->size() > maxCount) {
    errors_.Add(Field(key), "more than " + std::to_string(maxCount) + " entries");
    return out;
  }
  for (size_t i = 0; i < v->size(); ++i) {
    const std::string f = Field(key) + "[" + std::to_string(i) + "]";
    if (!(*v)[i].is_object()) {
      errors_.Add(f, "must be an object, got " + Describe((*v)[i]));
      // A bad entry is left out, so positions in the result can differ from those in the file; the
      // path given to each object keeps the file's index.
      continue;
    }
    out.emplace_back(&(*v)[i], f, errors_);
  }
  return out;
}

}  // namespace mud::data
