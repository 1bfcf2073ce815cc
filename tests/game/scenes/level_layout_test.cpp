#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/scenes/level_layout.h"

using namespace tidewing;

namespace {

const char* kValid = R"({
  "scene": "LevelX", "title": "Test", "number": 4, "price": 100,
  "playerSpawn": [0, 10, 0],
  "enemySpawns": [[10, 10, 10], [20, 10, 20], [30, 10, 30]],
  "islands": [{"model": "Island_0", "position": [0, 0, 0], "scale": 20}],
  "buildings": [{"model": "Building_0", "position": [5, 0, 5], "scale": [2, 20, 2]}]
})";

TEST(LevelLayout, ReadsAValidFile) {
  std::string error;
  auto l = ParseLevelLayout(kValid, "LevelX.json", error);
  ASSERT_TRUE(l) << error;
  EXPECT_EQ(l->sceneName, "LevelX");
  EXPECT_EQ(l->enemySpawns.size(), 3u);
  EXPECT_EQ(l->islands[0].scale, engine::Vector3(20.0f));
  EXPECT_TRUE(l->buildings[0].obstacle);
  EXPECT_FALSE(l->islands[0].obstacle);
}

TEST(LevelLayout, RejectsBrokenFilesWithOneLineNamingTheFileAndTheProblem) {
  struct Case {
    std::string from, to, message;
  };
  const Case cases[] = {
      {R"("playerSpawn": [0, 10, 0],)", "", "Level file LevelX.json: missing \"playerSpawn\""},
      {R"("enemySpawns": [[10, 10, 10], [20, 10, 20], [30, 10, 30]],)", R"("enemySpawns": [],)",
       "Level file LevelX.json: \"enemySpawns\" needs at least 1 points"},
      {R"([20, 10, 20])", R"([20, "x", 20])", "Level file LevelX.json: \"enemySpawns[1]\" must be an array of 3 numbers"},
      {R"("price": 100)", R"("price": -5)", "Level file LevelX.json: \"price\" must be at least 0"},
      {R"("scale": 20})", R"("scale": 0})", "Level file LevelX.json: \"islands[0]\" has a scale <= 0"},
      {R"("Island_0")", R"("../secret")", "Level file LevelX.json: \"islands[0]\" has a model name with a path in it"},
      {R"([0, 10, 0])", R"([0, 10, 9999])", "Level file LevelX.json: \"playerSpawn\" lies outside the play area"},
      {R"("scene": "LevelX",)", "", "Level file LevelX.json: missing or malformed \"scene\" (a text)"},
      {"{", "[", "Level file LevelX.json: not valid JSON"},
  };
  for (const auto& c : cases) {
    std::string text = kValid;
    size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    std::string error;
    EXPECT_FALSE(ParseLevelLayout(text, "LevelX.json", error));
    EXPECT_EQ(error, c.message);
  }
}

TEST(LevelLayout, ShippedLevelsAreValidAndDiffer) {
  std::vector<LevelLayout> levels;
  for (int i = 1; i <= 3; ++i) {
    std::string error;
    auto l = LoadLevelLayout(std::string(TIDEWING_SOURCE_DIR) + "/assets/levels/Level" + std::to_string(i) + ".json",
                             error);
    ASSERT_TRUE(l) << error;
    EXPECT_GE(l->enemySpawns.size(), 3u);
    EXPECT_FALSE(l->safePoints.empty());
    levels.push_back(*l);
  }
  EXPECT_EQ(levels[0].price, 0);
  EXPECT_GT(levels[1].price, 0);
  EXPECT_GT(levels[2].price, levels[1].price);
  EXPECT_LT(levels[0].buildings.size(), levels[2].buildings.size());
}

}  // namespace
