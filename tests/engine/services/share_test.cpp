/*
 * Shares pictures and texts through the desktop share sheet into a temporary folder and checks the
 * files that appear there. Each test starts from the same texts, then adds a picture by path, a
 * picture in memory or none. The result's paths are compared with what is on disk: every
 * successful share leaves one text file, plus one picture if the intent carried one. A share whose
 * picture cannot be found leaves nothing at all.
 */
#include <gtest/gtest.h>

#include "engine/core/core.h"
#include "engine/io/io.h"
#include "engine/render/render.h"
#include "engine/services/share.h"
#include "tests/support/temp_dir.h"

namespace engine::services {
namespace {

// The error code makes a folder that was never created read as an empty list instead of throwing.
std::vector<std::filesystem::path> Files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

ShareIntent Intent() {
  ShareIntent intent;
  intent.type = "image/*";
  // All three fields hold the same string, yet the text file is expected to contain it just once.
  intent.subject = intent.title = intent.chooserTitle = "Tidewing: Air Combat";
  intent.text = "Nice! New high score!";
  return intent;
}

TEST(DesktopShareTest, ThePictureAndItsTextLandInTheSharesFolder) {
  test::TempDir dir;
  Texture picture(8, 4);
  ASSERT_TRUE(picture.SavePng(dir / "screenshot.png"));
  DesktopShareSheet sheet(dir / "shares", false);
  ShareIntent intent = Intent();
  intent.stream = dir / "screenshot.png";
  ShareResult first = sheet.Share(intent);
  ASSERT_TRUE(first.shared) << first.message;
  ShareResult second = sheet.Share(intent);  // the same second: a second name, nothing overwritten
  ASSERT_TRUE(second.shared);
  std::vector<std::filesystem::path> files = Files(dir / "shares");
  // Two shares of a picture and a text each: 2 * 2 = 4 files.
  ASSERT_EQ(files.size(), 4u);
  EXPECT_NE(first.picture, second.picture);
  EXPECT_TRUE(first.picture.filename().string().starts_with("tidewing-"));
  EXPECT_EQ(first.picture.extension(), ".png");
  EXPECT_EQ(ReadFile(first.picture), ReadFile(dir / "screenshot.png"));
  EXPECT_EQ(ReadFile(first.textFile).value_or(""), "Tidewing: Air Combat\n\nNice! New high score!\n");
  EXPECT_NE(first.message.find((dir / "shares").string()), std::string::npos);
}

TEST(DesktopShareTest, APictureInMemoryIsSavedAndTextsAloneShareNoPicture) {
  test::TempDir dir;
  DesktopShareSheet sheet(dir / "shares", false);
  ShareIntent intent = Intent();
  intent.image = std::make_shared<Texture>(16, 9);
  ShareResult withImage = sheet.Share(intent);
  ASSERT_TRUE(withImage.shared);
  EXPECT_TRUE(std::filesystem::exists(withImage.picture));
  ShareResult textsAlone = sheet.Share(Intent());
  ASSERT_TRUE(textsAlone.shared);
  EXPECT_TRUE(textsAlone.picture.empty());
  EXPECT_TRUE(std::filesystem::exists(textsAlone.textFile));
  // Two files from the share with an image and one from the texts alone.
  EXPECT_EQ(Files(dir / "shares").size(), 3u);
}

TEST(DesktopShareTest, AMissingPictureSharesNothing) {
  test::TempDir dir;
  DesktopShareSheet sheet(dir / "shares", false);
  ShareIntent intent = Intent();
  // This path is never written, so the share has to fail on reading the picture.
  intent.stream = dir / "gone.png";
  LogCapture log;
  ShareResult r = sheet.Share(intent);
  EXPECT_FALSE(r.shared);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_TRUE(Files(dir / "shares").empty());
}

}  // namespace
}  // namespace engine::services
