// tidewing: the game's desktop entry point. Parses the command line, sets up the engine and its modules,
// runs the game in a window or headless, and writes the run report.
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/core.h"
#include "frame_stats.h"

namespace {

struct Options {
  std::string dataDir;
  std::string assets;
  std::string windowed;
  bool fullscreen = false;
  bool mute = false;
  uint64_t seed = 1;
  bool headless = false;
  bool autoplay = false;
  double seconds = 0.0;
  bool fixedDt = false;
  std::string screenshot;
  std::string report;
  std::string level;
  std::string demo;
};

// Options whose feature has not landed in this build yet refuse clearly instead of being ignored.
int Refuse(const std::string& option, const std::string& why) {
  std::fprintf(stderr, "tidewing: %s is not available in this build: %s\n", option.c_str(), why.c_str());
  return 2;
}

bool WriteReport(const Options& o, const app::FrameStats& stats) {
  nlohmann::json report;
  report["seed"] = o.seed;
  report["frames"] = stats.frames();
  report["gameSeconds"] = engine::Time::timeAsDouble();
  report["runs"] = nlohmann::json::array();
  report["frameMs"] = {{"mean", stats.MeanMs()},
                       {"p50", stats.PercentileMs(0.50)},
                       {"p99", stats.PercentileMs(0.99)},
                       {"max", stats.MaxMs()}};
  report["allocationsPerFrame"] = stats.AllocationsPerFrame();
  report["peakRssMb"] = app::FrameStats::PeakRssMb();
  std::ofstream out(o.report);
  out << report.dump(2) << "\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "tidewing: could not write the report to %s\n", o.report.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App cli{"Tidewing: Air Combat - arcade air combat over the ocean"};
  cli.add_option("--data-dir", o.dataDir, "Folder for preferences, leaderboard and screenshots");
  cli.add_option("--assets", o.assets, "Folder of the game's assets (default: next to the executable)");
  cli.add_option("--windowed", o.windowed, "Window size, e.g. 1280x720");
  cli.add_flag("--fullscreen", o.fullscreen, "Start in full screen");
  cli.add_flag("--mute", o.mute, "Start with the sound off");
  cli.add_option("--seed", o.seed, "Seed of the random numbers, for repeatable runs");
  cli.add_flag("--headless", o.headless, "Run without a window");
  cli.add_flag("--autoplay", o.autoplay, "An autopilot flies, fires and goes through the menus");
  cli.add_option("--seconds", o.seconds, "Stop after this many seconds of game time");
  cli.add_flag("--fixed-dt", o.fixedDt, "Step at a fixed frame time of 1/60 s, as fast as possible");
  cli.add_option("--screenshot", o.screenshot, "Write a PNG of the last frame drawn before exit");
  cli.add_option("--report", o.report, "Write a JSON report of the runs and frame times");
  cli.add_option("--level", o.level, "Start this level at once (e.g. Level1)");
  cli.add_option("--demo", o.demo, "Show an engine demo scene instead of the game (render)");
  CLI11_PARSE(cli, argc, argv);

  if (!o.headless) return Refuse("the window", "rendering has not landed yet; use --headless");
  if (o.autoplay) return Refuse("--autoplay", "the autopilot has not landed yet");
  if (!o.screenshot.empty()) return Refuse("--screenshot", "rendering has not landed yet");
  if (!o.level.empty()) return Refuse("--level", "the levels have not landed yet");
  if (!o.demo.empty()) return Refuse("--demo", "no demo scenes in this build");
  if (!o.windowed.empty() || o.fullscreen) return Refuse("--windowed/--fullscreen", "rendering has not landed yet");
  if (!o.dataDir.empty()) return Refuse("--data-dir", "the preference store has not landed yet");
  if (o.mute) return Refuse("--mute", "audio has not landed yet");

  engine::EngineOptions eo;
  eo.fixedFrameTime = o.fixedDt;
  eo.seed = o.seed;
  engine::Engine engine(eo);

  app::FrameStats stats;
  double limit = o.seconds > 0 ? o.seconds : 0.0;
  while (!engine.quitRequested()) {
    stats.BeginFrame();
    engine.Frame();
    stats.EndFrame();
    if (limit > 0 && engine::Time::timeAsDouble() >= limit) break;
    if (limit <= 0 && o.headless && stats.frames() >= 1) break;  // nothing to play yet: one frame proves the loop
  }
  if (!o.report.empty() && !WriteReport(o, stats)) return 1;
  return 0;
}
