// The two music loops, synthesised and written as Ogg Vorbis stereo 44.1 kHz:
//   Sounds/Music/Brasswind           menu: bright D major brass fanfare, march snare, timpani (48 s)
//   Sounds/Music/Military Tension    in game: D minor string ostinato, taiko and snare, horn line (54.9 s)
// Each track is rendered with a few seconds of tail (release and reverb) that is then added back onto its
// start, so the loop point carries the ringing-out of the previous pass and has no click.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <string_view>

#include "tools/assetgen/dsp.h"
#include "tools/assetgen/jobs.h"
#include "tools/assetgen/rng.h"

namespace assetgen {

namespace {

// Composes two pieces as note lists and renders them to stereo loops. Each composer returns a
// Track whose parts pair an Instrument with notes timed in beats. RenderTrack renders the parts on
// separate threads into their own mono buffers, then mixes them with pan and a reverb send, folds
// the tail onto the start and sets the level. Instruments add into the buffer they are given and
// stop at its end. Seeds come from part and note order, not from thread timing, so reordering
// parts or notes changes the sound.
constexpr float kDt = 1.0f / float(kSampleRate);
// Shorter than either loop, so the folded tail lands entirely within the loop's own frames.
constexpr double kTailSeconds = 4.0;

// ---- Notation ------------------------------------------------------------------------------------------

// "C4" = 60, "F#3", "Bb2".
int Pitch(std::string_view s) {
  // Indexed by letter, so the name must start with a capital A to G.
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int pc = kSteps[s[0] - 'A'];
  size_t i = 1;
  if (i < s.size() && s[i] == '#') {
    ++pc;
    ++i;
  } else if (i < s.size() && s[i] == 'b') {
    --pc;
    ++i;
  }
  int octave = 0;
  for (; i < s.size(); ++i) octave = octave * 10 + (s[i] - '0');
  // "F#3" gives 12 * 4 + 6 = 54 and "Bb2" 12 * 3 + 10 = 46. A flat on C makes pc -1, which still
  // lands on the right note, one below that octave's C.
  return 12 * (octave + 1) + pc;
}

struct Chord {
  int root;  // pitch class
  bool minor;
  bool seventh;
};

// "C", "Am", "G7", "Bb", "C#m".
Chord ParseChord(std::string_view s) {
  size_t len = (s.size() > 1 && (s[1] == '#' || s[1] == 'b')) ? 2 : 1;
  std::string name(s.substr(0, len));
  // Pitch expects an octave; which one does not matter, as the modulo removes it.
  name += "4";
  int root = Pitch(name) % 12;
  std::string_view rest = s.substr(len);
  // An "m" or a "7" anywhere after the root sets its flag; other text is ignored.
  return {root, rest.find('m') != std::string_view::npos, rest.find('7') != std::string_view::npos};
}

bool IsChordTone(const Chord& c, int midi) {
  // The second modulo brings negative remainders back into 0..11, as happens when the note number
  // is below the root. The result is the distance above the root in semitones.
  int d = ((midi - c.root) % 12 + 12) % 12;
  return d == 0 || d == (c.minor ? 3 : 4) || d == 7 || (c.seventh && d == 10);
}

// Chord tones in [lo, hi].
std::vector<int> ChordTones(const Chord& c, int lo, int hi) {
  std::vector<int> out;
  for (int m = lo; m <= hi; ++m)
    if (IsChordTone(c, m)) out.push_back(m);
  return out;
}

int RootIn(const Chord& c, int lo) {
  // The result is in lo..lo + 11, so the choice of lo fixes the register: root A (9) from 38 gives
  // 45.
  int m = lo;
  while ((m - c.root) % 12 != 0) ++m;
  return m;
}

// Second voice: the highest chord tone at least a minor third under the melody.
int HarmonyBelow(const Chord& c, int melody) {
  // Walks down from three semitones under the melody. Over C major, C5 (72) skips 69 and 68 and
  // takes G4 (67).
  for (int m = melody - 3; m > melody - 12; --m)
    if (IsChordTone(c, m)) return m;
  return melody - 12;
}

struct Note {
  double beat;  // from the start of the track
  double len;   // beats
  int midi;
  float vel;
};

// Harmony: one chord per bar, or per half bar where a bar lists two.
struct ChordTrack {
  std::vector<std::pair<double, Chord>> changes;  // start beat, chord
  // The last change at or before the beat wins, so the list must be in time order and not empty. A
  // beat before the first change gets the first chord. The small margin absorbs rounding in beat
  // sums.
  Chord At(double beat) const {
    Chord c = changes.front().second;
    for (const auto& [b, ch] : changes)
      if (b <= beat + 1e-6) c = ch;
    return c;
  }
};

ChordTrack Chords(std::initializer_list<std::string_view> bars) {
  ChordTrack t;
  double beat = 0.0;
  for (std::string_view bar : bars) {
    // A bar with a space, such as "Dm G", changes chord on its third beat; a bar without one holds
    // its chord for all four.
    size_t space = bar.find(' ');
    if (space == std::string_view::npos) {
      t.changes.emplace_back(beat, ParseChord(bar));
    } else {
      t.changes.emplace_back(beat, ParseChord(bar.substr(0, space)));
      t.changes.emplace_back(beat + 2.0, ParseChord(bar.substr(space + 1)));
    }
    beat += 4.0;
  }
  return t;
}

// A melody bar: "beat:len:pitch" items separated by spaces, e.g. "0:.75:C5 .75:.25:C5 1:1:E5".
void AddBar(std::vector<Note>& notes, int bar, std::string_view text, float vel, int transpose = 0) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view item = text.substr(pos, end - pos);
    pos = end + 1;
    // Skips doubled spaces. An empty bar text never enters the loop and so is a bar of rest.
    if (item.empty()) continue;
    size_t c1 = item.find(':'), c2 = item.find(':', c1 + 1);
    double beat = std::stod(std::string(item.substr(0, c1)));
    double len = std::stod(std::string(item.substr(c1 + 1, c2 - c1 - 1)));
    // Beats in the text count from 0 within the bar: "1:1:E5" in bar 3 becomes beat 13, length 1,
    // note 76. A time or length that is not a number makes std::stod throw.
    notes.push_back({bar * 4.0 + beat, len, Pitch(item.substr(c2 + 1)) + transpose, vel});
  }
}

// ---- Instruments ---------------------------------------------------------------------------------------

struct Voice {
  double hz;
  double seconds;
  float vel;
  uint64_t seed;
};
using Instrument = std::function<void(Samples& out, size_t at, const Voice& v)>;

// Held level with attack and decay to sustain, then an exponential release, and a last 20 ms fade to zero
// at the end of the rendered span so no note is ever cut off.
struct Shape {
  float attack, decayTau, sustain, releaseTau;
  float At(float t, float held) const {
    float level;
    if (t < attack)
      level = t / attack;
    else
      level = sustain + (1.0f - sustain) * std::exp(-(t - attack) / decayTau);
    if (t > held) {
      // The release starts from the level reached when the note ends, so a note shorter than its
      // attack does not jump. With attack 0.022 s and 0.011 s held, it falls from 0.5.
      float atEnd =
          held < attack ? held / attack : sustain + (1.0f - sustain) * std::exp(-(held - attack) / decayTau);
      level = atEnd * std::exp(-(t - held) / releaseTau);
    }
    return level;
  }
  // Seven time constants bring the release down to about 0.1%, leaving the end fade almost nothing
  // to hide.
  float Span(float held) const { return held + releaseTau * 7.0f; }
};

// Requires i < n, as the subtraction is unsigned. At 44.1 kHz the fade covers 882 frames: 441
// frames before the end the factor is 0.5.
inline float EndFade(size_t i, size_t n) {
  size_t fade = SecondsToFrames(0.02);
  return i + fade >= n ? float(n - i) / float(fade) : 1.0f;
}

// Brass: detuned saws through a low-pass whose cutoff opens with the attack (the "blat"), a small pitch
// scoop into the note and a delayed vibrato.
Instrument Brass(float bright, float attack, int saws, float detune) {
  return [=](Samples& out, size_t at, const Voice& v) {
    const Shape shape{attack, 0.18f, 0.82f, 0.09f};
    const float held = float(v.seconds);
    const size_t n = SecondsToFrames(shape.Span(held));
    Rng rng(v.seed);
    // Random start phases keep notes struck together from adding up in step.
    std::array<Saw, 3> osc = {Saw(rng.Uniform()), Saw(rng.Uniform()), Saw(rng.Uniform())};
    const float spread[3] = {1.0f + detune, 1.0f - detune, 1.0f + detune * 0.3f};
    // A different seed from the one given to the generator above, to keep the breath noise apart
    // from the phases.
    Noise breath(v.seed ^ 0xb7e15163u);
    Svf f, breathFilter;
    breathFilter.Set(float(v.hz) * 2.0f, 1.5f);
    const float vibRate = 5.0f + rng.Uniform() * 0.6f;
    for (size_t i = 0; i < n && at + i < out.size(); ++i) {
      float t = float(i) * kDt;
      // The filter is retuned every 16 frames to save work. Frame 0 is included, so the cutoff is
      // set before the first sample passes through.
      if (i % 16 == 0) {
        // Opens slightly slower than the volume attack, then settles towards 62%, which makes the
        // start of the note brightest.
        float fenv = (1.0f - std::exp(-t / (attack * 1.2f))) * (0.62f + 0.38f * std::exp(-t / 0.25f));
        float velBright = 0.6f + 0.4f * v.vel;
        // The cutoff follows the pitch, so high and low notes keep a similar tone. At 440 Hz, full
        // velocity and bright 1, the settled 0.62 gives 440 * 5.03 + 250, about 2463 Hz.
        f.Set(float(v.hz) * (1.0f + bright * velBright * 6.5f * fenv) + 250.0f, 0.85f);
      }
      // Vibrato is absent for the first 0.2 s and reaches its full depth of 0.45% at 0.7 s, so
      // short notes stay steady.
      float vib = 1.0f + 0.0045f * SinCycles(vibRate * t) * std::clamp(t / 0.5f - 0.4f, 0.0f, 1.0f);
      // Starts 2.5% flat, a little under half a semitone, and closes most of that within 0.1 s.
      float scoop = 1.0f - 0.025f * std::exp(-t / 0.035f);
      float hz = float(v.hz) * vib * scoop;
      float x = 0.0f;
      for (int k = 0; k < saws; ++k) x += osc[size_t(k)].Next(hz * spread[k]);
      breathFilter.Run(breath.Next());
      // Dividing by the saw count keeps the level similar for two and three saws. The breath noise
      // is heard mainly at the start, fading with a 40 ms constant.
      f.Run(x / float(saws) + breathFilter.Band() * 0.3f * std::exp(-t / 0.04f));
      out[at + i] += f.Low() * shape.At(t, held) * v.vel * EndFade(i, n);
    }
  };
}

// Tuba / bass: saw with a sine sub, plucky low-pass.
void Tuba(Samples& out, size_t at, const Voice& v) {
  const Shape shape{0.012f, 0.2f, 0.7f, 0.06f};
  const float held = float(v.seconds);
  const size_t n = SecondsToFrames(shape.Span(held));
  // A fixed start phase and no use of the seed: equal notes come out equal.
  Saw saw(0.1f);
  Svf f;
  float sub = 0.0f;
  for (size_t i = 0; i < n && at + i < out.size(); ++i) {
    float t = float(i) * kDt;
    // The cutoff falls from 5 to 1.5 times the pitch, plus 80 Hz, which gives the pluck.
    if (i % 16 == 0) f.Set(float(v.hz) * (1.5f + 3.5f * std::exp(-t / 0.12f)) + 80.0f, 0.7f);
    f.Run(saw.Next(float(v.hz)));
    float y = f.Low() + 0.6f * SinCycles(sub);
    sub += float(v.hz) * kDt;
    // Wrapping the phase each frame keeps it small, so float precision does not wear away over a
    // long note.
    sub -= std::floor(sub);
    out[at + i] += y * shape.At(t, held) * v.vel * EndFade(i, n);
  }
}

// Short bowed strings for the ostinato.
void StringsShort(Samples& out, size_t at, const Voice& v) {
  const Shape shape{0.004f, 0.09f, 0.32f, 0.05f};
  const float held = float(v.seconds);
  const size_t n = SecondsToFrames(shape.Span(held));
  Rng rng(v.seed);
  Saw a(rng.Uniform()), b(rng.Uniform());
  Svf f, hp;
  hp.Set(90.0f, 0.7f);
  for (size_t i = 0; i < n && at + i < out.size(); ++i) {
    float t = float(i) * kDt;
    // Velocity raises the cutoff as well as the volume, so the ostinato's accents are brighter and
    // not just louder.
    if (i % 16 == 0) f.Set(1500.0f + 2000.0f * v.vel * std::exp(-t / 0.05f), 0.9f);
    f.Run(a.Next(float(v.hz) * 1.003f) + b.Next(float(v.hz) * 0.997f));
    // Takes out what lies under the notes' range, so the fast figure does not cloud the bass.
    hp.Run(f.Low());
    out[at + i] += hp.High() * 0.5f * shape.At(t, held) * v.vel * EndFade(i, n);
  }
}

// Sustained string pad: four detuned saws, darker, slow swell.
void Pad(Samples& out, size_t at, const Voice& v) {
  // With sustain at 1 there is no decay stage. The release lasts 3.15 s past the note, so
  // successive chords blend; the 4 s tail leaves room for the last one.
  const Shape shape{0.45f, 1.0f, 1.0f, 0.45f};
  const float held = float(v.seconds);
  const size_t n = SecondsToFrames(shape.Span(held));
  Rng rng(v.seed);
  std::array<Saw, 4> osc = {Saw(rng.Uniform()), Saw(rng.Uniform()), Saw(rng.Uniform()), Saw(rng.Uniform())};
  const float spread[4] = {1.006f, 0.994f, 1.0025f, 0.9975f};
  Svf f;
  const float lfo = rng.Uniform();
  for (size_t i = 0; i < n && at + i < out.size(); ++i) {
    float t = float(i) * kDt;
    // The cutoff drifts between 700 and 1200 Hz over 5 s, from a random point, so the notes of a
    // chord do not move together.
    if (i % 32 == 0) f.Set(950.0f + 250.0f * SinCycles(0.2f * t + lfo), 0.7f);
    float x = 0.0f;
    for (int k = 0; k < 4; ++k) x += osc[size_t(k)].Next(float(v.hz) * spread[k]);
    f.Run(x * 0.25f);
    out[at + i] += f.Low() * shape.At(t, held) * v.vel * EndFade(i, n);
  }
}

// FM glockenspiel.
void Glock(Samples& out, size_t at, const Voice& v) {
  // Rings for a fixed 1.4 s; the written note length is ignored.
  const size_t n = SecondsToFrames(1.4);
  float pc = 0.0f, pm = 0.0f;
  for (size_t i = 0; i < n && at + i < out.size(); ++i) {
    float t = float(i) * kDt;
    float index = 1.8f * std::exp(-t / 0.12f);
    // The modulator at 3.5 times the pitch swings the phase by up to 0.29 cycles at the strike and
    // then fades, so the tone starts metallic and ends close to a sine.
    float y = SinCycles(pc + index * SinCycles(pm) * 0.16f);
    float amp = std::min(t / 0.001f, 1.0f) * std::exp(-t / 0.35f);
    out[at + i] += y * amp * v.vel * EndFade(i, n);
    pc += float(v.hz) * kDt;
    pm += float(v.hz) * 3.5f * kDt;
    pc -= std::floor(pc);
    pm -= std::floor(pm);
  }
}

// Timpani: the inharmonic modes of a kettle drum with a slight pitch drop and a felt-mallet thump.
void Timpani(Samples& out, size_t at, const Voice& v) {
  const size_t n = SecondsToFrames(2.4);
  // Ratio, level and decay time of each mode, read by the same index; higher modes die sooner.
  const float ratios[] = {1.0f, 1.504f, 1.742f, 2.0f, 2.245f};
  const float amps[] = {1.0f, 0.55f, 0.3f, 0.3f, 0.15f};
  const float taus[] = {0.9f, 0.55f, 0.4f, 0.35f, 0.28f};
  float ph[5] = {0, 0, 0, 0, 0};
  Noise noise(v.seed);
  Svf mallet;
  mallet.Set(700.0f, 0.7f);
  for (size_t i = 0; i < n && at + i < out.size(); ++i) {
    float t = float(i) * kDt;
    // All modes start 2% sharp and settle together, so their ratios hold during the drop.
    float drop = 1.0f + 0.02f * std::exp(-t / 0.05f);
    float y = 0.0f;
    for (int k = 0; k < 5; ++k) {
      // The phase is read before it advances, so each mode starts from zero and adds no step at
      // the strike.
      y += SinCycles(ph[k]) * amps[k] * std::exp(-t / taus[k]);
      ph[k] += float(v.hz) * ratios[k] * drop * kDt;
      ph[k] -= std::floor(ph[k]);
    }
    mallet.Run(noise.Next());
    y += mallet.Low() * 2.0f * std::exp(-t / 0.012f);
    out[at + i] += y * std::min(t / 0.002f, 1.0f) * v.vel * EndFade(i, n);
  }
}

// Snare: two shell tones and the snare wires (band-passed noise), `wires` sets how long they rattle.
void SnareWith(Samples& out, size_t at, const Voice& v, float wires) {
  // Six decay constants of the wires: 0.96 s for the march snare and 0.6 s for the tight one. The
  // note's pitch and length are not used, so the 60 in the snare lists has no effect.
  const size_t n = SecondsToFrames(wires * 6.0f);
  Noise noise(v.seed);
  Svf bp, hp;
  bp.Set(3800.0f, 0.6f);
  hp.Set(900.0f, 0.7f);
  float p1 = 0.0f, p2 = 0.0f;
  for (size_t i = 0; i < n && at + i < out.size(); ++i) {
    float t = float(i) * kDt;
    float w = noise.Next();
    bp.Run(w);
    // Some raw noise is mixed past the band-pass to keep the top end; the high-pass then leaves
    // the low range to the two shell tones.
    hp.Run(bp.Band() + 0.3f * w);
    float tone = (SinCycles(p1) * 0.8f + SinCycles(p2) * 0.5f) * std::exp(-t / 0.05f);
    p1 += 185.0f * kDt;
    p2 += 330.0f * kDt;
    p1 -= std::floor(p1);
    p2 -= std::floor(p2);
    float y = tone + hp.High() * 1.6f * std::exp(-t / wires);
    out[at + i] += y * std::min(t / 0.0005f, 1.0f) * v.vel * EndFade(i, n);
  }
}
void MarchSnare(Samples& out, size_t at, const Voice& v) {
  SnareWith(out, at, v, 0.16f);
}
void TightSnare(Samples& out, size_t at, const Voice& v) {
  SnareWith(out, at, v, 0.1f);
}

// Pitched drum body: a sine gliding from `hz0` to `hz1`, plus a noise skin hit.
void DrumBody(Samples& out, size_t at, const Voice& v, float hz0, float hz1, float glide, float tau,
              float skinHz, float skin) {
  const size_t n = SecondsToFrames(tau * 7.0f);
  Noise noise(v.seed);
  Svf f;
  f.Set(skinHz, 0.8f);
  float ph = 0.0f, ph2 = 0.0f;
  for (size_t i = 0; i < n && at + i < out.size(); ++i) {
    float t = float(i) * kDt;
    // Glides exponentially, so most of the fall comes early: the kick drops from 130 Hz to about
    // 77 Hz within 35 ms.
    float hz = hz1 + (hz0 - hz1) * std::exp(-t / glide);
    f.Run(noise.Next());
    // The partial at 1.6 times the pitch decays in 0.3 of the body's time, so it colours the hit
    // and leaves a plain low tone.
    float y = SinCycles(ph) * std::exp(-t / tau) + 0.3f * SinCycles(ph2) * std::exp(-t / (tau * 0.3f)) +
              f.Band() * skin * std::exp(-t / 0.02f);
    ph += hz * kDt;
    ph2 += hz * 1.6f * kDt;
    ph -= std::floor(ph);
    ph2 -= std::floor(ph2);
    out[at + i] += y * std::min(t / 0.002f, 1.0f) * v.vel * EndFade(i, n);
  }
}
void BassDrum(Samples& out, size_t at, const Voice& v) {
  DrumBody(out, at, v, 75.0f, 48.0f, 0.08f, 0.45f, 250.0f, 0.8f);
}
void Kick(Samples& out, size_t at, const Voice& v) {
  DrumBody(out, at, v, 130.0f, 46.0f, 0.035f, 0.28f, 1200.0f, 0.5f);
}
void Taiko(Samples& out, size_t at, const Voice& v) {
  // The only one of the three drums that follows the note's pitch: note 36, about 65 Hz, starts
  // near 88 Hz. BassDrum and Kick have fixed tuning.
  DrumBody(out, at, v, float(v.hz) * 1.35f, float(v.hz), 0.04f, 0.5f, 320.0f, 1.2f);
}

// Crash cymbal: bright noise and a cluster of inharmonic partials.
void Crash(Samples& out, size_t at, const Voice& v) {
  const size_t n = SecondsToFrames(3.2);
  Noise noise(v.seed);
  Svf hp;
  hp.Set(3500.0f, 0.6f);
  const float freqs[] = {3150.0f, 3920.0f, 4610.0f, 5270.0f, 6540.0f, 7830.0f};
  float ph[6] = {0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < n && at + i < out.size(); ++i) {
    float t = float(i) * kDt;
    hp.Run(noise.Next());
    float metal = 0.0f;
    for (int k = 0; k < 6; ++k) {
      // Square waves, chosen by which half of the cycle the phase is in. Six of them at 0.05 add
      // at most 0.3.
      metal += (ph[k] < 0.5f ? 1.0f : -1.0f);
      ph[k] += freqs[k] * kDt;
      ph[k] -= std::floor(ph[k]);
    }
    float y = hp.High() * std::exp(-t / 1.1f) + 0.05f * metal * std::exp(-t / 0.5f);
    out[at + i] += y * std::min(t / 0.001f, 1.0f) * v.vel * EndFade(i, n);
  }
}

void HiHat(Samples& out, size_t at, const Voice& v) {
  const size_t n = SecondsToFrames(0.25);
  Noise noise(v.seed);
  Svf hp;
  hp.Set(8000.0f, 0.8f);
  for (size_t i = 0; i < n && at + i < out.size(); ++i) {
    float t = float(i) * kDt;
    hp.Run(noise.Next());
    out[at + i] += hp.High() * std::exp(-t / 0.03f) * v.vel * EndFade(i, n);
  }
}

// Rising noise swell ending on the beat after it (the "seconds" field is its length).
void Riser(Samples& out, size_t at, const Voice& v) {
  // Lasts exactly the written length with no release, so the note must end where the next section
  // starts.
  const size_t n = SecondsToFrames(v.seconds);
  Noise noise(v.seed);
  Svf f;
  for (size_t i = 0; i < n && at + i < out.size(); ++i) {
    float u = float(i) / float(n);
    // Equal ratios per unit of time: 300 Hz at the start, about 1342 Hz halfway and near 6000 Hz
    // at the end.
    if (i % 32 == 0) f.Set(300.0f * std::pow(20.0f, u), 1.2f);
    f.Run(noise.Next());
    out[at + i] += f.Band() * u * u * v.vel * EndFade(i, n);
  }
}

// ---- Mixing --------------------------------------------------------------------------------------------

struct Part {
  Instrument instrument;
  std::vector<Note> notes;
  float gain, pan, send;  // pan -1 (left) .. 1 (right)
};

struct Track {
  // Bars have four beats throughout, in the chord lists, the melodies and the loop length.
  double bpm;
  int bars;
  std::vector<Part> parts;
  float reverbRoom, reverbDamp, reverbWet;
};

Samples RenderPart(const Part& part, double secondsPerBeat, size_t frames, uint64_t seed) {
  Samples out(frames, 0.0f);
  Rng rng(seed);
  for (const Note& note : part.notes) {
    size_t at = SecondsToFrames(note.beat * secondsPerBeat);
    // A note that starts past the end of the buffer is dropped; one that starts earlier may still
    // be cut there by its instrument.
    if (at >= frames) continue;
    // Each note draws a new seed, so repeated notes differ slightly while the whole render stays
    // repeatable.
    Voice v{MidiToHz(note.midi), note.len * secondsPerBeat, note.vel, rng.Next()};
    part.instrument(out, at, v);
  }
  return out;
}

// Renders the parts in parallel, mixes them with panning and a reverb send, folds the tail onto the start.
void RenderTrack(const Track& track, Samples& left, Samples& right) {
  const double spb = 60.0 / track.bpm;
  // 24 bars at 120 bpm give 96 * 0.5 = 48 s; at 105 bpm, 54.86 s.
  const size_t loop = SecondsToFrames(track.bars * 4.0 * spb);
  const size_t frames = loop + SecondsToFrames(kTailSeconds);
  std::vector<std::future<Samples>> rendered;
  for (size_t i = 0; i < track.parts.size(); ++i) {
    // Locals are captured by reference, which holds because all futures finish before this
    // function returns. The index is copied, since it changes as the loop goes on.
    rendered.push_back(std::async(std::launch::async, [&, i] {
      return RenderPart(track.parts[i], spb, frames, SeedFromName("part") + i * 7919u);
    }));
  }
  left.assign(frames, 0.0f);
  right.assign(frames, 0.0f);
  Samples send(frames, 0.0f);
  for (size_t i = 0; i < track.parts.size(); ++i) {
    // Parts are collected in list order, whichever finishes first, so the sums round the same way
    // on each run. get() also passes on an exception from the thread.
    Samples mono = rendered[i].get();
    const Part& p = track.parts[i];
    // Maps pan -1..1 to an angle of 0..pi / 2. Cosine and sine keep the summed power constant: a
    // centred part gets 0.707 on each side.
    float angle = (p.pan + 1.0f) * 0.25f * 3.14159265f;
    float gl = std::cos(angle) * p.gain, gr = std::sin(angle) * p.gain;
    for (size_t k = 0; k < frames; ++k) {
      left[k] += mono[k] * gl;
      right[k] += mono[k] * gr;
      // The send is taken before panning, so the reverb is fed in mono.
      send[k] += mono[k] * p.gain * p.send;
    }
  }
  // Runs over the loop and its tail, and before the fold, so the ringing reverb is carried to the
  // start as well.
  Reverb reverb(track.reverbRoom, track.reverbDamp);
  reverb.Process(send, left, right, track.reverbWet);
  // Adds what sounds after the loop point to the opening frames. The buffers may be cut to length
  // only after this.
  for (size_t k = 0; k + loop < frames; ++k) {
    left[k] += left[loop + k];
    right[k] += right[loop + k];
  }
  left.resize(loop);
  right.resize(loop);
  // Master: normalise, then a gentle soft knee keeps drum peaks from dominating.
  NormalizePeak(left, right, 1.0f);
  // Leaves a peak of 1 at 1 and lifts quieter samples, 0.5 to about 0.68. This needs the peak
  // normalised first, or the curve would act at a different strength.
  for (float& x : left) x = std::tanh(x * 1.4f) / std::tanh(1.4f);
  for (float& x : right) x = std::tanh(x * 1.4f) / std::tanh(1.4f);
  // Sets the final peak about 1 dB below full scale.
  NormalizePeak(left, right, 0.89f);
}

// ---- Brasswind -----------------------------------------------------------------------------------------

Track Brasswind() {
  // The melody is shifted as it is parsed, but the chord track stays in C. Each use below must
  // therefore add kUp to the root, or the harmony would clash with the lead.
  constexpr int kUp = 2;                        // written in C, sounds in D major
  const ChordTrack chords = Chords({"C", "G7",  // intro fanfare
                                    "C", "Am", "F",  "G",  "C", "F", "Dm G", "C",  // theme
                                    "F", "G",  "Em", "Am", "F", "G", "Am",   "G",  // second theme
                                    "C", "F",  "G",  "C",                          // reprise
                                    "F", "G7"});  // turnaround into the intro
  std::vector<Note> lead;
  const char* melody[24] = {
      "0:.3:G4 .333:.3:G4 .667:.3:G4 1:1:C5 2:1:E5 3:1:G5",
      "0:1.5:G5 1.5:.5:F5 2:1:D5 3:1:B4",
      "0:.75:C5 .75:.25:C5 1:1:E5 2:2:G5",
      "0:1.5:A5 1.5:.5:G5 2:1:E5 3:1:C5",
      "0:.75:F5 .75:.25:F5 1:1:A5 2:1.5:C6 3.5:.5:A5",
      "0:2:G5 2:.5:F5 2.5:.5:E5 3:1:D5",
      "0:.75:E5 .75:.25:E5 1:1:G5 2:2:C6",
      "0:1:A5 1:.5:C6 1.5:.5:A5 2:2:F5",
      "0:.5:D5 .5:.5:E5 1:1:F5 2:1:G5 3:1:B4",
      "0:3:C5",
      "0:1:A4 1:1:C5 2:1.5:F5 3.5:.5:E5",
      "0:1:D5 1:1:B4 2:2:G5",
      "0:1:G5 1:.5:E5 1.5:.5:G5 2:2:B5",
      "0:1.5:A5 1.5:.5:G5 2:1:E5 3:1:A4",
      "0:.75:F5 .75:.25:F5 1:1:A5 2:2:C6",
      "0:1:B5 1:.5:A5 1.5:.5:B5 2:2:D6",
      "0:1:C6 1:.5:B5 1.5:.5:A5 2:2:E5",
      "0:1:D5 1:1:G5 2:1:B5 3:1:D6",
      "0:.75:C6 .75:.25:C6 1:1:G5 2:1:E5 3:1:G5",
      "0:1:A5 1:.5:C6 1.5:.5:A5 2:2:F5",
      "0:2:G5 2:.5:F5 2.5:.5:E5 3:1:D5",
      "0:2:C5 2:1:E5 3:1:G5",
      "0:1:A5 1:1:F5 2:2:C6",
      "0:1.5:B5 1.5:.5:A5 2:1:G5 3:.67:D5",
  };
  for (int bar = 0; bar < 24; ++bar) AddBar(lead, bar, melody[bar], 0.9f, kUp);
  // Accent the first note of each bar a little.
  for (Note& n : lead)
    if (std::fmod(n.beat, 4.0) < 1e-6) n.vel = 1.0f;

  std::vector<Note> second, glock;
  for (const Note& n : lead) {
    // Only the triplets are that short within the first eight beats; sixteenths from the theme on
    // do get a second voice.
    if (n.len < 0.31 && n.beat < 8.0) continue;  // the intro triplets stay in unison
    Chord c = chords.At(n.beat);
    Chord up{(c.root + kUp) % 12, c.minor, c.seventh};
    second.push_back({n.beat, n.len, HarmonyBelow(up, n.midi), 0.75f * n.vel});
    int bar = int(n.beat / 4.0);
    // From bar 14 to the end, counting from 0, the glockenspiel doubles the lead an octave higher.
    if ((bar >= 14 && bar < 18) || bar >= 18) glock.push_back({n.beat, n.len, n.midi + 12, 0.8f});
  }

  // Horns: sustained chords in the intro and second theme, march off-beat stabs elsewhere.
  std::vector<Note> horns, tuba, timp, snare, bassDrum, crash;
  for (int bar = 0; bar < 24; ++bar) {
    bool sustained = bar < 2 || (bar >= 10 && bar < 18);
    for (int half = 0; half < 2; ++half) {
      double b0 = bar * 4.0 + half * 2.0;
      Chord c = chords.At(b0);
      Chord up{(c.root + kUp) % 12, c.minor, c.seventh};
      std::vector<int> tones = ChordTones(up, 55, 67);
      if (sustained) {
        // The second half of a bar is struck again only if the chord changes there. Testing `half`
        // first also avoids looking before the start of the track.
        if (half == 0 || chords.At(b0).root != chords.At(b0 - 2.0).root) {
          // A chord that lasts the whole bar is held for 3.85 beats, otherwise 1.85; the small gap
          // separates it from the next.
          double len = (half == 0 && chords.At(b0 + 2.0).root == c.root) ? 3.85 : 1.85;
          for (int m : tones) horns.push_back({b0, len, m, bar < 2 ? 0.75f : 0.6f});
        }
      } else {
        // Lands on beats 2 and 4, between the tuba's notes on 1 and 3.
        for (int m : tones) horns.push_back({b0 + 1.0, 0.45, m, 0.7f});
      }
      // Tuba: root on the beat, fifth on beat 3 ("oom ... oom"), walking in the turnaround.
      int root = RootIn(up, 38);
      // Takes the fifth below the root unless that would go under note 36, then the one above:
      // root 45 gives 40, root 38 gives 45.
      int fifth = root - 5 >= 36 ? root - 5 : root + 7;
      if (bar >= 22) {
        // Walking: root, third, fifth, a step up to the next root.
        tuba.push_back({b0, 0.85, half == 0 ? root : fifth, 0.9f});
        // In bar 22, G major after transposing, the two halves together play 43, 47, 38, 40,
        // leading to the A at 45 in bar 23.
        tuba.push_back({b0 + 1.0, 0.85, half == 0 ? root + (up.minor ? 3 : 4) : fifth + 2, 0.8f});
      } else {
        tuba.push_back({b0, 0.8, half == 0 ? root : fifth, 0.9f});
      }
    }
    Chord c = chords.At(bar * 4.0);
    int troot = RootIn(Chord{(c.root + kUp) % 12, c.minor, false}, 45);
    if (bar >= 2) timp.push_back({bar * 4.0, 1.0, troot, 0.8f});
    // Timpani rolls leading into the theme and into the loop point.
    if (bar == 1 || bar == 23) {
      // Eight sixteenths over the last two beats, growing from 0.25 to 0.74.
      for (int k = 0; k < 8; ++k)
        timp.push_back({bar * 4.0 + 2.0 + k * 0.25, 0.25, troot, 0.25f + 0.07f * k});
    }
    // Snare: a march figure; lighter in the second theme.
    const int full[] = {0, 3, 4, 6, 8, 11, 12, 13, 14, 15};
    // Both lists hold sixteenth steps within the bar, so step 4 is beat 2.
    const int light[] = {0, 4, 8, 12, 14, 15};
    bool lite = bar >= 10 && bar < 18;
    if (bar >= 2) {
      if (lite) {
        // Accents fall on steps 4 and 12, the backbeats, while the full march figure accents beats
        // 1 and 3.
        for (int s : light) snare.push_back({bar * 4.0 + s * 0.25, 0.25, 60, (s % 8 == 4) ? 0.8f : 0.45f});
      } else {
        for (int s : full) snare.push_back({bar * 4.0 + s * 0.25, 0.25, 60, (s % 8 == 0) ? 0.95f : 0.5f});
      }
      bassDrum.push_back({bar * 4.0, 1.0, 40, 0.9f});
      bassDrum.push_back({bar * 4.0 + 2.0, 1.0, 40, 0.7f});
    }
    // The bars where a section starts: intro, theme, second theme and reprise.
    if (bar == 0 || bar == 2 || bar == 10 || bar == 18) crash.push_back({bar * 4.0, 4.0, 80, 1.0f});
  }

  Track t;
  t.bpm = 120.0;
  t.bars = 24;
  t.reverbRoom = 0.72f;
  t.reverbDamp = 0.45f;
  t.reverbWet = 1.0f;
  // Fields are instrument, notes, gain, pan and send. A part's place in this list also sets its
  // seed.
  t.parts.push_back({Brass(1.0f, 0.022f, 2, 0.0025f), lead, 0.55f, 0.1f, 0.25f});
  t.parts.push_back({Brass(0.8f, 0.025f, 2, 0.003f), second, 0.4f, -0.3f, 0.25f});
  t.parts.push_back({Brass(0.45f, 0.05f, 3, 0.004f), horns, 0.3f, -0.1f, 0.35f});
  t.parts.push_back({Tuba, tuba, 0.55f, 0.0f, 0.1f});
  t.parts.push_back({Timpani, timp, 0.55f, 0.25f, 0.3f});
  t.parts.push_back({MarchSnare, snare, 0.3f, -0.15f, 0.15f});
  t.parts.push_back({BassDrum, bassDrum, 0.6f, 0.0f, 0.2f});
  t.parts.push_back({Crash, crash, 0.22f, 0.35f, 0.2f});
  t.parts.push_back({Glock, glock, 0.1f, 0.4f, 0.4f});
  return t;
}

// ---- Military Tension ----------------------------------------------------------------------------------

Track MilitaryTension() {
  const ChordTrack chords = Chords({"Dm", "Dm", "Bb", "Bb", "Gm", "Gm", "A",  "A",    // ostinato and drums
                                    "Dm", "Bb", "Gm", "A",  "Dm", "Bb", "C",  "A",    // horn theme
                                    "Bb", "C",  "Dm", "Dm", "Gm", "A",  "Dm", "A"});  // climax, settling back
  std::vector<Note> ostinato, pad, stabs, lead, high, taiko, kick, snare, hat, crash, timp, riser;
  for (int bar = 0; bar < 24; ++bar) {
    const double b0 = bar * 4.0;
    const Chord c = chords.At(b0);
    const int r = RootIn(c, 43);  // G2..F#3: the ostinato keeps one register
    // Bars 0-7 are the opening, 8-15 the horn theme and 16-23 the climax; density and level below
    // follow these flags.
    const bool sectionA = bar < 8, sectionC = bar >= 16;
    // Ostinato in 16ths, accents grouped 3+3+3+3+2+2.
    const int offsets[16] = {0, 0, 0, 12, 0, 0, 12, 0, 0, 7, 0, 0, 12, 0, c.minor ? 3 : 4, 0};
    for (int s = 0; s < 16; ++s) {
      // The first step of each group is accented. Step 14 also plays the chord's third, which
      // tells minor from major.
      bool accent = s == 0 || s == 3 || s == 6 || s == 9 || s == 12 || s == 14;
      float level = sectionA ? 0.7f : sectionC ? 1.0f : 0.85f;
      // A length of 0.2 on a 0.25 grid leaves the notes detached. An unaccented note in the
      // opening gets 0.55 * 0.7 = 0.385.
      ostinato.push_back({b0 + s * 0.25, 0.2, r + offsets[s], (accent ? 1.0f : 0.55f) * level});
    }
    // Pad: the chord held through the bar.
    for (int m : ChordTones(c, 57, 69)) pad.push_back({b0, 3.9, m, sectionA ? 0.8f : 0.6f});
    // Low brass stabs from the horn theme on.
    if (!sectionA) {
      // Each chord tone from C3 to C4 is struck on beat 1 and again, short, on the off-beat after
      // 3.
      for (int m : ChordTones(c, 48, 60)) {
        stabs.push_back({b0, 1.3, m, 0.8f});
        stabs.push_back({b0 + 2.5, 0.4, m, 0.65f});
      }
    }
    // Drums.
    if (sectionA) {
      taiko.push_back({b0, 1.0, 36, 0.9f});
      taiko.push_back({b0 + 2.5, 1.0, 36, 0.6f});
      // Every second bar of the opening gets an extra, higher hit on beat 4, making a two-bar
      // pattern.
      if (bar % 2 == 1) taiko.push_back({b0 + 3.0, 1.0, 40, 0.7f});
    } else {
      const double hits[] = {0.0, 1.5, 2.0, 3.0, 3.5};
      // Read with `hits` by the same index. The pitches matter here, because Taiko tunes itself to
      // the note.
      const int pitch[] = {36, 40, 36, 40, 43};
      for (int k = 0; k < 5; ++k) taiko.push_back({b0 + hits[k], 1.0, pitch[k], k == 0 ? 1.0f : 0.7f});
      kick.push_back({b0, 1.0, 36, 1.0f});
      kick.push_back({b0 + 2.0, 1.0, 36, 0.85f});
      if (sectionC) kick.push_back({b0 + 3.5, 0.5, 36, 0.7f});
      const int roll[] = {4, 6, 7, 12, 14, 15};
      // Strong hits on beats 2 and 4, the rest soft ghost notes.
      for (int s : roll) snare.push_back({b0 + s * 0.25, 0.25, 60, (s == 4 || s == 12) ? 0.9f : 0.35f});
      // Eighths during the horn theme and sixteenths in the climax, which doubles the pulse at the
      // same tempo.
      for (int s = 0; s < (sectionC ? 16 : 8); ++s)
        hat.push_back({b0 + s * (sectionC ? 0.25 : 0.5), 0.2, 90, (s % 2 == 0) ? 0.7f : 0.4f});
    }
    if (bar == 8 || bar == 16 || bar == 20) crash.push_back({b0, 4.0, 80, 1.0f});
    // The timpani rest during the horn theme, so their return adds weight to the climax.
    if (sectionA || sectionC) timp.push_back({b0, 1.0, RootIn(c, 38), 0.75f});
    // Transitions: a snare roll and a noise swell into the next section, a timpani roll into the loop.
    if (bar == 7 || bar == 15) {
      // Grows from 0.3 to 0.72 over the last two beats. In bar 15 it sounds on top of the regular
      // pattern; bar 7 has none.
      for (int s = 8; s < 16; ++s) snare.push_back({b0 + s * 0.25, 0.25, 60, 0.3f + 0.06f * float(s - 8)});
      // Starts on beat 3 and lasts two beats, so the swell ends on the crash in bar 8 or 16.
      riser.push_back({b0 + 2.0, 2.0, 60, 1.0f});
    }
    if (bar == 23) {
      for (int k = 0; k < 8; ++k)
        timp.push_back({b0 + 2.0 + k * 0.25, 0.25, RootIn(c, 38), 0.25f + 0.06f * k});
    }
  }
  const char* theme[16] = {"0:2:D4 2:1:F4 3:1:E4",
                           "0:1.5:D4 1.5:.5:C4 2:2:Bb3",
                           "0:1:G3 1:1:Bb3 2:1.5:D4 3.5:.5:C4",
                           "0:3:C#4 3:1:E4",
                           "0:2:F4 2:1:A4 3:1:G4",
                           "0:1.5:F4 1.5:.5:E4 2:2:D4",
                           "0:1:E4 1:1:G4 2:1.5:C5 3.5:.5:Bb4",
                           "0:4:A4",
                           "0:1.5:D5 1.5:.5:C5 2:1:Bb4 3:1:F4",
                           "0:1.5:E5 1.5:.5:D5 2:1:C5 3:1:G4",
                           "0:2:F5 2:1:E5 3:1:D5",
                           "0:3:A4 3:1:D5",
                           "0:1.5:Bb4 1.5:.5:A4 2:1:G4 3:1:D5",
                           "0:2:C#5 2:1:E5 3:1:A4",
                           "0:3:D5",
                           ""};
  // The theme starts at bar 8. In its last eight bars this horn plays an octave lower and the
  // `high` part takes the written pitch, so the climax sounds in octaves. The empty last entry
  // leaves bar 23 without melody before the loop.
  for (int i = 0; i < 16; ++i) AddBar(lead, 8 + i, theme[i], i < 8 ? 0.85f : 1.0f, i < 8 ? 0 : -12);
  for (int i = 8; i < 16; ++i) AddBar(high, 8 + i, theme[i], 0.75f, 0);

  Track t;
  t.bpm = 105.0;
  t.bars = 24;
  t.reverbRoom = 0.78f;
  t.reverbDamp = 0.5f;
  t.reverbWet = 1.0f;
  t.parts.push_back({StringsShort, ostinato, 0.45f, -0.25f, 0.2f});
  t.parts.push_back({Pad, pad, 0.22f, 0.2f, 0.5f});
  t.parts.push_back({Brass(0.5f, 0.04f, 3, 0.004f), stabs, 0.22f, -0.1f, 0.3f});
  t.parts.push_back({Brass(0.55f, 0.05f, 2, 0.003f), lead, 0.5f, 0.05f, 0.35f});
  t.parts.push_back({Brass(0.9f, 0.03f, 2, 0.0025f), high, 0.3f, 0.25f, 0.3f});
  t.parts.push_back({Taiko, taiko, 0.6f, 0.0f, 0.35f});
  t.parts.push_back({Kick, kick, 0.5f, 0.0f, 0.1f});
  t.parts.push_back({TightSnare, snare, 0.26f, 0.15f, 0.2f});
  t.parts.push_back({HiHat, hat, 0.1f, -0.35f, 0.1f});
  t.parts.push_back({Crash, crash, 0.2f, -0.3f, 0.25f});
  t.parts.push_back({Timpani, timp, 0.5f, 0.3f, 0.3f});
  t.parts.push_back({Riser, riser, 0.12f, 0.0f, 0.4f});
  return t;
}

AssetJob MusicJob(std::string resource, std::function<Track()> compose) {
  AssetJob job;
  job.resource = resource;
  job.file = resource + ".ogg";
  job.cost = 10.0f;
  // The file name is copied into the closure and not read from `job`, which is moved or copied
  // away on return.
  job.run = [file = job.file, compose = std::move(compose)](const Context& ctx, std::string* error) {
    Samples left, right;
    // The piece is composed here, when the job runs, so registering the job stays cheap.
    RenderTrack(compose(), left, right);
    return WriteOggStereo(ctx.File(file), left, right, 0.5, error);
  };
  return job;
}

}  // namespace

void AddMusicJobs(std::vector<AssetJob>& jobs) {
  jobs.push_back(MusicJob("Sounds/Music/Brasswind", Brasswind));
  jobs.push_back(MusicJob("Sounds/Music/Military Tension", MilitaryTension));
}

}  // namespace assetgen
