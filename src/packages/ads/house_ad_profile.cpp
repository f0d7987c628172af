/*
 * Turns JSON text into the settings of the house ads, refusing malformed input instead of
 * correcting it. LoadHouseAdProfile reads a size-capped file and hands its text to
 * ParseHouseAdProfile, which starts from the defaults, overrides the fields the text names and
 * checks their values with ReadNumber and IsShortPrintable. The first problem ends the parse with
 * a message in the error string. The caller's profile is written only once the whole document has
 * passed, so a failed load leaves it as it was.
 */
#include "packages/ads/house_ad_profile.h"

#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/file_io.h"
#include "engine/data/json_reader.h"

namespace mud::ads {

namespace {

// Shown on the player's screen and in logs: printable, one line, short.
bool IsShortPrintable(const std::string& s, size_t maxLength) {
  // The length is in bytes, so a two-byte UTF-8 letter counts twice.
  if (s.empty() || s.size() > maxLength) return false;
  // Unsigned, because where char is signed the bytes of UTF-8 text would be negative and fail the
  // control-character test.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// Both bounds are inclusive, and out keeps its value on failure.
bool ReadNumber(const nlohmann::json& value, const char* field, double low, double high, double& out,
                std::string& error) {
  if (!value.is_number()) {
    error = std::string(field) + " must be a number";
    return false;
  }
  const double v = value.get<double>();
  if (!std::isfinite(v) || v < low || v > high) {
    std::ostringstream message;
    message << field << " must be between " << low << " and " << high << ", got " << v;
    error = message.str();
    return false;
  }
  out = v;
  return true;
}

}  // namespace

HouseAdProfile HouseAdProfile::NeverFills() {
  HouseAdProfile profile;
  profile.fillRate = 0.0;
  profile.failureMessage = "No fill: ads are switched off (--ads none)";
  return profile;
}

bool ParseHouseAdProfile(std::string_view jsonText, HouseAdProfile& profile, std::string& error) {
  nlohmann::json doc;
  if (data::ParseFailure failure; !data::ParseJson(jsonText, doc, failure)) {
    // A failure of the text as a whole has no field to name, so its "(file)" marker is dropped.
    error = (failure.field == "(file)" ? "" : failure.field + ": ") + failure.problem;
    return false;
  }
  if (!doc.is_object()) {
    error = "expected an object of profile fields";
    return false;
  }
  // Absent fields keep their defaults, not the caller's values: {} gives the default profile.
  HouseAdProfile p = HouseAdProfile::Default();
  for (const auto& [key, value] : doc.items()) {
    if (key == "fillRate") {
      if (!ReadNumber(value, "fillRate", 0.0, 1.0, p.fillRate, error)) return false;
    } else if (key == "loadLatencySeconds") {
      // An array of another length falls to the branch below and is refused there as not a number.
      if (value.is_array() && value.size() == 2) {
        if (!ReadNumber(value[0], "loadLatencySeconds[0]", 0.0, kMaxLoadSecondsLimit, p.minLoadSeconds, error) ||
            !ReadNumber(value[1], "loadLatencySeconds[1]", 0.0, kMaxLoadSecondsLimit, p.maxLoadSeconds, error))
          return false;
        // Equal ends pass, so [1, 1] means the same as a plain 1, while [2, 1] is refused.
        if (p.maxLoadSeconds < p.minLoadSeconds) {
          error = "loadLatencySeconds must be [min, max] with min <= max";
          return false;
        }
      } else {
        double seconds = 0;
        if (!value.is_number()) {
          error = "loadLatencySeconds must be a number or [min, max]";
          return false;
        }
        if (!ReadNumber(value, "loadLatencySeconds", 0.0, kMaxLoadSecondsLimit, seconds, error)) return false;
        p.minLoadSeconds = p.maxLoadSeconds = seconds;
      }
    } else if (key == "failureMessage") {
      // The type test comes first because get<std::string>() throws on any other type.
      if (!value.is_string() || !IsShortPrintable(value.get<std::string>(), 200)) {
        error = "failureMessage must be a line of 1 to 200 printable characters";
        return false;
      }
      p.failureMessage = value.get<std::string>();
    } else if (key == "videoSeconds") {
      if (!ReadNumber(value, "videoSeconds", 1.0, kMaxVideoSeconds, p.videoSeconds, error)) return false;
    } else if (key == "closeDelaySeconds") {
      if (!ReadNumber(value, "closeDelaySeconds", 0.0, kMaxCloseDelaySeconds, p.closeDelaySeconds, error)) return false;
    } else if (key == "interstitialPacingSeconds") {
      if (!ReadNumber(value, "interstitialPacingSeconds", 0.0, kMaxInterstitialPacingSeconds,
                      p.interstitialPacingSeconds, error))
        return false;
    } else if (key == "rewardType") {
      if (!value.is_string() || !IsShortPrintable(value.get<std::string>(), 32)) {
        error = "rewardType must be a word of 1 to 32 printable characters";
        return false;
      }
      p.rewardType = value.get<std::string>();
    } else if (key == "rewardAmount") {
      if (!ReadNumber(value, "rewardAmount", 0.0, 1e6, p.rewardAmount, error)) return false;
      // ReadNumber lets its lower bound through, so 0 has to be refused here.
      if (p.rewardAmount <= 0) {
        error = "rewardAmount must be above 0";
        return false;
      }
    } else {
      // A misspelt key fails the parse; skipping it would silently leave the default in force.
      error = "unknown field '" + data::ShownKey(key) +
              "' (known: fillRate, loadLatencySeconds, failureMessage, videoSeconds, closeDelaySeconds, "
              "interstitialPacingSeconds, rewardType, rewardAmount)";
      return false;
    }
  }
  profile = p;
  return true;
}

bool LoadHouseAdProfile(const std::string& path, HouseAdProfile& profile, std::string& error) {
  // A profile is a handful of fields; a file of this size is not one (and a FIFO or device never ends).
  constexpr size_t kMaxFileBytes = 64u << 10;
  const FileText file = ReadRegularFile(path, kMaxFileBytes);
  if (!file.ok) {
    error = path + ": cannot be read (" + file.error + ")";
    return false;
  }
  if (!ParseHouseAdProfile(file.text, profile, error)) {
    // Puts the path before the parser's message, as in "ads.json: fillRate must be between 0 and
    // 1, got 2".
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace mud::ads
