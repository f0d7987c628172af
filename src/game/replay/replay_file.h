// A replay file: everything a run of the race was made of, so it can be re-simulated step for step. A small
// header (versions, the level and car with fingerprints of their files, the step rate, the rivals' seed, mode,
// assists, the clocks at the start, the outcome and its step, the final state's hash), the frames the run was
// played in (their lengths, the keys the race read, the operations called between them), the player's controls
// per physics step (run-length packed) and a car-state keyframe every second.
// Plain data and its bytes, read as outside input: every field is range-checked and every count capped, so no
// file can make the reader crash, loop or allocate beyond its own size. Must not depend on engine objects.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::replay {

inline constexpr uint16_t kFormatVersion = 1;
// Moves whenever the simulation changes on purpose (a golden race hash moved, a car or rule plays otherwise):
// a run recorded under other rules would play differently, so it is refused by name, not run to a mismatch.
inline constexpr uint32_t kRulesVersion = 1;
inline constexpr int kStepRateHz = 120;
inline constexpr int kKeyframeEverySteps = kStepRateHz;

// Limits a file must keep. A longer race is not recorded; a file past them is refused before it is read.
inline constexpr size_t kMaxFileBytes = size_t{4} << 20;  // an hour of racing takes about 2 MiB
inline constexpr uint32_t kMaxSteps = kStepRateHz * 3600;  // an hour of racing
inline constexpr uint64_t kMaxFrames = 2'000'000;           // an hour at 500 frames a second, pauses included
inline constexpr size_t kMaxOperationsPerFrame = 8;
inline constexpr size_t kMaxNameBytes = 64;
inline constexpr size_t kMaxArgumentBytes = 128;
inline constexpr int kMaxCarNumber = 64;
inline constexpr double kMaxFrameSeconds = 1.0 / 3.0;  // the engine's own cap on one frame
inline constexpr float kMaxCoordinateM = 100'000.0f;
inline constexpr uint32_t kMaxFixedStepsPerFrame = 8;  // the engine's own cap (mud::Time)

enum class Mode : uint8_t { Free = 0, Race = 1, TimeTrial = 2 };
enum class Outcome : uint8_t { Completed = 1, Failed = 2, TimedOut = 3 };

// The words the command line prints: "free-ride", "race", "time-trial"; "completed", "failed", "timed-out".
std::string_view ModeWord(Mode mode);
std::string_view OutcomeWord(Outcome outcome);

// The driving help a run had (the race's RaceAssists): the rivals' difficulty, which a re-run's rivals drive
// at, and the player's assists. The recorded controls already carry what the steering, brake and throttle
// assists did; a re-run puts back a stranded car as the run did when back-to-track-by-itself was on.
struct Assists {
  uint8_t difficulty = 1;      // 0 easy, 1 normal, 2 hard
  uint8_t steering = 0;        // 0..3
  uint8_t brake = 0;           // 0/1
  uint8_t autoThrottle = 0;    // 0/1
  uint8_t autoRecover = 0;     // 0/1
  friend bool operator==(const Assists&, const Assists&) = default;
  // Any of the player's driving assists: the run belongs on the assisted board (the difficulty is none).
  bool AnyDriving() const { return steering != 0 || brake != 0 || autoThrottle != 0 || autoRecover != 0; }
};

// The engine's clocks between frames when the race scene went live (see mud::ClockState).
struct StartClock {
  double scaledSeconds = 0;
  double unscaledSeconds = 0;
  double stepRemainderSeconds = 0;
  float timeScale = 1;
  friend bool operator==(const StartClock&, const StartClock&) = default;
};

struct Header {
  uint32_t rulesVersion = kRulesVersion;
  std::string gameVersion;  // the game that wrote it, for people: only the rules decide what plays
  std::string level;        // the level's id: its number for the game's own levels
  uint64_t levelHash = 0;   // fingerprint of the level file's bytes
  int carNumber = 1;        // the garage's number of the player's car, from 1
  uint64_t carHash = 0;     // the driving fingerprint of that car's profile
  uint64_t garageHash = 0;  // of every car's driving fingerprint, in garage order: the rivals drive them
  int stepRateHz = kStepRateHz;
  uint64_t seed = 0;        // the rivals' drivers draw from it
  Mode mode = Mode::Free;
  Assists assists;
  StartClock clock;
  Outcome outcome = Outcome::Completed;
  uint32_t outcomeSteps = 0;  // physics steps from the scene going live to the end of the outcome's frame
  uint32_t raceSteps = 0;     // the race time in steps, from the start signal (the time the player sees)
  uint64_t finalHash = 0;     // the race's state at the end of the outcome's frame
  friend bool operator==(const Header&, const Header&) = default;
};

// What the race read in a frame besides the car's controls: emulated keys pressed, the back key, the focus,
// and whether the frame's clock was held.
namespace frame_event {
inline constexpr uint8_t kPause = 1;
inline constexpr uint8_t kBackToTrack = 2;
inline constexpr uint8_t kReset = 4;
inline constexpr uint8_t kBack = 8;
inline constexpr uint8_t kUnfocused = 16;
inline constexpr uint8_t kHeld = 32;  // the game's clock was held (a full-screen ad over it)
inline constexpr uint8_t kAll = 63;
}  // namespace frame_event

// An operation a button or automation called between two frames ("GameManager.PauseButton").
struct Operation {
  std::string name;
  std::optional<std::string> argument;
  friend bool operator==(const Operation&, const Operation&) = default;
};

// `count` frames of one length in a row; a frame with events or operations stands alone (count 1). Its
// operations, called before it, are the next `operations` entries of Replay::operations. Kept small: a
// hostile file of two-byte runs must not grow far past its own size.
struct FrameRun {
  double dtSeconds = 0;
  uint32_t count = 1;
  uint8_t events = 0;
  uint8_t operations = 0;
  friend bool operator==(const FrameRun&, const FrameRun&) = default;
};

// The car's controls as the driving input wrote them for one step (the nitro's push is the rules' own).
struct Controls {
  float steer = 0, throttle = 0, brake = 0, handbrake = 0;
  bool nitro = false;
  friend bool operator==(const Controls&, const Controls&) = default;
};

struct ControlsRun {
  Controls controls;
  uint32_t count = 1;
  friend bool operator==(const ControlsRun&, const ControlsRun&) = default;
};

// The player's car and the race at a step (taken before that step's physics), and a hash of every car.
struct Keyframe {
  uint32_t step = 0;
  glm::vec3 positionM{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocityMps{0.0f};
  glm::vec3 angularVelocityRadps{0.0f};
  float engineRpm = 0;
  int gear = 0;
  float nitroBar = 0;
  float clockSeconds = 0;  // the race controller's levelTime
  uint32_t raceSteps = 0;
  int gatesPassed = 0;
  uint8_t flags = 0;       // keyframe_flag
  uint64_t raceHash = 0;
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

namespace keyframe_flag {
inline constexpr uint8_t kStarted = 1;
inline constexpr uint8_t kPaused = 2;
inline constexpr uint8_t kCompleted = 4;
inline constexpr uint8_t kFailed = 8;
inline constexpr uint8_t kAll = 15;
}  // namespace keyframe_flag

struct Replay {
  Header header;
  std::vector<FrameRun> frames;
  std::vector<Operation> operations;  // of every frame, in order
  std::vector<ControlsRun> controls;
  std::vector<Keyframe> keyframes;

  uint64_t FrameCount() const;
  uint64_t StepCount() const;
  friend bool operator==(const Replay&, const Replay&) = default;
};

// Appends frames and steps, merging repeats into runs.
void AddFrame(Replay& replay, double dtSeconds, uint8_t events, std::vector<Operation> operationsBefore);
void AddControls(Replay& replay, const Controls& controls);

std::string Encode(const Replay& replay);

enum class ReadError {
  kNone,
  kNotAReplay,     // not our magic
  kTooBig,         // over kMaxFileBytes
  kTruncated,      // ends before its last byte
  kUnknownFormat,  // a format version this game cannot read
  kDamaged,        // a checksum, count or field out of its range
};

struct ReadResult {
  std::optional<Replay> replay;
  ReadError error = ReadError::kNone;
  std::string message;  // one line, for people
};

ReadResult Decode(std::string_view bytes);

// FNV-1a over bytes (the fingerprints of files).
uint64_t Fnv1a(std::string_view bytes, uint64_t seed = 14695981039346656037ull);
// Of every car's driving fingerprint, in garage order (Header::garageHash).
uint64_t GarageHash(const std::vector<uint64_t>& carHashes);

}  // namespace game::replay
