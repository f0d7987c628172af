// A recorded run: the player car's pose at a fixed rate of physics steps from the start of the race, and
// the best run of a level and mode as it is kept (finish time, the car, the versions of the car and level
// it was driven on, and its recording) in one text value, so a single store write replaces it whole.
// Plain data and its text form; must not depend on the engine's objects, the store or rendering.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct GhostPose {
  glm::vec3 positionM{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Poses every kStepsPerSample physics steps: sample i is the pose after i * kStepsPerSample steps of the race.
class GhostRecording {
public:
  static constexpr int kStepsPerSample = 4;  // 30 poses a second at 120 Hz: smooth through jumps
  // A run longer than this keeps its time but no recording (a quarter of an hour lost in the hills).
  static constexpr size_t kMaxSamples = 30 * 60 * 15;

  void Add(const GhostPose& pose);
  bool Full() const { return samples_.size() >= kMaxSamples; }
  bool Empty() const { return samples_.empty(); }
  size_t SampleCount() const { return samples_.size(); }
  const std::vector<GhostPose>& samples() const { return samples_; }
  void Clear() { samples_.clear(); }
  // The last step with a pose.
  double LastStep() const;
  // The pose after `steps` physics steps (fractions blend the two poses either side); nullopt before the
  // first pose is known, past the last one, or when empty.
  std::optional<GhostPose> PoseAt(double steps) const;

private:
  std::vector<GhostPose> samples_;
};

// What identifies the car and the level a run was driven on: a recording from another version is refused
// rather than replayed where its car or track no longer is.
struct RunVersions {
  uint64_t level = 0;
  uint64_t car = 0;
};

struct BestRun {
  int timeMs = 0;      // finish time from the start of the race, milliseconds
  int carNumber = 0;   // the garage's car number, from 1
  RunVersions versions;
  GhostRecording recording;
};

// Finish times as the HUD and result panel show them: "1:23.45" (minutes, seconds, hundredths).
std::string RaceTimeText(double seconds);

// The longest run any level keeps, and the most physics steps between two stored poses.
inline constexpr int kMaxRunTimeMs = 24 * 3600 * 1000;
inline constexpr int kMaxStepsPerSample = 120;

// What a run driven on a level can hold: every pose inside the level's bounds, and a finish time above 0
// and at most maxTimeMs. The defaults, for when no level is known, only keep poses where a ghost can blend
// between them without overflowing.
struct RunLimits {
  glm::vec3 minM{-1e9f};
  glm::vec3 maxM{1e9f};
  int maxTimeMs = kMaxRunTimeMs;
};

// The stored text of a best run, and back. A text that is not a best run (damaged, another format, a time
// of 0 or past the limit) reads as nothing, with the reason; a sound header with a damaged recording (or a
// pose outside the limits) keeps its time, without poses.
std::string EncodeBestRun(const BestRun& run);
std::optional<BestRun> DecodeBestRun(std::string_view text, std::string* reason = nullptr, const RunLimits& limits = {});
// Only the finish time, without reading the recording (level lists show many at once).
std::optional<int> DecodeBestTimeMs(std::string_view text, int maxTimeMs = kMaxRunTimeMs);

// FNV-1a over bytes, for version fingerprints.
uint64_t Fingerprint(std::string_view bytes, uint64_t seed = 14695981039346656037ull);

}  // namespace game
