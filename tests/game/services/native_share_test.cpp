/*
 * Follows a screenshot from its capture to the share back end, and checks the case where no
 * picture ever appears. NativeShare removes the old picture, hides the banner, asks for a capture
 * and then looks for the file on the following frames, while GameServicesManager reports the share
 * as loading. Both a delivered picture and giving up end the loading and bring the banner back.
 * The managers must be placed first, and captures must go to the folder where NativeShare looks.
 */
#include "game/services/native_share.h"

#include <fstream>

#include "../game_fixture.h"
#include "../recording_services.h"
#include "engine/io/io.h"
#include "engine/render/render.h"
#include "game/services/services.h"

namespace tidewing {
namespace {

namespace services = engine::services;

class NativeShareTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Captures land in the data folder, where the default pathToImage points; with any other
    // folder the wait for the file would run out.
    engine::ScreenCapture::SetFolder(engine::DataFolder::Path());
  }
  void Place(bool recorders = true) {
    if (recorders) rec = testing::InstallRecorders();
    engine::GameObject::Create("_GameServicesManager").AddComponent<GameServicesManager>();
    engine::GameObject::Create("_AdmobManager").AddComponent<AdmobManager>();
    engine::GameObject::Create("_NativeShare").AddComponent<NativeShare>();
    engine->Frame();
  }
  NativeShare& share() { return *NativeShare::instance; }
  bool loading() { return GameServicesManager::instance->IsShareLoading(); }
  testing::Recorders rec;
};

TEST_F(NativeShareTest, TheNewScreenshotIsSharedWithTheIntentsTextsAndTheOldOneNeverIs) {
  Place();
  std::filesystem::path shot = dataDir / "screenshot.png";
  EXPECT_EQ(share().pathToImage, shot.string());
  { std::ofstream(shot) << "an old picture"; }
  engine::LogCapture log;
  share().ShareScreenshotWithText();
  EXPECT_TRUE(loading());
  EXPECT_FALSE(std::filesystem::exists(shot));  // deleted before the capture
  EXPECT_EQ(rec.ads->Count("banner.hide"), 1);
  engine->Frame();  // the capture is written at the end of this frame
  // The file appears only at the end of the frame, after that frame's check for it, so the intent
  // follows one frame later.
  EXPECT_TRUE(rec.share->intents.empty());
  engine->Frame();
  EXPECT_FALSE(loading());
  ASSERT_EQ(rec.share->intents.size(), 1u);
  const services::ShareIntent& intent = rec.share->intents[0];
  EXPECT_EQ(intent.action, "android.intent.action.SEND");
  EXPECT_EQ(intent.type, "image/*");
  EXPECT_EQ(intent.subject, "Tidewing: Air Combat");
  EXPECT_EQ(intent.title, "Tidewing: Air Combat");
  EXPECT_EQ(intent.chooserTitle, "Tidewing: Air Combat");
  EXPECT_EQ(intent.text, "Nice! New high score!");
  EXPECT_EQ(intent.stream, shot);
  // The fallback equals the old content, so a missing file fails this check just as an unchanged
  // one does.
  EXPECT_NE(engine::ReadFile(shot).value_or("an old picture"), "an old picture");
  EXPECT_TRUE(log.Contains("File exist : True"));
  EXPECT_EQ(rec.ads->Count("banner.show"), 1);  // the banner comes back once the sheet has the picture
}

TEST_F(NativeShareTest, NoPictureWithinFiveSecondsOfRealTimeSharesNothing) {
  Place();
  // A file where the picture's folder would be: the capture cannot be written.
  { std::ofstream(dataDir / "blocked") << "x"; }
  share().pathToImage = (dataDir / "blocked" / "screenshot.png").string();
  engine::Time::SetTimeScale(0.0f);  // paused: the give-up counts real time
  share().ShareScreenshotWithText();
  share().ShareScreenshotWithText();  // one capture at a time
  // 295 frames are about 4.92 seconds, still within the wait; the ten after them bring it to about
  // 5.08, past the limit.
  engine->RunFrames(295);
  EXPECT_TRUE(loading());
  engine->RunFrames(10);
  EXPECT_FALSE(loading());
  EXPECT_FALSE(share().capturing());
  EXPECT_TRUE(rec.share->intents.empty());
  // A single return of the banner, although the share was asked for twice, shows that the second
  // call started nothing of its own.
  EXPECT_EQ(rec.ads->Count("banner.show"), 1);
  engine::Time::SetTimeScale(1.0f);
}

TEST_F(NativeShareTest, OnTheDesktopTheShareLeavesThePictureAndTheTextInTheSharesFolder) {
  Place(false);
  share().ShareScreenshotWithText();
  engine->RunFrames(3);
  EXPECT_FALSE(loading());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dataDir / "shares"))
    names.push_back(e.path().extension());
  // A directory is listed in no particular order, so the extensions are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".png", ".txt"}));
  engine::Transform* toast = engine::Engine::Current().Find("_ShareToast")
                                 ? &engine::Engine::Current().Find("_ShareToast")->transform()
                                 : nullptr;
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(toast->Find("Toast")->gameObject().activeSelf());
}

}  // namespace
}  // namespace tidewing
