// Checks the generated assets as the game will load them: every file exists and decodes, images and
// sounds have the agreed formats, models are well-formed and wound outwards, loops have no seam, and a
// second run of the generator writes the same bytes.
#include <sndfile.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/dsp.h"
#include "tools/assetgen/image.h"
#include "tools/assetgen/mesh.h"

namespace fs = std::filesystem;

namespace {

// The environment variable wins over the directory compiled in, so the same test binary can check
// another asset tree. A variable that is set but empty counts as unset.
fs::path AssetDir() {
  const char* env = std::getenv("TIDEWING_ASSETS");
  return env && *env ? fs::path(env) : fs::path(ASSETGEN_ASSET_DIR);
}

// Binary mode keeps every byte as stored. A file that can't be opened gives an empty string, the
// same as an empty file, so the byte comparisons below first assert that the new copy exists.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the generator as a child process, waits for it and returns its exit code. A failed spawn or
// wait, or a child ended by a signal, gives -1, so a crash can't pass for the exit codes 1 and 2
// that tests expect.
int RunGenerator(const std::vector<std::string>& args) {
  std::vector<std::string> all = {ASSETGEN_EXE};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers lead into the strings of `all`, so `all` must not change or go out of scope
  // before the spawn. The closing null marks the end of the arguments.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // No shell is involved, so spaces and commas in arguments arrive unchanged. The child inherits
  // this process's environment.
  if (posix_spawn(&pid, ASSETGEN_EXE, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A scratch directory that lives as long as its scope, so it is removed even when an ASSERT leaves
// the test early. The process id keeps parallel test runs apart; the random number separates
// directories within one process. Don't copy one: each copy would delete the same tree.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("assetgen-test-" + std::to_string(getpid()) + "-" + std::to_string(std::rand()));
    fs::create_directories(path);
  }
  ~TempDir() {
    // With an error code remove_all reports failure instead of throwing, and an exception leaving
    // a destructor would end the whole test run.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Every asset the game asks for, by resource path and file extension.
std::vector<std::string> ExpectedFiles() {
  // Written out by hand rather than taken from AllAssets(), so the first test can notice an asset
  // added or dropped on one side only. A new asset needs an entry here as well as in the
  // generator.
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) files.push_back("PlaneTextures/Plane_" + std::to_string(i) + ".png");
  for (const char* m : {"Fighter", "Island_0", "Island_1", "Island_2", "Rock", "Building_0", "Building_1",
                        "Building_2", "Turret", "TurretBase", "TurretHead", "Radar", "Missile"})
    files.push_back(std::string("Models/") + m + ".obj");
  for (const char* t : {"MuzzleFlash", "Smoke", "Fire", "Explosion", "Spark", "BulletTracer", "DashedGlow",
                        "Ocean", "Sand", "Logo", "Building", "BuildingDusk", "Splash", "Trail", "TracerCore", "EnemyTracerCore",
                        "ShadowBlob", "Cloud"})
    files.push_back(std::string("Textures/") + t + ".png");
  for (const char* u :
       {"Panel", "Button", "ButtonRound", "StickBase", "StickKnob", "FireButton", "Bar", "White", "HitMarker",
        "DamageEdge", "DamageEdgeH"})
    files.push_back(std::string("UI/") + u + ".png");
  for (const char* icon : {"Pause",    "Play",  "Sound",     "SoundOff", "Leaderboard", "Share", "Shop",
                           "Settings", "Boost", "Manoeuvre", "Back",     "Lock",        "Coin",  "Star",
                           "Restart",  "Home",  "Left",      "Right",    "Up",          "Down"})
    files.push_back(std::string("UI/Icon_") + icon + ".png");
  for (const char* s : {"GUITap", "StartGame", "ToggleUI", "BuySuccess", "ErrorMessage", "Shot_0", "Shot_1",
                        "Shot_2", "EnemyShot", "Hit_0", "Hit_1", "ReloadStart", "ReloadEnd", "Explosion_0",
                        "Explosion_1", "MissileLaunch", "Engine"})
    files.push_back(std::string("Sounds/") + s + ".wav");
  // The music is Ogg, so the sound effect test, which picks files by .wav, passes over it and the
  // music test checks it instead.
  files.push_back("Sounds/Music/Brasswind.ogg");
  files.push_back("Sounds/Music/Military Tension.ogg");
  return files;
}

// A decoded image, four bytes a pixel in the order R, G, B, A, row after row from the top. A
// default one has width 0 and no pixels.
struct Rgba8Image {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  // Points at the red byte; index 3 from there is alpha. In an image 4 wide, pixel (2, 1) starts
  // at byte (1 * 4 + 2) * 4 = 24. There is no range check, so callers keep x and y inside the
  // image.
  const unsigned char* At(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

// Asks the decoder for four channels whatever the file holds, so the layout always fits At(); the
// file's own channel count has to be checked with stbi_info. A missing file leaves the width at 0,
// which is what callers assert on.
Rgba8Image LoadPng(const fs::path& p) {
  Rgba8Image img;
  int comp = 0;
  unsigned char* data = stbi_load(p.string().c_str(), &img.w, &img.h, &comp, 4);
  if (data) {
    img.px.assign(data, data + size_t(img.w) * size_t(img.h) * 4);
    stbi_image_free(data);
  }
  return img;
}

// Samples are stored frame by frame: in stereo, indices 0 and 1 are the left and right of the
// first frame, 2 and 3 those of the second.
struct Audio {
  SF_INFO info{};
  std::vector<float> samples;  // interleaved
};

// Decodes the whole file to floats, where a 16-bit sample s reads as s / 32768. A file that can't
// be opened returns with no samples, so callers assert on the size or the frame count before
// measuring.
Audio LoadAudio(const fs::path& p) {
  Audio a;
  SNDFILE* f = sf_open(p.string().c_str(), SFM_READ, &a.info);
  if (!f) return a;
  a.samples.resize(size_t(a.info.frames) * size_t(a.info.channels));
  sf_count_t got = sf_readf_float(f, a.samples.data(), a.info.frames);
  // Cut back to the frames really decoded; otherwise a file that ends early would be padded with
  // zeros and look like silence.
  a.samples.resize(size_t(got) * size_t(a.info.channels));
  sf_close(f);
  return a;
}

// Largest jump between the last and first frame, on any channel: what a loop point adds.
float SeamJump(const Audio& a) {
  // Needs at least one channel and one frame: the channel count is a divisor below, and frames - 1
  // would wrap round at zero. With two channels and three frames, channel 1 compares index 1 with
  // index 2 * 2 + 1 = 5.
  int ch = a.info.channels;
  size_t frames = a.samples.size() / size_t(ch);
  float jump = 0.0f;
  for (int c = 0; c < ch; ++c)
    jump = std::max(jump, std::abs(a.samples[size_t(c)] - a.samples[(frames - 1) * size_t(ch) + size_t(c)]));
  return jump;
}

// A quantile of the sample-to-sample steps inside the clip, for comparison with the seam.
float StepQuantile(const Audio& a, double q) {
  int ch = a.info.channels;
  std::vector<float> steps;
  // Each sample is compared with the one a whole frame earlier, so left is never measured against
  // right. Starting at the second frame gives every sample a predecessor.
  for (size_t i = size_t(ch); i < a.samples.size(); ++i)
    steps.push_back(std::abs(a.samples[i] - a.samples[i - size_t(ch)]));
  std::sort(steps.begin(), steps.end());
  // The position is rounded down: of five sorted steps, q = 0.5 picks index 2, the median, and q =
  // 0.9 picks index 3. The clip must have at least two frames, or there is no step to pick.
  return steps[size_t(double(steps.size() - 1) * q)];
}

// The parsed model. Entry i of col is the colour of entry i of v. Corners keep the file's own
// indices, which count from 1, so a lookup subtracts one. A non-empty error means that some line
// was not in the expected form.
struct Obj {
  struct Corner {
    int v, t, n;
  };
  std::vector<glm::vec3> v, col;
  std::vector<glm::vec2> vt;
  std::vector<glm::vec3> vn;
  std::vector<std::array<Corner, 3>> faces;
  std::set<std::string> groups;
  std::string error;
};

// Reads only the narrow form of OBJ that the models are meant to use and records anything else in
// error, keeping the latest problem. A file that can't be opened gives an empty model without an
// error, so callers must also check that vertices, faces or groups are there.
Obj ParseObj(const fs::path& p) {
  Obj obj;
  std::ifstream in(p);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string tag;
    s >> tag;
    if (tag == "v") {
      glm::vec3 q, c(1.0f);
      s >> q.x >> q.y >> q.z;
      // Colours are three optional numbers after the position. If any is missing the vertex
      // becomes white, and a colour is stored either way, so v and col stay the same length.
      if (!(s >> c.r >> c.g >> c.b)) c = glm::vec3(1.0f);
      obj.v.push_back(q);
      obj.col.push_back(c);
    } else if (tag == "vt") {
      glm::vec2 t;
      s >> t.x >> t.y;
      obj.vt.push_back(t);
    } else if (tag == "vn") {
      glm::vec3 n;
      s >> n.x >> n.y >> n.z;
      obj.vn.push_back(n);
    } else if (tag == "o") {
      std::string name;
      s >> name;
      obj.groups.insert(name);
    } else if (tag == "f") {
      std::array<Obj::Corner, 3> f{};
      std::string c, extra;
      for (auto& corner : f) {
        s >> c;
        // All three indices are required: "3/1/2" is accepted, while "3//2", which has no texture
        // coordinate, is an error.
        if (std::sscanf(c.c_str(), "%d/%d/%d", &corner.v, &corner.t, &corner.n) != 3)
          obj.error = "bad corner " + c;
      }
      if (s >> extra) obj.error = "face with more than three corners";
      obj.faces.push_back(f);
    } else if (!tag.empty() && tag[0] != '#') {
      // Only blank lines and # comments may be ignored. Any other keyword, such as a material or
      // smoothing line, fails the model.
      obj.error = "unexpected line: " + line;
    }
  }
  return obj;
}

// n & (n - 1) clears the lowest set bit, so nothing remains if there was only one: 512 & 511 is 0,
// but 96 & 95 is 64. Zero would pass that test, hence the check on n first.
bool IsPowerOfTwo(int n) {
  return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

TEST(AssetgenOutput, EveryListedAssetAndTheFontsArePresent) {
  const fs::path dir = AssetDir();
  // EXPECT rather than ASSERT, so one run names all the missing files.
  for (const std::string& f : ExpectedFiles()) EXPECT_TRUE(fs::is_regular_file(dir / f)) << f;
  // The fonts are checked apart from the list because the generator doesn't name them among its
  // jobs; adding them to ExpectedFiles() would break the comparison below.
  EXPECT_TRUE(fs::is_regular_file(dir / "Fonts/DejaVuSans.ttf"));
  EXPECT_TRUE(fs::is_regular_file(dir / "Fonts/DejaVuSans-Bold.ttf"));
  // The generator's own list names the same files.
  const std::vector<std::string> files = ExpectedFiles();
  std::set<std::string> listed, expected(files.begin(), files.end());
  for (const assetgen::AssetJob& job : assetgen::AllAssets()) listed.insert(job.file);
  EXPECT_EQ(listed, expected);
}

TEST(AssetgenOutput, HandWrittenDataIsCopiedBesideTheGeneratedAssets) {
  const fs::path src = ASSETGEN_SOURCE_DATA_DIR;
  if (!fs::exists(src)) GTEST_SKIP() << "no hand-written data";
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    // Files whose names begin with a dot are not expected in the asset directory.
    if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.') continue;
    // The path below the source directory is kept, so a file in a subfolder must be found in the
    // same subfolder of the assets.
    fs::path rel = fs::relative(entry.path(), src);
    ASSERT_TRUE(fs::is_regular_file(AssetDir() / rel)) << rel;
    EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(AssetDir() / rel)) << rel;
  }
}

TEST(AssetgenOutput, TexturesArePowerOfTwoRgbaPngsOfTheAgreedSizes) {
  // Sizes for single files. A texture that is neither here nor matched by a prefix below only has
  // to have sides that are powers of two.
  const std::map<std::string, std::pair<int, int>> sizes = {{"PlaneTextures/Plane_0.png", {512, 512}},
                                                            {"Textures/Ocean.png", {512, 512}},
                                                            {"Textures/BulletTracer.png", {32, 128}},
                                                            {"Textures/DashedGlow.png", {256, 64}},
                                                            {"UI/White.png", {4, 4}},
                                                            {"UI/Icon_Coin.png", {128, 128}},
                                                            {"Textures/Logo.png", {1024, 512}}};
  for (const std::string& f : ExpectedFiles()) {
    if (fs::path(f).extension() != ".png") continue;
    const fs::path p = AssetDir() / f;
    int w = 0, h = 0, comp = 0;
    // Reads the header without decoding the pixels, and reports the channels stored in the file,
    // so an RGB image fails here although LoadPng would widen it to RGBA.
    ASSERT_EQ(stbi_info(p.string().c_str(), &w, &h, &comp), 1) << f;
    EXPECT_EQ(comp, 4) << f;
    EXPECT_TRUE(IsPowerOfTwo(w) && IsPowerOfTwo(h)) << f << " " << w << "x" << h;
    // rfind with position 0 can only match at the very start, which makes it a test for a prefix.
    if (f.rfind("PlaneTextures/", 0) == 0) {
      EXPECT_EQ(std::make_pair(w, h), std::make_pair(512, 512)) << f;
    } else if (f.rfind("UI/Icon_", 0) == 0) {
      EXPECT_EQ(std::make_pair(w, h), std::make_pair(128, 128)) << f;
    } else if (auto it = sizes.find(f); it != sizes.end()) {
      EXPECT_EQ(std::make_pair(w, h), it->second) << f;
    }
  }
}

TEST(AssetgenOutput, SoftSpritesFadeToTransparentAtTheirEdges) {
  for (const char* name : {"MuzzleFlash", "Smoke", "Fire", "Explosion", "Spark", "BulletTracer", "TracerCore",
                           "EnemyTracerCore", "ShadowBlob", "Cloud"}) {
    Rgba8Image img = LoadPng(AssetDir() / "Textures" / (std::string(name) + ".png"));
    ASSERT_GT(img.w, 0) << name;
    // The highest alpha found on any of the four borders. A sprite still visible there would show
    // the straight edges of its quad.
    int edgeMax = 0;
    for (int x = 0; x < img.w; ++x)
      edgeMax = std::max({edgeMax, int(img.At(x, 0)[3]), int(img.At(x, img.h - 1)[3])});
    for (int y = 0; y < img.h; ++y)
      edgeMax = std::max({edgeMax, int(img.At(0, y)[3]), int(img.At(img.w - 1, y)[3])});
    // Alpha 8 of 255 is about 3 percent. The centre must reach 160, about 63 percent, or an
    // entirely clear image would pass.
    EXPECT_LE(edgeMax, 8) << name;
    EXPECT_GE(img.At(img.w / 2, img.h / 2)[3], 160) << name;
  }
}

TEST(AssetgenOutput, RepeatingTexturesTileWithoutASeam) {
  // The wrap-around step (last column to first) must look like any step inside the image.
  struct Case {
    const char* file;
    bool vertical;
  };
  for (Case c : {Case{"Textures/Ocean.png", true}, Case{"Textures/Sand.png", true},
                 Case{"Textures/DashedGlow.png", false}}) {
    Rgba8Image img = LoadPng(AssetDir() / c.file);
    ASSERT_GT(img.w, 0) << c.file;
    // Mean difference between two columns, summed over the four channels and averaged over the
    // height, so it ranges from 0 to 4 * 255 = 1020 whatever the image's size.
    auto columnStep = [&](int a, int b) {
      double sum = 0.0;
      for (int y = 0; y < img.h; ++y)
        for (int k = 0; k < 4; ++k) sum += std::abs(int(img.At(a, y)[k]) - int(img.At(b, y)[k]));
      return sum / img.h;
    };
    double inside = 0.0;
    for (int x = 0; x + 1 < img.w; ++x) inside += columnStep(x, x + 1);
    // A width of w has w - 1 neighbouring pairs; the pair from last to first is left out, as it is
    // the one being judged.
    inside /= img.w - 1;
    // The limit follows the texture's own roughness: with a mean step of 3 inside, the wrap may
    // differ by up to 7. The added 1 leaves a nearly flat image some room for rounding.
    EXPECT_LE(columnStep(img.w - 1, 0), 2.0 * inside + 1.0) << c.file;
    // The dashed strip repeats along its length only, so its top and bottom rows need not match
    // each other's neighbours.
    if (c.vertical) {
      auto rowStep = [&](int a, int b) {
        double sum = 0.0;
        for (int x = 0; x < img.w; ++x)
          for (int k = 0; k < 4; ++k) sum += std::abs(int(img.At(x, a)[k]) - int(img.At(x, b)[k]));
        return sum / img.w;
      };
      double insideRows = 0.0;
      for (int y = 0; y + 1 < img.h; ++y) insideRows += rowStep(y, y + 1);
      insideRows /= img.h - 1;
      EXPECT_LE(rowStep(img.h - 1, 0), 2.0 * insideRows + 1.0) << c.file;
    } else {
      // The glow fades out across V, so the strip's long edges are clear.
      for (int x = 0; x < img.w; ++x) EXPECT_LE(img.At(x, 0)[3], 4) << c.file;
    }
  }
}

TEST(AssetgenOutput, IconsAreAntiAliasedWhiteShapesOnTransparency) {
  for (const std::string& f : ExpectedFiles()) {
    if (f.rfind("UI/Icon_", 0) != 0) continue;
    Rgba8Image img = LoadPng(AssetDir() / f);
    ASSERT_EQ(img.w, 128) << f;
    int opaque = 0, clear = 0, partial = 0, coloured = 0;
    for (size_t i = 0; i < img.px.size(); i += 4) {
      // Clear pixels must be white too: texture filtering blends the colours of neighbouring
      // pixels, so a dark colour under zero alpha could show as a fringe round the icon.
      if (img.px[i] != 255 || img.px[i + 1] != 255 || img.px[i + 2] != 255) ++coloured;
      int a = img.px[i + 3];
      (a == 255 ? opaque : a == 0 ? clear : partial)++;
    }
    EXPECT_EQ(coloured, 0) << f;
    // Of 16384 pixels, more than 1365 must be solid and more than 4096 clear, which rejects both a
    // nearly empty icon and a filled square.
    EXPECT_GT(opaque, 128 * 128 / 12) << f;
    EXPECT_GT(clear, 128 * 128 / 4) << f;
    EXPECT_GT(partial, 100) << f;  // edges are smoothed
  }
}

TEST(AssetgenOutput, PlaneSkinsAreClearlyDifferent) {
  std::vector<Rgba8Image> skins;
  for (int i = 0; i < 10; ++i)
    skins.push_back(LoadPng(AssetDir() / ("PlaneTextures/Plane_" + std::to_string(i) + ".png")));
  for (int a = 0; a < 10; ++a) {
    ASSERT_EQ(skins[size_t(a)].w, 512);
    // Starting at a + 1 compares each pair once, 45 pairs for ten skins, and never a skin with
    // itself.
    for (int b = a + 1; b < 10; ++b) {
      double diff = 0.0;
      for (size_t i = 0; i < skins[size_t(a)].px.size(); i += 4)
        for (int k = 0; k < 3; ++k)
          diff += std::abs(int(skins[size_t(a)].px[i + size_t(k)]) - int(skins[size_t(b)].px[i + size_t(k)]));
      // The mean difference per colour channel; alpha is left out. Two skins that differ by 45 in
      // red alone, over the whole image, average exactly 15 and still fail.
      diff /= double(512 * 512 * 3);
      EXPECT_GT(diff, 15.0) << "Plane_" << a << " vs Plane_" << b;
    }
  }
}

TEST(AssetgenOutput, ModelsAreWellFormedFlatShadedAndWoundOutwards) {
  // What one model must satisfy. The flag says whether its vertices carry colours, and is checked
  // both ways, so an uncoloured model that gains colours fails as well.
  struct Expect {
    const char* name;
    glm::vec3 lo, hi;  // expected bounds within 0.03; islands are checked by their own rule below
    bool colours;
  };
  const Expect models[] = {
      {"Fighter", {-1.6f, -0.17f, -1.5f}, {1.6f, 0.63f, 1.5f}, false},
      {"Island_0", {}, {}, true},
      {"Island_1", {}, {}, true},
      {"Island_2", {}, {}, true},
      {"Rock", {-0.78f, -0.3f, -0.76f}, {0.85f, 0.67f, 0.84f}, true},
      {"Building_0", {-0.42f, 0.0f, -0.42f}, {0.42f, 1.0f, 0.42f}, false},
      {"Building_1", {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, false},
      {"Building_2", {-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, false},
      {"Turret", {-0.42f, 0.0f, -0.42f}, {0.42f, 0.48f, 0.8f}, true},
      {"Radar", {-0.42f, 0.0f, -0.28f}, {0.42f, 1.44f, 0.39f}, true},
      {"Missile", {-0.09f, -0.09f, -0.4f}, {0.09f, 0.09f, 0.4f}, true},
  };
  for (const Expect& e : models) {
    SCOPED_TRACE(e.name);
    Obj obj = ParseObj(AssetDir() / "Models" / (std::string(e.name) + ".obj"));
    ASSERT_TRUE(obj.error.empty()) << obj.error;
    ASSERT_GT(obj.faces.size(), 10u);
    EXPECT_FALSE(obj.groups.empty());
    // Starts inside out so that the first corner replaces both bounds. Only vertices used by a
    // face count towards them.
    glm::vec3 lo(1e9f), hi(-1e9f);
    double volume = 0.0;
    int disagreeing = 0;
    for (const auto& f : obj.faces) {
      for (const auto& c : f) {
        // Indices run from 1 to the size of the list. These are ASSERTs because the lookups that
        // follow would read outside the vectors.
        ASSERT_TRUE(c.v >= 1 && size_t(c.v) <= obj.v.size());
        ASSERT_TRUE(c.t >= 1 && size_t(c.t) <= obj.vt.size());
        ASSERT_TRUE(c.n >= 1 && size_t(c.n) <= obj.vn.size());
        glm::vec2 uv = obj.vt[size_t(c.t - 1)];
        EXPECT_TRUE(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f) << uv.x << " " << uv.y;
        glm::vec3 col = obj.col[size_t(c.v - 1)];
        EXPECT_TRUE(glm::all(glm::greaterThanEqual(col, glm::vec3(0.0f))) &&
                    glm::all(glm::lessThanEqual(col, glm::vec3(1.0f))));
        lo = glm::min(lo, obj.v[size_t(c.v - 1)]);
        hi = glm::max(hi, obj.v[size_t(c.v - 1)]);
      }
      glm::vec3 a = obj.v[size_t(f[0].v - 1)], b = obj.v[size_t(f[1].v - 1)], c = obj.v[size_t(f[2].v - 1)];
      glm::vec3 n = obj.vn[size_t(f[0].n - 1)];
      EXPECT_NEAR(glm::length(n), 1.0f, 1e-3f);
      // Flat shading: one normal per face.
      EXPECT_EQ(f[0].n, f[1].n);
      EXPECT_EQ(f[0].n, f[2].n);
      // Clockwise seen from outside in the left-handed frame: cross(b - a, c - a) is the outward normal.
      glm::vec3 w = glm::cross(b - a, c - a);
      // The stored normal may lean about 8 degrees from the one computed from the corners, which
      // covers the rounding of the printed numbers. Faces are counted so that a bad model gives
      // one failure, not hundreds.
      if (glm::dot(glm::normalize(w), n) < 0.99f) ++disagreeing;
      // Each face adds the signed volume of the tetrahedron it forms with the origin; over a
      // closed mesh these sum to the enclosed volume. Corners (1,0,0), (0,1,0), (0,0,1) give +1/6,
      // and swapping two of them gives -1/6. This catches a model whose normals and winding agree
      // but both point inwards.
      volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    EXPECT_EQ(disagreeing, 0);
    EXPECT_GT(volume, 0.0) << "faces point inwards";
    if (std::string(e.name).rfind("Island_", 0) == 0) {
      // Normalised: the waterline outline reaches radius 1, the summit 0.25, a short skirt below the water.
      float waterline = 0.0f;
      for (const glm::vec3& p : obj.v)
        if (std::abs(p.y) < 1e-4f) waterline = std::max(waterline, std::hypot(p.x, p.z));
      EXPECT_NEAR(waterline, 1.0f, 0.01f);
      EXPECT_NEAR(hi.y, 0.25f, 0.005f);
      EXPECT_LT(lo.y, -0.02f);
      EXPECT_GT(lo.y, -0.15f);
    } else {
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[k], e.lo[k], 0.03f) << "axis " << k;
        EXPECT_NEAR(hi[k], e.hi[k], 0.03f) << "axis " << k;
      }
    }
    // Since vertices without a colour are read as white, one vertex of another colour proves that
    // the file has colours. A model written with white throughout counts as uncoloured.
    bool hasColours =
        std::any_of(obj.col.begin(), obj.col.end(), [](glm::vec3 c) { return c != glm::vec3(1.0f); });
    EXPECT_EQ(hasColours, e.colours);
  }
  EXPECT_TRUE(ParseObj(AssetDir() / "Models/Radar.obj").groups.count("dish"));
}

TEST(AssetgenOutput, FighterNosePointsAlongPlusZ) {
  Obj obj = ParseObj(AssetDir() / "Models/Fighter.obj");
  // max_element on an empty list returns the end, which must not be dereferenced.
  ASSERT_FALSE(obj.v.empty());
  glm::vec3 nose =
      *std::max_element(obj.v.begin(), obj.v.end(), [](glm::vec3 a, glm::vec3 b) { return a.z < b.z; });
  // The foremost vertex has to lie on the centre line, so a wing tip or a model turned sideways
  // can't stand in for the nose.
  EXPECT_NEAR(nose.x, 0.0f, 1e-3f);
  EXPECT_NEAR(nose.z, 1.5f, 0.05f);
  // The canopy and fins stand above the wings: the highest point is near the tail (fins), above y = 0.4.
  glm::vec3 top =
      *std::max_element(obj.v.begin(), obj.v.end(), [](glm::vec3 a, glm::vec3 b) { return a.y < b.y; });
  EXPECT_GT(top.y, 0.4f);
  EXPECT_LT(top.z, -0.5f);
}

TEST(AssetgenOutput, SoundEffectsAreMonoPcmNeitherSilentNorClipped) {
  for (const std::string& f : ExpectedFiles()) {
    if (fs::path(f).extension() != ".wav") continue;
    SCOPED_TRACE(f);
    Audio a = LoadAudio(AssetDir() / f);
    ASSERT_GT(a.samples.size(), 1000u);
    EXPECT_EQ(a.info.channels, 1);
    EXPECT_EQ(a.info.samplerate, 44100);
    EXPECT_EQ(a.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    float peak = 0.0f;
    double sum = 0.0;
    int fullScale = 0;
    for (float s : a.samples) {
      peak = std::max(peak, std::abs(s));
      sum += double(s) * s;
      // 32767 / 32768 is the highest value a positive 16-bit sample can have, so this counts
      // samples that sit on the limit.
      if (std::abs(s) >= 32767.0f / 32768.0f) ++fullScale;
    }
    EXPECT_GT(peak, 0.3f);
    EXPECT_LT(peak, 0.95f);
    EXPECT_EQ(fullScale, 0);
    // The root mean square guards against a clip that is one click and otherwise silent: a single
    // sample of 0.5 among 1001 passes the peak check but gives only about 0.016 here.
    EXPECT_GT(std::sqrt(sum / double(a.samples.size())), 0.02);
  }
}

TEST(AssetgenOutput, EngineHumLoopsWithoutASeam) {
  Audio a = LoadAudio(AssetDir() / "Sounds/Engine.wav");
  // Exactly two seconds. Asserting the length first also ensures that the seam and the steps have
  // frames to measure.
  ASSERT_EQ(a.info.frames, 2 * 44100);
  // Stricter than the music's limit: the jump at the loop point may not exceed the median step.
  EXPECT_LE(SeamJump(a), StepQuantile(a, 0.5));
}

TEST(AssetgenOutput, MusicIsLongStereoVorbisThatLoopsWithoutAClick) {
  for (const char* name : {"Sounds/Music/Brasswind.ogg", "Sounds/Music/Military Tension.ogg"}) {
    SCOPED_TRACE(name);
    Audio a = LoadAudio(AssetDir() / name);
    ASSERT_GT(a.samples.size(), 0u);
    EXPECT_EQ(a.info.channels, 2);
    EXPECT_EQ(a.info.samplerate, 44100);
    EXPECT_EQ(a.info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    EXPECT_GE(double(a.info.frames) / a.info.samplerate, 45.0);
    float peak = 0.0f;
    for (float s : a.samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.5f);
    // Vorbis is lossy, so decoded peaks can differ from the encoded ones; the bound is looser than
    // the 0.95 for the PCM effects but still below full scale.
    EXPECT_LT(peak, 1.0f);
    // The jump from the last frame back to the first is no bigger than a typical step inside the track.
    EXPECT_LE(SeamJump(a), std::min(0.05f, StepQuantile(a, 0.9)));
  }
}

TEST(AssetgenRun, GeneratesTheSameBytesEveryRun) {
  TempDir dir;
  // A full run into an empty directory, so nothing left from an earlier run can stand in for a
  // file that was not written.
  ASSERT_EQ(RunGenerator({"--out", dir.path.string()}), 0);
  for (const std::string& f : ExpectedFiles()) {
    ASSERT_TRUE(fs::is_regular_file(dir.path / f)) << f;
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both files' bytes on a mismatch.
    // The asset directory must come from the same generator, or stale assets show up here as a
    // difference.
    EXPECT_TRUE(ReadBytes(dir.path / f) == ReadBytes(AssetDir() / f)) << f << " differs between runs";
  }
}

TEST(AssetgenRun, OnlyWritesTheSelectedAssetsAndRejectsUnknownOptions) {
  TempDir dir;
  // The selection is a comma-separated list of resource paths without extensions.
  ASSERT_EQ(RunGenerator({"--out", dir.path.string(), "--only", "UI/Icon_Star,Models/Rock"}), 0);
  std::set<std::string> written;
  for (const auto& e : fs::recursive_directory_iterator(dir.path))
    if (e.is_regular_file()) written.insert(fs::relative(e.path(), dir.path).string());
  // Comparing whole sets catches an extra file as well as a missing one.
  EXPECT_EQ(written, (std::set<std::string>{"UI/Icon_Star.png", "Models/Rock.obj"}));
  // Exit code 2 stands for a bad command line, here an unknown option and then no arguments at
  // all. An asset that fails to generate gives 1, as the next test shows.
  EXPECT_EQ(RunGenerator({"--out", dir.path.string(), "--colour", "blue"}), 2);
  EXPECT_EQ(RunGenerator({}), 2);
}

TEST(AssetgenRun, AMissingFontFailsTheLogoAndReportsIt) {
  TempDir dir;
  // The font directory lies inside the fresh scratch directory and is never created, so the font
  // is missing on any machine, whatever fonts are installed.
  EXPECT_EQ(RunGenerator({"--out", dir.path.string(), "--only", "Textures/Logo", "--font-dir",
                          (dir.path / "none").string()}),
            1);
  // A failed asset must not leave a file behind that a later step could take for a finished one.
  EXPECT_FALSE(fs::exists(dir.path / "Textures/Logo.png"));
}

TEST(AssetgenKit, MeshBuilderStoresFacesClockwiseFromOutside) {
  assetgen::MeshBuilder mesh;
  mesh.Group("t");
  // Given counter-clockwise from above (+y), with the outside up: the builder must flip it.
  mesh.Tri({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
  // The mirror case, with the outside down. Its corners as given have their cross product along
  // +y, against the outside, so this one has to be flipped too.
  mesh.Tri({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0});
  std::string obj = mesh.ToObj("t", false);
  // The match is on the text, so it also fixes the output at five decimals.
  EXPECT_NE(obj.find("vn 0.00000 1.00000 0.00000"), std::string::npos);
  EXPECT_NE(obj.find("vn 0.00000 -1.00000 0.00000"), std::string::npos);
  // Seen from above with +z up the screen and +x to the right, (0,0,0) → (0,0,1) → (1,0,0) is clockwise.
  EXPECT_NE(obj.find("v 0.00000 0.00000 0.00000\nv 0.00000 0.00000 1.00000\nv 1.00000 0.00000 0.00000\n"),
            std::string::npos);
}

TEST(AssetgenKit, TilingNoiseRepeatsOverItsPeriod) {
  // The periods differ, 4 along x and 8 along y, so swapped axes would fail. The third point moves
  // from x = -1.1 to 2.9, which checks that the pattern also wraps properly across zero. The
  // tolerance allows for float rounding in the shifted coordinates.
  for (glm::vec2 p : {glm::vec2(0.3f, 0.7f), glm::vec2(2.25f, 5.5f), glm::vec2(-1.1f, 3.9f)}) {
    EXPECT_NEAR(assetgen::Fbm(p, 4, 4, 8, 7u), assetgen::Fbm(p + glm::vec2(4.0f, 0.0f), 4, 4, 8, 7u), 1e-4f);
    EXPECT_NEAR(assetgen::Fbm(p, 4, 4, 8, 7u), assetgen::Fbm(p + glm::vec2(0.0f, 8.0f), 4, 4, 8, 7u), 1e-4f);
  }
}

TEST(AssetgenKit, OggSerialFixRejectsDataThatIsNotAnOggStream) {
  // Eight bytes that neither begin with the Ogg capture pattern nor fill a page header.
  std::vector<uint8_t> junk = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
  EXPECT_FALSE(assetgen::FixOggSerial(junk, 1));
  std::vector<uint8_t> empty;
  EXPECT_FALSE(assetgen::FixOggSerial(empty, 1));
  // A page header that claims more segment bytes than the buffer holds.
  std::vector<uint8_t> truncated(27, 0);
  truncated[0] = 'O';
  truncated[1] = 'g';
  truncated[2] = 'g';
  truncated[3] = 'S';
  // Byte 26 is the number of entries in the segment table that follows the 27 fixed bytes. Three
  // entries would need 30 bytes, so reading the table would run past the end.
  truncated[26] = 3;
  EXPECT_FALSE(assetgen::FixOggSerial(truncated, 1));
}
