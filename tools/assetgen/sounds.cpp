// Sound effects: 16-bit mono 44.1 kHz WAV. Each is a few layered voices (tones, filtered noise, pitch and
// filter sweeps, envelopes) rather than a single test tone.
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "tools/assetgen/dsp.h"
#include "tools/assetgen/jobs.h"
#include "tools/assetgen/rng.h"

namespace assetgen {

namespace {

// Multiplying a frequency in Hz by this gives the cycles to advance per frame, so the phase
// counters here run in cycles, not radians.
constexpr float kDt = 1.0f / float(kSampleRate);

// The buffer starts at zero because the layer functions add into it. Its length is also the limit
// for them: they stop at the end of the buffer, so a tail that needs more time is cut there.
Samples Silence(float seconds) {
  return Samples(SecondsToFrames(seconds), 0.0f);
}
inline float Time(size_t i) {
  return float(i) * kDt;
}
inline float Decay(float t, float tau) {
  return t < 0.0f ? 0.0f : std::exp(-t / tau);
}
// Exponential approach from a to b with time constant tau.
inline float Glide(float a, float b, float t, float tau) {
  // For example, a glide from 1500 to 880 with tau 0.012 has covered about 63% of the way after
  // 0.012 s and stands near 1108.
  return b + (a - b) * std::exp(-t / tau);
}
// Fast attack, exponential decay, starting at `start` seconds.
inline float Hit(float t, float start, float attack, float tau) {
  float u = t - start;
  if (u < 0.0f) return 0.0f;
  // The decay already runs during the attack, so the peak stays a little below 1: with attack 0.15
  // and tau 0.8 it reaches about 0.83. The attack must not be zero, since it is a divisor.
  return std::min(1.0f, u / attack) * std::exp(-u / tau);
}
float SoftClip(float x, float drive) {
  // Dividing by tanh(drive) keeps an input of 1 at 1, while quiet input is lifted by drive /
  // tanh(drive), about 1.9 times at drive 1.8. The drive must not be zero.
  return std::tanh(x * drive) / std::tanh(drive);
}

// Band-pass filtered noise burst added to `out`: centre and Q fixed, envelope from `env(t)`.
void NoiseLayer(Samples& out, uint64_t seed, float centre, float q, float gain,
                const std::function<float(float)>& env, int mode = 1) {
  Noise noise(seed);
  Svf f;
  f.Set(centre, q);
  for (size_t i = 0; i < out.size(); ++i) {
    // The filter runs on every frame, even while the envelope is still zero, so it has settled by
    // the time a late layer becomes audible.
    f.Run(noise.Next());
    float y = mode == 0 ? f.Low() : mode == 1 ? f.Band() : f.High();
    out[i] += y * gain * env(Time(i));
  }
}

// A sine whose frequency follows `hz(t)`.
void ToneLayer(Samples& out, float gain, const std::function<float(float)>& hz,
               const std::function<float(float)>& env) {
  float phase = 0.0f;
  for (size_t i = 0; i < out.size(); ++i) {
    float t = Time(i);
    out[i] += SinCycles(phase) * gain * env(t);
    // Summing small steps, rather than computing hz(t) * t, keeps the wave continuous while the
    // frequency changes.
    phase += hz(t) * kDt;
    if (phase > 1.0f) phase -= 1.0f;
  }
}

// Struck metal: inharmonic partials with their own decays.
void RingLayer(Samples& out, float f0, float start, float gain,
               std::initializer_list<std::pair<float, float>> partials, float tauScale) {
  float k = 1.0f;
  for (auto [ratio, tau] : partials) {
    float ph = 0.0f, hz = f0 * ratio;
    for (size_t i = 0; i < out.size(); ++i) {
      float t = Time(i) - start;
      // The phase stands still until the start time, so the partials all begin their cycle
      // together at the strike.
      if (t >= 0.0f) {
        out[i] += SinCycles(ph) * gain * k * Hit(t, 0.0f, 0.0008f, tau * tauScale);
        ph += hz * kDt;
        if (ph > 1.0f) ph -= 1.0f;
      }
    }
    // Partials weaken in list order: 1, 0.62, 0.38, 0.24. Reordering the list therefore changes
    // the timbre as well as the decays.
    k *= 0.62f;
  }
}

// The fade comes first so that the peak is measured on what is really kept. Layer gains in the
// callers thus set the balance between layers, and `peak` sets the final level.
Samples Finish(Samples s, float peak) {
  FadeEnds(s, 0.0005f, 0.01f);
  NormalizePeak(s, peak);
  return s;
}

// ---- Interface
// ---------------------------------------------------------------------------------------------

Samples GuiTap() {
  Samples s = Silence(0.1f);
  ToneLayer(
      s, 1.0f, [](float t) { return Glide(1500.0f, 880.0f, t, 0.012f); },
      [](float t) { return Hit(t, 0, 0.001f, 0.02f); });
  ToneLayer(
      s, 0.35f, [](float t) { return Glide(3100.0f, 2400.0f, t, 0.01f); },
      [](float t) { return Hit(t, 0, 0.0005f, 0.007f); });
  NoiseLayer(
      s, 1, 5000.0f, 1.2f, 0.5f, [](float t) { return Hit(t, 0, 0.0003f, 0.0025f); }, 2);
  return Finish(s, 0.6f);
}

Samples ToggleUi() {
  Samples s = Silence(0.3f);
  for (auto [start, hz] : {std::pair{0.0f, 880.0f}, std::pair{0.065f, 1320.0f}}) {
    // The first blip is damped when the second starts, as a switch flips over.
    auto env = [start = start](float t) {
      // The exact comparison works because `start` is a copy of the literal 0.0f. Damping begins
      // at 0.06 s, so the first blip is down to about two thirds when the second enters at 0.065
      // s.
      float damp = start == 0.0f ? Decay(std::max(t - 0.06f, 0.0f), 0.012f) : 1.0f;
      return Hit(t, start, 0.003f, 0.03f) * damp;
    };
    ToneLayer(
        s, 1.0f, [hz = hz](float) { return hz; }, env);
    ToneLayer(
        s, 0.18f, [hz = hz](float) { return hz * 3.0f; }, env);
    // The pitch doubles as the noise seed, giving 880 and 1320 for the two blips.
    NoiseLayer(
        s, uint64_t(hz), 4000.0f, 1.0f, 0.25f,
        [start = start](float t) { return Hit(t, start, 0.0003f, 0.003f); }, 2);
  }
  return Finish(s, 0.6f);
}

// A short brass-like note (two detuned saws through an opening low-pass filter).
void BrassNote(Samples& out, float start, float length, float hz, float gain, float bright) {
  Saw a(0.0f), b(0.37f);
  Svf f;
  // The extra 0.7 s is room for the release: with its time constant of 0.07 s it has faded to
  // about 0.00005 by then. The loop also stops at the end of `out`.
  size_t i0 = SecondsToFrames(start), n = SecondsToFrames(length + 0.7f);
  for (size_t i = 0; i < n && i0 + i < out.size(); ++i) {
    float t = Time(i);
    // The cutoff is refreshed every 16 frames, about 0.36 ms, which is fine enough for this sweep.
    // Frame 0 is included, so the filter is set before its first run.
    if (i % 16 == 0) {
      float fenv = (1.0f - std::exp(-t / 0.03f)) * (0.6f + 0.4f * std::exp(-t / 0.2f));
      // The cutoff follows the note, so high and low notes keep a similar colour. At 1046.5 Hz,
      // with bright 0.8 and fenv settled at 0.6, it comes to about 4970 Hz.
      f.Set(hz * (1.2f + bright * 7.0f * fenv) + 200.0f, 0.8f);
    }
    float amp = t < 0.015f   ? t / 0.015f
                : t < length ? 0.8f + 0.2f * std::exp(-(t - 0.015f) / 0.15f)
                             : 0.8f * std::exp(-(t - length) / 0.07f);
    // The note starts 2% flat and slides up to pitch with a time constant of 30 ms.
    float pitch = hz * (1.0f - 0.02f * std::exp(-t / 0.03f));
    // The saws sit 0.3% above and below the pitch, so their fundamentals beat slowly, about 3
    // times a second at 523 Hz.
    f.Run(a.Next(pitch * 1.003f) + b.Next(pitch * 0.997f));
    out[i0 + i] += f.Low() * amp * gain;
  }
}

// FM bell: carrier at hz, modulator at ratio × hz with a decaying index.
void BellNote(Samples& out, float start, float hz, float gain, float ratio, float tau) {
  // After six time constants the envelope is down to about 0.25%, so stopping there is barely
  // audible.
  size_t i0 = SecondsToFrames(start), n = SecondsToFrames(tau * 6.0f);
  float pc = 0.0f, pm = 0.0f;
  for (size_t i = 0; i < n && i0 + i < out.size(); ++i) {
    float t = Time(i);
    // The index fades faster than the loudness, so the strike is bright and the tail mellows
    // towards a plain sine.
    float index = 2.5f * std::exp(-t / (tau * 0.4f));
    // The index is in radians while SinCycles takes cycles, hence the division by 2π: 2.5 becomes
    // about 0.4 of a cycle.
    float y = SinCycles(pc + index * SinCycles(pm) / 6.2832f);
    out[i0 + i] += y * gain * Hit(t, 0.0f, 0.001f, tau);
    pc += hz * kDt;
    pm += hz * ratio * kDt;
    pc -= std::floor(pc);
    pm -= std::floor(pm);
  }
}

Samples StartGame() {
  Samples s = Silence(1.6f);
  // These are C5, E5, G5 and C6, a rising C major chord.
  const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  for (int i = 0; i < 4; ++i) {
    float start = float(i) * 0.09f;
    // The last note starts at 0.27 s, and 0.6 s of hold plus the 0.7 s release room in BrassNote
    // ends at 1.57 s, just inside the 1.6 s buffer. A longer hold needs a longer buffer.
    float len = i == 3 ? 0.6f : 0.08f;
    BrassNote(s, start, len, notes[i], i == 3 ? 0.5f : 0.4f, 0.8f);
    BrassNote(s, start, len, notes[i] * 0.5f, 0.25f, 0.5f);
  }
  BellNote(s, 0.27f, 2093.0f, 0.25f, 3.5f, 0.35f);
  // Whoosh: noise through a band-pass that sweeps up as the fanfare rises.
  Noise noise(7);
  Svf f;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = Time(i);
    // The centre rises tenfold in 0.8 s, evenly in pitch: 400 Hz at the start, about 1265 Hz at
    // 0.4 s, then 4000 Hz held.
    if (i % 32 == 0) f.Set(400.0f * std::pow(10.0f, std::min(t / 0.8f, 1.0f)), 1.5f);
    f.Run(noise.Next());
    // Half a sine swells and fades over the first second. The clamp then holds the angle at about
    // π, which keeps the whoosh silent instead of letting the sine go negative.
    s[i] += f.Band() * 0.5f * std::sin(std::min(t / 1.0f, 1.0f) * 3.14159f);
  }
  return Finish(s, 0.85f);
}

Samples BuySuccess() {
  Samples s = Silence(1.0f);
  BellNote(s, 0.0f, 987.77f, 0.6f, 3.5f, 0.22f);
  // This bell would ring for 1.8 s, but BellNote stops at the 1 s buffer end, where the envelope
  // is still near 5%. The fade in Finish smooths that cut.
  BellNote(s, 0.08f, 1318.5f, 0.7f, 3.5f, 0.3f);
  BellNote(s, 0.08f, 2637.0f, 0.15f, 2.0f, 0.15f);
  NoiseLayer(
      s, 3, 9000.0f, 2.0f, 0.25f, [](float t) { return Hit(t, 0.08f, 0.002f, 0.12f); }, 1);
  // A small metallic "cha" before the ring, like coins dropping into a till.
  NoiseLayer(
      s, 4, 6000.0f, 3.0f, 0.5f,
      [](float t) { return Hit(t, 0.0f, 0.0005f, 0.01f) + 0.6f * Hit(t, 0.035f, 0.0005f, 0.008f); }, 1);
  return Finish(s, 0.8f);
}

Samples ErrorMessage() {
  Samples s = Silence(0.48f);
  for (auto [start, hz] : {std::pair{0.0f, 233.08f}, std::pair{0.19f, 174.61f}}) {
    // The oscillator and filter are created anew for each note, so the second does not inherit the
    // state of the first.
    Pulse osc(0.3f);
    Svf f;
    f.Set(1200.0f, 0.9f);
    size_t i0 = SecondsToFrames(start);
    // The loop runs to the end of the buffer, not the note, so the release of the first note,
    // still at about 22% at 0.19 s, overlaps the second.
    for (size_t i = 0; i0 + i < s.size(); ++i) {
      float t = Time(i);
      float len = 0.16f;
      float amp = t < 0.005f ? t / 0.005f : t < len ? 1.0f : std::exp(-(t - len) / 0.02f);
      // A slight downward bend makes it sound like a refusal.
      f.Run(osc.Next(hz * (1.0f - 0.03f * t / len)));
      s[i0 + i] += f.Low() * amp;
    }
  }
  return Finish(s, 0.7f);
}

// ---- Weapons
// -----------------------------------------------------------------------------------------------

Samples Shot(int variant) {
  // The draws below are taken in statement order. Adding or moving one changes the body length or
  // noise seeds that follow, and so the sound of every variant.
  Rng rng(SeedFromName(fmt::format("Shot_{}", variant)));
  // Variants 0, 1 and 2 give 0.92, 1.0 and 1.08, so repeated shots differ slightly in pitch.
  float pitch = 1.0f + 0.08f * float(variant - 1);
  float body = rng.Range(0.035f, 0.05f);
  Samples s = Silence(0.24f);
  NoiseLayer(
      s, rng.Next(), 2200.0f * pitch, 0.7f, 1.0f, [](float t) { return Hit(t, 0, 0.0004f, 0.01f); }, 2);
  NoiseLayer(
      s, rng.Next(), 900.0f * pitch, 0.9f, 1.3f, [body](float t) { return Hit(t, 0, 0.001f, body); }, 1);
  NoiseLayer(
      s, rng.Next(), 420.0f, 0.7f, 0.6f, [](float t) { return Hit(t, 0.004f, 0.004f, 0.08f); }, 0);
  ToneLayer(
      s, 0.9f, [pitch](float t) { return Glide(150.0f * pitch, 52.0f, t, 0.018f); },
      [](float t) { return Hit(t, 0, 0.0015f, 0.045f); });
  ToneLayer(
      s, 0.15f, [pitch](float) { return 3200.0f * pitch; },
      [](float t) { return Hit(t, 0.002f, 0.0003f, 0.004f); });
  // Clipping acts on the finished mix, so overlapping peaks are rounded together, and it must come
  // before Finish, which sets the final level.
  for (float& v : s) v = SoftClip(v, 1.8f);
  return Finish(s, 0.85f);
}

Samples EnemyShot() {
  Samples s = Silence(0.26f);
  NoiseLayer(
      s, 21, 2600.0f, 0.8f, 0.8f, [](float t) { return Hit(t, 0, 0.0005f, 0.018f); }, 2);
  // A falling square-ish "pew" that tells enemy fire apart from the player's gun.
  Pulse osc(0.4f);
  Svf f;
  f.Set(2500.0f, 0.8f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = Time(i);
    // The pitch drops quickly: from 1400 Hz it is near 755 Hz after 35 ms.
    f.Run(osc.Next(Glide(1400.0f, 380.0f, t, 0.035f)));
    s[i] += f.Low() * 0.45f * Hit(t, 0.0f, 0.002f, 0.06f);
  }
  ToneLayer(
      s, 0.6f, [](float t) { return Glide(220.0f, 70.0f, t, 0.02f); },
      [](float t) { return Hit(t, 0, 0.001f, 0.04f); });
  return Finish(s, 0.7f);
}

// This shares its name with the envelope helper above. The argument count tells them apart, so the
// four-argument calls inside the lambdas still reach the envelope.
Samples Hit(int variant) {
  float f0 = variant == 0 ? 420.0f : 560.0f;
  Samples s = Silence(0.4f);
  NoiseLayer(
      s, 31 + uint64_t(variant), 2500.0f, 0.8f, 1.0f, [](float t) { return Hit(t, 0, 0.0004f, 0.014f); }, 1);
  // The ratios are those of a free metal bar's bending modes. Higher partials die sooner, and
  // variant 1 is pitched higher with decays 20% shorter.
  RingLayer(s, f0, 0.001f, 0.55f, {{1.0f, 0.16f}, {2.76f, 0.10f}, {5.40f, 0.06f}, {8.93f, 0.035f}},
            variant == 0 ? 1.0f : 0.8f);
  ToneLayer(
      s, 0.8f, [](float t) { return Glide(140.0f, 80.0f, t, 0.02f); },
      [](float t) { return Hit(t, 0, 0.001f, 0.04f); });
  NoiseLayer(
      s, 41 + uint64_t(variant), 6000.0f, 1.0f, 0.3f, [](float t) { return Hit(t, 0.01f, 0.002f, 0.06f); },
      2);
  for (float& v : s) v = SoftClip(v, 1.5f);
  return Finish(s, 0.8f);
}

// A mechanical click: a sharp noise tick with a short resonance of the part that moved.
void Click(Samples& s, float at, float tickHz, float ringHz, float gain, uint64_t seed) {
  NoiseLayer(
      s, seed, tickHz, 1.2f, gain, [at](float t) { return Hit(t, at, 0.0003f, 0.005f); }, 1);
  RingLayer(s, ringHz, at, gain * 0.35f, {{1.0f, 0.02f}, {2.3f, 0.012f}}, 1.0f);
}

Samples ReloadStart() {
  Samples s = Silence(0.55f);
  Click(s, 0.0f, 3200.0f, 1800.0f, 1.0f, 51);
  // The magazine sliding out: band-passed friction noise rising and falling.
  NoiseLayer(
      s, 52, 1300.0f, 1.5f, 0.5f,
      [](float t) {
        // `u` runs from 0 to 1 between 0.06 s and 0.28 s, so the slide is over before the second
        // click at 0.31 s. The inner sine adds a flutter of about 27 Hz.
        float u = (t - 0.06f) / 0.22f;
        return (u > 0.0f && u < 1.0f) ? std::sin(u * 3.14159f) * (0.7f + 0.3f * std::sin(t * 170.0f)) : 0.0f;
      },
      1);
  Click(s, 0.31f, 2000.0f, 1100.0f, 1.2f, 53);
  ToneLayer(
      s, 0.5f, [](float t) { return Glide(230.0f, 150.0f, t - 0.31f, 0.02f); },
      [](float t) { return Hit(t, 0.31f, 0.001f, 0.03f); });
  return Finish(s, 0.75f);
}

Samples ReloadEnd() {
  Samples s = Silence(0.45f);
  Click(s, 0.0f, 4200.0f, 2400.0f, 0.8f, 61);
  Click(s, 0.07f, 1600.0f, 900.0f, 1.3f, 62);
  ToneLayer(
      s, 0.5f, [](float t) { return Glide(200.0f, 140.0f, t - 0.07f, 0.02f); },
      [](float t) { return Hit(t, 0.07f, 0.001f, 0.035f); });
  // "Ready" chirp: two quick notes up.
  auto note = [](float start, float len) {
    // The captures are by value because the returned envelope outlives this call's parameters.
    return [start, len](float t) {
      float u = t - start;
      // The level ramps up in 4 ms and reaches zero again exactly at `len` after a 20 ms ramp, so
      // the note ends without a click.
      return (u < 0.0f || u > len) ? 0.0f : std::min(u / 0.004f, 1.0f) * std::min((len - u) / 0.02f, 1.0f);
    };
  };
  ToneLayer(
      s, 0.22f, [](float) { return 1046.5f; }, note(0.2f, 0.07f));
  ToneLayer(
      s, 0.22f, [](float) { return 1568.0f; }, note(0.28f, 0.1f));
  return Finish(s, 0.75f);
}

Samples Explosion(int variant) {
  const bool big = variant == 1;
  const float length = big ? 2.8f : 2.2f;
  Samples s = Silence(length);
  // One generator feeds the crack, body, rumble and debris in that order. An extra draw in an
  // early block changes the blocks after it.
  Rng rng(SeedFromName(fmt::format("Explosion_{}", variant)));
  // Crack of the blast front.
  NoiseLayer(
      s, rng.Next(), 1500.0f, 0.6f, 1.0f, [](float t) { return Hit(t, 0, 0.0005f, 0.025f); }, 2);
  // Body: noise through a low-pass that closes as the fireball expands.
  {
    Noise noise(rng.Next());
    Svf f;
    for (size_t i = 0; i < s.size(); ++i) {
      float t = Time(i);
      // The cutoff falls from 3500 Hz towards 260 Hz, so the blast turns from bright to dull. The
      // larger variant closes more slowly.
      if (i % 32 == 0) f.Set(Glide(3500.0f, 260.0f, t, big ? 0.35f : 0.28f), 0.7f);
      f.Run(noise.Next());
      s[i] += f.Low() * 1.6f * Hit(t, 0.0f, 0.004f, big ? 0.55f : 0.42f);
    }
  }
  // Sub-bass boom with a falling pitch.
  float f0 = big ? 58.0f : 72.0f;
  ToneLayer(
      s, 1.1f, [f0](float t) { return Glide(f0, f0 * 0.45f, t, 0.18f); },
      [big](float t) { return Hit(t, 0, 0.004f, big ? 0.45f : 0.35f); });
  // Long rumble with slow swells.
  {
    Noise noise(rng.Next());
    Svf f;
    f.Set(140.0f, 0.6f);
    float swellPhase = rng.Uniform();
    for (size_t i = 0; i < s.size(); ++i) {
      float t = Time(i);
      f.Run(noise.Next());
      float swell = 0.75f + 0.25f * std::sin(6.2832f * (t * 2.3f + swellPhase));
      // The rumble enters at 0.05 s with a slow 0.15 s attack, so it grows out of the boom instead
      // of blurring the crack.
      s[i] += f.Low() * 2.2f * swell * Hit(t, 0.05f, 0.15f, big ? 1.1f : 0.8f);
    }
  }
  // Debris crackle: sparse ticks while pieces fall.
  {
    // Ticks are gathered in their own buffer so that one filter pass colours them together before
    // they join the mix.
    Samples ticks(s.size(), 0.0f);
    int count = big ? 70 : 45;
    for (int k = 0; k < count; ++k) {
      // The power crowds ticks towards the start: a draw of 0.5 becomes about 0.33, which for a
      // length of 2.8 s lands near 0.63 s rather than 0.92 s.
      float t = 0.08f + std::pow(rng.Uniform(), 1.6f) * (length * 0.6f);
      size_t at = SecondsToFrames(t);
      float amp = rng.Range(0.3f, 1.0f) * std::exp(-t / 0.8f);
      // A tick lasts at most 200 frames, about 4.5 ms, by which time it has decayed below 1%. The
      // second condition cuts ticks that would pass the buffer end.
      for (size_t i = 0; i < 200 && at + i < ticks.size(); ++i)
        ticks[at + i] += amp * rng.Signed() * std::exp(-float(i) / 40.0f);
    }
    Svf f;
    f.Set(2200.0f, 0.9f);
    for (size_t i = 0; i < s.size(); ++i) {
      f.Run(ticks[i]);
      s[i] += f.Band() * 0.9f;
    }
  }
  for (float& v : s) v = SoftClip(v, 1.6f);
  // The rumble is still sounding at the end, so a 0.3 s fade is used here in place of the 10 ms
  // one in Finish.
  FadeEnds(s, 0.0005f, 0.3f);
  NormalizePeak(s, 0.9f);
  return s;
}

Samples MissileLaunch() {
  Samples s = Silence(1.4f);
  // Ignition pop.
  NoiseLayer(
      s, 71, 900.0f, 0.7f, 1.0f, [](float t) { return Hit(t, 0, 0.0008f, 0.02f); }, 1);
  ToneLayer(
      s, 0.8f, [](float t) { return Glide(160.0f, 70.0f, t, 0.03f); },
      [](float t) { return Hit(t, 0, 0.002f, 0.06f); });
  // Rocket roar: noise through a band-pass sweeping up then down as the missile leaves.
  Noise noise(72);
  Svf roar, away;
  Saw whistle;
  Svf whistleFilter;
  whistleFilter.Set(1800.0f, 0.7f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = Time(i);
    if (i % 32 == 0) {
      float centre = t < 0.3f ? 600.0f + 6000.0f * t : 2400.0f * std::exp(-(t - 0.3f) / 0.9f) + 700.0f;
      roar.Set(centre, 0.9f);
      // The max holds the cutoff at 9000 Hz for the first 0.2 s. After that it sinks towards 1200
      // Hz, dulling the roar with distance.
      away.Set(Glide(9000.0f, 1200.0f, std::max(t - 0.2f, 0.0f), 0.6f), 0.7f);
    }
    float env = std::min(t / 0.08f, 1.0f) * (t < 0.5f ? 1.0f : std::exp(-(t - 0.5f) / 0.35f));
    roar.Run(noise.Next());
    away.Run(roar.Band() + 0.3f * noise.Next());
    // Both branches give 905 Hz at 0.45 s (320 + 1300 * 0.45), so the whistle turns from rising to
    // falling without a jump. Change the slope and the 905 together.
    float pitch = t < 0.45f ? 320.0f + 1300.0f * t : 905.0f * std::exp(-(t - 0.45f) / 1.2f);
    whistleFilter.Run(whistle.Next(pitch));
    s[i] += away.Low() * 1.4f * env + whistleFilter.Low() * 0.12f * env;
  }
  FadeEnds(s, 0.0005f, 0.2f);
  NormalizePeak(s, 0.85f);
  return s;
}

// ---- Engine loop -----------------------------------------------------------------------------------------

// Periodic noise filtered as a circle: the filter runs over the loop twice and keeps the second pass, so the
// end flows into the start without a seam.
Samples LoopedFilteredNoise(size_t n, uint64_t seed, float centre, float q, int mode) {
  // The noise is stored, not drawn on the fly, because both passes must see identical input for
  // the ends to match.
  Samples white(n);
  Noise noise(seed);
  for (float& v : white) v = noise.Next();
  Svf f;
  f.Set(centre, q);
  Samples out(n);
  // The first pass serves just to bring the filter into the state it has at the loop's end, which
  // is the state the kept pass must start from.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < n; ++i) {
      f.Run(white[i]);
      if (pass == 1) out[i] = mode == 0 ? f.Low() : f.Band();
    }
  }
  return out;
}

Samples Engine() {
  // Exactly 2 s; every periodic part has a whole number of cycles in it.
  const size_t n = 2 * kSampleRate;
  const double loop = 2.0;
  Samples rumble = LoopedFilteredNoise(n, 81, 160.0f, 0.7f, 0);
  Samples roar = LoopedFilteredNoise(n, 82, 850.0f, 0.8f, 1);
  Samples hiss = LoopedFilteredNoise(n, 83, 3600.0f, 1.2f, 1);
  Samples s(n, 0.0f);
  // With a 2 s loop, a frequency fits a whole number of cycles only if it is a multiple of 0.5 Hz.
  // Keep to that when changing these values, or the loop will click.
  const double f0 = 75.0;         // 150 cycles per loop
  const double wobbleHz = 1.5;    // 3 cycles per loop
  const double whineHz = 2400.0;  // 4800 cycles per loop
  const float harmonics[] = {1.0f, 0.55f, 0.35f, 0.22f, 0.14f, 0.08f};
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / kSampleRate;
    double wob = std::sin(2.0 * M_PI * wobbleHz * t);
    // The wobble is added to the phase, in cycles, and returns to zero at the loop's end, so it
    // does not disturb the whole cycle count.
    double phase = f0 * t + 0.12 * std::sin(2.0 * M_PI * wobbleHz * t) / (2.0 * M_PI);
    float hum = 0.0f;
    for (int h = 0; h < 6; ++h) hum += harmonics[h] * float(std::sin(2.0 * M_PI * double(h + 1) * phase));
    float swell = float(1.0 + 0.15 * std::sin(2.0 * M_PI * t / loop));
    float whine =
        float(std::sin(2.0 * M_PI * (whineHz * t + 0.8 * std::sin(2.0 * M_PI * t) / (2.0 * M_PI)))) *
        float(0.7 + 0.3 * std::sin(2.0 * M_PI * 2.0 * t / loop));
    s[i] = 0.28f * hum * float(1.0 + 0.05 * wob) + 2.2f * rumble[i] + 0.9f * roar[i] * swell +
           0.22f * hiss[i] + 0.035f * whine;
  }
  // There is no fade here, unlike in the other sounds: it would leave a dip at the loop point each
  // time round.
  NormalizePeak(s, 0.7f);
  return s;
}

AssetJob SoundJob(std::string resource, float cost, std::function<Samples()> make) {
  AssetJob job;
  job.resource = resource;
  job.file = resource + ".wav";
  job.cost = cost;
  // The lambda owns its file name and generator, because the local job is gone by the time it
  // runs. Synthesis happens at that point, not when the job is listed.
  job.run = [file = job.file, make = std::move(make)](const Context& ctx, std::string* error) {
    return WriteWav16(ctx.File(file), make(), error);
  };
  return job;
}

}  // namespace

void AddSoundJobs(std::vector<AssetJob>& jobs) {
  jobs.push_back(SoundJob("Sounds/GUITap", 0.05f, GuiTap));
  jobs.push_back(SoundJob("Sounds/StartGame", 0.3f, StartGame));
  jobs.push_back(SoundJob("Sounds/ToggleUI", 0.05f, ToggleUi));
  jobs.push_back(SoundJob("Sounds/BuySuccess", 0.2f, BuySuccess));
  jobs.push_back(SoundJob("Sounds/ErrorMessage", 0.1f, ErrorMessage));
  // The index is captured by value since the jobs run after the loop has ended. The three indices
  // are the ones that centre Shot's pitch on 1.
  for (int i = 0; i < 3; ++i)
    jobs.push_back(SoundJob(fmt::format("Sounds/Shot_{}", i), 0.1f, [i] { return Shot(i); }));
  jobs.push_back(SoundJob("Sounds/EnemyShot", 0.1f, EnemyShot));
  for (int i = 0; i < 2; ++i)
    jobs.push_back(SoundJob(fmt::format("Sounds/Hit_{}", i), 0.1f, [i] { return Hit(i); }));
  jobs.push_back(SoundJob("Sounds/ReloadStart", 0.1f, ReloadStart));
  jobs.push_back(SoundJob("Sounds/ReloadEnd", 0.1f, ReloadEnd));
  for (int i = 0; i < 2; ++i)
    jobs.push_back(SoundJob(fmt::format("Sounds/Explosion_{}", i), 0.6f, [i] { return Explosion(i); }));
  jobs.push_back(SoundJob("Sounds/MissileLaunch", 0.3f, MissileLaunch));
  jobs.push_back(SoundJob("Sounds/Engine", 0.5f, Engine));
}

}  // namespace assetgen
