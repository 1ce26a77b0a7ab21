/*
 * Carries sound control from one thread to another and turns it into samples. A setter cleans its
 * arguments and gives a numbered command to Push, which puts it in the ring or, when that is full,
 * in a backlog. Render drains the ring through Apply, mixes the voices into their buses chunk by
 * chunk, scales and clamps the sum into the output, and ends with Publish. The sequence numbers
 * link both sides: they name voices, and IsPlaying compares them with the last applied one to
 * learn what the snapshot already covers.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ostrel::audio {

namespace {
// The bus buffer is sized from this once, in the constructor, so Render can serve a longer request
// without allocating.
constexpr int kChunkFrames = 1024;

// The finite test is needed because a NaN compares false with both bounds and would pass through
// clamp unchanged. Infinity also becomes 0, silence rather than the upper bound.
float CleanGain(float g) { return std::isfinite(g) ? std::clamp(g, 0.0f, 4.0f) : 0.0f; }
// The lower bound is above zero, which MixVoice relies on when it divides by the pitch.
float CleanPitch(float p) { return std::isfinite(p) ? std::clamp(p, kMinPitch, kMaxPitch) : 1.0f; }
int CleanFrames(int f) { return std::clamp(f, 0, kMixerRate * 600); }
}  // namespace

const VoiceSnapshot* MixerSnapshot::Find(VoiceId id) const {
  for (const auto& v : voices)
    if (v.id == id) return &v;
  return nullptr;
}

// Starts from the current value, so a ramp redirected halfway does not jump. From 1.0 to 0.0 over
// 4 frames the step is -0.25 and Next gives 0.75, 0.5, 0.25 and then the target itself.
void Mixer::Ramp::Set(float to, int frames) {
  target = to;
  if (frames <= 0) {
    value = to;
    remaining = 0;
    step = 0.0f;
    return;
  }
  remaining = frames;
  step = (to - value) / static_cast<float>(frames);
}

Mixer::Mixer(int maxVoices, size_t queueCapacity)
    : max_voices_(std::clamp(maxVoices, 1, 4096)),
      ring_(std::max<size_t>(queueCapacity, 16)),
      retired_(static_cast<size_t>(max_voices_) * 2 + 16) {
  // Apply refuses voices beyond max_voices_, so its push_back stays within this reserve and does
  // not allocate on the audio thread.
  voices_.reserve(static_cast<size_t>(max_voices_));
  bus_buffer_.assign(static_cast<size_t>(kBusCount) * kChunkFrames * 2, 0.0f);
  // A Ramp starts at 0, so without these jumps to 1 everything would be silent.
  for (auto& r : bus_gain_) r.Set(1.0f, 0);
  for (auto& r : bus_mute_) r.Set(1.0f, 0);
  master_.Set(1.0f, 0);
  // Publish swaps the two snapshots, so each in turn is filled on the audio thread and both need
  // the room.
  back_.voices.reserve(static_cast<size_t>(max_voices_));
  published_.voices.reserve(static_cast<size_t>(max_voices_));
  published_.busGain.fill(1.0f);
}

Mixer::~Mixer() = default;

// ------------------------------------------------------------ game thread

uint64_t Mixer::Push(Command command) {
  command.sequence = next_sequence_++;
  const uint64_t sequence = command.sequence;
  // Older commands go first. The new one may enter the ring only when no backlog is left, or it
  // would overtake them.
  PumpBacklog();
  if (backlog_.empty()) {
    const size_t head = head_.load(std::memory_order_relaxed);
    // One slot stays unused so that equal indices can only mean empty: a ring of 16 holds 15
    // commands.
    const size_t next = (head + 1) % ring_.size();
    if (next != tail_.load(std::memory_order_acquire)) {
      ring_[head] = std::move(command);
      // The release store comes after the slot is filled; the other way round, Render could apply
      // a half-written command.
      head_.store(next, std::memory_order_release);
      return sequence;
    }
  }
  // The audio thread is behind (or not running): keep order, deliver later.
  backlog_.push_back(std::move(command));
  return sequence;
}

void Mixer::PumpBacklog() {
  size_t moved = 0;
  while (moved < backlog_.size()) {
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t next = (head + 1) % ring_.size();
    if (next == tail_.load(std::memory_order_acquire)) break;
    ring_[head] = std::move(backlog_[moved++]);
    head_.store(next, std::memory_order_release);
  }
  backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<ptrdiff_t>(moved));
}

void Mixer::Pump() {
  PumpBacklog();
  for (;;) {
    const size_t tail = retired_tail_.load(std::memory_order_relaxed);
    if (tail == retired_head_.load(std::memory_order_acquire)) break;
    // The reference must go before the tail moves, because from then on Retire may write to this
    // slot.
    retired_[tail].reset();
    retired_tail_.store((tail + 1) % retired_.size(), std::memory_order_release);
  }
}

VoiceId Mixer::Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
  // Apply clamps the start to samples() - 1, so an empty clip must not get that far.
  if (!clip || clip->samples() <= 0) return 0;
  return Push({.op = Op::Play, .clip = std::move(clip), .params = params});
}

void Mixer::Stop(VoiceId voice, int fadeFrames) {
  // Play returns 0 for a refused clip, and this lets callers pass that result on unchecked.
  if (voice == 0) return;
  stopped_[voice] = Push({.op = Op::Stop, .voice = voice, .frames = CleanFrames(fadeFrames)});
}

void Mixer::StopAll(int fadeFrames) {
  const uint64_t seq = Push({.op = Op::StopAll, .frames = CleanFrames(fadeFrames)});
  // Everything started before this command reads as stopped: the live
  // voices, and those the audio thread has not seen yet.
  const MixerSnapshot snapshot = Snapshot();
  for (const auto& v : snapshot.voices) stopped_[v.id] = seq;
  // With 7 applied and this command numbered 12, ids 8 to 11 are marked. Some may be numbers of
  // gain or pause commands, which were never handed out as voices; IsPlaying drops the entries
  // once 12 is applied.
  for (VoiceId id = snapshot.appliedSequence + 1; id < seq; ++id) stopped_[id] = seq;
}

void Mixer::SetGain(VoiceId voice, float gain, int rampFrames) {
  if (voice == 0) return;
  Push({.op = Op::Gain, .voice = voice, .value = CleanGain(gain), .frames = CleanFrames(rampFrames)});
}

void Mixer::SetPitch(VoiceId voice, float pitch) {
  if (voice == 0) return;
  Push({.op = Op::Pitch, .voice = voice, .value = CleanPitch(pitch)});
}

void Mixer::SetLoop(VoiceId voice, bool loop) {
  if (voice == 0) return;
  Push({.op = Op::Loop, .voice = voice, .flag = loop});
}

void Mixer::SetPaused(VoiceId voice, bool paused) {
  if (voice == 0) return;
  Push({.op = Op::Pause, .voice = voice, .flag = paused});
}

void Mixer::SetBusGain(Bus bus, float gain, int rampFrames) {
  Push({.op = Op::BusGain, .value = CleanGain(gain), .frames = CleanFrames(rampFrames),
        .bus = static_cast<uint8_t>(bus)});
}

void Mixer::SetBusMuted(Bus bus, bool muted) {
  Push({.op = Op::BusMute, .flag = muted, .bus = static_cast<uint8_t>(bus)});
}

void Mixer::SetMasterGain(float gain, int rampFrames) {
  Push({.op = Op::MasterGain, .value = CleanGain(gain), .frames = CleanFrames(rampFrames)});
}

MixerSnapshot Mixer::Snapshot() const {
  std::lock_guard<std::mutex> lock(snapshot_mutex_);
  return published_;
}

bool Mixer::IsPlaying(VoiceId voice) const {
  if (voice == 0) return false;
  uint64_t applied;
  bool live;
  {
    // Both values are read under one lock so that they describe the same Render.
    std::lock_guard<std::mutex> lock(snapshot_mutex_);
    applied = published_.appliedSequence;
    const VoiceSnapshot* found = published_.Find(voice);
    live = found != nullptr && !found->stopping;
  }
  // Once the snapshot covers a stop, the voice is marked as stopping there or is gone, so the note
  // is no longer needed.
  std::erase_if(stopped_, [applied](const auto& entry) { return entry.second <= applied; });
  // Must precede the next test: voice 5 stopped by command 6 while only 4 is applied would
  // otherwise read as playing, since 5 > 4.
  if (stopped_.count(voice)) return false;
  if (voice > applied) return true;  // not seen by the audio thread yet
  return live;
}

size_t Mixer::pendingCommands() const {
  const size_t head = head_.load(std::memory_order_acquire), tail = tail_.load(std::memory_order_acquire);
  // Adding the size first keeps the unsigned difference from wrapping: head 2 and tail 14 in a
  // ring of 16 give 4.
  return (head + ring_.size() - tail) % ring_.size() + backlog_.size();
}

// ------------------------------------------------------------ audio thread

Mixer::Voice* Mixer::FindVoice(VoiceId id) {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

void Mixer::Apply(Command& c) {
  switch (c.op) {
    case Op::Play: {
      if (static_cast<int>(voices_.size()) >= max_voices_) {
        ++voices_dropped_;
        // The break still reaches applied_sequence_ below, so IsPlaying turns false for the
        // refused voice.
        Retire(c.clip);
        break;
      }
      Voice v;
      v.id = c.sequence;
      v.bus = c.params.bus == Bus::Music ? Bus::Music : Bus::Effects;
      v.position = static_cast<double>(std::clamp<int64_t>(c.params.startFrame, 0, c.clip->samples() - 1));
      v.pitch = CleanPitch(c.params.pitch);
      v.loop = c.params.loop;
      v.paused = c.params.paused;
      v.gain.Set(CleanGain(c.params.gain), 0);
      // A paused voice stays at silence with no ramp running, and its fadeInFrames goes unused:
      // resuming ramps over kDefaultRampFrames.
      v.envelope.Set(0.0f, 0);
      if (!v.paused) v.envelope.Set(1.0f, CleanFrames(c.params.fadeInFrames));
      v.clip = std::move(c.clip);
      voices_.push_back(std::move(v));
      break;
    }
    case Op::Stop:
      if (Voice* v = FindVoice(c.voice)) {
        v->stopping = true;
        // With 0 frames the envelope is finished at once, so a paused voice ends at the next
        // MixVoice.
        v->envelope.Set(0.0f, v->paused ? 0 : c.frames);
      }
      break;
    case Op::StopAll:
      for (auto& v : voices_) {
        v.stopping = true;
        v.envelope.Set(0.0f, v.paused ? 0 : c.frames);
      }
      break;
    case Op::Gain:
      if (Voice* v = FindVoice(c.voice)) v->gain.Set(c.value, c.frames);
      break;
    case Op::Pitch:
      if (Voice* v = FindVoice(c.voice)) v->pitch = c.value;
      break;
    case Op::Loop:
      if (Voice* v = FindVoice(c.voice)) v->loop = c.flag;
      break;
    case Op::Pause:
      // Resuming a stopping voice would raise its envelope again and the stop would not complete.
      // Repeating the current state is ignored, since Set would restart the fade's frame count.
      if (Voice* v = FindVoice(c.voice); v && !v->stopping && v->paused != c.flag) {
        v->paused = c.flag;
        v->envelope.Set(c.flag ? 0.0f : 1.0f, kDefaultRampFrames);
      }
      break;
    case Op::BusGain:
      if (c.bus < kBusCount) bus_gain_[c.bus].Set(c.value, c.frames);
      break;
    case Op::BusMute:
      if (c.bus < kBusCount) {
        bus_muted_[c.bus] = c.flag;
        // Mute has its own ramp beside the gain, so a gain set while muted is kept and heard after
        // unmuting.
        bus_mute_[c.bus].Set(c.flag ? 0.0f : 1.0f, kDefaultRampFrames);
      }
      break;
    case Op::MasterGain:
      master_.Set(c.value, c.frames);
      break;
  }
  applied_sequence_ = c.sequence;
}

void Mixer::Retire(std::shared_ptr<const AudioClip>& clip) {
  if (!clip) return;
  const size_t head = retired_head_.load(std::memory_order_relaxed);
  const size_t next = (head + 1) % retired_.size();
  if (next == retired_tail_.load(std::memory_order_acquire)) {
    clip.reset();  // the game thread is not collecting: free here rather than leak
    return;
  }
  // The move leaves the caller's pointer null, so erasing the voice afterwards frees nothing.
  retired_[head] = std::move(clip);
  retired_head_.store(next, std::memory_order_release);
}

namespace {

// The inner loop over a run of frames in which the voice reads frames idx and
// idx + 1 inside the clip and both ramps move without reaching their ends.
template <int Channels, bool Ramping>
void MixRun(const float* data, double& position, double pitch, float& env, float envStep, float& gain,
            float gainStep, float* out, int count) {
  double pos = position;
  float e = env, g = gain;
  for (int i = 0; i < count; ++i) {
    const int64_t idx = static_cast<int64_t>(pos);
    const float frac = static_cast<float>(pos - static_cast<double>(idx));
    const float* a = data + idx * Channels;
    if constexpr (Ramping) {  // as Ramp::Next: step, then use
      e += envStep;
      g += gainStep;
    }
    const float k = e * g;
    if constexpr (Channels == 1) {
      const float m = (a[0] + (a[1] - a[0]) * frac) * k;
      out[2 * i] += m;
      out[2 * i + 1] += m;
    } else {
      // Frames are interleaved: a[0] and a[1] are this frame's left and right, a[2] and a[3] the
      // next frame's.
      out[2 * i] += (a[0] + (a[2] - a[0]) * frac) * k;
      out[2 * i + 1] += (a[1] + (a[3] - a[1]) * frac) * k;
    }
    pos += pitch;
  }
  position = pos;
  env = e;
  gain = g;
}

}  // namespace

// Mixes `frames` frames of the voice into the stereo buffer; marks it ended
// when it reaches its end or its stop has faded out.
void Mixer::MixVoice(Voice& v, float* out, int frames) {
  const AudioClip& clip = *v.clip;
  const int64_t length = clip.samples();
  const int channels = clip.channels();
  const float* data = clip.data().data();
  const double pitch = v.pitch;
  int i = 0;
  while (i < frames) {
    // Comparing with exactly 0 works because a ramp ends by assigning its target. The remaining
    // test keeps a fade-in, which also starts at 0, from passing for finished silence.
    if (v.envelope.value == 0.0f && v.envelope.remaining == 0) {
      if (v.stopping) {
        v.ended = true;
        return;
      }
      if (v.paused) return;  // holds its place in silence
    }
    // Fast run: frames whose next frame is still inside the clip, and no ramp ends.
    const double room = static_cast<double>(length - 1) - v.position;
    // For 100 frames at position 0 and pitch 1, room is 99 and run 98: the last read is at 97 and
    // uses 98 as its neighbour. The minimum is taken before the cast, so a long clip at a low
    // pitch cannot overflow the int.
    int run = room > 0.0 ? static_cast<int>(std::min<double>(std::ceil(room / pitch) - 1.0, frames - i)) : 0;
    const bool ramping = v.envelope.remaining > 0 || v.gain.remaining > 0;
    if (ramping) {
      int rampLeft = INT32_MAX;
      // Stops one short, leaving the last step to Ramp::Next. Added-up steps could miss zero by
      // rounding, and a stopping voice would then not be seen as silent.
      if (v.envelope.remaining > 0) rampLeft = std::min(rampLeft, v.envelope.remaining - 1);
      if (v.gain.remaining > 0) rampLeft = std::min(rampLeft, v.gain.remaining - 1);
      run = std::min(run, rampLeft);
    }
    if (run > 0) {
      float* dst = out + 2 * i;
      // A finished ramp keeps its old step, so without this test it would go on moving while the
      // other ramp runs.
      const float es = v.envelope.remaining > 0 ? v.envelope.step : 0.0f;
      const float gs = v.gain.remaining > 0 ? v.gain.step : 0.0f;
      if (channels == 1) {
        if (ramping) MixRun<1, true>(data, v.position, pitch, v.envelope.value, es, v.gain.value, gs, dst, run);
        else MixRun<1, false>(data, v.position, pitch, v.envelope.value, es, v.gain.value, gs, dst, run);
      } else {
        if (ramping) MixRun<2, true>(data, v.position, pitch, v.envelope.value, es, v.gain.value, gs, dst, run);
        else MixRun<2, false>(data, v.position, pitch, v.envelope.value, es, v.gain.value, gs, dst, run);
      }
      if (v.envelope.remaining > 0) v.envelope.remaining -= run;
      if (v.gain.remaining > 0) v.gain.remaining -= run;
      i += run;
      continue;
    }
    // One frame the careful way: the clip's end, a loop's wrap, or a ramp's last step.
    const float env = v.envelope.Next();
    const float g = v.gain.Next() * env;
    const int64_t idx = std::min<int64_t>(static_cast<int64_t>(v.position), length - 1);
    const float frac = static_cast<float>(v.position - static_cast<double>(idx));
    int64_t nextIdx = idx + 1;
    bool haveNext = true;
    if (nextIdx >= length) {
      if (v.loop) nextIdx = 0; else haveNext = false;
    }
    const float* a = data + idx * channels;
    const float* b = haveNext ? data + nextIdx * channels : nullptr;
    float l = a[0], r = a[channels - 1];
    if (frac != 0.0f) {
      // Past the end of a clip that does not loop the neighbour counts as silence: a last frame of
      // 0.8 read halfway gives 0.4.
      const float bl = b ? b[0] : 0.0f, br = b ? b[channels - 1] : 0.0f;
      l += (bl - l) * frac;
      r += (br - r) * frac;
    }
    out[2 * i] += l * g;
    out[2 * i + 1] += r * g;
    ++i;
    v.position += pitch;
    if (v.position >= static_cast<double>(length)) {
      if (!v.loop) {
        v.ended = true;
        return;
      }
      // The remainder keeps the overshoot, so loops stay in time: in 300 frames, 303 becomes 3. It
      // also covers a step longer than the clip, as 5 in 2 frames becomes 1.
      v.position = std::fmod(v.position, static_cast<double>(length));
    }
  }
}

void Mixer::Render(float* out, int frames) {
  if (frames <= 0 || out == nullptr) return;
  for (;;) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) break;
    Apply(ring_[tail]);
    // Apply works inside the slot, so the slot goes back to Push only now.
    tail_.store((tail + 1) % ring_.size(), std::memory_order_release);
  }
  int done = 0;
  while (done < frames) {
    const int n = std::min(kChunkFrames, frames - done);
    // MixVoice adds to its bus, so each chunk has to start from zero.
    std::fill(bus_buffer_.begin(), bus_buffer_.end(), 0.0f);
    for (auto& v : voices_) {
      if (v.ended) continue;
      float* bus = bus_buffer_.data() + static_cast<size_t>(v.bus) * kChunkFrames * 2;
      MixVoice(v, bus, n);
    }
    // Clips are handed back before the erase; a voice destroyed with its clip could free the
    // memory on this thread.
    for (auto& v : voices_)
      if (v.ended) Retire(v.clip);
    std::erase_if(voices_, [](const Voice& v) { return v.ended; });
    float* dst = out + static_cast<size_t>(done) * 2;
    for (int i = 0; i < n; ++i) {
      float l = 0.0f, r = 0.0f;
      for (int b = 0; b < kBusCount; ++b) {
        // These advance once per output frame even when no voice plays, so fades keep their
        // length.
        const float g = bus_gain_[b].Next() * bus_mute_[b].Next();
        const float* bus = bus_buffer_.data() + static_cast<size_t>(b) * kChunkFrames * 2;
        l += bus[2 * i] * g;
        r += bus[2 * i + 1] * g;
      }
      const float m = master_.Next();
      // Clamping comes after the master gain, so a sum of 1.6 at master 0.5 gives an undistorted
      // 0.8.
      dst[2 * i] = std::clamp(l * m, -1.0f, 1.0f);
      dst[2 * i + 1] = std::clamp(r * m, -1.0f, 1.0f);
    }
    done += n;
  }
  frames_rendered_ += static_cast<uint64_t>(frames);
  Publish();
}

void Mixer::Publish() {
  back_.appliedSequence = applied_sequence_;
  back_.framesRendered = frames_rendered_;
  back_.voicesDropped = voices_dropped_;
  back_.voices.clear();
  for (const auto& v : voices_) {
    VoiceSnapshot s;
    s.id = v.id;
    s.clip = v.clip.get();
    s.bus = v.bus;
    s.paused = v.paused;
    s.loop = v.loop;
    s.stopping = v.stopping;
    s.position = v.position;
    s.gain = v.gain.value;
    back_.voices.push_back(s);
  }
  for (int b = 0; b < kBusCount; ++b) {
    back_.busGain[b] = bus_gain_[b].value;
    back_.busMuted[b] = bus_muted_[b];
  }
  back_.masterGain = master_.value;
  std::unique_lock<std::mutex> lock(snapshot_mutex_, std::try_to_lock);
  // If the lock is taken, this state is skipped and back_ is rebuilt at the next Render. The swap
  // copies no voices and returns a vector that has its capacity.
  if (lock.owns_lock()) std::swap(back_, published_);
}

}  // namespace ostrel::audio
