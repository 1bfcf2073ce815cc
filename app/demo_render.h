// The render demo (`tidewing --demo render`): the ocean, an island with buildings, a skinned fighter and a
// burst of particles, seen from the level camera's angle. The benchmark builds its busy frame with the same
// code.
#pragma once

#include <string>

namespace app {

struct RenderDemoOptions {
  int width = 1280;
  int height = 720;
  bool fullScreen = false;
  bool hidden = false;     // never show the window (screenshots in scripts)
  double seconds = 0.0;    // stop after this much game time; 0 runs until the window closes
  bool fixedDt = false;    // frames of exactly 1/60 s
  bool busy = false;       // the benchmark's load: 5 planes, 200 bullets, 20 effects, a full level
  std::string screenshot;  // PNG of the last frame drawn
};

// Builds the demo scene into the active scene of the running engine (also without a window).
void BuildRenderDemoScene(bool busy);

// Opens a window, runs the scene and returns the process exit code.
int RunRenderDemo(const RenderDemoOptions& options);
// The same, reading --windowed WxH, --fullscreen, --hidden, --seconds S, --fixed-dt, --busy and
// --screenshot FILE from the command line (other arguments are ignored).
int RunRenderDemo(int argc, char** argv);

}  // namespace app
