#pragma once
// The software mixer: float stereo at kMixerRate.
//
// Threads. Two sides meet here. The game thread (the engine's main thread)
// starts and changes voices and buses through the methods below; each call
// becomes a command in a single-producer, single-consumer ring that never
// blocks either side. The audio thread (the output backend's callback, or the
// headless output on the main thread) calls Render, which first applies every
// queued command and then mixes. After each Render the audio thread publishes
// a snapshot (voices alive, positions, gains) that the game thread reads with
// Snapshot and IsPlaying; publishing uses try_lock, so the audio thread never
// waits for the game thread. Render is the only method the audio thread may
// call; everything else belongs to the game thread.
//
// Clips are released on the game thread: a voice that ends hands its clip
// back through a second ring, which Pump empties, so the audio thread never
// frees a clip's memory (unless that ring is full).
//
// Every gain change is a per-sample linear ramp (kDefaultRampFrames unless a
// length is given), and start, stop, pause and mute go through a short
// envelope, so no change clicks. Pitch is applied by resampling on the fly
// (linear interpolation between frames of the clip).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace ostrel::audio {

enum class Bus : uint8_t { Music = 0, Effects = 1 };
inline constexpr int kBusCount = 2;

// About 5 ms: short enough to feel immediate, long enough not to click.
inline constexpr int kDefaultRampFrames = 256;
inline constexpr float kMinPitch = 0.01f;
inline constexpr float kMaxPitch = 4.0f;

// A voice is named by the sequence number of the command that started it; 0 is none.
using VoiceId = uint64_t;

struct VoiceParams {
  Bus bus = Bus::Effects;
  float gain = 1.0f;
  float pitch = 1.0f;  // clamped to kMinPitch..kMaxPitch
  bool loop = false;
  bool paused = false;
  int64_t startFrame = 0;
  // Length of the ramp from silence to `gain` at the start (0: at once).
  int fadeInFrames = kDefaultRampFrames;
};

struct VoiceSnapshot {
  VoiceId id = 0;
  const AudioClip* clip = nullptr;  // identity only: never read through it
  Bus bus = Bus::Effects;
  bool paused = false;
  bool loop = false;
  bool stopping = false;  // fading out after a stop; no longer playing
  double position = 0.0;  // frames into the clip
  float gain = 0.0f;      // the voice's own gain now
};

struct MixerSnapshot {
  uint64_t appliedSequence = 0;  // last command applied
  uint64_t framesRendered = 0;
  uint64_t voicesDropped = 0;    // voices refused because every slot was taken
  std::vector<VoiceSnapshot> voices;
  std::array<float, kBusCount> busGain{};
  std::array<bool, kBusCount> busMuted{};
  float masterGain = 1.0f;

  const VoiceSnapshot* Find(VoiceId id) const;
};

class Mixer {
 public:
  explicit Mixer(int maxVoices = 128, size_t queueCapacity = 4096);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int rate() const { return kMixerRate; }
  int maxVoices() const { return max_voices_; }

  // ---- game thread
  // A null clip or an empty one gives 0 and plays nothing.
  VoiceId Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
  // Fades out over `fadeFrames` and frees the voice.
  void Stop(VoiceId voice, int fadeFrames = kDefaultRampFrames);
  void StopAll(int fadeFrames = kDefaultRampFrames);
  void SetGain(VoiceId voice, float gain, int rampFrames = kDefaultRampFrames);
  void SetPitch(VoiceId voice, float pitch);
  void SetLoop(VoiceId voice, bool loop);
  void SetPaused(VoiceId voice, bool paused);
  void SetBusGain(Bus bus, float gain, int rampFrames = kDefaultRampFrames);
  void SetBusMuted(Bus bus, bool muted);
  void SetMasterGain(float gain, int rampFrames = kDefaultRampFrames);

  // The state after the last Render (copied).
  MixerSnapshot Snapshot() const;
  // True from Play until the voice has ended or Stop was called for it.
  bool IsPlaying(VoiceId voice) const;
  // Commands waiting for the audio thread (ring and backlog).
  size_t pendingCommands() const;
  // Moves commands that did not fit the ring earlier into it (every command
  // does this too) and releases the clips of ended voices; the audio manager
  // calls it once a frame.
  void Pump();

  // ---- audio thread
  // Writes `frames` interleaved stereo frames (2 * frames floats) to `out`.
  void Render(float* out, int frames);

 private:
  enum class Op : uint8_t { Play, Stop, StopAll, Gain, Pitch, Loop, Pause, BusGain, BusMute, MasterGain };
  struct Command {
    Op op = Op::Play;
    uint64_t sequence = 0;
    VoiceId voice = 0;
    std::shared_ptr<const AudioClip> clip{};
    VoiceParams params{};
    float value = 0.0f;
    int frames = 0;
    bool flag = false;
    uint8_t bus = 0;
  };

  // Linear per-sample approach to a target.
  struct Ramp {
    float value = 0.0f, target = 0.0f, step = 0.0f;
    int remaining = 0;
    void Set(float to, int frames);
    float Next() {
      if (remaining > 0) {
        value = --remaining == 0 ? target : value + step;
      }
      return value;
    }
  };

  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    Bus bus = Bus::Effects;
    double position = 0.0;
    float pitch = 1.0f;
    bool loop = false;
    bool paused = false;     // asked to pause (the envelope fades first)
    bool stopping = false;   // asked to stop (freed once the envelope is silent)
    bool ended = false;
    Ramp gain;
    Ramp envelope;           // 0..1: start, stop and pause fades
  };

  uint64_t Push(Command command);  // returns the sequence number
  void PumpBacklog();
  void Apply(Command& command);
  Voice* FindVoice(VoiceId id);
  void MixVoice(Voice& voice, float* bus, int frames);
  void Publish();
  void Retire(std::shared_ptr<const AudioClip>& clip);

  const int max_voices_;

  // Ring: written by the game thread at head_, read by the audio thread at tail_.
  std::vector<Command> ring_;
  std::atomic<size_t> head_{0};
  std::atomic<size_t> tail_{0};
  std::vector<Command> backlog_;   // game thread: commands that did not fit yet
  uint64_t next_sequence_ = 1;     // game thread
  // Game thread: voices stopped before the audio thread saw the stop.
  mutable std::unordered_map<VoiceId, uint64_t> stopped_;

  // Audio thread state.
  std::vector<Voice> voices_;
  std::array<Ramp, kBusCount> bus_gain_;
  std::array<Ramp, kBusCount> bus_mute_;  // 1 open, 0 muted
  std::array<bool, kBusCount> bus_muted_{};
  Ramp master_;
  std::vector<float> bus_buffer_;
  uint64_t applied_sequence_ = 0;
  uint64_t frames_rendered_ = 0;
  uint64_t voices_dropped_ = 0;
  MixerSnapshot back_;

  // Clips of ended voices on their way back to the game thread.
  std::vector<std::shared_ptr<const AudioClip>> retired_;
  std::atomic<size_t> retired_head_{0};  // written by the audio thread
  std::atomic<size_t> retired_tail_{0};  // written by the game thread

  mutable std::mutex snapshot_mutex_;
  MixerSnapshot published_;
};

}  // namespace ostrel::audio
