// Internal to the audio module: the few raw operations a sound backend provides. AudioDevice
// keeps the handles, volumes and rules; a backend only moves samples. Not for use elsewhere.
// Must not depend on anything outside the audio module and the standard library.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <glm/vec3.hpp>

namespace mud::audio {

// Backend-side names; 0 is "none".
using BufferName = uint32_t;
using VoiceName = uint32_t;

struct VoiceParams {
  float gain = 1.0f;
  float pitch = 1.0f;
  bool looping = false;
  bool positional = false;  // false: listener-relative at the listener's position
  glm::vec3 positionWorld{0.0f};
};

class AudioBackend {
public:
  virtual ~AudioBackend() = default;
  virtual BufferName CreateBuffer(std::span<const int16_t> pcm, int sampleRateHz) = 0;
  virtual void DestroyBuffer(BufferName buffer) = 0;
  virtual VoiceName CreateVoice() = 0;
  virtual void DestroyVoice(VoiceName voice) = 0;
  // Binds a buffer (0 detaches); the voice must be stopped.
  virtual void Attach(VoiceName voice, BufferName buffer) = 0;
  virtual void Configure(VoiceName voice, const VoiceParams& params) = 0;
  virtual void Play(VoiceName voice) = 0;
  virtual void Stop(VoiceName voice) = 0;
  // Pause keeps a playing voice where it is; Resume plays a paused voice on from there (a stopped one from
  // its start).
  virtual void Pause(VoiceName voice) = 0;
  virtual void Resume(VoiceName voice) = 0;
  virtual bool IsPlaying(VoiceName voice) const = 0;
  virtual void SetListenerGain(float gain) = 0;
  virtual void SetListener(glm::vec3 positionWorld, glm::vec3 forwardWorld, glm::vec3 upWorld) = 0;
  virtual void Update() = 0;
  virtual bool Render(std::span<float> interleavedStereo) = 0;
};

std::unique_ptr<AudioBackend> MakeSilentBackend();
// Null (with a reason in *whyNot) when the device cannot be opened.
std::unique_ptr<AudioBackend> MakeOpenAlBackend(const std::string& deviceName, bool loopback,
                                                int loopbackRateHz, std::string* whyNot);

}  // namespace mud::audio
