// OpenAL Soft backend: one device and context per AudioDevice, mono 16-bit buffers, one AL
// source per voice. Every call first makes its own context current, so two devices (a test's
// loopback beside the game's) never send calls to each other.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/quiet_probe.h"
#include "engine/core/log.h"

namespace mud::audio {
namespace {

// Car sounds stay at full level within a few car lengths, then fall off gently.
constexpr float kReferenceDistanceMeters = 6.0f;
// With the clamped inverse model and AL's default rolloff, gain past 6 m is 6 / distance: 0.5 at
// 12 m and 0.024 at 250 m, where it stops falling instead of reaching silence.
constexpr float kMaxDistanceMeters = 250.0f;

// Takes over an open device and its context and releases both in the destructor. Buffer and voice
// names are AL's own names, passed through unchanged; 0 reports that creation failed.
class OpenAlBackend final : public AudioBackend {
public:
  OpenAlBackend(ALCdevice* device, ALCcontext* context, bool loopback)
      : device_(device), context_(context), loopback_(loopback) {
    Bind();
    // The distance model belongs to the context, so this has to follow Bind().
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    if (!loopback_) {
      render_ = nullptr;
    } else {
      // An extension function has to be looked up at run time. A null result is kept, and Render
      // then returns false.
      render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device_, "alcRenderSamplesSOFT"));
    }
    canSeeDisconnect_ = alcIsExtensionPresent(device_, "ALC_EXT_disconnect") == ALC_TRUE;
  }

  ~OpenAlBackend() override {
    // A context has to stop being current before it is destroyed, and a device closes only once
    // its contexts are gone. If another backend's context was current, that backend's next Bind()
    // brings it back.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  BufferName CreateBuffer(std::span<const int16_t> pcm, int sampleRateHz) override {
    Bind();
    // AL holds an error until it is read, so one left by an earlier call would otherwise look like
    // a failure of this one.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    // AL wants the size in bytes (100 samples are 200 bytes) and copies the data, so the caller's
    // span may go away afterwards.
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size_bytes()), sampleRateHz);
    if (alGetError() != AL_NO_ERROR) {
      // The name exists even though its data was refused, so it has to be given back.
      alDeleteBuffers(1, &buffer);
      return 0;
    }
    return buffer;
  }

  // AL refuses to delete a buffer that is still attached to a source, so detach or destroy its
  // voices first.
  void DestroyBuffer(BufferName buffer) override {
    Bind();
    ALuint name = buffer;
    alDeleteBuffers(1, &name);
  }

  VoiceName CreateVoice() override {
    Bind();
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    // Distance settings are kept per source, so each new voice needs them. A listener-relative
    // voice sits at distance 0, which the model clamps to the reference distance, leaving it at
    // full level.
    alSourcef(source, AL_REFERENCE_DISTANCE, kReferenceDistanceMeters);
    alSourcef(source, AL_MAX_DISTANCE, kMaxDistanceMeters);
    return source;
  }

  void DestroyVoice(VoiceName voice) override {
    Bind();
    ALuint name = voice;
    alSourceStop(name);
    alSourcei(name, AL_BUFFER, 0);
    alDeleteSources(1, &name);
  }

  void Attach(VoiceName voice, BufferName buffer) override {
    Bind();
    // AL rejects a new buffer while the source is playing or paused.
    alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
  }

  void Configure(VoiceName voice, const VoiceParams& p) override {
    Bind();
    alSourcef(voice, AL_GAIN, p.gain);
    alSourcef(voice, AL_PITCH, p.pitch);
    alSourcei(voice, AL_LOOPING, p.looping ? AL_TRUE : AL_FALSE);
    alSourcei(voice, AL_SOURCE_RELATIVE, p.positional ? AL_FALSE : AL_TRUE);
    // Going back to listener-relative must also clear the position: an old (10, 0, 0) would
    // otherwise be read as an offset and heard 10 m to one side.
    const glm::vec3 at = p.positional ? p.positionWorld : glm::vec3(0.0f);
    alSource3f(voice, AL_POSITION, at.x, at.y, at.z);
  }

  void Play(VoiceName voice) override {
    Bind();
    // Playing a paused source would continue it, so the rewind makes every Play start at the
    // beginning.
    alSourceRewind(voice);
    alSourcePlay(voice);
  }

  void Stop(VoiceName voice) override {
    Bind();
    alSourceStop(voice);
  }

  void Pause(VoiceName voice) override {
    Bind();
    alSourcePause(voice);
  }

  void Resume(VoiceName voice) override {
    Bind();
    alSourcePlay(voice);  // a paused source plays on from where it stopped
  }

  bool IsPlaying(VoiceName voice) const override {
    Bind();
    ALint state = AL_STOPPED;
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    // Paused counts as not playing here, the same as stopped or never started.
    return state == AL_PLAYING;
  }

  void SetListenerGain(float gain) override {
    Bind();
    alListenerf(AL_GAIN, gain);
  }

  void SetListener(glm::vec3 positionWorld, glm::vec3 forwardWorld, glm::vec3 upWorld) override {
    Bind();
    alListener3f(AL_POSITION, positionWorld.x, positionWorld.y, positionWorld.z);
    // AL expects the forward vector first, then up, in one array.
    const ALfloat orientation[6] = {forwardWorld.x, forwardWorld.y, forwardWorld.z, upWorld.x, upWorld.y, upWorld.z};
    alListenerfv(AL_ORIENTATION, orientation);
  }

  void Update() override {
    // Once lost_ is set the query stops, so a per-frame caller logs the loss a single time.
    if (!canSeeDisconnect_ || lost_) return;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
    if (connected == ALC_FALSE) {
      lost_ = true;
      Log::Line("audio: the output device was disconnected; sound stays off until restart");
    }
  }

  bool Render(std::span<float> interleavedStereo) override {
    // Null for a sound card, which mixes on its own.
    if (!render_) return false;
    Bind();
    // The count is in stereo frames: a span of 1024 floats asks for 512. The float stereo layout
    // matches the attributes the loopback context was created with.
    render_(device_, interleavedStereo.data(), static_cast<ALCsizei>(interleavedStereo.size() / 2));
    return true;
  }

private:
  void Bind() const {
    // The current context is shared by the whole process; comparing first avoids a switch on every
    // call.
    if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
  }

  ALCdevice* device_;
  ALCcontext* context_;
  bool loopback_;
  LPALCRENDERSAMPLESSOFT render_ = nullptr;
  bool canSeeDisconnect_ = false;
  bool lost_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeOpenAlBackend(const std::string& deviceName, bool loopback,
                                                int loopbackRateHz, std::string* whyNot) {
  QuietOpenAlLogUnlessChosen();
  ALCdevice* device = nullptr;
  std::vector<ALCint> attributes;
  if (loopback) {
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
      *whyNot = "ALC_SOFT_loopback is not available";
      return nullptr;
    }
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!device) {
      *whyNot = "the loopback device did not open";
      return nullptr;
    }
    // The format is checked before the context is made, while the reason can still name the rate.
    // No backend owns the device yet, so each failure from here on closes it by hand.
    if (!formatSupported || !formatSupported(device, loopbackRateHz, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
      alcCloseDevice(device);
      *whyNot = "the loopback device cannot render float stereo at " + std::to_string(loopbackRateHz) + " Hz";
      return nullptr;
    }
    // HRTF would make rendered output depend on the machine's data files.
    attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                  ALC_FREQUENCY, loopbackRateHz, ALC_HRTF_SOFT, ALC_FALSE, 0};
  } else {
    // Without a sound card ALSA fails at every step of its configuration and says so each time; the game
    // says it once, with the first reason.
    const QuietAlsaErrors alsa;
    device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    // Read while the collector is alive and before the result is checked, because ALSA may
    // complain even when the open succeeds.
    const std::string said = alsa.FirstMessage();
    if (!device) {
      *whyNot = deviceName.empty() ? "no default output device" : "device \"" + deviceName + "\" did not open";
      if (!said.empty()) *whyNot += " (ALSA: " + said + ")";
      return nullptr;
    }
    if (!said.empty()) Log::Line("audio: the device opened after ALSA said: " + said);
  }
  // Only loopback fills the attributes; a sound card gets null and keeps its own defaults.
  ALCcontext* context = alcCreateContext(device, attributes.empty() ? nullptr : attributes.data());
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    // The context may exist yet fail to become current, and it has to go before its device.
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    *whyNot = "the device opened but refused a context";
    return nullptr;
  }
  return std::make_unique<OpenAlBackend>(device, context, loopback);
}

}  // namespace mud::audio
