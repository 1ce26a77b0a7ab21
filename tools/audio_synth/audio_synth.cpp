// audio-synth <data folder>: writes the game's built-in sounds, every one
// synthesised here (tones, chords, noise), and the audio configuration that
// names them, under <data folder>/audio/. Deterministic: running it again
// gives the same files. The configuration covers every controller, playlist
// and sound group the cues of VARN_AudioExtension name.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_ui/varn_audio_extension.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/math/random.h"

namespace {

namespace fs = std::filesystem;
using ostrel::audio::AudioClip;
using ostrel::audio::AudioFileFormat;
using Ext = MOSK::VARN::VARN_AudioExtension;

// The mixer's own rate: clips load without a rate conversion.
constexpr int kRate = ostrel::audio::kMixerRate;
constexpr double kPi = std::numbers::pi;

using Buffer = std::vector<float>;

Buffer Silence(double seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.0f); }

// Straight ramps up and down around a level of 1. With length 1, attack 0.1 and release 0.2, t =
// 0.05 gives 0.5, t = 0.5 gives 1 and t = 0.9 gives 0.5. The attack is tested first, so it wins
// where the ramps overlap, and an attack of 0 never reaches the division.
double Envelope(double t, double length, double attack, double release) {
  if (t < attack) return t / attack;
  if (t > length - release) return std::max(0.0, (length - t) / release);
  return 1.0;
}

// A sine gliding from f0 to f1 with an exponential decay.
void AddTone(Buffer& b, double start, double seconds, double f0, double f1, double level, double decay,
             double attack = 0.004) {
  // The phase is summed sample by sample because the frequency moves, so each sample advances by
  // its own frequency and the wave has no jumps. A glide from 1000 to 800 Hz passes 900 Hz at half
  // time.
  double phase = 0.0;
  const size_t from = static_cast<size_t>(start * kRate);
  const size_t n = static_cast<size_t>(seconds * kRate);
  for (size_t i = 0; i < n && from + i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = f0 + (f1 - f0) * t / seconds;
    phase += 2 * kPi * f / kRate;
    // The release is 20 ms, or a quarter of a tone shorter than 80 ms, so that the end doesn't
    // click. The decay works on top of it: 30 over 0.09 s leaves exp(-2.7), about 7 %.
    const double env = Envelope(t, seconds, attack, std::min(0.02, seconds / 4)) * std::exp(-decay * t);
    b[from + i] += static_cast<float>(level * env * std::sin(phase));
  }
}

// Noise through a one-pole low-pass whose cut-off glides from c0 to c1 (Hz).
void AddNoise(Buffer& b, ostrel::Xorshift128& rng, double start, double seconds, double c0, double c1, double level,
              double decay, double attack = 0.005) {
  const size_t from = static_cast<size_t>(start * kRate);
  const size_t n = static_cast<size_t>(seconds * kRate);
  double y = 0.0;
  for (size_t i = 0; i < n && from + i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double cutoff = c0 + (c1 - c0) * t / seconds;
    // The share of the way y moves to each new random value. It lies between 0 and 1 for a
    // positive cut-off, so the filter stays stable; a low cut-off gives a small share and duller
    // noise.
    const double a = 1.0 - std::exp(-2 * kPi * cutoff / kRate);
    y += a * (rng.Range(-1.0f, 1.0f) - y);
    const double env = Envelope(t, seconds, attack, std::min(0.05, seconds / 3)) * std::exp(-decay * t);
    b[from + i] += static_cast<float>(level * env * y * 2.0);
  }
}

// Each note lies its semitones above root, 12 of them doubling the frequency: root 440 with 7
// gives about 659 Hz. The level is shared out among the notes, so a bigger chord doesn't peak
// higher: 0.6 over three notes is 0.2 each, plus a faster fading octave at 0.06.
void AddChord(Buffer& b, double start, double seconds, double root, const std::vector<int>& semitones,
              double level, double decay, double attack = 0.01) {
  for (int s : semitones) {
    const double f = root * std::pow(2.0, s / 12.0);
    AddTone(b, start, seconds, f, f, level / static_cast<double>(semitones.size()), decay, attack);
    AddTone(b, start, seconds, 2 * f, 2 * f, 0.3 * level / static_cast<double>(semitones.size()), decay * 1.5,
            attack);
  }
}

// Scales so that the largest sample, of either sign, reaches peak: a maximum of 0.4 and a peak of
// 0.8 double everything. A silent buffer stays as it is, which avoids dividing by 0.
void Normalise(Buffer& b, float peak) {
  float m = 0.0f;
  for (float v : b) m = std::max(m, std::fabs(v));
  if (m > 0.0f)
    for (float& v : b) v *= peak / m;
}

// Makes a buffer loop without a seam: its tail is cross-faded into its head.
Buffer Loopable(Buffer b, double fadeSeconds) {
  // With 10 samples and a fade of 3, the result has 7. out[0] becomes b[7], the very sample that
  // followed the last one kept, b[6], so the jump back to the start continues the wave; after the
  // fade the head plays alone. The result is shorter than the input by the fade, except that a
  // buffer no longer than two fades is returned unchanged.
  const size_t f = static_cast<size_t>(fadeSeconds * kRate);
  if (b.size() <= 2 * f) return b;
  Buffer out(b.begin(), b.end() - static_cast<ptrdiff_t>(f));
  for (size_t i = 0; i < f; ++i) {
    const float w = static_cast<float>(i) / static_cast<float>(f);
    out[i] = out[i] * w + b[b.size() - f + i] * (1.0f - w);
  }
  return out;
}

// Gives each sound group a fixed number for its random seed. The arithmetic wraps at 32 bits and
// the bytes are read as unsigned, so the value is the same on every platform, which std::hash
// doesn't promise.
uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// ---------------------------------------------------------------- recipes

Buffer Click(double f, double seconds, double level) {
  Buffer b = Silence(seconds);
  AddTone(b, 0, seconds, f, f * 0.8, level, 30.0, 0.001);
  AddTone(b, 0, seconds, f * 2.01, f * 1.6, level * 0.3, 50.0, 0.001);
  return b;
}

// The attack takes 40 % of the length, so the noise swells rather than strikes: 0.12 s of a 0.3 s
// sound. With c0 below c1 it brightens, the other way round it dulls.
Buffer Whoosh(ostrel::Xorshift128& rng, double seconds, double c0, double c1) {
  Buffer b = Silence(seconds);
  AddNoise(b, rng, 0, seconds, c0, c1, 0.8, 1.0, seconds * 0.4);
  return b;
}

Buffer Thud(ostrel::Xorshift128& rng, double f, double seconds) {
  Buffer b = Silence(seconds);
  AddTone(b, 0, seconds, f * 1.6, f * 0.7, 0.9, 9.0, 0.002);
  AddNoise(b, rng, 0, std::min(seconds, 0.12), 3000, 400, 0.5, 20.0, 0.001);
  return b;
}

Buffer Stinger(double root, bool minor, double seconds) {
  Buffer b = Silence(seconds);
  const std::vector<int> chord = minor ? std::vector<int>{0, 3, 7} : std::vector<int>{0, 4, 7};
  for (size_t i = 0; i < chord.size(); ++i)  // an arpeggio into a held chord
    AddChord(b, 0.12 * static_cast<double>(i), seconds - 0.12 * static_cast<double>(i), root, {chord[i]}, 0.7, 1.2);
  AddChord(b, 0.4, seconds - 0.4, root * 2, chord, 0.5, 1.5, 0.05);
  return b;
}

// The partials above the first aren't whole multiples of f, which makes the tone metallic. Higher
// ones are quieter and fade faster: 2.09 gets level 0.24 and decay 3.59. Each sinks by half a
// percent as it rings.
Buffer Gong(double f, double seconds) {
  Buffer b = Silence(seconds);
  const double partials[] = {1.0, 1.47, 2.09, 2.56, 3.42};
  for (double p : partials) AddTone(b, 0, seconds, f * p, f * p * 0.995, 0.5 / p, 1.5 + p, 0.002);
  return b;
}

// Rounding can move the pitch slightly: 441 Hz over 0.5 s is 220.5 cycles, rounded to 221, so 442
// Hz plays. pulses isn't rounded and has to be a whole number, or the volume jumps where the loop
// restarts.
Buffer PulseLoop(double f, double seconds, double pulses) {
  Buffer b = Silence(seconds);
  // Whole cycles of tone and pulse in the length, so the loop is seamless.
  const double cycles = std::round(f * seconds), fLoop = cycles / seconds;
  for (size_t i = 0; i < b.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double pulse = 0.5 + 0.5 * std::sin(2 * kPi * pulses * t / seconds);
    b[i] = static_cast<float>(0.5 * pulse * std::sin(2 * kPi * fLoop * t));
  }
  return b;
}

// The 0.3 s added here is the fade that Loopable takes off again, so the loop lasts seconds,
// provided that is over 0.3. Pops start no later than seconds and last 0.03 s, so none is cut off.
Buffer Crackle(ostrel::Xorshift128& rng, double seconds, double cutoff, int pops) {
  Buffer b = Silence(seconds + 0.3);
  AddNoise(b, rng, 0, seconds + 0.3, cutoff, cutoff, 0.25, 0.0, 0.05);
  for (int i = 0; i < pops; ++i)
    AddNoise(b, rng, rng.Range(0.0f, static_cast<float>(seconds)), 0.03, 6000, 2000, 0.6, 60.0, 0.0005);
  return Loopable(std::move(b), 0.3);
}

Buffer Water(ostrel::Xorshift128& rng, double seconds) {
  Buffer b = Silence(seconds);
  AddNoise(b, rng, 0, seconds, 900, 700, 0.3, 0.5, 0.05);
  for (int i = 0; i < 14; ++i) {
    const double at = rng.Range(0.0f, static_cast<float>(seconds - 0.1));
    const double f = rng.Range(500.0f, 1400.0f);
    AddTone(b, at, 0.08, f, f * 1.8, 0.25, 25.0, 0.002);
  }
  return b;
}

struct Named {
  std::string name;
  Buffer samples;
};

// The generator is seeded from the group's name, so a sound depends on its own name alone, and
// adding or reordering groups leaves the others unchanged. The mask keeps the seed from being
// negative.
Buffer EffectFor(const std::string& group) {
  ostrel::Xorshift128 rng(static_cast<int32_t>(Hash(group) & 0x7fffffff));
  const double vary = 1.0 + static_cast<double>(Hash(group) % 7) * 0.05;
  // The recipes are functions so that only the chosen one runs; running others first would draw
  // from rng and change its noise. They may refer to rng because the call happens before this
  // function returns. Peaks needn't be exact here, since main normalises the result.
  const std::map<std::string, std::function<Buffer()>> recipes = {
      {Ext::AUDIO_CLIP_BUTTON_CONTINUE, [] { return Click(1320, 0.09, 0.8); }},
      {Ext::AUDIO_CLIP_BUTTON_BACK, [] { return Click(660, 0.09, 0.8); }},
      {Ext::AUDIO_CLIP_BUTTON_MASTER, [] { return Click(990, 0.07, 0.7); }},
      {Ext::AUDIO_CLIP_SOFT_BUTTON, [] { return Click(880, 0.05, 0.4); }},
      {Ext::AUDIO_CLIP_BUTTON_3, [] { return Click(740, 0.06, 0.6); }},
      {Ext::AUDIO_MENU_SELECT, [] { return Stinger(660, false, 0.5); }},
      {Ext::AUDIO_CLIP_MENU_BUTTON, [] { return Click(520, 0.08, 0.7); }},
      {Ext::AUDIO_CHECK_BOX, [] { return Click(1600, 0.04, 0.6); }},
      {Ext::AUDIO_TEXT_APPEAR, [] { return Click(2200, 0.05, 0.3); }},
      {Ext::AUDIO_HIGHLIGHT, [] {
         Buffer b = Silence(0.25);
         AddTone(b, 0, 0.12, 880, 880, 0.5, 12);
         AddTone(b, 0.08, 0.17, 1175, 1175, 0.5, 12);
         return b;
       }},
      {Ext::AUDIO_CLIP_UI_SLIDE_IN, [&] { return Whoosh(rng, 0.3, 400, 4000); }},
      {Ext::AUDIO_CLIP_UI_SLIDE_OUT, [&] { return Whoosh(rng, 0.3, 4000, 400); }},
      {Ext::AUDIO_ONLY_SLIDE, [&] { return Whoosh(rng, 0.45, 2500, 600); }},
      {Ext::AUDIO_CLIP_INFO_DRAWER_OPEN, [&] { return Whoosh(rng, 0.25, 800, 3000); }},
      {Ext::AUDIO_CLIP_INFO_DRAWER_CLOSE, [&] { return Whoosh(rng, 0.25, 3000, 800); }},
      {Ext::AUDIO_MAP_ZOOM_IN, [&] { return Whoosh(rng, 0.8, 300, 5000); }},
      {Ext::AUDIO_WIND_HOWL, [&] {
         Buffer b = Silence(1.6);
         AddNoise(b, rng, 0, 1.6, 500, 900, 0.6, 0.3, 0.5);
         AddTone(b, 0, 1.6, 420, 520, 0.2, 0.5, 0.6);
         return b;
       }},
      {Ext::AUDIO_INPUT_SCRIBBLE, [&] {
         Buffer b = Silence(0.35);
         for (int i = 0; i < 4; ++i) AddNoise(b, rng, 0.08 * i, 0.07, 5000, 3000, 0.5, 10, 0.005);
         return b;
       }},
      {Ext::AUDIO_INPUT_ERASE, [&] { return Whoosh(rng, 0.3, 6000, 2500); }},
      {Ext::AUDIO_SLIDE_AND_BANG, [&] {
         Buffer b = Whoosh(rng, 0.6, 500, 3000);
         Buffer t = Thud(rng, 90, 0.3);
         // Lines the thud up with the end: it starts at 0.3 s of the 0.6 s whoosh. The thud must
         // not be longer than the whoosh, as the unsigned subtraction would wrap.
         for (size_t i = 0; i < t.size(); ++i) b[b.size() - t.size() + i] += t[i];
         return b;
       }},
      {Ext::AUDIO_DIFFICULTY_CLASH, [] { return Gong(180, 1.2); }},
      {Ext::AUDIO_SELECT_NORMAL, [] { return Stinger(440, false, 0.8); }},
      {Ext::AUDIO_SELECT_HARD, [] { return Stinger(330, true, 0.9); }},
      {Ext::AUDIO_EQUIP_ITEM, [&] {
         Buffer b = Thud(rng, 200, 0.2);
         AddTone(b, 0.02, 0.18, 2400, 2600, 0.3, 15);
         return b;
       }},
      {Ext::AUDIO_UNEQUIP_ITEM, [&] { return Thud(rng, 150, 0.2); }},
      {Ext::AUDIO_CURTAIN_ANIMATION, [&] { return Whoosh(rng, 1.2, 200, 2500); }},
      {Ext::AUDIO_DROP_SHORT, [&] { return Thud(rng, 160, 0.18); }},
      {Ext::AUDIO_CLIP_DROP_SHORT_GAME, [&] { return Thud(rng, 120, 0.22); }},
      {Ext::AUDIO_BOARD_ELEMENT_POOF, [&] { return Whoosh(rng, 0.35, 3000, 300); }},
      {Ext::AUDIO_REVEAL_TILE, [] { return Stinger(523, false, 0.9); }},
      {Ext::AUDIO_SHOW_TILE, [] { return Stinger(587, false, 0.6); }},
      {Ext::AUDIO_CLIP_RETICLE_LOOP, [] { return PulseLoop(660, 1.0, 2); }},
      {Ext::AUDIO_FIRE_LOOP, [&] { return Crackle(rng, 2.0, 700, 30); }},
      {Ext::AUDIO_PROVOKE_GONG, [] { return Gong(110, 2.5); }},
      {Ext::AUDIO_CLIP_OPEN_ATTACK_WINDOW, [&] { return Whoosh(rng, 0.4, 600, 2000); }},
      {Ext::AUDIO_ATTACK_HITS, [&] {
         Buffer b = Thud(rng, 100, 0.4);
         AddNoise(b, rng, 0, 0.2, 5000, 1000, 0.6, 12, 0.001);
         return b;
       }},
      {Ext::AUDIO_ATTACK_MISSES, [&] { return Whoosh(rng, 0.35, 1500, 5000); }},
      {Ext::AUDIO_THREAT_INCREASE, [] {
         Buffer b = Silence(1.2);
         AddChord(b, 0, 1.2, 98, {0, 1, 6}, 0.8, 1.5, 0.1);  // a dissonant swell
         return b;
       }},
      {Ext::AUDIO_GAIN_LORE, [] { return Stinger(784, false, 1.0); }},
      {Ext::AUDIO_CLIP_NEW_ROUND, [] { return Stinger(392, false, 1.2); }},
      {Ext::AUDIO_CLIP_WOUND_HERO, [&] { return Thud(rng, 80, 0.5); }},
      {Ext::AUDIO_CLIP_DEFEAT_HERO, [] { return Stinger(147, true, 1.8); }},
      {Ext::AUDIO_CLIP_WITHDRAW_HERO, [&] { return Whoosh(rng, 0.9, 2500, 200); }},
      {Ext::AUDIO_BUSH_CLICK, [&] {
         Buffer b = Silence(0.5);
         // Each burst lasts twice the spacing, so neighbours overlap into one rustle, unlike the
         // separate strokes of the scribble.
         for (int i = 0; i < 6; ++i) AddNoise(b, rng, 0.06 * i, 0.12, 4000, 2500, 0.4, 15, 0.01);
         return b;
       }},
      {Ext::AUDIO_BOULDER_CLICK, [&] { return Thud(rng, 70, 0.4); }},
      {Ext::AUDIO_WALL_CLICK, [&] { return Thud(rng, 60, 0.45); }},
      {Ext::AUDIO_ROCKY_PIT, [&] {
         Buffer b = Silence(1.0);
         for (int i = 0; i < 10; ++i) AddNoise(b, rng, 0.08 * i, 0.15, 1500, 500, 0.4, 12, 0.002);
         return b;
       }},
      {Ext::AUDIO_CAMPFIRE_CLICK, [&] { return Crackle(rng, 0.8, 900, 12); }},
      {Ext::AUDIO_STONE_STATUE, [&] {
         Buffer b = Silence(1.0);
         AddNoise(b, rng, 0, 1.0, 3000, 300, 0.7, 2.5, 0.01);
         return b;
       }},
      {Ext::AUDIO_WOODEN_BARREL, [] {
         Buffer b = Silence(0.3);
         AddTone(b, 0, 0.3, 320, 300, 0.7, 18, 0.001);
         AddTone(b, 0, 0.3, 730, 700, 0.3, 25, 0.001);
         return b;
       }},
      {Ext::AUDIO_WOODEN_TABLE, [&] { return Thud(rng, 140, 0.35); }},
      {Ext::AUDIO_RIVER_FLOWING, [&] { return Water(rng, 1.5); }},
      {Ext::AUDIO_CLIP_ABILITY_PIERCE, [] {
         Buffer b = Silence(0.4);
         AddTone(b, 0, 0.4, 3000, 1800, 0.5, 8);
         return b;
       }},
      {Ext::AUDIO_CLIP_ABILITY_SMITE, [&] {
         Buffer b = Thud(rng, 90, 0.5);
         AddChord(b, 0.02, 0.45, 440, {0, 7}, 0.4, 5);
         return b;
       }},
      {Ext::AUDIO_CLIP_ABILITY_LETHAL, [] { return Stinger(220, true, 0.6); }},
      {Ext::AUDIO_CLIP_ABILITY_SUNDER, [&] {
         Buffer b = Thud(rng, 60, 0.5);
         AddNoise(b, rng, 0, 0.4, 6000, 800, 0.5, 6, 0.001);
         return b;
       }},
      {Ext::AUDIO_CLIP_ABILITY_STUN, [] { return PulseLoop(880, 0.5, 5); }},
      {Ext::AUDIO_CLIP_ABILITY_CLEAVE, [&] { return Whoosh(rng, 0.3, 6000, 1200); }},
      {Ext::STINGER_VICTORY, [] { return Stinger(392, false, 2.5); }},
      {Ext::STINGER_DEFEAT, [] { return Stinger(196, true, 2.5); }},
      {Ext::AUDIO_THREAT_THRESHOLD, [] { return Stinger(110, true, 2.5); }},
      {Ext::STINGER_SHADOW_PHASE, [] { return Stinger(147, true, 2.0); }},
      {Ext::STINGER_RALLY_PHASE, [] { return Stinger(262, false, 2.0); }},
      {Ext::STINGER_ACTION_PHASE, [] { return Stinger(330, false, 2.0); }},
  };
  auto it = recipes.find(group);
  if (it != recipes.end()) return it->second();
  // A group without a recipe still gets a sound: a click whose pitch follows its name. A hash with
  // remainder 3 gives vary = 1.15, so 690 Hz; the range is 600 to 780 Hz.
  return Click(600 * vary, 0.08, 0.6);
}

// A few bars of chords on a slow pad, with a bass note; `seed` varies the voicing.
Buffer Music(double root, bool minor, double seconds, uint32_t seed) {
  Buffer b = Silence(seconds);
  const std::vector<std::vector<int>> major = {{0, 4, 7}, {5, 9, 12}, {7, 11, 14}, {0, 4, 7}};
  const std::vector<std::vector<int>> minorProg = {{0, 3, 7}, {5, 8, 12}, {-2, 2, 5}, {0, 3, 7}};
  const auto& prog = minor ? minorProg : major;
  const double bar = seconds / static_cast<double>(prog.size());
  for (size_t i = 0; i < prog.size(); ++i) {
    const double at = bar * static_cast<double>(i);
    // Chords ring 0.3 s into the next bar to blend, except the last, which is cut to what is left.
    // With 8 s a bar is 2 s: the first chord lasts 2.3 s, the fourth, starting at 6 s, only 2 s.
    AddChord(b, at, bar + 0.3 < seconds - at ? bar + 0.3 : seconds - at, root, prog[i], 0.5, 0.2, 0.3);
    const double bass = root / 2 * std::pow(2.0, prog[i][0] / 12.0);
    AddTone(b, at, bar, bass, bass, 0.3, 0.5, 0.05);
    // A small melody note per half bar.
    for (int h = 0; h < 2; ++h) {
      // Picks one of the chord's three notes. Seed 1 takes notes 1 and 2 in the first bar, then 0
      // and 1 in the second, so seeds that differ modulo 3 draw different tunes from the same
      // chords.
      const int step = prog[i][(seed + i * 2 + static_cast<size_t>(h)) % 3];
      const double f = root * 2 * std::pow(2.0, step / 12.0);
      AddTone(b, at + h * bar / 2, bar / 2, f, f, 0.2, 2.0, 0.02);
    }
  }
  return Loopable(std::move(b), 0.25);
}

Buffer Ambience(uint32_t seed, double cutoff, double drone, double seconds) {
  ostrel::Xorshift128 rng(static_cast<int32_t>(seed));
  Buffer b = Silence(seconds + 0.5);
  // Decay 0 keeps noise and drone level all the way, as a fading bed would be heard at each
  // restart. The extra 0.5 s is the fade that Loopable removes.
  AddNoise(b, rng, 0, seconds + 0.5, cutoff, cutoff, 0.4, 0.0, 0.5);
  AddTone(b, 0, seconds + 0.5, drone, drone, 0.15, 0.0, 0.5);
  return Loopable(std::move(b), 0.5);
}

// A voice-like murmur for narration: syllables of a gliding low fundamental
// whose harmonics follow two vowel formants, with short noise consonants and
// pauses between phrases. Not speech; it stands in for a recorded reading.
Buffer Narration(uint32_t seed, double seconds) {
  ostrel::Xorshift128 rng(static_cast<int32_t>(seed));
  Buffer b = Silence(seconds);
  const double vowels[][2] = {{730, 1090}, {270, 2290}, {570, 840}, {300, 870}, {530, 1840}};
  double at = 0.15;
  int syllable = 0;
  while (at < seconds - 0.4) {
    const double length = 0.16 + 0.12 * rng.value();
    const double* formant = vowels[static_cast<size_t>(rng.Range(0, 5))];
    const double f0 = 118 + 30 * rng.value();
    const size_t from = static_cast<size_t>(at * kRate);
    const size_t n = static_cast<size_t>(length * kRate);
    for (int k = 1; k <= 24; ++k) {
      const double fk = f0 * k;
      // Weighs a harmonic by its distance from the two formants. With f0 = 120 and the first
      // vowel, harmonic 6 at 720 Hz is next to 730 and gets about 1; harmonic 17 at 2040 Hz is far
      // from both and is skipped. This weighting is what makes the vowels differ.
      const double weight = std::exp(-std::pow((fk - formant[0]) / 160, 2)) + 0.6 * std::exp(-std::pow((fk - formant[1]) / 220, 2));
      if (weight < 0.01) continue;
      for (size_t i = 0; i < n && from + i < b.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The pitch falls a little through the syllable, as in speech.
        const double f = fk * (1.0 - 0.08 * t / length);
        b[from + i] += static_cast<float>(0.12 * weight * Envelope(t, length, 0.02, 0.05) * std::sin(2 * kPi * f * t));
      }
    }
    // The consonant starts 0.04 s before the syllable and overlaps its first 0.01 s, so the two
    // join. Its start must not be negative, hence the test on at.
    if (rng.value() < 0.5 && at > 0.05) AddNoise(b, rng, at - 0.04, 0.05, 5000, 3000, 0.08, 20.0);
    at += length + 0.03;
    // Makes phrases of six syllables: the usual gap of 0.03 s grows to 0.38 s after the sixth.
    if (++syllable % 6 == 0) at += 0.35;
  }
  return b;
}

std::string FileStem(const std::string& name) {
  std::string out;
  // "Map Zoom-In" becomes "map_zoom_in". Names that differ only in case or punctuation would share
  // a file, so group names have to differ in more. The cast is needed because isalnum is undefined
  // for most negative values.
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
  return out;
}

// Gives false when the clip can't be made, the encoding yields nothing or the stream reports an
// error; main then ends with 1. Folders are made on demand, so callers needn't prepare any.
bool Write(const fs::path& file, const Buffer& samples, AudioFileFormat format) {
  auto clip = AudioClip::Create(file.stem().string(), 1, kRate, samples);
  if (!clip) return false;
  auto bytes = ostrel::audio::EncodeClip(*clip, format);
  if (bytes.empty()) return false;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  // audio-synth --narration <file.mp3> <seed>: one narration clip (an adventure folder's own).
  if (argc == 4 && std::string(argv[1]) == "--narration") {
    const int seed = std::atoi(argv[3]);
    Buffer samples = Narration(static_cast<uint32_t>(seed), 4.0);
    Normalise(samples, 0.7f);
    return Write(argv[2], samples, AudioFileFormat::Mp3) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: audio-synth <data folder> | audio-synth --narration <file.mp3> <seed>\n");
    return 2;
  }
  const fs::path audio = fs::path(argv[1]) / "audio";
  nlohmann::ordered_json config;
  config["crossFadeTime"] = 1.5;
  config["primaryController"] = Ext::DEFAULT_PLAYLIST_CONTROLLER;
  config["controllers"] = nlohmann::ordered_json::array();
  for (const auto& c : Ext::ControllerNames()) config["controllers"].push_back({{"name", c}, {"volume", 1.0}});

  struct Track {
    std::string name;
    Buffer samples;
  };
  struct List {
    const char* name;
    std::vector<Track> tracks;
    bool shuffle;
  };
  // All tracks are synthesised while this table is built, before the first file is written. The
  // arguments of Music are root, minor, seconds and seed; those of Ambience are seed, cut-off,
  // drone and seconds.
  const std::vector<List> playlists = {
      {Ext::PLAYLIST_TITLESCREEN, {{"title_theme_a", Music(220, false, 8, 1)}, {"title_theme_b", Music(196, false, 8, 2)}}, false},
      {Ext::PLAYLIST_NEW_GAME, {{"new_game_theme", Music(247, false, 8, 3)}}, false},
      {Ext::PLAYLIST_RESTSCENE, {{"rest_theme_a", Music(174, false, 8, 4)}, {"rest_theme_b", Music(165, true, 8, 5)}}, true},
      {Ext::PLAYLIST_FOREST, {{"forest_ambience", Ambience(11, 2500, 110, 6)}}, false},
      {Ext::PLAYLIST_CAVE, {{"cave_ambience", Ambience(12, 500, 55, 6)}}, false},
      {Ext::PLAYLIST_CUTSCENE, {{"cutscene_intro", Music(147, true, 8, 6)}, {"cutscene_ending", Music(262, false, 8, 7)}}, false},
      {Ext::PLAYLIST_ADVENTURE, {{"adventure_theme_a", Music(165, true, 8, 8)}, {"adventure_theme_b", Music(147, true, 8, 9)}}, true},
      {Ext::PLAYLIST_BATTLEBOARD, {{"battle_theme_a", Music(131, true, 6, 10)}, {"battle_theme_b", Music(139, true, 6, 11)}}, true},
      {Ext::PLAYLIST_AMBIENT_TRACKS, {{"adventure_ambience", Ambience(13, 1200, 82, 6)}}, false},
  };
  config["playlists"] = nlohmann::ordered_json::array();
  for (const auto& list : playlists) {
    nlohmann::ordered_json songs = nlohmann::ordered_json::array();
    for (const auto& track : list.tracks) {
      // The first failure ends the run before the configuration is written, so an earlier
      // configuration stays as it was. The clip entry leaves out the extension and is relative to
      // the data folder.
      if (!Write(audio / "music" / (track.name + ".ogg"), track.samples, AudioFileFormat::Ogg)) return 1;
      songs.push_back({{"clip", "audio/music/" + track.name}, {"volume", 0.8}});
    }
    config["playlists"].push_back({{"name", list.name}, {"loop", true}, {"shuffle", list.shuffle}, {"songs", songs}});
  }

  config["groups"] = nlohmann::ordered_json::array();
  for (const auto& group : Ext::SoundGroupNames()) {
    nlohmann::ordered_json g = {{"name", group}, {"volume", 1.0}};
    const bool loop = group == Ext::AUDIO_CLIP_RETICLE_LOOP || group == Ext::AUDIO_FIRE_LOOP;
    if (loop) g["loop"] = true;
    // Has to leave before EffectFor, which would give this group the fallback click.
    if (group == Ext::AUDIO_NARRATION) {
      g["voices"] = 1;  // narration clips are added at run time
      g["variations"] = nlohmann::ordered_json::array();
      config["groups"].push_back(g);
      continue;
    }
    Buffer samples = EffectFor(group);
    Normalise(samples, group.find("Stinger") != std::string::npos ? 0.7f : 0.8f);
    const std::string stem = FileStem(group);
    // Short clicks and loops as WAV (exact lengths for seamless loops), everything else as Ogg Vorbis.
    const bool wav = loop || samples.size() < static_cast<size_t>(kRate / 10);
    const fs::path file = audio / "fx" / (stem + (wav ? ".wav" : ".ogg"));
    if (!Write(file, samples, wav ? AudioFileFormat::Wav : AudioFileFormat::Ogg)) return 1;
    g["variations"] = nlohmann::ordered_json::array({{{"clip", "audio/fx/" + stem}, {"volume", 1.0}, {"pitch", 1.0}}});
    config["groups"].push_back(g);
  }
  // The demo campaign's one narration clip, read by the prologue ("narration/demo/en").
  {
    Buffer samples = Narration(21, 6.0);
    Normalise(samples, 0.7f);
    if (!Write(audio / "narration" / "demo" / "en" / "prologue.mp3", samples, AudioFileFormat::Mp3)) return 1;
  }
  // Written last, once the clips it names have been written. ofstream doesn't create folders; the
  // earlier Write calls have already made the audio folder.
  std::ofstream out(audio / "audio_config.json");
  out << config.dump(2) << "\n";
  std::printf("wrote %zu playlists and %zu sound groups under %s\n", playlists.size(),
              config["groups"].size(), audio.string().c_str());
  return out ? 0 : 1;
}
