// Plays replay files headless and checks that each scores what it recorded: the same metres,
// coins and length. replay_check FILE... exits 0 when every file plays back to its result,
// 1 when one does not, 2 when one cannot be read.
#include <cstdio>
#include <string>

#include "game/ReplayPlayer.h"
#include "replay/ReplayStore.h"

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string bytes, why;
    if (!replay::ReplayStore::ReadFile(argv[i], bytes, why)) {
      std::fprintf(stderr, "%s: %s\n", argv[i], why.c_str());
      status = 2;
      continue;
    }
    const replay::PlayResult p = replay::PlayReplayHeadless(bytes);
    if (!p.ok) {
      std::fprintf(stderr, "%s: refused: %s\n", argv[i], p.why.c_str());
      status = 2;
      continue;
    }
    const replay::RunRecord& r = p.record;
    const bool same = p.metres == r.metres && p.coins == r.coins && p.frames == r.frames;
    std::printf("%s: %s: recorded %d m, %d coins, %u frames; played %d m, %d coins, %u frames (%zu inputs, %zu bytes)\n",
                argv[i], same ? "same" : "DIFFERENT", r.metres, r.coins, r.frames, p.metres, p.coins, p.frames,
                r.events.size(), bytes.size());
    if (!same && status == 0) status = 1;
  }
  return status;
}
