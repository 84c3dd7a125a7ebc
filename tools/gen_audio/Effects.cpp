// The game's sound effects, one function per clip. Short, bright and soft-edged: they play
// over the music many times a minute, so nothing here is harsh or long.
#include "Clips.h"

namespace gen {
namespace {

/// A struck bell: near-harmonic partials, the higher ones dying faster.
Samples Chime(double hz, double length, double tau, double brightness = 1.0) {
  struct Partial {
    double ratio, gain, decay;
  };
  // Brightness scales the three upper partials and leaves the fundamental alone. The top ratio is
  // 4.17 and not 4, which keeps the tone from sounding like a plain harmonic note.
  const Partial partials[] = {{1.0, 1.0, 1.0}, {2.0, 0.35 * brightness, 0.6}, {3.0, 0.12 * brightness, 0.4},
                              {4.17, 0.05 * brightness, 0.25}};
  Samples s(Frames(length));
  for (const Partial& p : partials) {
    Osc o;
    const double f = hz * p.ratio;
    // A sine above half the sample rate would fold back as a wrong, lower pitch, so partials that
    // come near it are left out.
    if (f > 0.45 * kRate) continue;
    for (size_t i = 0; i < s.size(); ++i) {
      const double t = i * kDt;
      // Decay times follow the partial: a tau of 0.14 gives 0.14, 0.084, 0.056 and 0.035 s from
      // the lowest to the highest.
      s[i] += static_cast<float>(p.gain * o.Sine(f) * Perc(t, 0.002, tau * p.decay, length));
    }
  }
  return s;
}

/// A soft brass-like note: pulse and saw through a low-pass that closes as the note settles.
Samples Brass(double hz, double held, double release, double vibrato = 0.0) {
  const double length = held + release;
  Samples s(Frames(length));
  Osc a, b, lfo;
  Biquad lp;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    // The vibrato grows over the first 0.15 s, so the attack is in tune. A depth of 0.007 swings
    // the pitch by 0.7 percent at most.
    const double vib = 1.0 + vibrato * std::fmin(1.0, t / 0.15) * lfo.Sine(5.5);
    const double f = hz * vib;
    // The cutoff starts at 3400 Hz and sinks towards 1200 Hz; after 0.08 s it is near 2010 Hz.
    lp.LowPass(1200.0 + 2200.0 * std::exp(-t / 0.08), 0.8);
    // The saw runs 0.3 percent sharp of the pulse, so the two drift in and out of phase and
    // thicken the note.
    const double x = 0.6 * a.Pulse(f, 0.3) + 0.4 * b.Saw(f * 1.003);
    s[i] = static_cast<float>(lp.Run(x) * Adsr(t, held, 0.006, 0.12, 0.7, release));
  }
  return s;
}

Samples Coin() {
  Samples s;
  // The buffer starts empty and gets its length from the notes mixed in. The second note enters 70
  // ms after the first, while that one still rings.
  MixAt(s, Chime(MidiHz(83), 0.22, 0.05), 0, 0.75);           // B5
  MixAt(s, Chime(MidiHz(88), 0.45, 0.14), Frames(0.07), 1.0);  // E6
  Normalize(s, 0.7);
  return s;
}

Samples Crash() {
  const double length = 0.7;
  Samples s(Frames(length));
  // A fixed seed gives the same noise on each run, which the repeatable output depends on.
  Rng rng(11);
  Osc body;
  Biquad noiseLp, crunchBp;
  crunchBp.BandPass(900.0, 0.8);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    // The pitch drops from 152 Hz towards 42 Hz within a few multiples of 50 ms, which reads as an
    // impact.
    const double thud = body.Sine(42.0 + 110.0 * std::exp(-t / 0.05)) * Perc(t, 0.002, 0.16, length);
    noiseLp.LowPass(250.0 + 3800.0 * std::exp(-t / 0.05), 0.9);
    // One draw feeds both filters, so rumble and crunch are two bands of the same noise.
    const double n = rng.Noise();
    const double rumble = noiseLp.Run(n) * Perc(t, 0.001, 0.12, 0.6);
    const double crunch = crunchBp.Run(n) * Perc(t, 0.0005, 0.035, 0.25);
    // tanh keeps the sum inside -1 to 1 and rounds the peaks, where a hard clip would buzz.
    s[i] = static_cast<float>(std::tanh(1.6 * (thud + 0.8 * rumble + 0.6 * crunch)));
  }
  Normalize(s, 0.85);
  return s;
}

Samples Jump() {
  const double length = 0.38;
  Samples s(Frames(length));
  Rng rng(22);
  Osc tone;
  Biquad bp;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt, u = t / length;
    // The window is zero at the start, one in the middle and back near zero at the end, so the
    // clip has no click. The fractional power needs a base that is not negative, which holds while
    // u stays between 0 and 1.
    const double window = std::pow(std::sin(kPi * u), 1.5);
    // The sweep rises by equal ratios in equal times, as pitch is heard: 350 Hz at the start,
    // about 954 Hz halfway, 2600 Hz at the end.
    bp.BandPass(350.0 * std::pow(2600.0 / 350.0, u), 1.3);
    const double whoosh = bp.Run(rng.Noise()) * window;
    const double rise = tone.Sine(280.0 * std::pow(820.0 / 280.0, u)) * window * (1.0 - 0.6 * u);
    s[i] = static_cast<float>(1.6 * whoosh + 0.35 * rise);
  }
  Normalize(s, 0.6);
  return s;
}

Samples FenceBounce() {
  const double length = 0.16;
  Samples s(Frames(length));
  Rng rng(33);
  Osc tone;
  Biquad hp;
  hp.HighPass(3000.0);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    // Three factors shape the pitch: a start at 650 Hz that settles within some tens of
    // milliseconds, a glide down by a quarter over the clip, and a 28 Hz wobble of 3 percent.
    const double f = 520.0 * (1.0 + 0.25 * std::exp(-t / 0.015)) * (1.0 - 0.25 * t / length) *
                     (1.0 + 0.03 * std::sin(2.0 * kPi * 28.0 * t));
    const double boing = tone.Sine(f) * Perc(t, 0.002, 0.05, length);
    const double tick = hp.Run(rng.Noise()) * Perc(t, 0.0005, 0.004, 0.02);
    s[i] = static_cast<float>(boing + 0.3 * tick);
  }
  Normalize(s, 0.55);
  return s;
}

Samples LevelUp() {
  Samples s;
  const int arp[] = {72, 76, 79};  // C5 E5 G5, then C6 held over a soft chord
  // A note lasts 0.17 s but the next starts after 0.08 s, so the arpeggio overlaps and has no
  // gaps.
  for (int k = 0; k < 3; ++k) MixAt(s, Brass(MidiHz(arp[k]), 0.09, 0.08), Frames(0.08 * k), 0.8);
  MixAt(s, Brass(MidiHz(84), 0.42, 0.3, 0.006), Frames(0.24), 1.0);
  // The chord enters 20 ms after the C6 and ends at 0.92 s, before the C6 does at 0.96 s, so the
  // top note stays in front.
  MixAt(s, Brass(MidiHz(76), 0.36, 0.3), Frames(0.26), 0.35);
  MixAt(s, Brass(MidiHz(79), 0.36, 0.3), Frames(0.26), 0.35);
  MixAt(s, Chime(MidiHz(96), 0.5, 0.12, 0.5), Frames(0.24), 0.25);  // a glint on top
  Fade(s, 0.0, 0.02);
  Normalize(s, 0.7);
  return s;
}

Samples UiClick() {
  const double length = 0.05;
  Samples s(Frames(length));
  Rng rng(55);
  Osc tone;
  Biquad hp;
  hp.HighPass(2000.0);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    s[i] = static_cast<float>(tone.Sine(1800.0) * Perc(t, 0.0005, 0.008, length) +
                              0.5 * hp.Run(rng.Noise()) * Perc(t, 0.0003, 0.002, 0.012));
  }
  Normalize(s, 0.5);
  return s;
}

Samples RewardCoin() {
  Samples s;
  const int notes[] = {88, 92, 95};  // E6 G#6 B6
  for (int k = 0; k < 3; ++k) MixAt(s, Chime(MidiHz(notes[k]), 0.3, 0.08, 0.6), Frames(0.035 * k), 0.8);
  // Shimmer: a few faint high pings at fixed, seeded places.
  Rng rng(66);
  const int shimmer[] = {95, 100, 104, 107};
  for (int k = 0; k < 5; ++k) {
    // The time is drawn in a statement of its own, ahead of the pitch. C++ does not fix the order
    // in which arguments are evaluated, so two draws inside one call could differ between
    // compilers.
    const double at = 0.09 + 0.04 * k + 0.015 * rng.Uniform();
    MixAt(s, Chime(MidiHz(shimmer[rng.Next() % 4]), 0.12, 0.03, 0.3), Frames(at), 0.25 - 0.03 * k);
  }
  Fade(s, 0.0, 0.01);
  Normalize(s, 0.5);
  return s;
}

Samples CountTick() {
  const double length = 0.045;
  Samples s(Frames(length));
  Osc a, b;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    s[i] = static_cast<float>((a.Sine(1400.0) + 0.2 * b.Sine(2800.0)) * Perc(t, 0.001, 0.01, length));
  }
  Normalize(s, 0.45);
  return s;
}

Samples NewBest() {
  Samples s;
  // G5 C6 E6 G6, a breath, E6 and a held G6 over a C major chord.
  const struct {
    int note;
    double at, held;
  } tune[] = {{79, 0.0, 0.08}, {84, 0.1, 0.08}, {88, 0.2, 0.08}, {91, 0.3, 0.14}, {88, 0.52, 0.1}, {91, 0.64, 0.55}};
  for (const auto& n : tune) {
    // Of the six notes just the last, held for 0.55 s, passes the 0.3 s test and gets vibrato.
    MixAt(s, Brass(MidiHz(n.note), n.held, 0.18, n.held > 0.3 ? 0.007 : 0.0), Frames(n.at), 0.7);
    MixAt(s, Chime(MidiHz(n.note + 12), 0.4, 0.1, 0.4), Frames(n.at), 0.18);
  }
  // The chord starts together with the last melody note and rings longest, to 1.59 s, so it sets
  // the clip's length.
  for (int note : {60, 64, 67, 72}) MixAt(s, Brass(MidiHz(note), 0.55, 0.4), Frames(0.64), 0.22);
  Fade(s, 0.0, 0.02);
  Normalize(s, 0.75);
  return s;
}

}  // namespace

// The number in a file name equals the entry's position here, so inserting or moving an entry
// means renumbering. Effects that use noise seed their own generator, so editing one leaves the
// others unchanged.
std::vector<Clip> EffectClips() {
  return {
      {"sfx_0_coin.wav", Coin()},           {"sfx_1_crash.wav", Crash()},
      {"sfx_2_jump.wav", Jump()},           {"sfx_3_fence.wav", FenceBounce()},
      {"sfx_4_levelup.wav", LevelUp()},     {"sfx_5_click.wav", UiClick()},
      {"sfx_6_reward_coin.wav", RewardCoin()}, {"sfx_7_tick.wav", CountTick()},
      {"sfx_8_best.wav", NewBest()},
  };
}

}  // namespace gen
