// The game loop's promise: once warmed up, steady play makes no heap allocation on the main thread. A short
// headless autoplay (boot, menu, the level's load and half a minute of fighting) must report none.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"

namespace {

TEST(SteadyPlay, AllocatesNothingOnTheMainThread) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "sanitizer builds allocate every object and routine from the heap";
#else
  test::TempDir dir;
  const std::filesystem::path report = dir / "report.json";
  std::string command = std::string(TIDEWING_EXE) + " --headless --autoplay --fixed-dt --seconds 40 --seed 4" +
                        " --data-dir " + (dir / "data").string() + " --report " + report.string() +
                        " 2>/dev/null >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(report);
  nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(r.is_object());
  // The level was loaded and flown (its load kept apart), and not a single allocation came after the warm-up.
  EXPECT_GT(r["loadFrames"]["frames"].get<int>(), 0);
  EXPECT_GE(r["frames"].get<int>(), 2400);
  EXPECT_EQ(r["allocationsPerFrame"].get<double>(), 0.0) << r.dump(2);
#endif
}

}  // namespace
