// The backend used when there is no sound device (or in headless mode). It plays nothing but
// keeps the state a caller can observe: a loop plays until stopped, a one-shot ends at once.
#include <unordered_map>

#include "engine/audio/audio_backend.h"

namespace mud::audio {
namespace {

// Keeps a small state record per voice and only hands out numbers for buffers. Calls on an unknown
// or destroyed voice do nothing, and IsPlaying reads false for it.
class SilentBackend final : public AudioBackend {
public:
  // Counting up first makes the first name 1, so a caller never sees the 0 that means failure.
  BufferName CreateBuffer(std::span<const int16_t>, int) override { return ++lastBuffer_; }
  void DestroyBuffer(BufferName) override {}
  VoiceName CreateVoice() override {
    voices_[++lastVoice_] = {};
    return lastVoice_;
  }
  void DestroyVoice(VoiceName voice) override { voices_.erase(voice); }
  void Attach(VoiceName, BufferName) override {}
  void Configure(VoiceName voice, const VoiceParams& params) override {
    // Only looping affects what a caller can observe. A change takes effect at the next Play or
    // Resume, not on a voice already playing.
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.looping = params.looping;
  }
  void Play(VoiceName voice) override {
    // The fields are looping, playing, paused: a loop becomes {true, true, false}, a one-shot
    // {false, false, false}, already over.
    if (auto it = voices_.find(voice); it != voices_.end()) it->second = {it->second.looping, it->second.looping, false};
  }
  void Stop(VoiceName voice) override {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.playing = it->second.paused = false;
  }
  void Pause(VoiceName voice) override {
    // Only a playing voice becomes paused, so Resume cannot revive a one-shot that has ended.
    if (auto it = voices_.find(voice); it != voices_.end() && it->second.playing) it->second.playing = false, it->second.paused = true;
  }
  void Resume(VoiceName voice) override {
    if (auto it = voices_.find(voice); it != voices_.end()) {
      // A stopped loop starts here too, as it would in OpenAL.
      it->second.playing = it->second.paused || it->second.looping;
      it->second.paused = false;
    }
  }
  bool IsPlaying(VoiceName voice) const override {
    auto it = voices_.find(voice);
    return it != voices_.end() && it->second.playing;
  }
  void SetListenerGain(float) override {}
  void SetListener(glm::vec3, glm::vec3, glm::vec3) override {}
  void Update() override {}
  bool Render(std::span<float>) override { return false; }

private:
  // At most one of playing and paused is true; both false means stopped.
  struct VoiceState {
    bool looping = false;
    bool playing = false;
    bool paused = false;
  };
  BufferName lastBuffer_ = 0;
  VoiceName lastVoice_ = 0;
  std::unordered_map<VoiceName, VoiceState> voices_;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentBackend() { return std::make_unique<SilentBackend>(); }

}  // namespace mud::audio
