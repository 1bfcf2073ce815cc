// The game's entry point for the app: registers layers, tags, templates and scenes on the engine and starts the
// first scene; keeps the record of finished runs for the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace tidewing {

struct LaunchOptions {
  std::string startLevel;  // empty: the menu
  bool autoplay = false;
  // A recorded run is being played back: the autopilot, if any, leaves the controls to the recording.
  bool replaying = false;
  // Open the start scene (display set-up, logo, loading screen) before the menu; off: the menu at once.
  bool boot = false;
  // The frame-rate window starts shown (F3 toggles it).
  bool showFps = false;
  int shopPlane = -1;  // 0..9: open the plane shop on that plane
  // A menu screen to open once the menu is up ("levels", "settings", "error"; empty: the main menu).
  std::string menuScreen{};
};

// A scene that became active, and the game time (seconds) at which it did.
struct SceneRecord {
  std::string name;
  double at = 0.0;
};

struct RunRecord {
  std::string level;
  double seconds = 0.0;
  int kills = 0;
  int credits = 0;
  bool newHighScore = false;
  std::string cause = "none";  // what ended it (DeathCauseKey)
};

// Registers everything and loads the start scene, "Menu" or the start level. False when the start level does
// not exist.
bool Launch(engine::Engine& engine, const LaunchOptions& options);
// Every run booked since launch, in order.
const std::vector<RunRecord>& FinishedRuns();
void RecordFinishedRun(const RunRecord& run);
// The run in play, not booked yet (its credits 0; its cause "none", or what ended it while the death camera
// still shows it), when there is one: a report written while a run goes on lists it last.
std::optional<RunRecord> RunInProgress();
// Every scene that became active since launch, in order.
const std::vector<SceneRecord>& ActivatedScenes();
// The scene names of the levels found in assets/levels.
std::vector<std::string> LevelSceneNames();

}  // namespace tidewing
