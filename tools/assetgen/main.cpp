// Command line of the asset generator: `assetgen --out DIR [--jobs N] [--only PREFIX,...] [--font-dir DIR]`.
#include <iostream>
#include <string>

#include "tools/assetgen/assetgen.h"

namespace {

// The stream is a parameter so that requested help goes to stdout and help after an error to
// stderr.
void Usage(std::ostream& out) {
  out << "usage: assetgen --out DIR [--jobs N] [--only PREFIX[,PREFIX...]] [--font-dir DIR] [--verbose] "
         "[--list]\n"
         "  --out DIR       folder that receives the generated assets\n"
         "  --jobs N        worker threads (default: one per core)\n"
         "  --only P,...    only the assets whose resource path starts with one of the prefixes\n"
         "  --font-dir DIR  folder holding DejaVuSans-Bold.ttf (for the logo)\n"
         "  --verbose       print the run time of every asset\n"
         "  --list          print every resource path and file, then exit\n";
}

std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  // Empty items are dropped, so "a,,b" gives a and b. On the last item `comma` is set to the size,
  // and `start` then passes it and ends the loop.
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    if (comma > start) out.push_back(s.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  assetgen::Options options;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Captures `i` by reference, so taking a value also moves the loop past it. When no argument
    // follows, it returns false and the option falls through to the error branch at the end.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--out" && value(&v)) {
      options.outDir = v;
    } else if (arg == "--jobs" && value(&v)) {
      // std::stoi throws both for text without a leading number and for values out of int range.
      try {
        options.jobs = std::stoi(v);
      } catch (...) {
        std::cerr << "assetgen: --jobs needs a number\n";
        return 2;
      }
    } else if (arg == "--only" && value(&v)) {
      options.only = SplitList(v);
    } else if (arg == "--font-dir" && value(&v)) {
      options.fontDir = v;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage(std::cout);
      return 0;
    } else {
      std::cerr << "assetgen: unknown or incomplete option " << arg << "\n";
      Usage(std::cerr);
      return 2;
    }
  }
  // Comes before the check for --out, so listing needs no output folder.
  if (list) {
    for (const assetgen::AssetJob& job : assetgen::AllAssets())
      std::cout << job.resource << "\t" << job.file << "\n";
    return 0;
  }
  if (options.outDir.empty()) {
    Usage(std::cerr);
    return 2;
  }
  // Exit code 1 means generation reported a nonzero result; 2 is kept for command line errors.
  return assetgen::Generate(options, std::cout) == 0 ? 0 : 1;
}
