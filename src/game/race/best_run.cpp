/*
 * Turns a run into one line of header text plus a base64 body, and reads it back while distrusting
 * every field. Encoding packs each pose into a fixed-size byte record, then writes the header with
 * the pose count that decoding checks the body against. Decoding goes the other way in stages: the
 * header must pass first, since it holds the time, and only then is the body unpacked, where
 * damage costs the recording alone. The recording itself is a plain list of samples whose index
 * stands for time, blended on lookup. The byte helpers come in pairs, so a change to one side of
 * the layout needs the same change on the other.
 */
#include "game/race/best_run.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include <glm/vector_relational.hpp>

namespace game {

namespace {

// "MUDRUN 1 time=83417 car=2 level=<16 hex> carv=<16 hex> steps=4 poses=2503\n" then the poses in base64.
constexpr std::string_view kMagic = "MUDRUN";
// ParseHeader accepts this exact number only, so raising it makes every text already stored read
// as nothing, its time included.
constexpr int kFormat = 1;
// Per pose: x, y, z as 32-bit floats, then the rotation's w, x, y, z as 16-bit fractions of one.
constexpr size_t kPoseBytes = 3 * 4 + 4 * 2;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Bytes past the end count as 0 to fill the group of three; the '=' signs below mark them as
    // not real data.
    const uint32_t b0 = bytes[i], b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0, b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
    const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> FromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::array<int, 256> value;
  value.fill(-1);
  for (int i = 0; i < 64; ++i) value[static_cast<uint8_t>(kAlphabet[i])] = i;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding is accepted only in the last two places of the last group, so a '=' anywhere else
      // falls through to the table and is refused as -1.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[k] = value[static_cast<uint8_t>(c)];
      if (v[k] < 0) return std::nullopt;
    }
    const uint32_t n = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                       (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
    // Each '=' takes one byte off the group: "QQ==" has two and yields the single byte 65.
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(n));
  }
  return out;
}

void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  // Low byte first by shifting, so the text is the same whatever the machine's own byte order.
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(bits >> (8 * k)));
}

void PutFraction(std::vector<uint8_t>& out, float f) {
  // The clamp keeps the product within the 16-bit range. For example, 0.5 becomes 16383.5, is
  // rounded to 16384 and reads back as about 0.500015.
  const auto v = static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
  const auto u = static_cast<uint16_t>(v);
  out.push_back(static_cast<uint8_t>(u));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

float GetFloat(const uint8_t* p) {
  const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                        (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

float GetFraction(const uint8_t* p) {
  const auto u = static_cast<uint16_t>(p[0] | (p[1] << 8));
  // Going through int16_t brings the sign back: 0x8001 becomes -32767 and reads as -1.
  return static_cast<float>(static_cast<int16_t>(u)) / 32767.0f;
}

std::string Hex(uint64_t v) {
  char buf[17];
  // Filled from the last digit backwards, leading zeros included, because ParseHex expects exactly
  // 16 digits.
  for (int i = 15; i >= 0; --i) {
    buf[i] = "0123456789abcdef"[v & 15];
    v >>= 4;
  }
  buf[16] = 0;
  return buf;
}

// The header's "name=value" fields, in order; false when a field is missing or not a whole number.
struct Header {
  long long time = -1, car = -1, steps = -1, poses = -1;
  uint64_t level = 0, carVersion = 0;
};

// On success the field and the space after it are cut from `rest`: "time=83417 car=2" leaves
// "car=2" for the next call. On failure `rest` may already have lost the name, so the caller must
// give up on the line.
bool ParseField(std::string_view& rest, std::string_view name, long long& out, int base = 10) {
  if (rest.substr(0, name.size()) != name || rest.size() <= name.size() || rest[name.size()] != '=') return false;
  rest.remove_prefix(name.size() + 1);
  const size_t end = std::min(rest.find(' '), rest.size());
  const std::string_view digits = rest.substr(0, end);
  if (digits.empty()) return false;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out, base);
  // Stopping short of the end means stray characters, so "12x" is refused rather than read as 12.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return true;
}

bool ParseHex(std::string_view& rest, std::string_view name, uint64_t& out) {
  // The 17 is the '=' and the 16 digits; checking the length first keeps the fixed-size cuts below
  // inside the text.
  if (rest.substr(0, name.size()) != name || rest.size() < name.size() + 17 || rest[name.size()] != '=') return false;
  const std::string_view digits = rest.substr(name.size() + 1, 16);
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out, 16);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
  rest.remove_prefix(name.size() + 17);
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return true;
}

std::optional<Header> ParseHeader(std::string_view line, std::string* reason) {
  auto fail = [&](const char* why) -> std::optional<Header> {
    if (reason) *reason = why;
    return std::nullopt;
  };
  if (line.substr(0, kMagic.size() + 1) != std::string(kMagic) + " ") return fail("not a recorded run");
  line.remove_prefix(kMagic.size() + 1);
  long long format = 0;
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return fail("header cut short");
  const std::string_view f = line.substr(0, space);
  // An empty or overflowing number leaves `format` at 0, which the comparison refuses.
  if (std::from_chars(f.data(), f.data() + f.size(), format).ptr != f.data() + f.size() || format != kFormat)
    return fail("recorded by another version of the game");
  line.remove_prefix(space + 1);
  Header h;
  // Fields are read strictly in the order EncodeBestRun writes them, so a new or moved field must
  // change in both places.
  if (!ParseField(line, "time", h.time) || !ParseField(line, "car", h.car) || !ParseHex(line, "level", h.level) ||
      !ParseHex(line, "carv", h.carVersion) || !ParseField(line, "steps", h.steps) || !ParseField(line, "poses", h.poses) ||
      !line.empty())
    return fail("damaged header");
  // A time of 0 is a best no run could beat: it would keep every later best out.
  if (h.time < 1 || h.time > kMaxRunTimeMs || h.car < 1 || h.car > 1000 || h.poses < 0 ||
      h.poses > static_cast<long long>(GhostRecording::kMaxSamples) || h.steps < 1 || h.steps > kMaxStepsPerSample)
    return fail("figures out of range");
  return h;
}

}  // namespace

void GhostRecording::Add(const GhostPose& pose) {
  if (!Full()) samples_.push_back(pose);
}

double GhostRecording::LastStep() const {
  // Samples count from step 0, so 2503 poses end at step 2502 * 4 = 10008.
  return samples_.empty() ? 0.0 : static_cast<double>(samples_.size() - 1) * kStepsPerSample;
}

std::optional<GhostPose> GhostRecording::PoseAt(double steps) const {
  // Written as a negated comparison so that NaN is refused too, before it reaches the cast to an
  // index.
  if (samples_.empty() || !(steps >= 0.0) || steps > LastStep()) return std::nullopt;
  const double at = steps / kStepsPerSample;
  // Step 10 gives 2.5: sample 2, blended halfway towards sample 3.
  const size_t i = std::min(static_cast<size_t>(at), samples_.size() - 1);
  if (i + 1 >= samples_.size()) return samples_[i];
  const float t = static_cast<float>(at - static_cast<double>(i));
  GhostPose p;
  p.positionM = samples_[i].positionM + (samples_[i + 1].positionM - samples_[i].positionM) * t;
  p.rotation = glm::slerp(samples_[i].rotation, samples_[i + 1].rotation, t);
  return p;
}

std::string RaceTimeText(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
  // Cut, not rounded, so 83.457 shows 1:23.45. The small nudge rescues products that land just
  // under a whole number, as 0.29 * 100 does in floating point.
  const long long hundredths = std::llround(std::floor(seconds * 100.0 + 1e-6));
  const long long minutes = hundredths / 6000, s = hundredths / 100 % 60, h = hundredths % 100;
  return std::to_string(minutes) + ":" + (s < 10 ? "0" : "") + std::to_string(s) + "." + (h < 10 ? "0" : "") +
         std::to_string(h);
}

std::string EncodeBestRun(const BestRun& run) {
  const auto& poses = run.recording.samples();
  std::vector<uint8_t> bytes;
  bytes.reserve(poses.size() * kPoseBytes);
  for (const GhostPose& p : poses) {
    PutFloat(bytes, p.positionM.x);
    PutFloat(bytes, p.positionM.y);
    PutFloat(bytes, p.positionM.z);
    const glm::quat q = glm::normalize(p.rotation);
    PutFraction(bytes, q.w);
    PutFraction(bytes, q.x);
    PutFraction(bytes, q.y);
    PutFraction(bytes, q.z);
  }
  return std::string(kMagic) + " " + std::to_string(kFormat) + " time=" + std::to_string(run.timeMs) +
         " car=" + std::to_string(run.carNumber) + " level=" + Hex(run.versions.level) + " carv=" + Hex(run.versions.car) +
         " steps=" + std::to_string(GhostRecording::kStepsPerSample) + " poses=" + std::to_string(poses.size()) + "\n" +
         Base64(bytes);
}

// A filled `reason` does not mean failure: it is also set when a run comes back without its poses.
// It is left untouched on full success.
std::optional<BestRun> DecodeBestRun(std::string_view text, std::string* reason, const RunLimits& limits) {
  const size_t newline = text.find('\n');
  const auto header = ParseHeader(text.substr(0, newline), reason);
  if (!header) return std::nullopt;
  if (header->time > limits.maxTimeMs) {
    if (reason) *reason = "a time past the level's limit";
    return std::nullopt;
  }
  BestRun run;
  run.timeMs = static_cast<int>(header->time);
  run.carNumber = static_cast<int>(header->car);
  run.versions = {header->level, header->carVersion};
  // Played at this rate, poses taken every 2 steps would run at half speed.
  if (header->steps != GhostRecording::kStepsPerSample) {
    if (reason) *reason = "recorded at another rate; the time stands, the recording is dropped";
    return run;
  }
  const std::string_view body = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  const auto bytes = FromBase64(body);
  // The size must match exactly: 2503 poses need 50060 bytes.
  if (!bytes || bytes->size() != static_cast<size_t>(header->poses) * kPoseBytes) {
    if (reason) *reason = "damaged recording; the time stands, the recording is dropped";
    return run;
  }
  for (size_t i = 0; i < static_cast<size_t>(header->poses); ++i) {
    const uint8_t* p = bytes->data() + i * kPoseBytes;
    GhostPose pose;
    pose.positionM = {GetFloat(p), GetFloat(p + 4), GetFloat(p + 8)};
    const glm::quat q(GetFraction(p + 12), GetFraction(p + 14), GetFraction(p + 16), GetFraction(p + 18));
    const float len = glm::length(q);
    // Finite is not enough: a pose off the level (3e38, say) would take a blending ghost to infinity.
    const bool inside = glm::all(glm::greaterThanEqual(pose.positionM, limits.minM)) &&
                        glm::all(glm::lessThanEqual(pose.positionM, limits.maxM));
    // NaN fails these comparisons as well, and a near-zero rotation is refused before the division
    // below.
    if (!inside || !(len > 0.5f)) {
      if (reason) *reason = "damaged recording; the time stands, the recording is dropped";
      // Drops the poses already added, so a run never carries part of a recording.
      run.recording.Clear();
      return run;
    }
    // Rounding to 16 bits leaves the length slightly off one, so it is restored here.
    pose.rotation = q / len;
    run.recording.Add(pose);
  }
  return run;
}

std::optional<int> DecodeBestTimeMs(std::string_view text, int maxTimeMs) {
  const auto header = ParseHeader(text.substr(0, text.find('\n')), nullptr);
  if (!header || header->time > maxTimeMs) return std::nullopt;
  return static_cast<int>(header->time);
}

uint64_t Fingerprint(std::string_view bytes, uint64_t seed) {
  uint64_t h = seed;
  // Taken as unsigned so that bytes above 127 mix in the same way on every platform. Passing an
  // earlier result as the seed continues it: "a" then "b" gives the same value as "ab".
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace game
