/*
 * Checks how level files become LevelLayout values: what a valid text yields, which message a
 * broken one gives, which defaults fill the gaps and how a folder of files is listed. Apart from
 * the shipped levels, the tests start from one valid text, kValid, and swap pieces of it by exact
 * search. ParseLevelLayout needs only the text and a file name for its messages, while the shipped
 * levels and the listing are read from disk. The listing test changes the global asset folder and
 * has to put it back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "game/scenes/level_layout.h"
#include "tests/support/temp_dir.h"

using namespace tidewing;

namespace {

// Builds long lists for the limit checks: 3 spawns and 62 repeated ones make 65, one more than the
// 64 allowed. The caller puts the separators into the item itself.
std::string Repeat(const std::string& item, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += item;
  return out;
}

// The other tests search this text for exact pieces, so a change in its spacing, order or numbers
// can break them. It holds both forms of scale, one number and three, and both forms of turret, a
// bare point and an object.
const char* kValid = R"({
  "scene": "LevelX", "title": "Test", "number": 4, "price": 100,
  "playerSpawn": [0, 10, 0],
  "enemySpawns": [[10, 10, 10], [20, 10, 20], [30, 10, 30]],
  "islands": [{"model": "Island_0", "position": [0, 0, 0], "scale": 20}],
  "buildings": [{"model": "Building_0", "position": [5, 0, 5], "scale": [2, 20, 2]}],
  "turrets": [[1, 2, 3], {"position": [4, 5, 6], "targets": ["Enemy", "Player"]}]
})";

TEST(LevelLayout, ReadsAValidFile) {
  std::string error;
  auto l = ParseLevelLayout(kValid, "LevelX.json", error);
  ASSERT_TRUE(l) << error;
  EXPECT_EQ(l->sceneName, "LevelX");
  EXPECT_EQ(l->enemySpawns.size(), 3u);
  // A single number for the scale applies to all three axes.
  EXPECT_EQ(l->islands[0].scale, engine::Vector3(20.0f));
  // The file says nothing about obstacles, so these are the defaults: a building is one, an island
  // is not.
  EXPECT_TRUE(l->buildings[0].obstacle);
  EXPECT_FALSE(l->islands[0].obstacle);
  // A turret given as a point attacks the player; one given as an object names its targets.
  ASSERT_EQ(l->turrets.size(), 2u);
  EXPECT_EQ(l->turrets[0].position, engine::Vector3(1, 2, 3));
  EXPECT_EQ(l->turrets[0].targets, std::vector<std::string>{"Player"});
  EXPECT_EQ(l->turrets[1].position, engine::Vector3(4, 5, 6));
  // The extra parentheses keep the comma between the two tags from splitting the macro's
  // arguments. The one-tag list above has no comma and needs none.
  EXPECT_EQ(l->turrets[1].targets, (std::vector<std::string>{"Enemy", "Player"}));
}

TEST(LevelLayout, RejectsBrokenFilesWithOneLineNamingTheFileAndTheProblem) {
  struct Case {
    // The first place where from occurs in kValid is replaced by to, and an empty to removes the
    // field. The message must match in full, so any change of wording in the parser has to be
    // repeated here.
    std::string from, to, message;
  };
  // Each entry breaks one thing, so it is clear which check must answer. The numbers often lie
  // just past a limit, such as 257 safe points where 256 are allowed, or are huge ones like 1e300
  // that are still valid JSON.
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
      // Values that used to be taken and made a run that never ends, or replaced the game's own scenes.
      {R"("scale": 20})", R"("scale": 20, "yaw": 1e300})", "Level file LevelX.json: \"islands[0].yaw\" must be a number in [-3600, 3600]"},
      {R"("scale": 20})", R"("scale": 1e300})", "Level file LevelX.json: \"islands[0]\" has a scale above 1000"},
      {R"("price": 100,)", R"("price": 100, "halfSize": [1e300, 200],)",
       "Level file LevelX.json: \"halfSize\" must be larger than 10 and at most 5000 on both axes"},
      {R"("price": 100,)", R"("price": 100, "ceiling": 1e300,)", "Level file LevelX.json: \"ceiling\" must be a number in (1, 1000]"},
      {R"([0, 0, 0])", R"([0, 0, -1e300])", "Level file LevelX.json: \"islands[0].position\" holds a number that is not finite or beyond 10000"},
      {R"("LevelX")", R"("Menu")", "Level file LevelX.json: the scene name \"Menu\" is one the game uses itself"},
      {R"("LevelX")", R"("LoadingScene")", "Level file LevelX.json: the scene name \"LoadingScene\" is one the game uses itself"},
      {R"([30, 10, 30]])", "[30, 10, 30]" + Repeat(", [1, 10, 1]", 62) + "]",
       "Level file LevelX.json: \"enemySpawns\" holds 65 entries, at most 64 are allowed"},
      {R"("price": 100,)", R"("price": 100, "safePoints": [)" + Repeat("[1, 1, 1], ", 256) + "[1, 1, 1]],",
       "Level file LevelX.json: \"safePoints\" holds 257 entries, at most 256 are allowed"},
      {R"("targets": ["Enemy", "Player"])", R"("targets": ["Enemy", 7])",
       "Level file LevelX.json: \"turrets[1].targets\" must be a list of tags"},
      {R"({"position": [4, 5, 6],)", R"({"at": [4, 5, 6],)", "Level file LevelX.json: \"turrets[1]\" needs a \"position\""},
      // The look: a sky that would hide the sea in haze or point the sun from below, a texture outside Textures/.
      {R"("price": 100,)", R"("price": 100, "sky": {"hazeStart": 300, "hazeEnd": 200},)",
       "Level file LevelX.json: \"sky.hazeEnd\" must lie beyond \"sky.hazeStart\""},
      {R"("price": 100,)", R"("price": 100, "sky": {"sunPitch": -20},)",
       "Level file LevelX.json: \"sky.sunPitch\" must be a number in [1, 90]"},
      {R"("price": 100,)", R"("price": 100, "sky": {"clouds": 1e9},)",
       "Level file LevelX.json: \"sky.clouds\" must be a number in [0, 32]"},
      {R"("price": 100,)", R"("price": 100, "sky": {"zenith": [0, "blue", 1]},)",
       "Level file LevelX.json: \"sky.zenith\" must be 3 or 4 numbers"},
      {R"("price": 100,)", R"("price": 100, "sky": [1, 2],)", "Level file LevelX.json: \"sky\" must be an object"},
      {R"("price": 100,)", R"("price": 100, "buildingTexture": "../../etc/passwd",)",
       "Level file LevelX.json: \"buildingTexture\" has a path in it"},
      {R"("price": 100,)", R"("price": 100, "buildingTexture": 5,)",
       "Level file LevelX.json: \"buildingTexture\" must be a texture name"},
  };
  for (const auto& c : cases) {
    std::string text = kValid;
    size_t at = text.find(c.from);
    // A piece that is no longer in kValid would make the replace below throw. Stopping here names
    // the outdated entry instead.
    ASSERT_NE(at, std::string::npos) << c.from;
    // Only the first match changes. Replacing "{" therefore touches just the outermost brace and
    // leaves the objects inside alone.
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
    // The path goes through the source folder, so the test does not depend on the directory it is
    // started from.
    auto l = LoadLevelLayout(std::string(TIDEWING_SOURCE_DIR) + "/assets/levels/Level" + std::to_string(i) + ".json",
                             error);
    // Stops the test at a level that fails to load, since the comparisons below index all three
    // entries.
    ASSERT_TRUE(l) << error;
    EXPECT_GE(l->enemySpawns.size(), 3u);
    EXPECT_FALSE(l->safePoints.empty());
    levels.push_back(*l);
  }
  // The first level costs nothing, and the prices must rise from there.
  EXPECT_EQ(levels[0].price, 0);
  EXPECT_GT(levels[1].price, 0);
  EXPECT_GT(levels[2].price, levels[1].price);
  EXPECT_LT(levels[0].buildings.size(), levels[2].buildings.size());
  // Each its own place: more islands in the archipelago, another light and sky in every level, the town's
  // lit façades at dusk.
  EXPECT_GT(levels[1].islands.size(), levels[0].islands.size() + 4);
  EXPECT_NE(levels[0].sky.horizon, levels[1].sky.horizon);
  EXPECT_NE(levels[1].sky.horizon, levels[2].sky.horizon);
  EXPECT_NE(levels[0].sky.sunColor, levels[2].sky.sunColor);
  EXPECT_LT(levels[2].sky.sunPitch, levels[0].sky.sunPitch);  // a low evening sun
  EXPECT_EQ(levels[2].buildingTexture, "BuildingDusk");
}

TEST(LevelLayout, ALevelWithoutASkyGetsTheMiddayOneAndAPartialSkyKeepsTheRest) {
  std::string error;
  auto plain = ParseLevelLayout(kValid, "LevelX.json", error);
  ASSERT_TRUE(plain) << error;
  // A default LevelSky is the reference, so the test holds no colours of its own and follows a
  // change of the defaults.
  const LevelSky midday;
  EXPECT_EQ(plain->sky.zenith, midday.zenith);
  EXPECT_EQ(plain->buildingTexture, "Building");

  std::string text = kValid;
  // 13 is the length of the searched piece, from the opening quote to the comma. The replacement
  // repeats the price and puts the partial sky after it.
  text.replace(text.find(R"("price": 100,)"), 13, R"("price": 100, "sky": {"sunPitch": 10, "clouds": 3},)");
  auto partial = ParseLevelLayout(text, "LevelX.json", error);
  ASSERT_TRUE(partial) << error;
  EXPECT_FLOAT_EQ(partial->sky.sunPitch, 10.0f);
  EXPECT_EQ(partial->sky.clouds, 3);
  // The file's sky sets only the sun's pitch and the clouds; every other value has to stay at its
  // default instead of becoming zero.
  EXPECT_EQ(partial->sky.horizon, midday.horizon);
  EXPECT_FLOAT_EQ(partial->sky.hazeEnd, midday.hazeEnd);
}

// The menu, the loader and the autopilot each list the levels: a bad file is still logged once, and a file that
// claims a scene or a level number another file (earlier by name) has is left out.
TEST(LevelLayout, ListingLevelsLogsEachBadFileOnceAndRefusesDuplicates) {
  test::TempDir assets;
  std::filesystem::create_directory(assets / "levels");
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(assets.path() / "levels" / name) << text;
  };
  std::string valid = kValid;
  // Works on a fresh copy each time, so the changes for one file do not carry over into the next.
  // The piece must occur in the text, as the position is used unchecked.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = valid;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  write("A.json", valid);
  // Its number is free, so only the scene name can be the reason to leave it out. C.json is the
  // reverse: a new scene with the number that A.json already has.
  write("B.json", with(R"("number": 4)", R"("number": 5)"));                       // same scene
  write("C.json", with(R"("scene": "LevelX")", R"("scene": "LevelY")"));           // same number
  write("D.json", with(R"("scene": "LevelX")", R"("scene": "Menu")"));
  write("E.json", "{");
  // Both the scene and the number are new here. This shows that a valid file after several bad
  // ones is still listed.
  write("F.json", with(R"("scene": "LevelX", "title": "Test", "number": 4)", R"("scene": "LevelZ", "title": "Z", "number": 6)"));
  std::filesystem::path before = engine::Resources::AssetFolder();
  engine::Resources::SetAssetFolder(assets.path());
  engine::LogCapture log;
  std::vector<LevelLayout> levels;
  // Three listings stand for the three callers. Logging on each call would give 12 errors instead
  // of 4.
  for (int i = 0; i < 3; ++i) levels = LoadAllLevelLayouts();
  // The folder is put back before the first ASSERT, because a failing one leaves the test at once
  // and later tests would look in the temporary folder.
  engine::Resources::SetAssetFolder(before);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].sceneName, "LevelX");
  EXPECT_EQ(levels[1].sceneName, "LevelZ");
  // One error each for B, C, D and E. The count over all errors also catches a message about one
  // of the good files, which the loop below would miss.
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 4) << ::testing::PrintToString(log.Texts());
  for (const char* file : {"B.json", "C.json", "D.json", "E.json"}) {
    EXPECT_EQ(log.CountContaining(std::string("Level file ") + file), 1) << file;
  }
}

}  // namespace
