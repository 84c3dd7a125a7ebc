/*
 * Checks the byte format of a run record by encoding records and decoding the result. Good records
 * must come back equal and stay small. Bad input falls into two groups: bytes spoiled after
 * encoding, which the format, length and checksum tests must catch, and impossible values encoded
 * with a matching checksum, which only the value checks can catch. Each refusal is also compared
 * with part of its expected reason, so a file refused for the wrong cause fails too.
 */
#include <gtest/gtest.h>

#include "replay/RunRecord.h"

namespace replay {
namespace {

// A valid record that the other tests alter one step at a time. It has to stay consistent: the
// daily flag goes with a real date, the stage order is a permutation of 0 to 3, and the End event
// falls on frame 1800, equal to frames.
RunRecord Sample() {
  RunRecord r;
  r.version = "0.1.0";
  r.daily = true;
  r.dailyDate = 20270104;
  r.seed = 0xfeedfacecafebeefull;
  r.level = 7;
  r.track = 19;
  r.skin = 35;
  r.bestBefore = 412;
  r.coinsBefore = 274;
  r.startPhase = Phase::Ui;
  r.nextBlockTime = 0.35f;
  r.timeScale = 1.0f;
  r.gameTime = 123.456789012345;
  r.physicsCarry = 0.0133333333;
  r.cylinderElapsed = 117.25;
  r.cylinderRotation[0] = 0.5f, r.cylinderRotation[1] = -0.5f;
  r.ballPosition[1] = -0.182f, r.ballPosition[2] = -6.52f;
  r.stageOrder = {3, 0, 2, 1};
  r.events = {{0, Kind::Tap, Phase::Updates}, {61, Kind::Tap, Phase::Updates}, {900, Kind::CoinContinue, Phase::Ui},
              {1000, Kind::VideoStart, Phase::Ui}, {1300, Kind::VideoContinue, Phase::Late},
              {1400, Kind::Hold, Phase::Clock}, {1500, Kind::Release, Phase::Updates}, {1800, Kind::End, Phase::Between}};
  r.metres = 512;
  r.coins = 48;
  r.frames = 1800;
  return r;
}

TEST(RunRecord, EveryFieldComesBackAsWritten) {
  const RunRecord r = Sample();
  RunRecord back;
  std::string why;
  ASSERT_TRUE(Decode(Encode(r), back, why)) << why;
  EXPECT_EQ(back, r);
}

// A long run stays a small file: 300 m with a tap a second and some continues.
TEST(RunRecord, ALongRunIsAFewHundredBytes) {
  RunRecord r = Sample();
  r.events.clear();
  // 18000 / 50 gives 360 taps, 361 events with the end. Under 900 bytes leaves less than 2.5 bytes
  // for each, so events have to be packed tightly.
  for (uint32_t f = 0; f < 18000; f += 50) r.events.push_back({f, Kind::Tap, Phase::Updates});
  r.events.push_back({18000, Kind::End, Phase::Late});
  r.frames = 18000;
  r.stageOrder = {11, 3, 7, 0, 1, 2, 4, 5, 6, 8, 9, 10};
  EXPECT_LT(Encode(r).size(), 900u) << "360 taps";
}

// Whatever is wrong with a file, it is refused with a reason, never half read.
TEST(RunRecord, RefusesWhatIsNotAWholeReplayOfThisFormat) {
  const std::string good = Encode(Sample());
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  std::string otherFormat = good;
  // The byte after the four-byte mark is the format number. The checksum is not redone, so this
  // reason can only appear if the format is checked before the checksum.
  otherFormat[4] = 2;
  std::string noMark = good;
  noMark[0] = 'X';
  const Case cases[] = {
      {"empty", "", "not a Spindrel replay"},
      {"another file", "PK\x03\x04 a zip", "not a Spindrel replay"},
      {"mark only", good.substr(0, 4), "truncated"},
      {"another format", otherFormat, "replay format 2; this game plays format 1 only"},
      {"no mark", noMark, "not a Spindrel replay"},
      {"cut in its events", good.substr(0, good.size() - 12), "truncated"},
      {"a byte more", good + "x", "damaged"},
  };
  for (const Case& c : cases) {
    RunRecord out;
    std::string why;
    EXPECT_FALSE(Decode(c.bytes, out, why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
  // Cut anywhere, or any one byte changed: refused.
  for (size_t n = 0; n < good.size(); ++n) {
    RunRecord out;
    std::string why;
    EXPECT_FALSE(Decode(std::string_view(good).substr(0, n), out, why)) << "cut to " << n << " bytes";
    std::string flipped = good;
    // The exclusive or always changes the byte, and n runs through the checksum's own bytes as
    // well.
    flipped[n] = static_cast<char>(flipped[n] ^ 0x10);
    EXPECT_FALSE(Decode(flipped, out, why)) << "byte " << n << " changed";
  }
}

// A whole file written with values no game writes is malformed (its checksum holds).
TEST(RunRecord, RefusesValuesNoRunHas) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(RunRecord&);
  };
  const Case cases[] = {
      {"stage outside the order", [](RunRecord& r) { r.stageOrder = {0, 4}; }},
      {"no stage order", [](RunRecord& r) { r.stageOrder.clear(); }},
      {"event after the end", [](RunRecord& r) { r.frames = 10; }},
      {"daily run on no date", [](RunRecord& r) { r.dailyDate = 20271399; }},
      {"date on a normal run", [](RunRecord& r) { r.daily = false; }},
      {"negative metres", [](RunRecord& r) { r.metres = -1; }},
      {"negative level", [](RunRecord& r) { r.level = -3; }},
      {"unknown event", [](RunRecord& r) { r.events[1].kind = static_cast<Kind>(kKinds); }},
  };
  for (const Case& c : cases) {
    // A fresh valid record for each case, so the one change is the only cause of the refusal.
    // Setting frames to 10, for example, leaves the tap at frame 61 beyond the end.
    RunRecord r = Sample();
    c.change(r);
    RunRecord out;
    std::string why;
    EXPECT_FALSE(Decode(Encode(r), out, why)) << c.name;
    EXPECT_NE(why.find("malformed"), std::string::npos) << c.name << ": " << why;
  }
}

}  // namespace
}  // namespace replay
