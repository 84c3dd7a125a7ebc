#pragma once
// What the game tells its web page (web/spindrel.js), and the page's fixed places. Web builds
// only; main thread.

namespace eng::web {

/// The data folder: mounted on IndexedDB by the page before main, read back from it first.
inline constexpr const char* kDataDir = "/data";

/// The first frame was drawn (the page hides its progress bar and notes the time).
void FirstFrameDrawn();
/// A loop turn ended after `workMs` of work; its saved values are committed, so the page copies
/// the data folder to IndexedDB now if anything in it changed.
void FrameDone(double workMs);
/// The run ended with this exit status (a scenario's result, 2 for bad input).
void Exited(int status);

}  // namespace eng::web
