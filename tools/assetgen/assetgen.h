// assetgen: draws, models and synthesises every texture, model, sound and music track of the game from code.
// Deterministic: the same build writes the same bytes on every run; nothing is downloaded or read but a font.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace assetgen {

struct Context {
  std::filesystem::path outDir;
  std::filesystem::path fontDir;
  std::filesystem::path File(const std::string& relative) const { return outDir / relative; }
};

// One output file. `resource` is the path the game loads (no extension), `file` the written file.
struct AssetJob {
  std::string resource;
  std::string file;
  float cost = 1.0f;  // rough relative run time, so the slow jobs start first
  std::function<bool(const Context&, std::string* error)> run;
};

struct Options {
  std::filesystem::path outDir;
  std::filesystem::path fontDir = "/usr/share/fonts/truetype/dejavu";
  int jobs = 0;                   // worker threads; 0 = one per core
  std::vector<std::string> only;  // resource path prefixes; empty = everything
  bool verbose = false;           // one line per asset with its run time
};

// Every asset the game uses, in a fixed order.
std::vector<AssetJob> AllAssets();

// Runs the selected jobs on a thread pool; logs one line per failure and a summary. Returns the failure
// count.
int Generate(const Options& options, std::ostream& log);

}  // namespace assetgen
