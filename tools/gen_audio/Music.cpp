// The two music loops. Each is a short score (chords, bass, melody, drums) rendered into a
// buffer that wraps, then echoed and filtered twice round so the loop point has no seam.
//   menu: calm and friendly, C major, 90 BPM, 8 bars (21.3 s)
//   run:  driving and upbeat, A minor, 128 BPM, 12 bars (22.5 s)
#include "Clips.h"

namespace gen {
namespace {

// --- Instruments: each renders one note, release included ---

Samples EPiano(double hz, double held) {
  const double release = 0.3, length = held + release;
  Samples s(Frames(length));
  Osc a, b, tine, bark;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    // Two sines 0.15 percent apart beat slowly, about 0.4 times a second at middle C, which gives
    // the held tone some movement.
    const double body = 0.6 * a.Sine(hz) + 0.4 * b.Sine(hz * 1.0015);
    // The two overtones fade with time constants of 0.2 and 0.05 s, so they colour the attack and
    // leave a nearly pure tone behind.
    const double x = body + 0.3 * tine.Sine(2.0 * hz) * std::exp(-t / 0.2) + 0.06 * bark.Sine(3.0 * hz) * std::exp(-t / 0.05);
    // The sustain level is 1, so the fall of a held note comes from the 1.1 s exponential.
    s[i] = static_cast<float>(x * std::exp(-t / 1.1) * Adsr(t, held, 0.004, 0.1, 1.0, release));
  }
  return s;
}

Samples Pad(double hz, double held, double cutoff) {
  const double release = 1.0, length = held + release;
  Samples s(Frames(length));
  Osc o[3], lfo;
  const double detune[3] = {0.996, 1.0, 1.004};
  Biquad lp;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    // The cutoff sways by 15 percent about every 3.3 s: 900 Hz moves between 765 and 1035 Hz.
    lp.LowPass(cutoff * (1.0 + 0.15 * lfo.Sine(0.3)), 0.6);
    double x = 0.0;
    // Dividing by three keeps the sum of the detuned saws within the range of a single one.
    for (int k = 0; k < 3; ++k) x += o[k].Saw(hz * detune[k]) / 3.0;
    s[i] = static_cast<float>(lp.Run(x) * Adsr(t, held, 0.6, 0.5, 0.85, release));
  }
  return s;
}

// The generator is the caller's and moves on with each sample, so repeated notes get different
// breath noise and the order of calls affects the output.
Samples Flute(double hz, double held, Rng& rng) {
  const double release = 0.15, length = held + release;
  Samples s(Frames(length));
  Osc a, b, c, lfo;
  Biquad breath;
  breath.BandPass(hz * 2.0, 0.8);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    // Vibrato waits 0.2 s and reaches its full 0.4 percent at 0.5 s, so short notes stay steady.
    // The inner fmax stops the depth from going negative during the wait.
    const double f = hz * (1.0 + 0.004 * std::fmin(1.0, std::fmax(0.0, t - 0.2) / 0.3) * lfo.Sine(5.0));
    const double x = a.Sine(f) + 0.12 * b.Sine(2.0 * f) + 0.04 * c.Sine(3.0 * f) + 0.08 * breath.Run(rng.Noise());
    s[i] = static_cast<float>(x * Adsr(t, held, 0.04, 0.25, 0.8, release));
  }
  return s;
}

Samples SoftBass(double hz, double held) {
  const double release = 0.09, length = held + release;
  Samples s(Frames(length));
  Osc a, b, c;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    const double x = a.Sine(hz) + 0.3 * b.Sine(2.0 * hz) + 0.1 * c.Sine(3.0 * hz);
    s[i] = static_cast<float>(x * Adsr(t, held, 0.008, 0.35, 0.6, release));
  }
  return s;
}

Samples SawBass(double hz, double held) {
  const double release = 0.05, length = held + release;
  Samples s(Frames(length));
  Osc saw, sub;
  Biquad lp;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    // The filter closes from 1450 Hz towards 350 Hz, giving a note a bright front and a dark body.
    lp.LowPass(350.0 + 1100.0 * std::exp(-t / 0.07), 1.0);
    // The sine has the saw's own pitch, not an octave below, and strengthens its fundamental.
    const double x = 0.7 * saw.Saw(hz) + 0.5 * sub.Sine(hz);
    s[i] = static_cast<float>(lp.Run(x) * Adsr(t, held, 0.003, 0.15, 0.55, release));
  }
  return s;
}

Samples Lead(double hz, double held) {
  const double release = 0.12, length = held + release;
  Samples s(Frames(length));
  Osc pulse, tri, lfo;
  Biquad lp;
  lp.LowPass(2800.0, 0.7);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    const double f = hz * (1.0 + 0.004 * std::fmin(1.0, std::fmax(0.0, t - 0.15) / 0.2) * lfo.Sine(5.5));
    const double x = 0.5 * pulse.Pulse(f, 0.4) + 0.5 * tri.Triangle(f);
    s[i] = static_cast<float>(lp.Run(x) * Adsr(t, held, 0.01, 0.15, 0.75, release));
  }
  return s;
}

// There is no held time: a pluck lasts 0.3 s whatever the tempo, so in the run loop, with one
// every 0.117 s, neighbours overlap.
Samples Pluck(double hz) {
  const double length = 0.3;
  Samples s(Frames(length));
  Osc tri, saw;
  Biquad lp;
  lp.LowPass(3000.0, 0.7);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    s[i] = static_cast<float>(lp.Run(tri.Triangle(hz) + 0.3 * saw.Saw(hz)) * Perc(t, 0.002, 0.09, length));
  }
  return s;
}

Samples Kick(double click, Rng& rng) {
  const double length = 0.35;
  Samples s(Frames(length));
  Osc o;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    // The pitch falls from 143 Hz towards 48 Hz. The click is a noise burst that fades with a 2 ms
    // constant and is scaled by the caller.
    s[i] = static_cast<float>(o.Sine(48.0 + 95.0 * std::exp(-t / 0.035)) * Perc(t, 0.001, 0.12, length) +
                              click * rng.Noise() * std::exp(-t / 0.002));
  }
  return s;
}

Samples Clap(Rng& rng) {
  const double length = 0.28;
  Samples s(Frames(length));
  Biquad bp;
  bp.BandPass(1300.0, 0.9);
  Osc tone;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    double env = 0.0;
    // Three bursts 8 ms apart imitate several hands that do not quite meet; the next line adds the
    // longer tail.
    for (double at : {0.0, 0.008, 0.016}) env += t >= at ? std::exp(-(t - at) / 0.004) : 0.0;
    env = 0.5 * env + Perc(t, 0.0005, 0.06, length);
    s[i] = static_cast<float>(bp.Run(rng.Noise()) * env + 0.3 * tone.Sine(190.0) * std::exp(-t / 0.04));
  }
  return s;
}

Samples Hat(double tau, Rng& rng) {
  // The length follows the decay: 0.015 gives a 75 ms tick and 0.09 an open 450 ms hat.
  const double length = tau * 5.0;
  Samples s(Frames(length));
  Biquad hp;
  hp.HighPass(7000.0, 0.7);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(hp.Run(rng.Noise()) * Perc(i * kDt, 0.0005, tau, length));
  return s;
}

Samples Shaker(Rng& rng) {
  const double length = 0.09;
  Samples s(Frames(length));
  Biquad bp;
  bp.BandPass(6000.0, 0.7);
  // The 6 ms attack, against 0.5 ms for the hat, makes this a soft swish and not a tick.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(bp.Run(rng.Noise()) * Perc(i * kDt, 0.006, 0.03, length));
  return s;
}

Samples Snap(Rng& rng) {
  const double length = 0.08;
  Samples s(Frames(length));
  Biquad bp;
  bp.BandPass(2200.0, 1.5);
  Osc tone;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i * kDt;
    s[i] = static_cast<float>(bp.Run(rng.Noise()) * Perc(t, 0.0005, 0.02, length) + 0.3 * tone.Sine(800.0) * std::exp(-t / 0.01));
  }
  return s;
}

// --- Score helpers ---

struct Note {
  // Bars and beats count from 0, so the last quarter of a bar is beat 3. The length is the written
  // one; the loops shorten it a little when they render the note.
  int bar;
  double beat, len;  ///< beats
  int midi;
};

// A bar has four beats. Positions are worked out from the start of the loop and not added up note
// by note, so rounding to frames cannot build up. At 128 BPM a beat is 0.46875 s, and 12 bars make
// 22.5 s.
struct Grid {
  double bpm;
  int bars;
  double Beat() const { return 60.0 / bpm; }
  size_t Total() const { return Frames(bars * 4 * Beat()); }
  size_t At(int bar, double beat) const { return Frames((bar * 4 + beat) * Beat()); }
};

/// A feedback echo, looped: `delay` seconds, `feedback` per repeat, `wet` mixed in.
void Echo(Samples& s, double delay, double feedback, double wet) {
  // The line must hold at least one frame, or the modulo below would divide by zero.
  std::vector<double> line(Frames(delay), 0.0);
  size_t pos = 0;
  ProcessLooped(s, [&](double x) {
    // The old value is read before it is overwritten, so it is one full delay old. With feedback
    // 0.3 and wet 0.25 the repeats come back at 0.25, 0.075 and 0.0225; feedback has to stay below
    // 1 for them to die away.
    const double d = line[pos];
    line[pos] = x + feedback * d;
    pos = (pos + 1) % line.size();
    return x + wet * d;
  });
}

/// The final bus: a gentle low-pass, rumble below 30 Hz removed, peaks rounded off.
void Master(Samples& s, double lowPass, double peak) {
  Biquad lp, hp;
  lp.LowPass(lowPass, 0.7071);
  hp.HighPass(30.0, 0.7071);
  // The filters are captured by reference, so their state carries on from the end of the buffer
  // into its start.
  ProcessLooped(s, [&](double x) { return lp.Run(hp.Run(x)); });
  // Limiting comes last because filtering can shift the peaks.
  SoftLimit(s, 1.3, peak);
}

// The patterns index the voicing without a check: the menu keys need four notes, the run arpeggio
// three.
struct Chord {
  int bass;
  std::vector<int> voicing;
};

// --- Menu: calm, friendly ---

Samples MenuLoop() {
  const Grid g{90.0, 8};
  // One chord per bar, indexed by the bar number itself, so this table must be as long as the grid
  // has bars.
  const Chord chords[8] = {
      {48, {60, 64, 67, 71}}, {45, {57, 60, 64, 67}}, {41, {53, 57, 60, 64}}, {43, {55, 59, 62, 67}},
      {48, {60, 64, 67, 71}}, {45, {57, 60, 64, 67}}, {38, {53, 57, 60, 62}}, {43, {53, 55, 59, 62}},
  };
  const Note melody[] = {
      {0, 0, 1.5, 76}, {0, 1.5, 0.5, 74}, {0, 2, 1, 72}, {0, 3, 1, 67},                     // C
      {1, 0, 1.5, 69}, {1, 1.5, 0.5, 72}, {1, 2, 2, 76},                                     // Am7
      {2, 0, 1, 77},   {2, 1, 1, 76},     {2, 2, 1, 72}, {2, 3, 1, 69},                     // Fmaj7
      {3, 0, 2, 74},   {3, 2.5, 0.5, 71}, {3, 3, 1, 67},                                     // G
      {4, 0, 1, 76},   {4, 1, 1, 79},     {4, 2, 0.5, 76}, {4, 2.5, 0.5, 74}, {4, 3, 1, 72}, // C
      {5, 0, 1.5, 76}, {5, 1.5, 0.5, 74}, {5, 2, 1, 72}, {5, 3, 1, 69},                     // Am7
      {6, 0, 1, 77},   {6, 1, 0.5, 76},   {6, 1.5, 0.5, 74}, {6, 2, 1, 72}, {6, 3, 1, 74},  // Dm7
      {7, 0, 2, 71},   {7, 2, 1, 74},     {7, 3, 1, 67},                                     // G7
  };
  // All the parts and the mix share this length, so they line up frame by frame and wrap at the
  // same point.
  const size_t n = g.Total();
  Loop pad(n), keys(n), lead(n), bass(n), drums(n);
  // Drums and flute share this generator, so adding, removing or reordering one noise-based note
  // changes the noise of those rendered after it.
  Rng rng(1001);
  const double beat = g.Beat();

  // Indexes into the voicing, one per half beat. The first bar plays 60, 67, 64, 71, 67, 64, 71,
  // 67.
  const int pattern[8] = {0, 2, 1, 3, 2, 1, 3, 2};
  const double accent[8] = {0.9, 0.6, 0.75, 0.6, 0.85, 0.6, 0.75, 0.6};
  for (int bar = 0; bar < g.bars; ++bar) {
    const Chord& c = chords[bar];
    // Held for 2.37 s and released over 1 s, a pad chord reaches 0.7 s into the next bar, so the
    // chords blend into one another.
    for (int note : c.voicing) pad.Add(Pad(MidiHz(note), 4 * beat - 0.3, 900.0), g.At(bar, 0));
    for (int e = 0; e < 8; ++e)
      keys.Add(EPiano(MidiHz(c.voicing[pattern[e]]), 0.45 * beat), g.At(bar, 0.5 * e), accent[e]);
    bass.Add(SoftBass(MidiHz(c.bass), 1.4 * beat), g.At(bar, 0));
    bass.Add(SoftBass(MidiHz(c.bass), 0.4 * beat), g.At(bar, 1.5), 0.6);
    // Seven semitones up is the fifth of the root.
    bass.Add(SoftBass(MidiHz(c.bass + 7), 0.9 * beat), g.At(bar, 2));
    bass.Add(SoftBass(MidiHz(c.bass), 0.9 * beat), g.At(bar, 3), 0.8);
    for (int b = 0; b < 4; ++b) {
      if (b % 2 == 0) drums.Add(Kick(0.05, rng), g.At(bar, b), 0.5);
      else drums.Add(Snap(rng), g.At(bar, b), 0.25);
      drums.Add(Shaker(rng), g.At(bar, b), 0.18);
      drums.Add(Shaker(rng), g.At(bar, b + 0.5), 0.28);
    }
  }
  // Holding 92 percent of the written length lets a note begin its release just before the next
  // one starts.
  for (const Note& m : melody) lead.Add(Flute(MidiHz(m.midi), m.len * beat * 0.92, rng), g.At(m.bar, m.beat));

  // Three quarters of a beat, here 0.5 s, puts the echoes between the main beats. Keys and lead
  // are echoed before mixing, which leaves bass and drums dry.
  Echo(keys.s, 0.75 * beat, 0.3, 0.25);
  Echo(lead.s, 0.75 * beat, 0.35, 0.3);
  Loop mix(n);
  mix.Add(pad, 0.12);
  mix.Add(keys, 0.16);
  mix.Add(lead, 0.3);
  mix.Add(bass, 0.3);
  mix.Add(drums, 0.5);
  Master(mix.s, 8000.0, 0.6);
  return mix.s;
}

// --- Run: driving, upbeat ---

Samples RunLoop() {
  const Grid g{128.0, 12};
  // Four chords serve all 12 bars, picked by the bar number modulo 4.
  const Chord chords[4] = {{45, {57, 60, 64}}, {41, {57, 60, 65}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}};
  const Note phraseA[] = {
      {0, 0, 1, 69},   {0, 1, 0.5, 72}, {0, 1.5, 1, 76}, {0, 2.5, 0.5, 74}, {0, 3, 1, 72},  // Am
      {1, 0, 1.5, 72}, {1, 1.5, 0.5, 69}, {1, 2, 1, 72}, {1, 3, 1, 74},                     // F
      {2, 0, 1.5, 76}, {2, 1.5, 0.5, 79}, {2, 2, 1, 76}, {2, 3, 1, 72},                     // C
  };
  const Note endA[] = {{3, 0, 2, 74}, {3, 2, 1, 71}, {3, 3, 0.5, 74}, {3, 3.5, 0.5, 76}};
  const Note endA2[] = {{7, 0, 1, 74}, {7, 1, 1, 76}, {7, 2, 2, 79}};
  const Note phraseB[] = {
      {8, 0, 1, 81},    {8, 1, 0.5, 79},   {8, 1.5, 0.5, 76}, {8, 2, 1, 79},  {8, 3, 1, 81},  // Am
      {9, 0, 0.5, 81},  {9, 0.5, 1, 84},   {9, 1.5, 0.5, 81}, {9, 2, 1, 79},  {9, 3, 1, 77},  // F
      {10, 0, 1, 76},   {10, 1, 1, 79},    {10, 2, 1.5, 84},  {10, 3.5, 0.5, 83},             // C
      {11, 0, 1, 83},   {11, 1, 1, 79},    {11, 2, 1, 74},    {11, 3, 0.5, 71}, {11, 3.5, 0.5, 74},  // G
  };
  // The tune is phrase A in bars 0 to 2 and 4 to 6, with different endings in bars 3 and 7, then
  // phrase B in bars 8 to 11. Notes carry absolute bars, so their order in the vector does not
  // affect when they sound.
  std::vector<Note> melody;
  for (int rep = 0; rep < 2; ++rep)
    for (Note m : phraseA) {
      // The loop variable is a copy, so the phrase itself keeps its bars for the second round.
      m.bar += 4 * rep;
      melody.push_back(m);
    }
  melody.insert(melody.end(), std::begin(endA), std::end(endA));
  melody.insert(melody.end(), std::begin(endA2), std::end(endA2));
  melody.insert(melody.end(), std::begin(phraseB), std::end(phraseB));

  const size_t n = g.Total();
  Loop pad(n), arp(n), lead(n), bass(n), drums(n);
  Rng rng(2002);
  const double beat = g.Beat();

  const int arpOrder[4] = {0, 1, 2, 3};
  for (int bar = 0; bar < g.bars; ++bar) {
    const Chord& c = chords[bar % 4];
    for (int note : c.voicing) pad.Add(Pad(MidiHz(note), 4 * beat - 0.2, 1400.0), g.At(bar, 0));
    for (int k = 0; k < 16; ++k) {
      const int idx = arpOrder[k % 4];
      // The voicings have three notes, so the fourth step repeats the first an octave up: A minor
      // gives 57, 60, 64, 69.
      const int note = idx < 3 ? c.voicing[idx] : c.voicing[0] + 12;
      arp.Add(Pluck(MidiHz(note)), g.At(bar, 0.25 * k), k % 4 == 0 ? 1.0 : 0.7);
    }
    // Eighth notes alternate between the root and its octave, for example 45 and 57.
    for (int e = 0; e < 8; ++e) bass.Add(SawBass(MidiHz(c.bass + (e % 2 ? 12 : 0)), 0.42 * beat), g.At(bar, 0.5 * e));
    for (int b = 0; b < 4; ++b) {
      drums.Add(Kick(0.15, rng), g.At(bar, b), 0.9);
      // Claps fall on the second and fourth beats, on top of the kick.
      if (b % 2 == 1) drums.Add(Clap(rng), g.At(bar, b), 0.45);
      drums.Add(Hat(0.025, rng), g.At(bar, b + 0.5), 0.45);
      drums.Add(Hat(0.015, rng), g.At(bar, b + 0.25), 0.1);
      drums.Add(Hat(0.015, rng), g.At(bar, b + 0.75), 0.1);
    }
    // In every second bar an open hat is added over the short one on the last half beat.
    if (bar % 2 == 1) drums.Add(Hat(0.09, rng), g.At(bar, 3.5), 0.2);
  }
  // A short clap roll into the top of the loop.
  for (int k = 0; k < 4; ++k) drums.Add(Clap(rng), g.At(g.bars - 1, 3 + 0.25 * k), 0.15 + 0.1 * k);
  for (const Note& m : melody) lead.Add(Lead(MidiHz(m.midi), m.len * beat * 0.88), g.At(m.bar, m.beat));

  // The arpeggio gets its echo before the pumping below, so its repeats dip too.
  Echo(lead.s, 0.75 * beat, 0.3, 0.25);
  Echo(arp.s, 0.75 * beat, 0.25, 0.2);
  // The kick pumps the chords and the bass: they dip on every beat and swell back.
  Loop body(n);
  body.Add(pad, 0.08);
  body.Add(arp, 0.14);
  body.Add(bass, 0.4);
  // Lead and drums join after this step and keep their level. The loop is a whole number of beats
  // long, so the dip also lines up across the loop point.
  for (size_t i = 0; i < n; ++i) {
    const double tb = std::fmod(static_cast<double>(i) * kDt, beat);
    // The dip takes 10 ms to reach full depth, since a sudden jump in level would click. The gain
    // falls to 0.6, is back at about 0.85 after 0.11 s, and is nearly 1 when the next beat
    // arrives.
    const double duck = tb < 0.01 ? tb / 0.01 : std::exp(-(tb - 0.01) / 0.1);
    body.s[i] = static_cast<float>(body.s[i] * (1.0 - 0.4 * duck));
  }
  Loop mix(n);
  // The body's parts were scaled when they were added, so it goes in without a further gain.
  mix.Add(body);
  mix.Add(lead, 0.3);
  mix.Add(drums, 0.55);
  Master(mix.s, 9000.0, 0.65);
  return mix.s;
}

}  // namespace

std::vector<Clip> MusicClips() { return {{"music_0_menu.ogg", MenuLoop()}, {"music_1_run.ogg", RunLoop()}}; }

}  // namespace gen
