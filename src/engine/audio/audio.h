// Sound output: clips made from PCM samples, fire-and-forget one-shots and looping sources,
// with the listener gain as the game's global volume. OpenAL Soft underneath, or a silent
// backend with the same behaviour when no device opens (or in headless mode).
// Must not depend on the object and component classes, on SDL, or on game code (the handle type is plain).
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/handle.h"

#include <glm/vec3.hpp>

namespace mud::audio {

// Engine handles (index = slot + 1): a handle whose slot was freed reads as invalid everywhere (every call
// on it is a logged-nothing no-op).
using ClipId = Handle<struct ClipTag>;
using SourceId = Handle<struct SourceTag>;

enum class BackendKind { OpenAl, Silent };

// Which of the player's volume sliders a sound answers to. The master volume scales both; the
// listener gain (SetVolume) stays the global mute above them all.
enum class Mix { Effects = 0, Music = 1 };
inline constexpr int kMixCount = 2;

struct AudioStats {
  int clips = 0;
  int sources = 0;                // live looping sources
  uint64_t oneShotsStarted = 0;  // counts on the silent backend too, so headless runs can check cues
};

class AudioBackend;

class AudioDevice {
public:
  struct Options {
    bool forceSilent = false;  // headless mode: never touch a sound device
    std::string deviceName;    // empty: the system default output
    // Renders in-process through RenderLoopback instead of to a sound card (tests, captures).
    bool loopback = false;
    int loopbackRateHz = 44100;
  };

  AudioDevice();
  explicit AudioDevice(const Options& options);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  BackendKind Backend() const { return kind_; }
  bool IsSilent() const { return kind_ == BackendKind::Silent; }

  // Mono samples in [-1, 1]; values outside are clipped. Returns a null id (and logs) when the
  // data is empty, the rate is outside 8000..192000 Hz, or the device refuses the buffer.
  ClipId CreateClip(std::span<const float> monoSamples, int sampleRateHz);
  // Stops every voice playing the clip and destroys the looping sources made from it.
  void DestroyClip(ClipId clip);
  bool IsValid(ClipId clip) const;
  float ClipSeconds(ClipId clip) const;  // 0 for an invalid id

  // Fire-and-forget, not positioned (UI and cue sounds). When every voice is busy the oldest is
  // reused. Returns false for an invalid clip.
  bool PlayOneShot(ClipId clip, float gain = 1.0f, float pitch = 1.0f, Mix mix = Mix::Effects);

  // A looping source, created stopped. It is listener-relative (heard the same wherever the
  // listener is) until SetPosition places it in the world.
  SourceId CreateLoop(ClipId clip, float gain = 1.0f, float pitch = 1.0f, Mix mix = Mix::Effects);
  void Play(SourceId source);  // from the start of the loop if it was stopped
  void Stop(SourceId source);  // the id stays valid; Play starts it again
  void DestroySource(SourceId source);
  bool IsValid(SourceId source) const;
  bool IsPlaying(SourceId source) const;
  void SetGain(SourceId source, float gain);     // clamped to 0..4
  void SetPitch(SourceId source, float pitch);   // clamped to 0.05..8 (a resampling ratio)
  void SetPosition(SourceId source, glm::vec3 positionWorld);
  float Gain(SourceId source) const;   // 0 for an invalid id
  // What the source is heard at before the listener gain: its gain times the master and mix volumes.
  float OutputGain(SourceId source) const;
  float Pitch(SourceId source) const;  // 0 for an invalid id

  void SetListener(glm::vec3 positionWorld, glm::vec3 forwardWorld, glm::vec3 upWorld);

  // The global volume is the listener gain, clamped to 0..1; a non-finite value is ignored.
  void SetVolume(float volume);
  float Volume() const { return volume_; }

  // The player's volume sliders, each 0..1 (clamped; a non-finite value is ignored). They scale every
  // voice below the listener gain, so muting and unmuting never loses them. Playing voices follow at once.
  void SetMasterVolume(float volume);
  float MasterVolume() const { return masterVolume_; }
  void SetMixVolume(Mix mix, float volume);
  float MixVolume(Mix mix) const { return mixVolumes_[static_cast<int>(mix)]; }

  // The game's sounds hold still while the game does (a full-screen ad over it): every loop and one-shot
  // playing then pauses where it is and plays on from there when the hold ends, and a loop asked to play
  // meanwhile starts then. IsPlaying reads as it would without the hold. One-shots started during the hold
  // play at once (the ad's own clicks). The listener gain and the sliders are untouched.
  void SetHeld(bool held);
  bool Held() const { return held_; }

  // Once per frame: notices a lost output device.
  void Update();

  // Loopback mode only: mixes interleavedStereo.size() / 2 frames. False on any other backend.
  bool RenderLoopback(std::span<float> interleavedStereo);

  AudioStats Stats() const;

private:
  struct Clip;
  struct Source;
  struct Voice;
  Clip* Find(ClipId id);
  const Clip* Find(ClipId id) const;
  Source* Find(SourceId id);
  const Source* Find(SourceId id) const;
  void ApplySource(const Source& source);
  // The factor every voice of a mix is heard at on top of its own gain.
  float MixGain(Mix mix) const { return masterVolume_ * mixVolumes_[static_cast<int>(mix)]; }
  void ReapplyVolumes();

  BackendKind kind_ = BackendKind::Silent;
  std::unique_ptr<AudioBackend> backend_;
  float volume_ = 1.0f;
  bool held_ = false;
  float masterVolume_ = 1.0f;
  float mixVolumes_[kMixCount] = {1.0f, 1.0f};
  uint64_t oneShotsStarted_ = 0;
  struct Tables;
  std::unique_ptr<Tables> tables_;
};

}  // namespace mud::audio
