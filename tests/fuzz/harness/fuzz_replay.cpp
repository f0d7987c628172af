// The replay reader on any bytes (a file a player brings): it is refused, by kind and with a one-line reason,
// or read as a replay whose every field is in its range and whose counts add up; a replay read writes back
// to bytes that read as the very same replay.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/replay/replay_file.h"

namespace {

using namespace game::replay;

bool Unit(float f, float lo) { return std::isfinite(f) && f >= lo && f <= 1.0f; }

void CheckRead(const Replay& r) {
  const Header& h = r.header;
  if (h.carNumber < 1 || h.carNumber > kMaxCarNumber || static_cast<int>(h.mode) > 2) std::abort();
  if (h.level.empty() || h.level.size() > kMaxNameBytes) std::abort();
  if (r.StepCount() != h.outcomeSteps || h.raceSteps > h.outcomeSteps || h.outcomeSteps > kMaxSteps) std::abort();
  if (r.FrameCount() > kMaxFrames) std::abort();
  size_t operations = 0;
  for (const FrameRun& f : r.frames) {
    if (!(f.dtSeconds >= 0 && f.dtSeconds <= kMaxFrameSeconds) || f.count < 1) std::abort();
    if ((f.events || f.operations) && f.count != 1) std::abort();
    if (f.operations > kMaxOperationsPerFrame || (f.events & ~frame_event::kAll)) std::abort();
    operations += f.operations;
  }
  if (operations != r.operations.size()) std::abort();
  for (const ControlsRun& c : r.controls) {
    if (c.count < 1) std::abort();
    const Controls& k = c.controls;
    if (!Unit(k.steer, -1.0f) || !Unit(k.throttle, 0.0f) || !Unit(k.brake, 0.0f) || !Unit(k.handbrake, 0.0f)) std::abort();
  }
  uint32_t last = 0;
  for (size_t i = 0; i < r.keyframes.size(); ++i) {
    const Keyframe& k = r.keyframes[i];
    if ((i > 0 && k.step <= last) || k.step > h.outcomeSteps) std::abort();
    last = k.step;
    for (int a = 0; a < 3; ++a)
      if (!std::isfinite(k.positionM[a]) || std::fabs(k.positionM[a]) > kMaxCoordinateM) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ReadResult read = Decode(bytes);
  if (!read.replay) {
    if (read.error == ReadError::kNone || read.message.empty() || read.message.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (read.error != ReadError::kNone) std::abort();
  CheckRead(*read.replay);
  const ReadResult again = Decode(Encode(*read.replay));
  if (!again.replay || !(*again.replay == *read.replay)) std::abort();
  return 0;
}
