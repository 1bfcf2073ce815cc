// tidewing: the game's desktop entry point.
#include <cstdio>

#include <CLI/CLI.hpp>

#include "engine/core/core.h"

int main(int argc, char** argv) {
  CLI::App app{"Tidewing: Air Combat"};
  bool headless = false;
  double seconds = 0.0;
  app.add_flag("--headless", headless, "Run without a window");
  app.add_option("--seconds", seconds, "Stop after this many seconds of game time");
  CLI11_PARSE(app, argc, argv);
  engine::Engine engine;
  engine.Run(seconds > 0 ? seconds : 1.0);
  return 0;
}
