/*
 * Exercises the key-value store behind the game's preferences, first as separate stores on files
 * of their own and then through the one store the process shares. Most tests follow the same path:
 * prepare a file or set values, save, then open a second store on that file to see what really
 * reached the disk. Log capture and a scan for set-aside copies show how unreadable or mismatched
 * data was handled. The shared store depends on the data folder, so its fixture sets the folder
 * first and closes the store before resetting it. The last test compares the text with that of a
 * JSON library.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <random>
#include <cstring>
#include <map>
#include <variant>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/core.h"
#include "engine/io/io.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using engine::Preferences;
using engine::PreferenceStore;

// Binary mode keeps the bytes as they are, which the byte-for-byte comparisons below rely on.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Finds set-aside copies by the marker in their names. Directory order is unspecified, so callers
// must not depend on which copy comes first.
std::vector<std::filesystem::path> DamagedFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
  }
  return out;
}

TEST(PreferenceStore, ValuesAndTypesSurviveARestart) {
  test::TempDir dir;
  std::filesystem::path file = dir / "prefs.json";
  {
    PreferenceStore store(file);
    EXPECT_FALSE(store.HasKey("Credits"));
    EXPECT_EQ(store.GetInt("Credits", 7), 7);
    store.SetInt("Credits", 1935);
    // The smallest 32-bit int is written as a subtraction because 2147483648 alone does not fit an
    // int.
    store.SetInt("Negative", -2147483647 - 1);
    store.SetFloat("HighScore", 73.41f);
    // 0.1 has no exact binary form. Widened to double it would print as 0.10000000149..., so the
    // search for "0.1" in the text also needs the check that it reads back as the same float.
    store.SetFloat("Tiny", 0.1f);
    store.SetString("SelectedPlane", "Plane_3");
    store.SetString("Odd \"key\"\n", "quote \" backslash \\ é 飛");
    store.SetInt("Gone", 1);
    store.DeleteKey("Gone");
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.dirty());
  }
  // The first store is gone by now, so these values can only come from the file.
  PreferenceStore again(file);
  EXPECT_EQ(again.GetInt("Credits", 0), 1935);
  EXPECT_EQ(again.GetInt("Negative", 0), -2147483647 - 1);
  EXPECT_EQ(again.GetFloat("HighScore", 0.0f), 73.41f);
  EXPECT_EQ(again.GetFloat("Tiny", 0.0f), 0.1f);
  EXPECT_EQ(again.GetString("SelectedPlane", "Plane_0"), "Plane_3");
  EXPECT_EQ(again.GetString("Odd \"key\"\n"), "quote \" backslash \\ é 飛");
  EXPECT_FALSE(again.HasKey("Gone"));
  EXPECT_EQ(again.GetInt("Gone", 5), 5);


  // The file is meant to be read by people: plain JSON with short floats.
  std::string text = Slurp(file);
  EXPECT_NE(text.find("\"Credits\": 1935"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Tiny\": 0.1"), std::string::npos) << text;
  EXPECT_NE(text.find("\"HighScore\": 73.41"), std::string::npos) << text;

  // A float that happens to be whole stays a float.
  again.SetFloat("Whole", 2.0f);
  // This also clears the "Whole" set just above, which is why the key is set again before the
  // save.
  again.DeleteAll();
  EXPECT_FALSE(again.HasKey("Credits"));
  again.SetFloat("Whole", 2.0f);
  ASSERT_TRUE(again.Save());
  PreferenceStore third(file);
  EXPECT_EQ(third.GetFloat("Whole", 0.0f), 2.0f);
  EXPECT_NE(Slurp(file).find("\"Whole\": 2.0"), std::string::npos);
  EXPECT_FALSE(third.HasKey("Credits"));
}

// A number written with the other type (a high score of 100000 stored as an integer, credits of 5000.0)
// converts when exact; any other mismatch warns once, keeps a copy that holds the value, and the value itself
// stays in the store until the game sets the key.
TEST(PreferenceStore, NumbersOfTheOtherTypeConvertWhenExactAndAreNeverLostOtherwise) {
  test::TempDir dir;
  std::filesystem::path file = dir / "prefs.json";
  // Each odd value breaks one conversion. 16777217 is 2^24 + 1, the first whole number a float
  // cannot hold; 2.5 has a fraction; 3e9 is above the int limit of 2147483647; and "Plane_1" is no
  // number. The value of "Low" is exactly the smallest int, so it must still convert.
  Spit(file, R"({"HighScore": 100000, "Credits": 5000.0, "Big": 16777217, "Half": 2.5, "Huge": 3e9,
                 "Low": -2147483648.0, "Name": "Plane_1"})");
  LogCapture log;
  PreferenceStore store(file);
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_EQ(store.GetFloat("HighScore", -1.0f), 100000.0f);
  EXPECT_EQ(store.GetInt("Credits", -1), 5000);
  EXPECT_EQ(store.GetInt("Low", 0), -2147483647 - 1);
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_TRUE(DamagedFiles(dir.path()).empty());

  struct Case {
    const char* key;
    bool asInt;
  };
  for (Case c : {Case{"Big", false}, Case{"Half", true}, Case{"Huge", true}, Case{"Name", true}}) {
    SCOPED_TRACE(c.key);
    log.Clear();
    if (c.asInt) {
      EXPECT_EQ(store.GetInt(c.key, -7), -7);
      // The repeated read must give the default again without a second warning, as the count of 1
      // below requires.
      EXPECT_EQ(store.GetInt(c.key, -7), -7);
    } else {
      EXPECT_EQ(store.GetFloat(c.key, -7.0f), -7.0f);
      EXPECT_EQ(store.GetFloat(c.key, -7.0f), -7.0f);
    }
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
    EXPECT_EQ(log.CountContaining(c.key), 1);
  }
  auto damaged = DamagedFiles(dir.path());
  // One copy for each of the four mismatched keys.
  ASSERT_EQ(damaged.size(), 4u);
  for (const auto& d : damaged) {
    // A set-aside copy is itself a complete preference file, so a store can open it and find the
    // values with their own types.
    PreferenceStore kept(d);
    EXPECT_EQ(kept.GetInt("Big", 0), 16777217);
    EXPECT_EQ(kept.GetFloat("Half", 0.0f), 2.5f);
  }
  // Untouched values are saved back as they were.
  store.SetInt("Credits", 5300);
  ASSERT_TRUE(store.Save());
  PreferenceStore again(file);
  // Reading "Big" as a float failed earlier, yet the save must write the integer and not the
  // default that was handed out.
  EXPECT_EQ(again.GetInt("Big", 0), 16777217);
  EXPECT_EQ(again.GetFloat("Half", 0.0f), 2.5f);
  EXPECT_EQ(again.GetInt("Credits", 0), 5300);
}

TEST(PreferenceStore, ChangesOnlyWhenAValueDiffers) {
  test::TempDir dir;
  PreferenceStore store(dir / "prefs.json");
  EXPECT_FALSE(store.dirty());
  // Deleting what is not there changes nothing, so it must not cause a save.
  store.DeleteKey("absent");
  store.DeleteAll();
  EXPECT_FALSE(store.dirty());
  store.SetInt("a", 1);
  EXPECT_TRUE(store.dirty());
  ASSERT_TRUE(store.Save());
  store.SetInt("a", 1);
  EXPECT_FALSE(store.dirty());
  store.SetFloat("a", 1.0f);  // same number, other type: a change
  EXPECT_TRUE(store.dirty());
}

TEST(PreferenceStore, NonFiniteFloatsAreRefused) {
  test::TempDir dir;
  PreferenceStore store(dir / "prefs.json");
  store.SetFloat("HighScore", 5.0f);
  LogCapture log;
  // Each refused value brings its own warning, and the 5.0 set before must survive both.
  store.SetFloat("HighScore", std::numeric_limits<float>::quiet_NaN());
  store.SetFloat("HighScore", std::numeric_limits<float>::infinity());
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 2);
  EXPECT_EQ(store.GetFloat("HighScore", 0.0f), 5.0f);
}

// The name becomes part of the test's name, so it may hold only characters that googletest accepts
// there.
struct Damage {
  const char* name;
  std::string contents;  // empty: derived from a valid file cut in half
};

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsSetAsideAndTheDefaultsLoad) {
  test::TempDir dir;
  std::filesystem::path file = dir / "prefs.json";
  std::string contents = GetParam().contents;
  // Half of a real save is used here, so the text starts as valid JSON and breaks off before the
  // closing brace.
  if (contents.empty()) {
    PreferenceStore store(file);
    for (int i = 0; i < 20; ++i) store.SetString("key" + std::to_string(i), "value " + std::to_string(i));
    ASSERT_TRUE(store.Save());
    std::string full = Slurp(file);
    contents = full.substr(0, full.size() / 2);
  }
  Spit(file, contents);

  LogCapture log;
  PreferenceStore store(file);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  // Together with the count above, this rules out further lines of any level: one damaged file,
  // one message.
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.CountContaining("could not be read"), 1);
  // In the cut file "key0" may well stand in the readable half, but nothing is to be salvaged from
  // a file that does not parse as a whole.
  EXPECT_FALSE(store.HasKey("key0"));
  EXPECT_EQ(store.GetInt("Credits", 3), 3);
  EXPECT_FALSE(std::filesystem::exists(file));

  // The damaged file is kept, byte for byte, next to where it was.
  auto damaged = DamagedFiles(dir.path());
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(Slurp(damaged[0]), contents);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(damaged[0].filename().string().rfind("prefs.json.damaged-", 0), 0u);

  // The game goes on and saves a fresh file; the damaged one stays.
  store.SetInt("Credits", 10);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(PreferenceStore(file).GetInt("Credits", 0), 10);
  EXPECT_EQ(DamagedFiles(dir.path()).size(), 1u);
}

// The garbage case gives its length because a plain literal would end at the embedded null byte.
// The array and null cases are valid JSON, but their root is not an object.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile,
                         ::testing::Values(Damage{"CutInHalf", ""},
                                           Damage{"Garbage", std::string("\x89\x01\xff garbage \0 {{{", 16)},
                                           Damage{"NotAnObject", "[1, 2, 3]"}, Damage{"Null", "null"},
                                           Damage{"TrailingJunk", "{\"a\": 1} x"}),
                         [](const auto& info) { return std::string(info.param.name); });

// This case cannot join the list above, where empty contents stand for a file cut in half.
TEST(PreferenceStore, AnEmptyFileIsSetAsideToo) {
  test::TempDir dir;
  std::filesystem::path file = dir / "prefs.json";
  Spit(file, "");
  LogCapture log;
  PreferenceStore store(file);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  EXPECT_EQ(DamagedFiles(dir.path()).size(), 1u);
}

TEST(PreferenceStore, ValuesOfOtherTypesAreIgnoredAndTheRestIsKept) {
  test::TempDir dir;
  std::filesystem::path file = dir / "prefs.json";
  Spit(file, R"({"Credits": 5, "List": [1], "Big": 10000000000, "Flag": true, "Name": "x", "Score": 1.5})");
  LogCapture log;
  PreferenceStore store(file);
  // Three values are dropped, "Big" because 10000000000 does not fit a 32-bit int, but they share
  // a single warning.
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  EXPECT_EQ(store.GetInt("Credits", 0), 5);
  EXPECT_EQ(store.GetString("Name"), "x");
  EXPECT_EQ(store.GetFloat("Score"), 1.5f);
  EXPECT_FALSE(store.HasKey("List"));
  EXPECT_FALSE(store.HasKey("Big"));
  EXPECT_FALSE(store.HasKey("Flag"));
  // The next save drops them, so the file as it was is kept first.
  auto damaged = DamagedFiles(dir.path());
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_NE(Slurp(damaged[0]).find("10000000000"), std::string::npos);
  // Unlike a file that does not parse, this one is copied and not moved, because the rest of it is
  // still in use.
  EXPECT_TRUE(std::filesystem::exists(file));
}

// A FIFO of that name would block the open for ever, a huge file would be read whole before any check.
TEST(PreferenceStore, AFifoOrAHugeFileIsSetAsideWithoutReadingIt) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "8 GB");
    test::TempDir dir;
    std::filesystem::path file = dir / "prefs.json";
    if (fifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
      ASSERT_GE(fd, 0);
      // The shift is done in off_t, as 8 * 2^30 bytes would overflow a 32-bit int.
      ASSERT_EQ(::ftruncate(fd, off_t{8} << 30), 0);  // sparse: no disk used
      ::close(fd);
    }
    LogCapture log;
    // Opening runs on another thread so that a hang shows up as a failed test after ten seconds
    // and does not stall the whole run.
    auto opened = std::async(std::launch::async, [&] { return std::make_unique<PreferenceStore>(file); });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // A reader blocked on opening a FIFO wakes when a writer opens it. Without this the wait
      // below would never end, and neither would the future's destructor, which waits for a task
      // started by std::async.
      int unblock = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);  // lets the stuck open return
      ADD_FAILURE() << "opening the store hangs";
      opened.wait();
      if (unblock >= 0) ::close(unblock);
      continue;
    }
    auto store = opened.get();
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
    EXPECT_EQ(log.CountContaining(fifo ? "not a regular file" : "too large"), 1) << log.Texts()[0];
    // symlink_status looks at the name itself, so a link left in its place would count as still
    // existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
    EXPECT_EQ(DamagedFiles(dir.path()).size(), 1u);
    store->SetInt("Credits", 1);
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(PreferenceStore(file).GetInt("Credits", 0), 1);
  }
}

// The old save wrote through a fixed "prefs.json.tmp": a planted link sent it outside the folder and a folder of
// that name blocked every save.
TEST(PreferenceStore, ThingsPlantedAtTheTemporaryNameNeitherRedirectNorBlockASave) {
  test::TempDir dir;
  test::TempDir outside;
  std::filesystem::path victim = outside / "victim.txt";
  Spit(victim, "untouched");
  // Writing through this link would change the victim file in the other folder.
  std::filesystem::create_symlink(victim, dir / "prefs.json.tmp");
  test::TempDir dir2;
  // A folder of this name could be neither opened for writing nor replaced by a file.
  std::filesystem::create_directory(dir2 / "prefs.json.tmp");
  for (const test::TempDir* d : {&dir, &dir2}) {
    PreferenceStore store(*d / "prefs.json");
    store.SetInt("Credits", 42);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(PreferenceStore(*d / "prefs.json").GetInt("Credits", 0), 42);
    // Without following links, this shows that the saved file is a real file and not the planted
    // link moved into place.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(*d / "prefs.json")));
  }
  EXPECT_EQ(Slurp(victim), "untouched");
}

TEST(PreferenceStore, AFailedSaveKeepsTheChangesAndLogsOnce) {
  test::TempDir dir;
  std::filesystem::path folder = dir / "gone";
  std::filesystem::create_directory(folder);
  PreferenceStore store(folder / "prefs.json");
  // The store was opened while the folder existed, so only the saves can fail.
  std::filesystem::remove(folder);
  store.SetInt("Credits", 4);
  LogCapture log;
  EXPECT_FALSE(store.Save());
  // A retry that fails for the same reason must not fill the log, since a save can be tried again
  // every frame.
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_TRUE(store.dirty());
  std::filesystem::create_directory(folder);
  // No value is set again here, so success depends on the failed saves having kept the change.
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(PreferenceStore(folder / "prefs.json").GetInt("Credits", 0), 4);
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(e.path().filename(), "prefs.json");  // no temporary file is left behind
  }
}

TEST(PreferenceStore, AStoreWithoutAFileLivesInMemory) {
  PreferenceStore store("");
  store.SetString("a", "b");
  EXPECT_EQ(store.GetString("a"), "b");
  LogCapture log;
  // With no path there is nowhere to write, so the save reports failure while the values stay
  // usable.
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
}

// ---------------------------------------------------------------------------------------------------------------
// The process's store

class PreferencesFacade : public ::testing::Test {
 protected:
  void SetUp() override { engine::DataFolder::Set(dir_.path()); }
  // The store is closed while the data folder still points at dir_, which is removed only later,
  // when the fixture is destroyed.
  void TearDown() override {
    Preferences::Close();
    engine::DataFolder::Reset();
  }
  std::filesystem::path file() const { return dir_ / Preferences::kFileName; }
  // Returns 0 when the file does not exist. A save puts a new file in place, so an unchanged
  // number means that no save took place.
  ino_t Inode() const {
    struct stat st {};
    return ::stat(file().c_str(), &st) == 0 ? st.st_ino : 0;
  }
  test::TempDir dir_;
};

TEST_F(PreferencesFacade, SavesAtTheEndOfAFrameWithChangesAndAtTeardown) {
  {
    engine::Engine engine;
    Preferences::SetInt("Credits", 100);
    // Setting a value changes memory only; the write waits for the end of the frame.
    EXPECT_FALSE(std::filesystem::exists(file()));
    engine.Frame();
    EXPECT_EQ(PreferenceStore(file()).GetInt("Credits", 0), 100);

    // A frame without changes leaves the file alone (a save replaces it with a new one).
    ino_t before = Inode();
    engine.RunFrames(3);
    EXPECT_EQ(Inode(), before);

    // No frame follows this change, so the engine's destructor has to bring it to disk.
    Preferences::SetString("SelectedPlane", "Plane_2");
  }  // teardown without another frame
  EXPECT_EQ(PreferenceStore(file()).GetString("SelectedPlane"), "Plane_2");

  // After closing, the next read opens the store again from the file, as a new run of the game
  // would.
  Preferences::Close();  // a restart
  EXPECT_EQ(Preferences::GetInt("Credits", 0), 100);
  EXPECT_EQ(Preferences::GetString("SelectedPlane"), "Plane_2");
}

TEST_F(PreferencesFacade, WorksWithoutAnEngineThroughFlush) {
  Preferences::SetFloat("HighScore", 12.5f);
  Preferences::DeleteKey("nothing");
  EXPECT_TRUE(Preferences::Flush());
  Preferences::Close();
  EXPECT_EQ(Preferences::GetFloat("HighScore", 0.0f), 12.5f);
  EXPECT_TRUE(Preferences::HasKey("HighScore"));
  Preferences::DeleteAll();
  // There is no flush between DeleteAll and this call, so the key can be gone after reopening only
  // if Close writes pending changes itself.
  Preferences::Close();
  EXPECT_FALSE(Preferences::HasKey("HighScore"));
}

TEST_F(PreferencesFacade, ChangingTheDataFolderFlushesAndReopens) {
  Preferences::SetInt("Credits", 1);
  test::TempDir other;
  // The pending change belongs to the old folder and must be written there before the switch, and
  // the new folder must start without it.
  engine::DataFolder::Set(other.path());
  EXPECT_EQ(PreferenceStore(file()).GetInt("Credits", 0), 1);
  EXPECT_FALSE(Preferences::HasKey("Credits"));
  Preferences::SetInt("Credits", 2);
  // Saving here leaves nothing pending when "other" is removed at the end of the test body, which
  // happens before TearDown closes the store.
  EXPECT_TRUE(Preferences::Save());
  EXPECT_EQ(PreferenceStore(other / Preferences::kFileName).GetInt("Credits", 0), 2);
  EXPECT_EQ(PreferenceStore(file()).GetInt("Credits", 0), 1);
}

// The store writes its file by hand (a save must not allocate); the text is the JSON library's, byte for byte,
// and floats read back bit for bit.
TEST(PreferenceStore, TheFileIsWhatTheJsonLibraryWrites) {
  using Json =
      nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;
  // The variant holds the three types a store can keep, so each entry calls for exactly one
  // setter.
  struct Entry {
    std::string key;
    std::variant<int, float, std::string> value;
  };
  // The reference text: two spaces of indent, non-ASCII characters left as they are, and invalid
  // UTF-8 replaced where the library would otherwise throw. Its numbers are float and not double,
  // or 73.41f would print with many more digits. The std::map sorts the keys, so the order of the
  // entries does not matter.
  auto libraryText = [](const std::vector<Entry>& entries) {
    Json root = Json::object();
    for (const Entry& e : entries) std::visit([&](const auto& v) { root[e.key] = v; }, e.value);
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  };
  auto storeOf = [](const std::vector<Entry>& entries) {
    // An empty path is enough because only Serialize() is called and nothing is saved.
    auto store = std::make_unique<PreferenceStore>(std::filesystem::path());
    for (const Entry& e : entries) {
      if (const int* i = std::get_if<int>(&e.value)) store->SetInt(e.key, *i);
      if (const float* f = std::get_if<float>(&e.value)) store->SetFloat(e.key, *f);
      if (const auto* t = std::get_if<std::string>(&e.value)) store->SetString(e.key, *t);
    }
    return store;
  };
  // The floats include negative zero, values around the change to exponent form, one near the
  // largest float (3.4e38) and the smallest one above zero (1e-45).
  const std::vector<std::vector<Entry>> cases = {
      {},
      {{"Credits", 1935}, {"Negative", -2147483647 - 1}, {"Max", 2147483647}, {"Zero", 0}},
      {{"a", 0.0f}, {"b", -0.0f}, {"c", 1.0f}, {"d", 0.1f}, {"e", 73.41f}, {"f", 1234567.0f},
       {"g", 123456.0f}, {"h", 1e-4f}, {"i", 1e-5f}, {"j", 0.0001234f}, {"k", 1e7f}, {"l", 3.4e38f},
       {"m", 1e-45f}, {"n", -5.5f}, {"o", 999999.0f}, {"p", 1e6f}},
      {{"SelectedPlane", std::string("Plane_3")}, {"", std::string()},
       {"Odd \"key\"\n", std::string("quote \" backslash \\ \b\f\r\t \x01\x1f\x7f é 飛 😀")}},
      // Not UTF-8: written with replacement characters.
      {{"Name", std::string("bad \xff\xfe end")}, {"Cut\xe2\x82", std::string("overlong \xc0\xaf")}},
  };
  for (const std::vector<Entry>& entries : cases) {
    EXPECT_EQ(storeOf(entries)->Serialize(), libraryText(entries));
  }

  // Any float reads back as the same float; the text may differ from the library's only in the last digit of
  // a tie.
  std::mt19937 rng(26);
  std::vector<Entry> floats;
  for (int i = 0; i < 2000; ++i) {
    float f;
    // Random bits spread the samples over all exponents, where random numbers from a range would
    // crowd into a few. One exponent in 256 means infinity or NaN, so about 8 of the 2000 are
    // skipped.
    uint32_t bits = static_cast<uint32_t>(rng());
    std::memcpy(&f, &bits, sizeof f);
    if (std::isfinite(f)) floats.push_back({"k" + std::to_string(i), f});
  }
  // Both texts are parsed before comparing, so a different last digit passes as long as it gives
  // the same float.
  EXPECT_EQ(Json::parse(storeOf(floats)->Serialize()), Json::parse(libraryText(floats)));
}

}  // namespace
