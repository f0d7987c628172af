/*
 * Turns a replay into bytes and back, and builds up its run lists while a race is recorded. Encode
 * and Decode walk the same fields in the same order with no tags between them, so a field added,
 * moved or resized on one side has to change on the other. Both also carry the same running state,
 * the last tick length and the last controls, because runs store only what changed. Decode reads
 * through a Reader that remembers its first fault, which lets the section readers run one after
 * another and the result be judged once at the end. The hash functions stand apart from the
 * format.
 */
#include "game/replay/replay_file.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace game::replay {

namespace {

// Layout: magic, format (u16), the header's fields, the frames, the controls, the keyframes; nothing after.
// Integers are little-endian; counts and lengths are LEB128 varints. There is no checksum on purpose: a
// changed control or frame is the re-run's to find (it plays differently), and a cut file always ends
// inside a field the reader still needs.
constexpr char kMagic[8] = {'M', 'U', 'D', 'R', 'P', 'L', 'Y', '\x1a'};

// A frame is one varint: (count - 1) << 5 | its length's form << 3 | flags, then its length (when new), events
// and operations. Length forms: a whole number of ten-thousandths of a second (a window's measured frame, which
// the game rounds to those; sent as the change from the last such frame), the reciprocal of a whole number (a
// virtual clock's 1/fps), or the raw bits (anything else).
constexpr uint8_t kDtTenThousandths = 0, kDtReciprocal = 1, kDtRaw = 2;
constexpr double kTicksPerSecond = 10000.0;
constexpr uint8_t kFrameNewDt = 1, kFrameEvents = 2, kFrameOperations = 4;
// A step run is one varint: (count - 1) << 5 | which fields change (and the nitro's state), then those fields.
constexpr uint8_t kSteer = 1, kThrottle = 2, kBrake = 4, kHandbrake = 8, kNitroOn = 16;

// Appends to one growing string and never reports a fault. It checks no limits either: values and
// texts must already be within what Reader accepts, or the bytes will not decode.
class Writer {
public:
  void Bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) { Le(v, 2); }
  void U32(uint32_t v) { Le(v, 4); }
  void U64(uint64_t v) { Le(v, 8); }
  void F32(float f) { U32(std::bit_cast<uint32_t>(f)); }
  void F64(double d) { U64(std::bit_cast<uint64_t>(d)); }
  // Seven bits a byte, lowest group first, with the top bit set on every byte but the last. 300
  // becomes AC 02. The do-while makes zero take one byte instead of none.
  void Var(uint64_t v) {
    do {
      uint8_t b = v & 0x7f;
      v >>= 7;
      U8(v ? b | 0x80 : b);
    } while (v);
  }
  // Zigzag: the sign moves to the lowest bit so that small negatives stay short. 0, -1, 1, -2
  // become 0, 1, 2, 3; a plain cast would make -1 a ten-byte varint.
  void SignedVar(int64_t v) { Var((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  void Text(std::string_view s) {
    Var(s.size());
    Bytes(s.data(), s.size());
  }
  std::string& out() { return out_; }

private:
  // Takes the bytes out by shifting, not by copying memory, so the file is the same whatever the
  // machine's byte order. 0x0102 in two bytes is 02 01.
  void Le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::string out_;
};

// Reads what Writer wrote. The first fault stops it: every later read returns zero and leaves the fault.
class Reader {
public:
  // Keeps only a view: the bytes must outlive the reader.
  explicit Reader(std::string_view bytes) : p_(bytes) {}
  bool ok() const { return error_ == ReadError::kNone; }
  ReadError error() const { return error_; }
  const std::string& why() const { return why_; }
  size_t left() const { return p_.size() - at_; }
  size_t at() const { return at_; }

  // Only the first fault is kept. Reads after it return zeros, which may fail range checks of
  // their own, and those must not hide the real cause.
  void Fail(ReadError e, std::string why) {
    if (!ok()) return;
    error_ = e;
    why_ = std::move(why);
  }
  // Fails with `why` unless `good`; for range checks.
  bool Check(bool good, const std::string& why) {
    // False also when `good` holds but an earlier read had failed, so a caller that returns on
    // false never goes on with the zeros of a failed read.
    if (!good) Fail(ReadError::kDamaged, why);
    return good && ok();
  }

  uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
  uint64_t U64() { return Le(8); }
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() { return std::bit_cast<double>(U64()); }
  // Reads up to ten groups of seven bits. Padded forms are taken too: 80 00 reads as 0.
  uint64_t Var() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = U8();
      if (!ok()) return 0;
      // Nine groups fill 63 bits, so the tenth byte may only add the top bit. Anything above 1, a
      // continuation bit included, would be shifted out and lost, and fails instead.
      if (shift == 63 && b > 1) break;
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    Fail(ReadError::kDamaged, "a number runs past 64 bits");
    return 0;
  }
  int64_t SignedVar() {
    // Undoes the zigzag: the lowest bit picks a mask of all zeros or all ones. 3 gives 1 ^ -1 =
    // -2.
    const uint64_t z = Var();
    return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
  }
  // A printable text of at most `cap` bytes.
  std::string Text(size_t cap, const std::string& what) {
    const uint64_t n = Var();
    if (!Check(n <= cap, what + " is longer than " + std::to_string(cap) + " bytes")) return {};
    // Needed before the position moves: substr would clamp a long length by itself, but at_ would
    // then pass the end and left() would wrap to a huge number.
    if (n > left()) {
      Fail(ReadError::kTruncated, "the file ends inside " + what);
      return {};
    }
    std::string s(p_.substr(at_, n));
    at_ += n;
    for (unsigned char c : s)
      if (!Check(c >= 0x20 && c < 0x7f, what + " holds a byte that is not printable")) return {};
    return s;
  }

private:
  uint64_t Le(int n) {
    if (!ok()) return 0;
    // A value cut in half is not returned in part: the read fails, gives zero and leaves nothing
    // to read.
    if (left() < static_cast<size_t>(n)) {
      Fail(ReadError::kTruncated, "the file ends early");
      at_ = p_.size();
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(p_[at_ + i])) << (8 * i);
    at_ += n;
    return v;
  }
  std::string_view p_;
  size_t at_ = 0;
  ReadError error_ = ReadError::kNone;
  std::string why_;
};

bool Finite(float f) { return std::isfinite(f); }
// The upper end is always 1; `lo` is -1 for steering and 0 for the pedals and handbrake. NaN and
// infinities fail.
bool InUnit(float f, float lo) { return std::isfinite(f) && f >= lo && f <= 1.0f; }
bool FiniteVec(const glm::vec3& v, float cap) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > cap) return false;
  return true;
}

// Picks a short form only when the division the reader will do gives back an equal double, so a
// re-run gets the very same frame length. 0.0167 is 167 ticks and fits the first form. 1/60 also
// rounds to 167 ticks, but 167 / 10000 is not 1/60, so it goes on to the reciprocal form with n =
// 60.
uint8_t DtForm(double dt) {
  const double ticks = std::round(dt * kTicksPerSecond);
  // At most one second in ticks, so the change between two such lengths is at most 10,000, well
  // within what ReadDt allows.
  if (ticks >= 0 && ticks <= kTicksPerSecond && ticks / kTicksPerSecond == dt) return kDtTenThousandths;
  if (dt > 0) {
    const double n = std::round(1.0 / dt);
    if (n >= 1 && n <= 1e6 && 1.0 / n == dt) return kDtReciprocal;
  }
  return kDtRaw;
}

// `lastTicks` moves only in the tick form, here and in ReadDt alike, so a reciprocal or raw length
// in between does not disturb the next difference. After 167 ticks, 166 is sent as -1, a single
// byte.
void WriteDt(Writer& w, double dt, uint8_t form, int64_t& lastTicks) {
  if (form == kDtTenThousandths) {
    const auto ticks = static_cast<int64_t>(std::round(dt * kTicksPerSecond));
    w.SignedVar(ticks - lastTicks);
    lastTicks = ticks;
  } else if (form == kDtReciprocal) {
    w.Var(static_cast<uint64_t>(std::round(1.0 / dt)));
  } else {
    w.F64(dt);
  }
}

double ReadDt(Reader& r, uint8_t form, int64_t& lastTicks) {
  switch (form) {
    case kDtTenThousandths: {
      const int64_t delta = r.SignedVar();
      // Bounds the single change so the sum cannot overflow. Whether the resulting length is a
      // legal one, for instance not negative, is checked by ReadFrames.
      if (!r.Check(delta >= -100'000 && delta <= 100'000, "a frame length is out of range")) return 0;
      lastTicks += delta;
      return static_cast<double>(lastTicks) / kTicksPerSecond;
    }
    case kDtReciprocal: {
      const uint64_t n = r.Var();
      if (!r.Check(n >= 1 && n <= 1'000'000, "a frame length is out of range")) return 0;
      return 1.0 / static_cast<double>(n);
    }
    case kDtRaw: return r.F64();
    // The form has two bits, so a file can hold a fourth value that stands for nothing.
    default: r.Check(false, "a frame length has an unknown form"); return 0;
  }
}

// Writes only the fields that differ from the run before; the nitro's state is sent in every tag,
// changed or not. Twelve steps with a new steer and the nitro on give (11 << 5) | 16 | 1 = 369,
// then the steer's four bytes. `count` must be at least 1, or count - 1 wraps.
void WriteControls(Writer& w, const Controls& c, const Controls& last, uint32_t count) {
  uint8_t mask = c.nitro ? kNitroOn : 0;
  if (c.steer != last.steer) mask |= kSteer;
  if (c.throttle != last.throttle) mask |= kThrottle;
  if (c.brake != last.brake) mask |= kBrake;
  if (c.handbrake != last.handbrake) mask |= kHandbrake;
  w.Var((static_cast<uint64_t>(count - 1) << 5) | mask);
  if (mask & kSteer) w.F32(c.steer);
  if (mask & kThrottle) w.F32(c.throttle);
  if (mask & kBrake) w.F32(c.brake);
  if (mask & kHandbrake) w.F32(c.handbrake);
}

// The casts narrow silently: the car number has to fit a byte and the step rate 16 bits. Any
// change to the fields or their order makes a new format, which kFormatVersion has to show.
void WriteHeader(Writer& w, const Header& h) {
  w.U32(h.rulesVersion);
  w.Text(h.gameVersion);
  w.Text(h.level);
  w.U64(h.levelHash);
  w.U8(static_cast<uint8_t>(h.carNumber));
  w.U64(h.carHash);
  w.U64(h.garageHash);
  w.U16(static_cast<uint16_t>(h.stepRateHz));
  w.U64(h.seed);
  w.U8(static_cast<uint8_t>(h.mode));
  w.U8(h.assists.difficulty);
  w.U8(h.assists.steering);
  w.U8(h.assists.brake);
  w.U8(h.assists.autoThrottle);
  w.U8(h.assists.autoRecover);
  w.F64(h.clock.scaledSeconds);
  w.F64(h.clock.unscaledSeconds);
  w.F64(h.clock.stepRemainderSeconds);
  w.F32(h.clock.timeScale);
  w.U8(static_cast<uint8_t>(h.outcome));
  w.U32(h.outcomeSteps);
  w.U32(h.raceSteps);
  w.U64(h.finalHash);
}

// Runs to its end even after a fault, since later reads give zero and later checks cannot replace
// the first fault. The rules version, step rate, seed and hashes have no range here and are passed
// on as read, so comparing them with the running game is up to whoever uses the replay.
void ReadHeader(Reader& r, Header& h) {
  h.rulesVersion = r.U32();
  h.gameVersion = r.Text(32, "the game version");
  h.level = r.Text(kMaxNameBytes, "the level's id");
  r.Check(!h.level.empty() || !r.ok(), "the level's id is empty");
  h.levelHash = r.U64();
  h.carNumber = r.U8();
  r.Check(h.carNumber >= 1 && h.carNumber <= kMaxCarNumber, "the car number is out of range");
  h.carHash = r.U64();
  h.garageHash = r.U64();
  h.stepRateHz = r.U16();
  h.seed = r.U64();
  const uint8_t mode = r.U8();
  r.Check(mode <= 2, "the mode is out of range");
  h.mode = static_cast<Mode>(mode);
  Assists& a = h.assists;
  a.difficulty = r.U8();
  a.steering = r.U8();
  a.brake = r.U8();
  a.autoThrottle = r.U8();
  a.autoRecover = r.U8();
  r.Check(a.difficulty <= 2 && a.steering <= 3 && a.brake <= 1 && a.autoThrottle <= 1 && a.autoRecover <= 1,
          "an assist is out of range");
  StartClock& c = h.clock;
  c.scaledSeconds = r.F64();
  c.unscaledSeconds = r.F64();
  c.stepRemainderSeconds = r.F64();
  c.timeScale = r.F32();
  // A game running for a year is still within these.
  const auto clockOk = [](double s) { return std::isfinite(s) && s >= 0 && s <= 1e8; };
  r.Check(clockOk(c.scaledSeconds) && clockOk(c.unscaledSeconds) && std::isfinite(c.stepRemainderSeconds) &&
              c.stepRemainderSeconds >= 0 && c.stepRemainderSeconds <= 1.0 && std::isfinite(c.timeScale) &&
              c.timeScale >= 0 && c.timeScale <= 100,
          "the start clock is out of range");
  const uint8_t outcome = r.U8();
  // Outcomes start at 1, so a zero byte is refused too.
  r.Check(outcome >= 1 && outcome <= 3, "the outcome is out of range");
  h.outcome = static_cast<Outcome>(outcome);
  h.outcomeSteps = r.U32();
  h.raceSteps = r.U32();
  // The race time counts from the start signal and the outcome's steps from the scene going live,
  // so the first can never be the larger.
  r.Check(h.outcomeSteps <= kMaxSteps && h.raceSteps <= h.outcomeSteps, "the outcome's steps are out of range");
  h.finalHash = r.U64();
}

// Expands nothing: runs stay runs, and `dt` carries over to each run that brings no new length.
// Operations of all frames go into one list in file order, and each run keeps only how many are
// its own.
void ReadFrames(Reader& r, Replay& replay) {
  const uint64_t runs = r.Var();
  // Every run takes at least a byte, so a count beyond what is left is a cut file, not an allocation.
  if (runs > r.left()) return r.Fail(ReadError::kTruncated, "the file ends before its frames");
  if (!r.Check(runs <= kMaxFrames, "more frames than a replay may hold")) return;
  replay.frames.reserve(runs);
  uint64_t total = 0;
  int64_t lastTicks = 0;
  double dt = 0;
  for (uint64_t i = 0; i < runs && r.ok(); ++i) {
    FrameRun run;
    const uint64_t tag = r.Var();
    // Clamped before the cast, because a huge count cut to 32 bits could come out small: 2^32
    // would turn into a run of one. Clamped, it becomes kMaxFrames + 1 and fails the total below.
    run.count = static_cast<uint32_t>(std::min<uint64_t>(tag >> 5, kMaxFrames) + 1);
    const uint8_t flags = tag & 7;
    if (flags & kFrameNewDt) dt = ReadDt(r, (tag >> 3) & 3, lastTicks);
    // Without this a file could leave the first run with the placeholder length of zero.
    if (!r.Check(i > 0 || (flags & kFrameNewDt), "the first frame has no length")) return;
    if (!r.Check(std::isfinite(dt) && dt >= 0 && dt <= kMaxFrameSeconds, "a frame length is out of range")) return;
    run.dtSeconds = dt;
    if (flags & kFrameEvents) {
      run.events = r.U8();
      // A set flag with an empty events byte is refused, as Encode sets the flag only when there
      // is an event.
      r.Check(run.events != 0 && (run.events & ~frame_event::kAll) == 0, "a frame has unknown events");
    }
    if (flags & kFrameOperations) {
      const uint64_t n = r.Var();
      // The cap also keeps the count within the run's one-byte field.
      if (!r.Check(n >= 1 && n <= kMaxOperationsPerFrame, "a frame has too many operations")) return;
      run.operations = static_cast<uint8_t>(n);
      for (uint64_t k = 0; k < n && r.ok(); ++k) {
        Operation op;
        op.name = r.Text(kMaxNameBytes, "an operation's name");
        r.Check(!op.name.empty() || !r.ok(), "an operation has no name");
        const uint8_t hasArgument = r.U8();
        r.Check(hasArgument <= 1, "an operation's argument flag is out of range");
        if (hasArgument) op.argument = r.Text(kMaxArgumentBytes, "an operation's argument");
        replay.operations.push_back(std::move(op));
      }
    }
    // Events and operations belong to one exact frame, so a run that has them cannot repeat.
    const bool single = run.events != 0 || run.operations != 0;
    if (!r.Check(run.count >= 1 && (!single || run.count == 1), "a frame run has a bad count")) return;
    // Checked after every run. The sum is 64 bits wide and each run adds at most kMaxFrames + 1,
    // so it cannot wrap before the check.
    total += run.count;
    if (!r.Check(total <= kMaxFrames, "more frames than a replay may hold")) return;
    replay.frames.push_back(run);
  }
}

// Starts from default controls, all zero, as Encode does; with another starting point the fields
// left out of the first run would come back wrong.
void ReadControls(Reader& r, Replay& replay) {
  const uint64_t runs = r.Var();
  if (runs > r.left()) return r.Fail(ReadError::kTruncated, "the file ends before its steps");
  if (!r.Check(runs <= kMaxSteps, "more steps than a replay may hold")) return;
  replay.controls.reserve(runs);
  uint64_t total = 0;
  Controls last;
  for (uint64_t i = 0; i < runs && r.ok(); ++i) {
    ControlsRun run;
    const uint64_t tag = r.Var();
    // The same clamp as for frames: an oversized count becomes kMaxSteps + 1 and fails the total.
    run.count = static_cast<uint32_t>(std::min<uint64_t>(tag >> 5, kMaxSteps) + 1);
    const uint8_t mask = tag & 31;
    Controls c = last;
    if (mask & kSteer) c.steer = r.F32();
    if (mask & kThrottle) c.throttle = r.F32();
    if (mask & kBrake) c.brake = r.F32();
    if (mask & kHandbrake) c.handbrake = r.F32();
    // Not inherited from the run before like the other fields: the bit is the state itself, not a
    // sign of change.
    c.nitro = (mask & kNitroOn) != 0;
    if (!r.Check(InUnit(c.steer, -1.0f) && InUnit(c.throttle, 0.0f) && InUnit(c.brake, 0.0f) && InUnit(c.handbrake, 0.0f),
                 "a control is out of its range"))
      return;
    run.controls = last = c;
    total += run.count;
    if (!r.Check(run.count >= 1 && total <= kMaxSteps, "more steps than a replay may hold")) return;
    replay.controls.push_back(run);
  }
}

// Fixed size, with nothing left out or packed. The rotation goes w first. The gear passes through
// int8_t so that -1 travels as FF and the reader's matching cast restores the sign.
void WriteKeyframe(Writer& w, const Keyframe& k) {
  w.U32(k.step);
  for (int i = 0; i < 3; ++i) w.F32(k.positionM[i]);
  w.F32(k.rotation.w);
  w.F32(k.rotation.x);
  w.F32(k.rotation.y);
  w.F32(k.rotation.z);
  for (int i = 0; i < 3; ++i) w.F32(k.velocityMps[i]);
  for (int i = 0; i < 3; ++i) w.F32(k.angularVelocityRadps[i]);
  w.F32(k.engineRpm);
  w.U8(static_cast<uint8_t>(static_cast<int8_t>(k.gear)));
  w.F32(k.nitroBar);
  w.F32(k.clockSeconds);
  w.U32(k.raceSteps);
  w.U8(static_cast<uint8_t>(k.gatesPassed));
  w.U8(k.flags);
  w.U64(k.raceHash);
}

void ReadKeyframes(Reader& r, Replay& replay, uint64_t steps) {
  constexpr size_t kKeyframeBytes = 4 + 13 * 4 + 1 + 4 + 4 + 4 + 1 + 1 + 8;
  const uint64_t n = r.Var();
  if (n > r.left() / kKeyframeBytes) return r.Fail(ReadError::kTruncated, "the file ends before its keyframes");
  // One keyframe for each full interval and one for step 0: 360 steps allow four, at 0, 120, 240
  // and 360.
  if (!r.Check(n <= steps / kKeyframeEverySteps + 1, "more keyframes than steps")) return;
  replay.keyframes.reserve(n);
  for (uint64_t i = 0; i < n && r.ok(); ++i) {
    Keyframe k;
    k.step = r.U32();
    for (int a = 0; a < 3; ++a) k.positionM[a] = r.F32();
    k.rotation.w = r.F32();
    k.rotation.x = r.F32();
    k.rotation.y = r.F32();
    k.rotation.z = r.F32();
    for (int a = 0; a < 3; ++a) k.velocityMps[a] = r.F32();
    for (int a = 0; a < 3; ++a) k.angularVelocityRadps[a] = r.F32();
    k.engineRpm = r.F32();
    k.gear = static_cast<int8_t>(r.U8());
    k.nitroBar = r.F32();
    k.clockSeconds = r.F32();
    k.raceSteps = r.U32();
    k.gatesPassed = r.U8();
    k.flags = r.U8();
    k.raceHash = r.U64();
    // A rotation must be a unit quaternion to within 0.01. NaN or infinity in a component makes
    // the length non-finite and fails the same check.
    const float len = std::sqrt(k.rotation.w * k.rotation.w + k.rotation.x * k.rotation.x + k.rotation.y * k.rotation.y +
                                k.rotation.z * k.rotation.z);
    // Strictly rising, so no step has two keyframes. The even spacing itself is not required.
    const bool ordered = replay.keyframes.empty() || k.step > replay.keyframes.back().step;
    // These checks also catch a read that failed partway, since Check is false after a fault; a
    // keyframe filled up with zeros is never added.
    if (!r.Check(ordered && k.step <= steps && k.raceSteps <= k.step, "a keyframe's step is out of order or range") ||
        !r.Check(FiniteVec(k.positionM, kMaxCoordinateM) && FiniteVec(k.velocityMps, 10'000.0f) &&
                     FiniteVec(k.angularVelocityRadps, 10'000.0f) && std::isfinite(len) && std::fabs(len - 1.0f) < 0.01f,
                 "a keyframe's car is out of range") ||
        !r.Check(Finite(k.engineRpm) && k.engineRpm >= 0 && k.engineRpm < 100'000 && k.gear >= -1 && k.gear <= 20 &&
                     Finite(k.nitroBar) && Finite(k.clockSeconds) && std::fabs(k.clockSeconds) < 1e7f &&
                     (k.flags & ~keyframe_flag::kAll) == 0,
                 "a keyframe's race is out of range"))
      return;
    replay.keyframes.push_back(k);
  }
}

}  // namespace

// A value cast from outside the enum gets "?" instead of a word.
std::string_view ModeWord(Mode mode) {
  switch (mode) {
    case Mode::Free: return "free-ride";
    case Mode::Race: return "race";
    case Mode::TimeTrial: return "time-trial";
  }
  return "?";
}

std::string_view OutcomeWord(Outcome outcome) {
  switch (outcome) {
    case Outcome::Completed: return "completed";
    case Outcome::Failed: return "failed";
    case Outcome::TimedOut: return "timed-out";
  }
  return "?";
}

// Sums the runs' counts, since frames.size() is only the number of runs. It walks the list on
// every call.
uint64_t Replay::FrameCount() const {
  uint64_t n = 0;
  for (const FrameRun& f : frames) n += f.count;
  return n;
}

uint64_t Replay::StepCount() const {
  uint64_t n = 0;
  for (const ControlsRun& c : controls) n += c.count;
  return n;
}

// Joins a plain frame to the last run only when that run is plain as well and has exactly the same
// length. Three frames of 1/60 s, one with a pause key and one more plain give runs of 3, 1 and 1.
// Operations past the eighth are dropped, as Decode refuses a frame with more.
void AddFrame(Replay& replay, double dtSeconds, uint8_t events, std::vector<Operation> operationsBefore) {
  if (operationsBefore.size() > kMaxOperationsPerFrame) operationsBefore.resize(kMaxOperationsPerFrame);
  const bool single = events != 0 || !operationsBefore.empty();
  if (!single && !replay.frames.empty()) {
    FrameRun& last = replay.frames.back();
    if (last.events == 0 && last.operations == 0 && last.dtSeconds == dtSeconds) {
      ++last.count;
      return;
    }
  }
  replay.frames.push_back({dtSeconds, 1, events, static_cast<uint8_t>(operationsBefore.size())});
  // Appended in the same order as the runs: a run holds only a count, so the position in this list
  // is what ties an operation to its frame.
  for (Operation& op : operationsBefore) replay.operations.push_back(std::move(op));
}

// One call per physics step, in step order. All five fields, the nitro included, must be equal for
// the step to join the last run.
void AddControls(Replay& replay, const Controls& controls) {
  if (!replay.controls.empty() && replay.controls.back().controls == controls) {
    ++replay.controls.back().count;
    return;
  }
  replay.controls.push_back({controls, 1});
}

// The operation counts of the frames must add up to no more than the operations list holds, as the
// list is indexed by a running position. Every run's count must be at least 1. AddFrame and
// AddControls keep both rules.
std::string Encode(const Replay& replay) {
  Writer w;
  w.Bytes(kMagic, sizeof kMagic);
  w.U16(kFormatVersion);
  WriteHeader(w, replay.header);

  w.Var(replay.frames.size());
  int64_t lastTicks = 0;
  size_t nextOperation = 0;
  for (size_t i = 0; i < replay.frames.size(); ++i) {
    const FrameRun& f = replay.frames[i];
    // Compared with the run before, so a run split only by an event does not send its length
    // again.
    const bool newDt = i == 0 || f.dtSeconds != replay.frames[i - 1].dtSeconds;
    const uint8_t form = newDt ? DtForm(f.dtSeconds) : 0;
    const uint8_t flags = (newDt ? kFrameNewDt : 0) | (f.events ? kFrameEvents : 0) | (f.operations ? kFrameOperations : 0);
    // Sixty plain frames with a new length in ticks give (59 << 5) | (0 << 3) | 1 = 1889, two
    // bytes for the tag.
    w.Var((static_cast<uint64_t>(f.count - 1) << 5) | (form << 3) | flags);
    if (newDt) WriteDt(w, f.dtSeconds, form, lastTicks);
    if (f.events) w.U8(f.events);
    if (f.operations) {
      w.Var(f.operations);
      for (int k = 0; k < f.operations; ++k) {
        const Operation& op = replay.operations[nextOperation++];
        w.Text(op.name);
        w.U8(op.argument ? 1 : 0);
        if (op.argument) w.Text(*op.argument);
      }
    }
  }

  w.Var(replay.controls.size());
  Controls last;
  for (const ControlsRun& run : replay.controls) {
    WriteControls(w, run.controls, last, run.count);
    last = run.controls;
  }

  w.Var(replay.keyframes.size());
  for (const Keyframe& k : replay.keyframes) WriteKeyframe(w, k);
  // out() returns a reference to the writer's own string, so without the move the whole file would
  // be copied.
  return std::move(w.out());
}

// Tests size, magic and format before any other field, so a foreign file or another format is
// named as such and not reported as damage. On any failure the result has a message and an error
// but no replay.
ReadResult Decode(std::string_view bytes) {
  ReadResult result;
  // Moves the result out, so each use has to return at once.
  auto fail = [&result](ReadError e, std::string why) {
    result.error = e;
    result.message = std::move(why);
    return std::move(result);
  };
  if (bytes.size() > kMaxFileBytes)
    return fail(ReadError::kTooBig, "larger than a replay may be (" + std::to_string(kMaxFileBytes >> 20) + " MiB)");
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return fail(ReadError::kNotAReplay, "not a replay file");
  Reader r(bytes.substr(sizeof kMagic));
  const uint16_t format = r.U16();
  // Has to come before the comparison: a file cut here reads as format 0 and would be reported as
  // an unknown format.
  if (!r.ok()) return fail(ReadError::kTruncated, "truncated: the file ends inside its header");
  if (format != kFormatVersion)
    return fail(ReadError::kUnknownFormat, "written in replay format " + std::to_string(format) + "; this game reads format " +
                                               std::to_string(kFormatVersion));
  // Filled apart from the result and moved in only after the last check, so a caller never sees a
  // half-read replay.
  Replay replay;
  ReadHeader(r, replay.header);
  ReadFrames(r, replay);
  ReadControls(r, replay);
  // Known only once the controls are read; it bounds both the number of keyframes and their steps.
  const uint64_t steps = replay.StepCount();
  // The header's count was already limited to kMaxSteps, so this ties the controls to the stated
  // outcome: a run of steps missing or added shows here.
  r.Check(!r.ok() || steps == replay.header.outcomeSteps, "the steps do not add up to the outcome's");
  ReadKeyframes(r, replay, steps);
  if (!r.ok()) {
    const ReadError e = r.error();
    return fail(e, (e == ReadError::kTruncated ? "truncated: " : "damaged: ") + r.why());
  }
  if (r.left() != 0) return fail(ReadError::kDamaged, "damaged: bytes after the end of the replay");
  result.replay = std::move(replay);
  return result;
}

// Passing an earlier result as `seed` continues the hash, as if both pieces had been one string;
// empty input returns the seed unchanged. Each byte is mixed in before the multiplication, and
// swapping the two would change every stored fingerprint.
uint64_t Fnv1a(std::string_view bytes, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Chains the cars one after another, so their order counts: the same cars in another order are
// different input. An empty list gives the hash of the prefix alone.
uint64_t GarageHash(const std::vector<uint64_t>& carHashes) {
  uint64_t h = Fnv1a("garage");
  for (uint64_t car : carHashes) {
    char bytes[8];
    // Lowest byte first by shifting, so the hash does not depend on the machine's byte order.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(car >> (8 * i));
    h = Fnv1a(std::string_view(bytes, sizeof bytes), h);
  }
  return h;
}

}  // namespace game::replay
