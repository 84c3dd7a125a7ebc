// The command line: options, their limits and checks (CLI11), and the default data folder.
#include "engine/app/CommandLine.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <CLI/CLI.hpp>

#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebPage.h"
#endif

#ifndef SPINDREL_VERSION
#define SPINDREL_VERSION "0.0.0"
#endif

namespace eng::app {

namespace {

namespace fs = std::filesystem;

// Limits of the command line. A screen side beyond what any GL driver draws, a frame count past
// days of play or a scenario file of many megabytes is a typing mistake, not a request.
constexpr int kMaxScreenSide = 16384;
constexpr long kMaxFrames = 10'000'000;  // 46 hours at 60 frames a second
constexpr std::uintmax_t kMaxScenarioBytes = 1 << 20;

// The whole text is one decimal number in [lo, hi]; nothing before or after it.
template <class T>
bool WholeNumber(const std::string& text, T lo, T hi, T& out) {
  T v{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseScreen(const std::string& text, int& w, int& h) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return WholeNumber(text.substr(0, x), 1, kMaxScreenSide, w) && WholeNumber(text.substr(x + 1), 1, kMaxScreenSide, h);
}

// A language tag: a primary subtag of 2-3 letters, then subtags of 1-8 letters or digits
// ("ko", "en-US", "pt_BR").
bool IsLanguageTag(const std::string& tag) {
  size_t i = 0;
  while (i < tag.size() && std::isalpha(static_cast<unsigned char>(tag[i]))) ++i;
  if (i < 2 || i > 3) return false;
  while (i < tag.size()) {
    if (tag[i] != '-' && tag[i] != '_') return false;
    size_t j = ++i;
    while (j < tag.size() && std::isalnum(static_cast<unsigned char>(tag[j]))) ++j;
    if (j == i || j - i > 8) return false;
    i = j;
  }
  return true;
}

// A CLI11 check from a function that returns the reason a text is refused (empty: accepted).
// It has no name of its own: the option's value name alone is shown in --help.
CLI::Validator Check(std::function<std::string(const std::string&)> why) {
  return CLI::Validator([why = std::move(why)](std::string& v) { return why(v); }, std::string());
}

std::string DefaultDataDir() {
#ifdef __EMSCRIPTEN__
  return web::kDataDir;  // kept in the browser's IndexedDB (the page mounts it)
#endif
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "spindrel").string();
  if (const char* home = std::getenv("HOME"); home && *home)
    return (fs::path(home) / ".local" / "share" / "spindrel").string();
  return "spindrel-data";
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, Options& opt) {
  CLI::App cli{"Spindrel, a one-touch arcade game: tap to throw the ball across the turning road.", "spindrel"};
  // Plain value names and one line an option, as a Debian game's --help reads.
  cli.get_formatter()->column_width(24);
  cli.add_flag("--headless", opt.headless, "no window, no GL, no audio device; fixed 1/60 s frames");
  cli.add_flag("--offscreen", opt.offscreen, "draw with no window (software GL); fixed 1/60 s frames");
  cli.add_option("--data-dir", opt.dataDir, "folder of the saved values and the log")
      ->type_name("DIR")
      ->check(Check([](const std::string& v) { return v.empty() ? "the data folder needs a name" : std::string(); }));
  std::string seedText, framesText;
  auto* seed = cli.add_option("--seed", seedText, "seed of the random source, for repeatable runs")
      ->type_name("N")
      ->check(Check([](const std::string& v) {
        uint64_t s = 0;
        return WholeNumber<uint64_t>(v, 0, UINT64_MAX, s)
                   ? std::string()
                   : "expected a whole number 0.." + std::to_string(UINT64_MAX) + ", got '" + v + "'";
      }));
  cli.add_option("--lang", opt.lang, "language instead of the system's (ko, en)")
      ->type_name("CODE")
      ->check(Check([](const std::string& v) {
        return IsLanguageTag(v) ? std::string() : "expected a language tag like ko or en-US, got '" + v + "'";
      }));
  cli.add_option("--screen", opt.screen, "screen size off-screen and headless (720x1280)")
      ->type_name("WxH")
      ->check(Check([](const std::string& v) {
        int w = 0, h = 0;
        return ParseScreen(v, w, h)
                   ? std::string()
                   : "expected WIDTHxHEIGHT, each 1.." + std::to_string(kMaxScreenSide) + ", got '" + v + "'";
      }));
  cli.add_option("--scenario", opt.scenario, "run a scenario file and exit with its status")
      ->type_name("FILE")
      ->check(Check([](const std::string& v) -> std::string {
        std::error_code ec;
        const auto st = fs::status(v, ec);
        if (v.empty() || ec || !fs::exists(st)) return "no scenario file '" + v + "'";
        if (!fs::is_regular_file(st)) return "'" + v + "' is not a regular file";
        const auto size = fs::file_size(v, ec);
        if (ec || size > kMaxScenarioBytes)
          return "'" + v + "' is larger than " + std::to_string(kMaxScenarioBytes) + " bytes, too large for a scenario";
        return {};
      }));
  cli.add_option("--frames", framesText, "run this many frames, then exit")
      ->type_name("N")
      ->check(Check([](const std::string& v) {
        long f = 0;
        return WholeNumber<long>(v, 0, kMaxFrames, f)
                   ? std::string()
                   : "expected a whole number 0.." + std::to_string(kMaxFrames) + ", got '" + v + "'";
      }));
  cli.add_option("--screenshot", opt.screenshot, "write the last drawn frame to a PNG file at exit")
      ->type_name("FILE");
  // One value an occurrence, every occurrence kept: "--outside a=1 --outside b=2".
  cli.add_option("--outside", opt.outside, "a local service's behaviour (ads.mode=skip); repeatable")
      ->type_name("NAME=VALUE")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cli.add_flag("--fps", opt.fps, "show the frame-rate overlay over the play scene");
  cli.add_flag("--real-clock", opt.realClock,
               "a scenario in a window or page runs frames of real length, paced as play is (not fixed 1/60 s)");
  cli.set_help_flag("-h,--help", "print this help and exit");
  cli.set_version_flag("--version", std::string("spindrel ") + SPINDREL_VERSION +
                                        "\nCopyright (C) 2026-2027 The Spindrel developers."
                                        "\nFree software: the code under the MIT licence, the assets under CC BY 4.0.",
                       "print the version and the licence and exit");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = cli.exit(e);
    return code == 0 ? 0 : 2;
  }
  opt.seedGiven = seed->count() > 0;
  // The checks above accepted these texts, so the conversions cannot fail.
  if (opt.seedGiven) WholeNumber<uint64_t>(seedText, 0, UINT64_MAX, opt.seed);
  if (!framesText.empty()) WholeNumber<long>(framesText, 0, kMaxFrames, opt.frames);
  ParseScreen(opt.screen, opt.screenW, opt.screenH);
  if (opt.dataDir.empty()) opt.dataDir = DefaultDataDir();
  if (opt.offscreen) opt.headless = false;
  return std::nullopt;
}

}  // namespace eng::app
