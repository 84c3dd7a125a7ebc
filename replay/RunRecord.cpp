/*
 * Turns a RunRecord into a compact byte string and back. Encode appends the fields through Writer
 * and ends with a checksum of all the bytes before it; Decode reads them through Reader in the
 * same order and checks ranges as it goes. The two must change together, since the format has no
 * field names or lengths to skip by. Decode fills a local record and moves it to the caller's only
 * when the whole file has passed.
 */
#include "replay/RunRecord.h"

#include <array>
#include <cstring>

#include <fmt/format.h>

namespace replay {

namespace {

// The web build's standard library (emscripten's clang 14) has no std::bit_cast.
template <class To, class From>
To BitsOf(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof(To));
  return to;
}

constexpr char kMagic[4] = {'S', 'P', 'R', 'P'};
// Decode refuses a longer order or event list before looping over it.
constexpr size_t kMaxOrder = 4096;
constexpr size_t kMaxEvents = 4'000'000;
constexpr size_t kMaxVersion = 64;

// The usual reflected CRC-32, a byte at a time; the table is built on the first call.
uint32_t Crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

class Writer {
 public:
  std::string out;
  void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  void U32(uint32_t v) {
    // Low byte first on any machine: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Seven bits a byte, lowest first, with the top bit set on all but the last: 300 goes out as AC
  // 02.
  void Var(uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<uint8_t>(v));
  }
  // Zigzag keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3.
  void Signed(int32_t v) { Var((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31)); }
  // The exact bits are kept, so the value reads back without rounding.
  void F32(float v) { U32(BitsOf<uint32_t>(v)); }
  void F64(double v) { U64(BitsOf<uint64_t>(v)); }
};

class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}
  // Stays false once a read has gone past the end; later reads give zeros, so a caller may read
  // several fields and test it once.
  bool ok = true;
  size_t pos = 0;
  bool AtEnd() const { return pos >= b_.size(); }
  size_t Left() const { return b_.size() - pos; }

  uint8_t U8() {
    if (pos >= b_.size()) return ok = false, 0;
    return static_cast<uint8_t>(b_[pos++]);
  }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
    return v;
  }
  uint64_t U64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(U8()) << (8 * i);
    return v;
  }
  // A varint of at most 10 bytes; a longer one is malformed.
  uint64_t Var(bool& malformed) {
    uint64_t v = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      const uint8_t b = U8();
      // Running out of bytes is reported through ok alone, so that it can be told from a malformed
      // number.
      if (!ok) return 0;
      // The tenth byte has room for one bit only, 63 + 1 = 64; a larger value would overflow or go
      // on.
      if (shift == 63 && b > 1) return malformed = true, 0;
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    malformed = true;
    return 0;
  }
  int32_t Signed(bool& malformed) {
    const uint64_t z = Var(malformed);
    // Signed values are 32 bits wide, so a larger number is refused and not cut down.
    if (z > 0xFFFFFFFFull) return malformed = true, 0;
    const uint32_t u = static_cast<uint32_t>(z);
    // Undoes the zigzag: 3 gives 1 ^ 0xFFFFFFFF, which is -2.
    return static_cast<int32_t>((u >> 1) ^ (~(u & 1) + 1));
  }
  float F32() { return BitsOf<float>(U32()); }
  double F64() { return BitsOf<double>(U64()); }
  std::string_view Bytes(size_t n) {
    if (Left() < n) {
      ok = false;
      pos = b_.size();
      return {};
    }
    std::string_view s = b_.substr(pos, n);
    pos += n;
    return s;
  }

 private:
  std::string_view b_;
};

}  // namespace

// Splits the digits by division: 20240309 gives 2024-03-09, the form used in daily file names.
std::string DateText(uint32_t d) { return fmt::format("{:04}-{:02}-{:02}", d / 10000, d / 100 % 100, d % 100); }

std::string Encode(const RunRecord& r) {
  Writer w;
  for (char c : kMagic) w.U8(static_cast<uint8_t>(c));
  w.U8(static_cast<uint8_t>(kFormat));
  // Cut so that its length fits the single byte written next.
  const std::string_view version = std::string_view(r.version).substr(0, kMaxVersion);
  w.U8(static_cast<uint8_t>(version.size()));
  w.out.append(version);
  w.U8(r.daily ? 1 : 0);
  w.U32(r.dailyDate);
  w.Var(r.seed);
  w.Signed(r.level);
  w.Signed(r.track);
  w.Signed(r.skin);
  w.Signed(r.bestBefore);
  w.Signed(r.coinsBefore);
  w.U8(static_cast<uint8_t>(r.startPhase));
  w.F32(r.nextBlockTime);
  w.F32(r.timeScale);
  w.F64(r.gameTime);
  w.F64(r.physicsCarry);
  w.F64(r.cylinderElapsed);
  for (float f : r.cylinderRotation) w.F32(f);
  for (float f : r.ballPosition) w.F32(f);
  for (float f : r.ballVelocity) w.F32(f);
  w.U8(r.ballFlags);
  w.Var(r.stageOrder.size());
  for (int32_t s : r.stageOrder) w.Signed(s);
  w.Var(r.events.size());
  uint32_t last = 0;
  for (const Event& e : r.events) {
    // Frames are stored as steps from the event before, so events must be in frame order. A step
    // of 5, kind 1 and phase 2 pack to 640 + 8 + 2 = 650: three bits of phase, four of kind, the
    // rest the step.
    const uint64_t delta = e.frame - last;
    last = e.frame;
    w.Var(delta << 7 | static_cast<uint64_t>(e.kind) << 3 | static_cast<uint64_t>(e.phase));
  }
  w.Signed(r.metres);
  w.Signed(r.coins);
  w.Var(r.frames);
  w.U32(Crc32(w.out));
  // out is a member, so without the move it would be copied.
  return std::move(w.out);
}

bool Decode(std::string_view bytes, RunRecord& out, std::string& why) {
  Reader rd(bytes);
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return why = "not a Spindrel replay (no SPRP mark at its start)", false;
  rd.Bytes(sizeof kMagic);
  const int format = rd.U8();
  if (!rd.ok) return why = "truncated after its mark (no format number)", false;
  // Tested before the checksum, so a file of another format is named as such.
  if (format != kFormat)
    return why = fmt::format("replay format {}; this game plays format {} only", format, kFormat), false;

  // A whole file ends in the checksum of the bytes before it. A file that fails it was cut
  // short or changed; one that passes but reads wrong was written wrong.
  const bool whole = bytes.size() >= 4 && [&] {
    Reader tail(bytes.substr(bytes.size() - 4));
    return tail.U32() == Crc32(bytes.substr(0, bytes.size() - 4));
  }();
  RunRecord r;
  bool bad = false;
  auto truncated = [&] { return why = fmt::format("truncated at byte {} of {}", rd.pos, bytes.size()), false; };
  auto malformed = [&](const std::string& what) {
    // A bad value in a file that fails its checksum is put down to damage, not to the writer.
    if (!whole) return why = "damaged: its checksum does not match its bytes", false;
    return why = fmt::format("malformed at byte {}: {}", rd.pos, what), false;
  };
  const size_t versionLength = rd.U8();
  r.version = std::string(rd.Bytes(versionLength));
  const uint8_t flags = rd.U8();
  r.dailyDate = rd.U32();
  r.seed = rd.Var(bad);
  r.level = rd.Signed(bad);
  r.track = rd.Signed(bad);
  r.skin = rd.Signed(bad);
  r.bestBefore = rd.Signed(bad);
  r.coinsBefore = rd.Signed(bad);
  const uint8_t phase = rd.U8();
  r.nextBlockTime = rd.F32();
  r.timeScale = rd.F32();
  r.gameTime = rd.F64();
  r.physicsCarry = rd.F64();
  r.cylinderElapsed = rd.F64();
  for (float& f : r.cylinderRotation) f = rd.F32();
  for (float& f : r.ballPosition) f = rd.F32();
  for (float& f : r.ballVelocity) f = rd.F32();
  r.ballFlags = rd.U8();
  // One test covers all the reads above, and it comes before their values are judged, since
  // missing bytes read as zero.
  if (!rd.ok) return truncated();
  if (bad) return malformed("a number runs past ten bytes");
  if (flags > 1) return malformed(fmt::format("unknown flags {:#x}", flags));
  if (r.ballFlags > kBallFlags) return malformed(fmt::format("unknown ball flags {:#x}", r.ballFlags));
  r.daily = flags & 1;
  if (r.daily) {
    const uint32_t m = r.dailyDate / 100 % 100, d = r.dailyDate % 100;
    if (r.dailyDate < 19700101 || r.dailyDate > 99991231 || m < 1 || m > 12 || d < 1 || d > 31)
      return malformed(fmt::format("the daily run's date {} is not a date", r.dailyDate));
  } else if (r.dailyDate != 0) {
    return malformed("a date on a run that is not a daily run");
  }
  if (phase > static_cast<uint8_t>(Phase::Late)) return malformed(fmt::format("unknown start phase {}", phase));
  r.startPhase = static_cast<Phase>(phase);
  if (r.level < 0 || r.bestBefore < 0) return malformed("a negative level or best score");

  const uint64_t orderLength = rd.Var(bad);
  if (!rd.ok) return truncated();
  if (bad || orderLength == 0 || orderLength > kMaxOrder)
    return malformed(fmt::format("a stage order of {} entries", orderLength));
  for (uint64_t i = 0; i < orderLength; ++i) {
    const int32_t s = rd.Signed(bad);
    if (!rd.ok) return truncated();
    // Entries must index the order's own groups: with 3 entries only 0, 1 and 2 pass.
    if (bad || s < 0 || static_cast<uint64_t>(s) >= orderLength)
      return malformed(fmt::format("stage order entry {} is {}, outside 0..{}", i, s, orderLength - 1));
    r.stageOrder.push_back(s);
  }

  const uint64_t eventCount = rd.Var(bad);
  if (!rd.ok) return truncated();
  if (bad || eventCount > kMaxEvents) return malformed(fmt::format("{} events", eventCount));
  uint64_t frame = 0;
  for (uint64_t i = 0; i < eventCount; ++i) {
    const uint64_t v = rd.Var(bad);
    if (!rd.ok) return truncated();
    if (bad) return malformed("an event runs past ten bytes");
    // Undoes the packing: 650 gives step 5, kind 81 & 15 = 1 and phase 2. Testing the limit at
    // each event keeps the sum from overflowing.
    frame += v >> 7;
    const uint64_t kind = v >> 3 & 15, ph = v & 7;
    if (frame > kMaxFrames) return malformed(fmt::format("event {} at frame {}, past the longest run", i, frame));
    if (kind >= kKinds) return malformed(fmt::format("event {} of unknown kind {}", i, kind));
    if (ph > static_cast<uint64_t>(Phase::Late)) return malformed(fmt::format("event {} in unknown phase {}", i, ph));
    r.events.push_back({static_cast<uint32_t>(frame), static_cast<Kind>(kind), static_cast<Phase>(ph)});
  }
  r.metres = rd.Signed(bad);
  r.coins = rd.Signed(bad);
  const uint64_t frames = rd.Var(bad);
  const size_t body = rd.pos;
  const uint32_t crc = rd.U32();
  if (!rd.ok) return truncated();
  if (bad) return malformed("a result runs past ten bytes");
  if (!rd.AtEnd()) return malformed(fmt::format("{} bytes after the end", rd.Left()));
  if (!whole || crc != Crc32(bytes.substr(0, body))) return why = "damaged: its checksum does not match its bytes", false;
  if (r.metres < 0 || r.coins < 0) return malformed("a negative result");
  // The last event may fall on the final frame but not after it.
  if (frames > kMaxFrames || frames < frame)
    return malformed(fmt::format("a run of {} frames with an event at frame {}", frames, frame));
  r.frames = static_cast<uint32_t>(frames);
  out = std::move(r);
  return true;
}

}  // namespace replay
