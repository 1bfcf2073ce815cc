// tidewing: the game's desktop entry point. Parses the command line, sets up the engine and its modules,
// runs the game in a window or headless, and writes the run report.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <filesystem>
#include <string>

#include <malloc.h>
#include <stdlib.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/input/replay.h"
#include "engine/io/io.h"
#include "engine/render/render.h"
#include "engine/services/services.h"
#include "engine/services/opener.h"
#include "engine/ui/ui.h"
#include "demo_render.h"
#include "frame_stats.h"
#include "game/core/game_settings.h"
#include "game/game.h"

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
  int shop = -1;
  std::string demo;
  std::string record;
  std::string replay;
  bool skipBoot = false;
  bool fps = false;
  std::string display;
  int fpsCap = -1;  // -1: the player's setting
  bool offline = false;
  bool noAds = false;
  std::string menuScreen;
};

// Bumped whenever a change makes old recordings play differently.
constexpr const char* kReplayBuild = "tidewing-1";

std::string ReadPrefsForReplay() {
  std::optional<std::string> text = engine::ReadFile(engine::DataFolder::PathFor(engine::Preferences::kFileName));
  if (!text) return "{}";
  // One line: the header keeps one value per line.
  nlohmann::json prefs = nlohmann::json::parse(*text, nullptr, false);
  return prefs.is_object() ? prefs.dump() : "{}";
}

// A replay plays in a folder of its own, from the preferences it was recorded with, so that it neither reads
// nor changes the player's progress.
std::optional<std::filesystem::path> MakeReplayDataFolder(const engine::Replay& replay) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "tidewing-replay-XXXXXX").string();
  if (ec || !mkdtemp(pattern.data())) return std::nullopt;
  std::filesystem::path folder(pattern);
  std::string prefs = replay.Header("prefs");
  if (prefs.empty()) prefs = "{}";
  if (!engine::WriteFileAtomically(folder / engine::Preferences::kFileName, prefs)) return std::nullopt;
  return folder;
}

bool WriteReport(const Options& o, const app::FrameStats& stats, double firstFrameSeconds) {
  nlohmann::json report;
  report["seed"] = o.seed;
  report["frames"] = stats.frames();
  report["gameSeconds"] = engine::Time::timeAsDouble();
  report["runs"] = nlohmann::json::array();
  std::vector<tidewing::RunRecord> runs = tidewing::FinishedRuns();
  if (std::optional<tidewing::RunRecord> current = tidewing::RunInProgress()) runs.push_back(*current);
  for (const tidewing::RunRecord& run : runs) {
    report["runs"].push_back({{"level", run.level},
                              {"seconds", run.seconds},
                              {"kills", run.kills},
                              {"credits", run.credits},
                              {"newHighScore", run.newHighScore},
                              {"cause", run.cause}});
  }
  report["frameMs"] = {{"mean", stats.MeanMs()},
                       {"p50", stats.PercentileMs(0.50)},
                       {"p99", stats.PercentileMs(0.99)},
                       {"max", stats.MaxMs()}};
  report["scenes"] = nlohmann::json::array();
  for (const tidewing::SceneRecord& scene : tidewing::ActivatedScenes()) {
    report["scenes"].push_back({{"name", scene.name}, {"at", std::round(scene.at * 1000.0) / 1000.0}});
  }
  report["longestFrameMs"] = stats.LongestFrameMs();
  // From the process's start to the end of its first frame (drawn and shown when there is a window).
  report["firstFrameSeconds"] = std::round(firstFrameSeconds * 1000.0) / 1000.0;
  report["allocationsPerFrame"] = stats.AllocationsPerFrame();
  // The C libraries' own, apart (null where they are not counted: sanitizer builds).
  report["mallocsPerFrame"] = app::CountsMallocs() ? nlohmann::json(stats.MallocsPerFrame()) : nlohmann::json();
  report["loadFrames"] = {{"frames", stats.LoadFrames()}, {"allocations", stats.LoadAllocations()}};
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

// "WxH" with nothing before, between or after the two numbers.
bool ParseSize(const std::string& text, int* w, int* h) {
  int consumed = 0;
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  if (std::sscanf(text.c_str(), "%5dx%5d%n", w, h, &consumed) != 2) return false;
  if (static_cast<size_t>(consumed) != text.size()) return false;
  size_t x = text.find('x');
  return x + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[x + 1]));
}

// Checks what the parser cannot: prints why and gives false for a value that would run for ever or write
// somewhere unexpected.
bool CheckOptions(const Options& o, bool secondsGiven) {
  if (secondsGiven && !(std::isfinite(o.seconds) && o.seconds > 0.0)) {
    std::fprintf(stderr, "tidewing: --seconds wants a positive number of seconds, not %g\n", o.seconds);
    return false;
  }
  int w = 0, h = 0;
  if (!o.windowed.empty() &&
      (!ParseSize(o.windowed, &w, &h) || w < 160 || h < 120 || w > 16384 || h > 16384)) {
    std::fprintf(stderr, "tidewing: --windowed wants a size like 1280x720 (160x120 to 16384x16384), not \"%s\"\n",
                 o.windowed.c_str());
    return false;
  }
  if (!o.screenshot.empty()) {
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(o.screenshot, ec);
    if (ec || !file.has_filename() || std::filesystem::is_directory(file, ec)) {
      std::fprintf(stderr, "tidewing: --screenshot wants a file name, not \"%s\"\n", o.screenshot.c_str());
      return false;
    }
    if (!std::filesystem::is_directory(file.parent_path(), ec)) {
      std::fprintf(stderr, "tidewing: --screenshot: the folder \"%s\" does not exist\n",
                   file.parent_path().string().c_str());
      return false;
    }
  }
  return true;
}

// The command line's options into `o`; returns the --seconds option, whose presence CheckOptions needs.
CLI::Option* AddOptions(CLI::App& cli, Options& o) {
  cli.add_option("--data-dir", o.dataDir, "Folder for preferences, leaderboard and screenshots");
  cli.add_option("--assets", o.assets, "Folder of the game's assets (default: next to the executable)");
  cli.add_option("--windowed", o.windowed, "Window size, e.g. 1280x720");
  cli.add_flag("--fullscreen", o.fullscreen, "Start in full screen");
  cli.add_flag("--mute", o.mute, "Start with the sound off");
  cli.add_option("--seed", o.seed, "Seed of the random numbers, for repeatable runs");
  cli.add_flag("--headless", o.headless, "Run without a window");
  cli.add_flag("--autoplay", o.autoplay, "An autopilot flies, fires and goes through the menus");
  CLI::Option* seconds = cli.add_option("--seconds", o.seconds, "Stop after this many seconds of game time (paused time included)");
  cli.add_flag("--fixed-dt", o.fixedDt, "Step at a fixed frame time of 1/60 s, as fast as possible");
  cli.add_option("--screenshot", o.screenshot, "Write a PNG of the last frame drawn before exit");
  cli.add_option("--report", o.report, "Write a JSON report of the runs and frame times");
  cli.add_option("--level", o.level, "Start this level at once (e.g. Level1)");
  cli.add_option("--shop", o.shop, "Open the plane shop on plane N (0 to 9) at once")->check(CLI::Range(0, 9));
  cli.add_flag("--offline", o.offline, "No games service: signing in fails, a high score waits for the next launch");
  cli.add_flag("--no-ads", o.noAds, "Show no ads");
  cli.add_option("--demo", o.demo, "Show an engine demo scene instead of the game (render)");
  cli.add_option("--fps-cap", o.fpsCap, "Hold the window to at most N frames a second (0: no cap) for this launch")
      ->check(CLI::Range(0, 1000));
  cli.add_option("--record", o.record, "Write the input of every frame to FILE, to replay the run");
  cli.add_option("--replay", o.replay, "Play a recorded run back from FILE (its seed, level and preferences)")
      ->excludes("--record");
  cli.add_flag("--skip-boot", o.skipBoot, "Open the menu at once, without the logo and the loading screen");
  cli.add_flag("--fps", o.fps, "Show the frame-rate window (F3 toggles it)");
  cli.add_option("--display", o.display,
                 "Simulate a phone screen of this size, e.g. 2400x1080 (shown fitted into the window)");
  cli.add_option("--menu-screen", o.menuScreen, "Open this menu screen at start: levels, settings, error")
      ->check(CLI::IsMember({"main", "levels", "settings", "error"}));
  return seconds;
}

// --replay: the recording, with the seed, level, screen and preferences it was made with taken into `o` and
// a temporary data folder of its own. Returns the exit code when it cannot be used, else 0.
int LoadReplay(Options& o, std::optional<engine::Replay>& replay, std::filesystem::path& replayFolder) {
  std::string error;
  replay = engine::Replay::Load(o.replay, &error);
  if (replay && replay->Header("build") != kReplayBuild) {
    error = "the replay " + o.replay + " was recorded by another version of the game (" +
            replay->Header("build") + ", this is " + kReplayBuild + ")";
    replay.reset();
  }
  unsigned long long seed = 0;
  if (replay && std::sscanf(replay->Header("seed").c_str(), "%llu", &seed) != 1) {
    error = "the replay " + o.replay + " is damaged (no seed)";
    replay.reset();
  }
  if (!replay) {
    std::fprintf(stderr, "tidewing: %s\n", error.c_str());
    return 2;
  }
  o.seed = seed;
  o.level = replay->Header("level");
  o.autoplay = replay->Header("autoplay") == "1";
  // Recordings from before the boot have no "boot" line and started at the menu.
  o.skipBoot = replay->Header("boot") != "1";
  if (o.windowed.empty()) o.windowed = replay->Header("screen");
  std::optional<std::filesystem::path> folder = MakeReplayDataFolder(*replay);
  if (!folder) {
    std::fprintf(stderr, "tidewing: no temporary folder for the replay could be made\n");
    return 1;
  }
  replayFolder = *folder;
  o.dataDir = replayFolder.string();
  return 0;
}

// --demo: an engine demo scene instead of the game.
int RunDemo(const Options& o) {
  if (o.demo != "render") {
    std::fprintf(stderr, "tidewing: unknown demo \"%s\" (known: render)\n", o.demo.c_str());
    return 2;
  }
  app::RenderDemoOptions demo;
  if (!o.windowed.empty()) ParseSize(o.windowed, &demo.width, &demo.height);
  demo.fullScreen = o.fullscreen;
  demo.seconds = o.seconds;
  demo.fixedDt = o.fixedDt;
  demo.screenshot = o.screenshot;
  if (!o.assets.empty()) engine::Resources::SetAssetFolder(o.assets);
  return app::RunRenderDemo(demo);
}

// The window --display, --windowed and --fullscreen ask for; a simulated phone screen is set up here too.
// False (after the message) for a size that cannot be used.
bool WindowFromOptions(const Options& o, engine::render::WindowOptions& window) {
  int displayWidth = 0, displayHeight = 0;
  if (!o.display.empty()) {
    char tail = 0;
    if (std::sscanf(o.display.c_str(), "%dx%d%c", &displayWidth, &displayHeight, &tail) != 2 ||
        displayWidth < 160 || displayHeight < 120 || displayWidth > 16384 || displayHeight > 16384) {
      std::fprintf(stderr, "tidewing: --display wants a screen size like 2400x1080, not \"%s\"\n",
                   o.display.c_str());
      return false;
    }
    // The phone's screen shrunk to fit a 1280 x 720 window, unless --windowed says otherwise; the phone's
    // full-screen request must not take over the desktop.
    double fit = std::min({1.0, 1280.0 / displayWidth, 720.0 / displayHeight});
    window.width = std::max(160, static_cast<int>(std::lround(displayWidth * fit)));
    window.height = std::max(120, static_cast<int>(std::lround(displayHeight * fit)));
    window.honourFullScreenRequests = false;
  }
  if (!o.windowed.empty()) {
    int w = 0, h = 0;
    if (!ParseSize(o.windowed, &w, &h)) {
      std::fprintf(stderr, "tidewing: --windowed wants a size like 1280x720, not \"%s\"\n", o.windowed.c_str());
      return false;
    }
    window.width = w;
    window.height = h;
    window.honourFullScreenRequests = false;
  }
  window.fullScreen = o.fullscreen;
  // The game reads frames only at the end of a frame (--screenshot, the share button).
  window.drawToWindow = true;
  // A phone's density: the game reads it like a phone's screen.
  if (displayWidth > 0) engine::Screen::SetSimulatedDisplay(displayWidth, displayHeight, 420.0f, !o.headless);
  return true;
}

// The data and asset folders; false (after the message) when the assets are missing.
bool SetFolders(const Options& o) {
  if (!o.dataDir.empty()) engine::DataFolder::Set(o.dataDir);
  if (!o.assets.empty()) engine::Resources::SetAssetFolder(o.assets);
  if (!std::filesystem::is_directory(engine::Resources::AssetFolder())) {
    std::fprintf(stderr, "tidewing: the assets folder %s does not exist (build the project, or pass --assets)\n",
                 engine::Resources::AssetFolder().string().c_str());
    return false;
  }
  return true;
}

// --record: the recorder, started with the header a replay needs; null (after the message) on failure.
std::unique_ptr<engine::InputRecorder> StartRecording(engine::Engine& engine, const Options& o) {
  std::string error;
  auto recorder = std::make_unique<engine::InputRecorder>();
  const engine::InputState& input = engine.GetSubsystem<engine::InputSystem>().state();
  std::map<std::string, std::string> header{
      {"build", kReplayBuild},
      {"seed", std::to_string(o.seed)},
      {"level", o.level},
      {"autoplay", o.autoplay ? "1" : "0"},
      {"boot", o.level.empty() && !o.skipBoot ? "1" : "0"},
      {"screen", std::to_string(input.screenWidth()) + "x" + std::to_string(input.screenHeight())},
      {"prefs", ReadPrefsForReplay()}};
  if (!recorder->Start(engine, o.record, header, &error)) {
    std::fprintf(stderr, "tidewing: %s\n", error.c_str());
    return nullptr;
  }
  return recorder;
}

// The game itself: services, the launch and the player's settings. False when the start level is unknown.
bool LaunchGame(engine::Engine& engine, const Options& o, bool replaying) {
  tidewing::LaunchOptions launch;
  launch.startLevel = o.level;
  launch.shopPlane = o.shop;
  launch.autoplay = o.autoplay;
  launch.menuScreen = o.menuScreen;
  launch.replaying = replaying;
  launch.boot = o.level.empty() && !o.skipBoot;
  launch.showFps = o.fps;
  engine::services::DesktopOptions services;
  services.offline = o.offline;
  services.ads = !o.noAds;
  services.autoCloseAds = o.autoplay;
  services.openFolders = !o.headless && !replaying;
  engine.GetSubsystem<engine::services::Services>().Configure(services);
  if (!tidewing::Launch(engine, launch)) return false;
  tidewing::GameSettings::Apply();
  if (o.fpsCap >= 0) tidewing::GameSettings::OverrideFrameCap(o.fpsCap);
  return true;
}

// Frames until the engine quits or --seconds has passed, timed into `stats`. Returns the seconds from the
// process start to the end of the first frame.
double RunFrames(engine::Engine& engine, const Options& o, app::FrameStats& stats) {
  // The frame cap holds a real-time run in a window (or headless when asked for); --fixed-dt runs flat out.
  bool paced = !o.fixedDt && (!o.headless || o.fpsCap >= 0);
  engine::FramePacer pacer;
  long long activations = engine.sceneActivations();
  bool sceneWasNew = false;
  double firstFrameSeconds = -1.0;
  while (!engine.quitRequested()) {
    stats.BeginFrame();
    engine.Frame();
    // A frame with a scene load under way, the frame that activates it and the new scene's first frame
    // (starts, first uploads) are load work, not steady play.
    const bool activated = engine.sceneActivations() != activations;
    activations = engine.sceneActivations();
    stats.EndFrame(activated || sceneWasNew || engine.loadPending());
    sceneWasNew = activated;
    if (firstFrameSeconds < 0.0) firstFrameSeconds = app::FrameStats::SecondsSinceProcessStart();
    if (paced) pacer.Wait();
    // Paused time counts too, so a run held on a popup still ends.
    if (o.seconds > 0 && engine::Time::unscaledTime() >= o.seconds) break;
  }
  return firstFrameSeconds;
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks (decoded images, the GL driver's texture and buffer storage) are mapped one by one and go back
  // to the system when freed, instead of staying in a heap that only grows; threads share two arenas.
  mallopt(M_MMAP_THRESHOLD, 512 * 1024);
  mallopt(M_ARENA_MAX, 2);
  Options o;
  CLI::App cli{"Tidewing: Air Combat - arcade air combat over the ocean"};
  CLI::Option* secondsOption = AddOptions(cli, o);
  CLI11_PARSE(cli, argc, argv);
  if (!CheckOptions(o, secondsOption->count() > 0)) return 2;

  std::optional<engine::Replay> replay;
  std::filesystem::path replayFolder;
  if (!o.replay.empty()) {
    if (int code = LoadReplay(o, replay, replayFolder)) return code;
  }
  if (!o.demo.empty()) return RunDemo(o);

  engine::render::WindowOptions window;
  if (!WindowFromOptions(o, window)) return 2;
  if (!SetFolders(o)) return 1;

  engine::EngineOptions eo;
  eo.fixedFrameTime = o.fixedDt;
  eo.seed = o.seed;
  // Recordings and replays need scenes to appear on the same frame every time.
  eo.deterministicLoads = o.fixedDt || !o.record.empty() || replay.has_value();
  engine::Engine engine(eo);
  if (!o.headless && !engine::render::OpenWindow(window)) {
    std::fprintf(stderr, "tidewing: no window could be opened; run with --headless to play without one\n");
    return 1;
  }
  engine.GetSubsystem<engine::InputSystem>();
  engine.GetSubsystem<engine::ui::UISystem>();
  // Links from the menu open in the desktop's browser only when someone sits at a window.
  if (!o.headless) engine::services::SetLinkOpener(std::make_shared<engine::services::DesktopLinkOpener>());
  engine::AudioListener::SetMuted(o.mute);
  engine::ScreenCapture::SetFolder(engine::DataFolder::Path());
  std::unique_ptr<engine::InputRecorder> recorder;
  if (!o.record.empty()) {
    recorder = StartRecording(engine, o);
    if (!recorder) return 1;
  }
  std::unique_ptr<engine::InputReplayer> replayer;
  if (replay) {
    replayer = std::make_unique<engine::InputReplayer>(std::move(*replay));
    replayer->Install(engine);
  }
  if (!LaunchGame(engine, o, replayer != nullptr)) return 2;

  app::FrameStats stats;
  double firstFrameSeconds = RunFrames(engine, o, stats);
  app::TraceAllocations(false);
  if (!o.screenshot.empty()) {
    // The capture is written once the next frame has been drawn.
    engine::ScreenCapture::CaptureScreenshot(std::filesystem::absolute(o.screenshot));
    engine.Frame();
  }
  if (recorder && !recorder->Finish()) return 1;
  if (!o.report.empty() && !WriteReport(o, stats, firstFrameSeconds)) return 1;
  if (!replayFolder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(replayFolder, ec);
  }
  return 0;
}
