#pragma once
// The small synthesiser behind the game's clips: oscillators, envelopes, filters, a seeded
// noise source and a buffer that wraps, so music rendered into it loops without a seam.
// Everything is double precision and seeded: the same build writes the same files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace gen {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDt = 1.0 / kRate;

using Samples = std::vector<float>;

inline size_t Frames(double seconds) { return static_cast<size_t>(std::llround(seconds * kRate)); }
inline double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

/// xorshift64*: a fixed sequence for a fixed seed on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  /// Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  /// Uniform in [-1, 1): white noise.
  double Noise() { return Uniform() * 2.0 - 1.0; }

 private:
  uint64_t state_;
};

// --- Envelopes ---

/// Attack-decay-sustain-release for a note held `held` seconds: 0 -> 1 over a, down to s over d,
/// and after the note is let go, to 0 over r. Curves are smooth so nothing clicks.
inline double Adsr(double t, double held, double a, double d, double s, double r) {
  auto level = [&](double x) {
    if (x < a) return 0.5 - 0.5 * std::cos(kPi * x / a);
    x -= a;
    if (x < d) return s + (1.0 - s) * std::exp(-5.0 * x / d);
    return s + (1.0 - s) * std::exp(-5.0);
  };
  if (t < 0.0) return 0.0;
  if (t < held) return level(t);
  const double x = t - held;
  if (x >= r) return 0.0;
  return level(held) * (0.5 + 0.5 * std::cos(kPi * x / r));
}

/// A percussive envelope: a short raised-cosine attack, then an exponential fall with the
/// given time constant, faded to exactly 0 by `length`.
inline double Perc(double t, double attack, double tau, double length) {
  if (t < 0.0 || t >= length) return 0.0;
  const double rise = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : 1.0;
  const double fall = std::exp(-(t > attack ? t - attack : 0.0) / tau);
  const double tail = length - t < 0.01 ? (length - t) / 0.01 : 1.0;
  return rise * fall * tail;
}

// --- Oscillators (phase in cycles, 0..1) ---

inline double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

struct Osc {
  double phase = 0.0;
  /// Advances by one sample at hz and returns the phase before the step.
  double Step(double hz) {
    const double p = phase;
    phase += hz * kDt;
    phase -= std::floor(phase);
    return p;
  }
  double Sine(double hz) { return std::sin(2.0 * kPi * Step(hz)); }
  double Triangle(double hz) {
    const double p = Step(hz);
    return 1.0 - 4.0 * std::fabs(p - 0.5);
  }
  double Saw(double hz) {
    const double p = Step(hz);
    return 2.0 * p - 1.0 - PolyBlep(p, hz * kDt);
  }
  double Pulse(double hz, double duty) {
    const double p = Step(hz);
    const double dt = hz * kDt;
    double q = p - duty;
    q -= std::floor(q);
    return (p < duty ? 1.0 : -1.0) + PolyBlep(p, dt) - PolyBlep(q, dt);
  }
};

// --- Filters ---

/// RBJ biquad; coefficients may change every sample (sweeps).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  void LowPass(double hz, double q = 0.7071) { Set(hz, q, 0); }
  void HighPass(double hz, double q = 0.7071) { Set(hz, q, 1); }
  void BandPass(double hz, double q = 1.0) { Set(hz, q, 2); }
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

 private:
  void Set(double hz, double q, int kind) {
    hz = std::fmin(hz, 0.45 * kRate);
    const double w = 2.0 * kPi * hz / kRate;
    const double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    if (kind == 0) {
      b0 = (1.0 - c) / 2.0, b1 = 1.0 - c, b2 = (1.0 - c) / 2.0;
    } else if (kind == 1) {
      b0 = (1.0 + c) / 2.0, b1 = -(1.0 + c), b2 = (1.0 + c) / 2.0;
    } else {
      b0 = alpha, b1 = 0.0, b2 = -alpha;
    }
    a1 = -2.0 * c;
    a2 = 1.0 - alpha;
    b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
  }
};

// --- Buffers ---

/// A loop of fixed length: whatever is added past its end wraps to its start, so note tails
/// ring on into the next time round.
struct Loop {
  Samples s;
  explicit Loop(size_t frames) : s(frames, 0.0f) {}
  void Add(const Samples& note, size_t at, double gain = 1.0) {
    for (size_t i = 0; i < note.size(); ++i) s[(at + i) % s.size()] += static_cast<float>(note[i] * gain);
  }
  void Add(const Loop& other, double gain = 1.0) {
    for (size_t i = 0; i < s.size(); ++i) s[i] += static_cast<float>(other.s[i] * gain);
  }
};

/// Runs a stateful per-sample process over a loop twice and keeps the second pass: the state
/// at the start is then what the end of the loop leaves, so echoes and filters have no seam.
template <class F>
void ProcessLooped(Samples& s, F&& step) {
  for (float x : s) (void)step(static_cast<double>(x));
  for (float& x : s) x = static_cast<float>(step(static_cast<double>(x)));
}

/// Adds `other` into `s` starting at frame `at`, growing `s` as needed.
inline void MixAt(Samples& s, const Samples& other, size_t at, double gain = 1.0) {
  if (s.size() < at + other.size()) s.resize(at + other.size(), 0.0f);
  for (size_t i = 0; i < other.size(); ++i) s[at + i] += static_cast<float>(other[i] * gain);
}

inline double Peak(const Samples& s) {
  double p = 0.0;
  for (float x : s) p = std::fmax(p, std::fabs(static_cast<double>(x)));
  return p;
}

/// Scales so the loudest sample sits at `peak` (of full scale).
inline void Normalize(Samples& s, double peak) {
  const double p = Peak(s);
  if (p <= 0.0) return;
  const double g = peak / p;
  for (float& x : s) x = static_cast<float>(x * g);
}

/// Rounds the peaks off gently (drive > 1 squeezes more), then normalises to `peak`.
inline void SoftLimit(Samples& s, double drive, double peak) {
  Normalize(s, drive);
  for (float& x : s) x = static_cast<float>(std::tanh(static_cast<double>(x)));
  Normalize(s, peak);
}

/// Short fades at both ends so a one-shot clip starts and stops without a click.
inline void Fade(Samples& s, double inSeconds, double outSeconds) {
  const size_t in = std::min(s.size(), Frames(inSeconds)), out = std::min(s.size(), Frames(outSeconds));
  for (size_t i = 0; i < in; ++i) s[i] = static_cast<float>(s[i] * (static_cast<double>(i) / in));
  for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] = static_cast<float>(s[s.size() - 1 - i] * (static_cast<double>(i) / out));
}

/// Writes 16-bit mono PCM at kRate. False when the file cannot be written.
bool WriteWav(const std::string& path, const Samples& s);
/// Writes mono Ogg Vorbis at kRate, variable bit rate of the given quality (-0.1 to 1). False
/// when the file cannot be written.
bool WriteOgg(const std::string& path, const Samples& s, float quality);

}  // namespace gen
