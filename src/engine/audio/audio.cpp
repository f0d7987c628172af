// AudioDevice: the handle tables, clamping and voice pool shared by both backends.
//
//   1. Handle tables (slots with generations)
//   2. Construction and backend choice
//   3. Clips
//   4. One-shots
//   5. Looping sources
//   6. Listener, volume, frame update
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"

namespace mud::audio {

// ---- 1. Handle tables -------------------------------------------------------------------------

struct AudioDevice::Clip {
  BufferName buffer = 0;
  // Length at pitch 1; a voice played at pitch 2 gets through the clip in half this time.
  float seconds = 0.0f;
};

// A looping sound the caller holds by SourceId. It owns its backend voice from CreateLoop until
// DestroySource or the device's destructor.
struct AudioDevice::Source {
  VoiceName voice = 0;
  ClipId clip;
  VoiceParams params;  // as the caller set them; the backend gets the gain scaled by the mix
  Mix mix = Mix::Effects;
  bool heldBack = false;  // paused by the hold, or asked to play during it: plays when the hold ends
};

// One voice of the one-shot pool. Callers get no handle to it, and it stays in the pool after its
// sound ends so that a later one-shot can take it over.
struct AudioDevice::Voice {
  VoiceName name = 0;
  ClipId clip;  // what it last played, so destroying that clip can stop it first
  VoiceParams params;
  Mix mix = Mix::Effects;
  bool heldBack = false;  // paused by the hold: plays on when it ends
};

namespace {

// Slots keep their generation when freed, so an old handle to a reused slot reads invalid.
template <typename T>
class SlotTable {
public:
  struct Slot {
    uint32_t generation = 1;
    bool live = false;
    T value{};
  };

  // Returns a one-based index, so that index 0 can mean the null handle. The first Add gives {1,
  // 1}; after Remove(1) the next Add reuses that slot and gives {1, 2}, which the old handle no
  // longer matches.
  std::pair<uint32_t, uint32_t> Add(T value) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      slots_.emplace_back();
      index = static_cast<uint32_t>(slots_.size() - 1);
    }
    slots_[index].live = true;
    slots_[index].value = std::move(value);
    return {index + 1, slots_[index].generation};
  }

  // The pointer leads into slots_, so it holds only until an Add has to grow the vector or the
  // slot is removed.
  T* Find(uint32_t index, uint32_t generation) {
    if (index == 0 || index > slots_.size()) return nullptr;
    Slot& s = slots_[index - 1];
    return s.live && s.generation == generation ? &s.value : nullptr;
  }

  // The index must belong to a live slot, as it does after a successful Find. Nothing is checked
  // here: removing a slot twice would put it on the free list twice, and two later Adds would then
  // share it.
  void Remove(uint32_t index) {
    Slot& s = slots_[index - 1];
    s.live = false;
    s.value = T{};
    if (++s.generation == 0) s.generation = 1;  // 0 is the null handle's
    free_.push_back(index - 1);
  }

  // Each slot is either live or on the free list, so the difference is the live count.
  int LiveCount() const { return static_cast<int>(slots_.size() - free_.size()); }

  template <typename F>
  void ForEachLive(F&& f) {
    // Walks by index and rereads slots_ each time, so the callback may remove the entry it is
    // given: Remove changes the slot but not the size of slots_. DestroyClip relies on this.
    for (uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].live) f(i + 1, slots_[i].generation, slots_[i].value);
  }

private:
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

// Enough for the overlapping cues of a busy moment (coin, chime, click) without starving loops.
constexpr size_t kOneShotVoices = 16;
constexpr int kMinRateHz = 8000;
constexpr int kMaxRateHz = 192000;

float Clamp(float value, float lo, float hi, float fallback) {
  // The finite test must come first, because std::clamp hands a NaN straight back. An infinite
  // value also takes the fallback, not the nearest limit: an infinite gain becomes 1, while a gain
  // of 9 becomes 4.
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, lo, hi);
}
float ClampGain(float gain) { return Clamp(gain, 0.0f, 4.0f, 1.0f); }
float ClampPitch(float pitch) { return Clamp(pitch, 0.05f, 8.0f, 1.0f); }

}  // namespace

struct AudioDevice::Tables {
  SlotTable<Clip> clips;
  SlotTable<Source> sources;
  std::vector<Voice> oneShotVoices;
  // Counts the steals so far; taken modulo the pool size, it makes them go round the pool in turn.
  size_t nextSteal = 0;
};

// ---- 2. Construction and backend choice -------------------------------------------------------

AudioDevice::AudioDevice() : AudioDevice(Options{}) {}

AudioDevice::AudioDevice(const Options& options) : tables_(std::make_unique<Tables>()) {
  if (!options.forceSilent) {
    std::string whyNot;
    backend_ = MakeOpenAlBackend(options.deviceName, options.loopback, options.loopbackRateHz, &whyNot);
    if (backend_) {
      kind_ = BackendKind::OpenAl;
    } else {
      Log::Line("audio: " + whyNot + "; using the silent backend");
    }
  }
  // Reached with no backend both when silence was asked for and when OpenAL could not be opened,
  // so backend_ is set from here on and the other methods use it without a null test.
  if (!backend_) {
    backend_ = MakeSilentBackend();
    kind_ = BackendKind::Silent;
  }
  backend_->SetListenerGain(volume_);
}

AudioDevice::~AudioDevice() {
  // Sources before buffers: OpenAL refuses to delete a buffer still attached to a source.
  tables_->sources.ForEachLive([&](uint32_t, uint32_t, Source& s) { backend_->DestroyVoice(s.voice); });
  for (const Voice& v : tables_->oneShotVoices) backend_->DestroyVoice(v.name);
  tables_->clips.ForEachLive([&](uint32_t, uint32_t, Clip& c) { backend_->DestroyBuffer(c.buffer); });
}

AudioDevice::Clip* AudioDevice::Find(ClipId id) { return tables_->clips.Find(id.index, id.generation); }
const AudioDevice::Clip* AudioDevice::Find(ClipId id) const {
  return tables_->clips.Find(id.index, id.generation);
}
AudioDevice::Source* AudioDevice::Find(SourceId id) { return tables_->sources.Find(id.index, id.generation); }
const AudioDevice::Source* AudioDevice::Find(SourceId id) const {
  return tables_->sources.Find(id.index, id.generation);
}

// ---- 3. Clips ---------------------------------------------------------------------------------

ClipId AudioDevice::CreateClip(std::span<const float> monoSamples, int sampleRateHz) {
  if (monoSamples.empty() || sampleRateHz < kMinRateHz || sampleRateHz > kMaxRateHz) {
    Log::Line("audio: refused a clip of " + std::to_string(monoSamples.size()) + " samples at " +
              std::to_string(sampleRateHz) + " Hz");
    return {};
  }
  std::vector<int16_t> pcm(monoSamples.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    // A NaN or infinite sample becomes silence, since rounding it to an integer would have no
    // defined result. Scaling by 32767 keeps both ends within 16 bits: 1 gives 32767, -1 gives
    // -32767 and 0.5 gives 16384.
    const float s = std::isfinite(monoSamples[i]) ? std::clamp(monoSamples[i], -1.0f, 1.0f) : 0.0f;
    pcm[i] = static_cast<int16_t>(std::lround(s * 32767.0f));
  }
  const BufferName buffer = backend_->CreateBuffer(pcm, sampleRateHz);
  if (buffer == 0) {
    Log::Line("audio: the device refused a clip buffer");
    return {};
  }
  // The length is samples over rate: 22050 samples at 44100 Hz last 0.5 seconds. The rate check
  // above keeps the divisor from being zero.
  auto [index, generation] =
      tables_->clips.Add(Clip{buffer, static_cast<float>(monoSamples.size()) / static_cast<float>(sampleRateHz)});
  return ClipId{index, generation};
}

void AudioDevice::DestroyClip(ClipId id) {
  Clip* clip = Find(id);
  if (!clip) return;
  // Pool voices outlive the clip, so each one that last played it is stopped and detached, or
  // OpenAL would refuse to delete the buffer. Clearing heldBack keeps the end of a hold from
  // resuming a voice without a buffer and makes the voice free for reuse.
  for (Voice& v : tables_->oneShotVoices) {
    if (v.clip == id) {
      backend_->Stop(v.name);
      backend_->Attach(v.name, 0);
      v.clip = {};
      v.heldBack = false;
    }
  }
  tables_->sources.ForEachLive([&](uint32_t index, uint32_t generation, Source& s) {
    if (s.clip == id) DestroySource(SourceId{index, generation});
  });
  // The clip pointer is still good here, because the steps above touch only voices and sources.
  // The buffer has to go before Remove, which resets the clip's entry.
  backend_->DestroyBuffer(clip->buffer);
  tables_->clips.Remove(id.index);
}

bool AudioDevice::IsValid(ClipId clip) const { return Find(clip) != nullptr; }

float AudioDevice::ClipSeconds(ClipId id) const {
  const Clip* clip = Find(id);
  return clip ? clip->seconds : 0.0f;
}

// ---- 4. One-shots -----------------------------------------------------------------------------

bool AudioDevice::PlayOneShot(ClipId id, float gain, float pitch, Mix mix) {
  const Clip* clip = Find(id);
  if (!clip) return false;
  auto& voices = tables_->oneShotVoices;
  Voice* chosen = nullptr;
  // Takes the first idle voice. A held-back voice is paused and so does not report as playing, but
  // it still has a sound to finish and is passed over.
  for (Voice& v : voices) {
    if (!v.heldBack && !backend_->IsPlaying(v.name)) {
      chosen = &v;
      break;
    }
  }
  // The pool grows only when every voice is busy, up to kOneShotVoices. A refused voice is not an
  // error, as an existing one can be stolen instead.
  if (!chosen && voices.size() < kOneShotVoices) {
    if (const VoiceName name = backend_->CreateVoice(); name != 0) chosen = &voices.emplace_back(Voice{name, {}, {}, Mix::Effects});
  }
  if (!chosen) {
    if (voices.empty()) return false;  // the device gave no source at all
    // With 16 busy voices the next sound cuts off voice 0, the one after it voice 1, and so on,
    // whatever is left of the sound there. This may also take a held-back voice.
    chosen = &voices[tables_->nextSteal++ % voices.size()];
  }
  // Stopping comes before attaching, since OpenAL does not let the buffer of a playing or paused
  // source be changed.
  backend_->Stop(chosen->name);
  // A stolen voice may carry the flag from its former sound. The new sound plays at once even
  // during a hold, so the hold's end must not resume it.
  chosen->heldBack = false;
  backend_->Attach(chosen->name, clip->buffer);
  VoiceParams params;
  params.gain = ClampGain(gain);
  params.pitch = ClampPitch(pitch);
  // Stored before the mix is applied, so that ReapplyVolumes can scale from the caller's gain
  // again without compounding earlier factors.
  chosen->params = params;
  chosen->mix = mix;
  params.gain *= MixGain(mix);
  backend_->Configure(chosen->name, params);
  backend_->Play(chosen->name);
  chosen->clip = id;
  ++oneShotsStarted_;
  return true;
}

// ---- 5. Looping sources -----------------------------------------------------------------------

SourceId AudioDevice::CreateLoop(ClipId id, float gain, float pitch, Mix mix) {
  const Clip* clip = Find(id);
  if (!clip) return {};
  const VoiceName voice = backend_->CreateVoice();
  if (voice == 0) {
    Log::Line("audio: no free source for a loop");
    return {};
  }
  Source source;
  source.voice = voice;
  source.clip = id;
  source.params.gain = ClampGain(gain);
  source.params.pitch = ClampPitch(pitch);
  source.params.looping = true;
  source.mix = mix;
  backend_->Attach(voice, clip->buffer);
  // Sets up the voice without starting it; the loop stays silent until Play.
  ApplySource(source);
  auto [index, generation] = tables_->sources.Add(source);
  return SourceId{index, generation};
}

void AudioDevice::ApplySource(const Source& source) {
  // Scales a copy, so the caller's gain stays intact however often the mix changes. A gain of 2
  // under a mix gain of 0.5 reaches the backend as 1.
  VoiceParams params = source.params;
  params.gain *= MixGain(source.mix);
  backend_->Configure(source.voice, params);
}

void AudioDevice::Play(SourceId id) {
  Source* s = Find(id);
  // Callers may ask every frame; a playing loop must not jump back to its start.
  if (!s || s->heldBack || backend_->IsPlaying(s->voice)) return;
  // During a hold the request is only noted. SetHeld(false) later starts the loop through the
  // backend's Resume, which must therefore also work on a voice that has not played yet.
  if (held_)
    s->heldBack = true;
  else
    backend_->Play(s->voice);
}

void AudioDevice::Stop(SourceId id) {
  if (Source* s = Find(id)) {
    backend_->Stop(s->voice);
    // Without this, a loop stopped during a hold would start up again when the hold ends.
    s->heldBack = false;
  }
}

void AudioDevice::DestroySource(SourceId id) {
  const Source* s = Find(id);
  if (!s) return;
  // The voice goes first, because s points into the slot that Remove resets.
  backend_->DestroyVoice(s->voice);
  tables_->sources.Remove(id.index);
}

bool AudioDevice::IsValid(SourceId id) const { return Find(id) != nullptr; }

bool AudioDevice::IsPlaying(SourceId id) const {
  const Source* s = Find(id);
  // A held-back loop counts as playing, as it will sound once the hold ends.
  return s && (s->heldBack || backend_->IsPlaying(s->voice));
}

void AudioDevice::SetGain(SourceId id, float gain) {
  if (Source* s = Find(id)) {
    s->params.gain = ClampGain(gain);
    ApplySource(*s);
  }
}

void AudioDevice::SetPitch(SourceId id, float pitch) {
  if (Source* s = Find(id)) {
    s->params.pitch = ClampPitch(pitch);
    ApplySource(*s);
  }
}

void AudioDevice::SetPosition(SourceId id, glm::vec3 positionWorld) {
  Source* s = Find(id);
  if (!s) return;
  // One bad component rejects the whole position, and the source keeps its last good one.
  if (!std::isfinite(positionWorld.x) || !std::isfinite(positionWorld.y) || !std::isfinite(positionWorld.z)) return;
  s->params.positional = true;
  s->params.positionWorld = positionWorld;
  ApplySource(*s);
}

float AudioDevice::Gain(SourceId id) const {
  const Source* s = Find(id);
  // The caller's clamped gain without the mix; OutputGain gives the scaled one. A stale handle
  // reads as 0.
  return s ? s->params.gain : 0.0f;
}

float AudioDevice::OutputGain(SourceId id) const {
  const Source* s = Find(id);
  return s ? s->params.gain * MixGain(s->mix) : 0.0f;
}

float AudioDevice::Pitch(SourceId id) const {
  const Source* s = Find(id);
  return s ? s->params.pitch : 0.0f;
}

// ---- 6. Listener, volume, frame update --------------------------------------------------------

void AudioDevice::SetListener(glm::vec3 positionWorld, glm::vec3 forwardWorld, glm::vec3 upWorld) {
  backend_->SetListener(positionWorld, forwardWorld, upWorld);
}

void AudioDevice::SetVolume(float volume) {
  if (!std::isfinite(volume)) {
    Log::Line("audio: ignored a non-finite volume");
    return;
  }
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  // This volume acts on the listener, so one call covers all voices, whereas the master and mix
  // volumes are multiplied into each voice and need ReapplyVolumes.
  backend_->SetListenerGain(volume_);
}

void AudioDevice::SetMasterVolume(float volume) {
  if (!std::isfinite(volume)) {
    Log::Line("audio: ignored a non-finite master volume");
    return;
  }
  masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
  ReapplyVolumes();
}

void AudioDevice::SetMixVolume(Mix mix, float volume) {
  if (!std::isfinite(volume)) {
    Log::Line("audio: ignored a non-finite mix volume");
    return;
  }
  // The enum value is the array index, so a new Mix needs its own entry in mixVolumes_.
  mixVolumes_[static_cast<int>(mix)] = std::clamp(volume, 0.0f, 1.0f);
  ReapplyVolumes();
}

void AudioDevice::ReapplyVolumes() {
  // Playing sounds follow a slider at once, so the player hears what the slider does while dragging it.
  tables_->sources.ForEachLive([&](uint32_t, uint32_t, Source& s) { ApplySource(s); });
  for (const Voice& v : tables_->oneShotVoices) {
    // Finished voices are skipped, as PlayOneShot configures them afresh. Held-back ones are
    // included, or they would resume at the old volume.
    if (v.clip.IsNull() || (!v.heldBack && !backend_->IsPlaying(v.name))) continue;
    VoiceParams params = v.params;
    params.gain *= MixGain(v.mix);
    backend_->Configure(v.name, params);
  }
}

void AudioDevice::SetHeld(bool held) {
  // Repeating the current state must do nothing: a second hold would otherwise pause the one-shots
  // started during the first.
  if (held == held_) return;
  held_ = held;
  // Whatever the hold stopped, and only that, plays on: a one-shot of the hold's own is left to end.
  auto hold = [&](VoiceName voice, bool& heldBack) {
    if (held && backend_->IsPlaying(voice)) {
      backend_->Pause(voice);
      heldBack = true;
    } else if (!held && heldBack) {
      backend_->Resume(voice);
      heldBack = false;
    }
  };
  tables_->sources.ForEachLive([&](uint32_t, uint32_t, Source& s) { hold(s.voice, s.heldBack); });
  for (Voice& v : tables_->oneShotVoices) hold(v.name, v.heldBack);
}

void AudioDevice::Update() { backend_->Update(); }

bool AudioDevice::RenderLoopback(std::span<float> interleavedStereo) { return backend_->Render(interleavedStereo); }

AudioStats AudioDevice::Stats() const {
  // The first two figures are what is alive now, with one-shot voices not counted among the
  // sources; the third is a running total that also includes one-shots since ended.
  return AudioStats{tables_->clips.LiveCount(), tables_->sources.LiveCount(), oneShotsStarted_};
}

}  // namespace mud::audio
