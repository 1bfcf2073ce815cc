/*
 * Takes a screenshot and passes it to the share service. CaptureScreen accepts one request at a
 * time and starts CaptureRoutine, which hides the banner, raises the loading flag and polls each
 * frame until the picture file appears or the wait runs out. Both ways out lower the flag, bring
 * the banner back and clear capturing_; only the first calls Share. OnDisable covers a routine cut
 * short in between.
 */
#include "game/services/native_share.h"

#include <filesystem>

#include "engine/io/io.h"
#include "engine/render/screen.h"
#include "engine/services/services.h"
#include "game/core/singleton.h"
#include "game/services/admob_manager.h"
#include "game/services/game_services_manager.h"
#include "game/services/share_toast.h"

namespace tidewing {

namespace services = engine::services;

namespace {

// The error_code overload turns a filesystem error into false instead of an exception. A directory
// at that path counts as missing too.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void SetShareLoading(bool value) {
  if (GameServicesManager* gs = GameServicesManager::instance.get()) gs->SetIsShareLoading(value);
}

void ShowBanner() {
  if (AdmobManager* ads = AdmobManager::instance.get()) ads->ShowSmartTopBanner();
}

}  // namespace

void NativeShare::Awake() {
  ClaimPersistentInstance(this, instance);
}

void NativeShare::Start() {
  std::filesystem::path folder = engine::DataFolder::Path();
  pathToImage = folder.empty() ? std::string() : (folder / screenshotName).string();
}

void NativeShare::OnDisable() {
  // Without a running capture the loading flag is not this object's to clear.
  if (!capturing_) return;
  capturing_ = false;
  SetShareLoading(false);
}

void NativeShare::ShareScreenshotWithText() {
  CaptureScreen("Nice! New high score!", "", "Tidewing: Air Combat");
}

void NativeShare::CaptureScreen(const std::string& text, const std::string& url, const std::string& subject) {
  if (capturing_) return;
  // The path may still be empty because Start has not run yet or found no data folder, so it is
  // worked out once more before giving up.
  if (pathToImage.empty()) Start();
  if (pathToImage.empty()) {
    engine::Log::Error("There is no data folder to take the screenshot in; nothing was shared");
    return;
  }
  // Set before the routine starts, so a second call is turned away from this moment on.
  capturing_ = true;
  StartRoutine(CaptureRoutine(text, url, subject));
}

// The strings are taken by value because the routine lives on across frames, after the caller's
// arguments are gone.
engine::Routine NativeShare::CaptureRoutine(std::string text, std::string url, std::string subject) {
  if (AdmobManager* ads = AdmobManager::instance.get()) ads->HideSmartTopBanner();
  SetShareLoading(true);
  // The last share's picture goes first, so an old image is never shared.
  std::error_code ec;
  if (FileExists(pathToImage)) std::filesystem::remove(pathToImage, ec);
  // The file showing up at this path is the only sign of completion the loop waits for, which is
  // another reason the old one had to go first.
  engine::ScreenCapture::CaptureScreenshot(pathToImage);
  // Real time: a paused game (time scale 0) must not keep the menu locked for ever.
  double start = engine::Time::realtimeAsDouble();
  for (;;) {
    if (FileExists(pathToImage)) {
      SetShareLoading(false);
      if (FileExists(pathToImage)) Share(text, pathToImage, url, subject, "image/*");
      ShowBanner();
      break;
    }
    if (engine::Time::realtimeAsDouble() - start > giveUpSeconds) {
      engine::Log::Warning("The screenshot did not appear within {} s; nothing was shared", giveUpSeconds);
      SetShareLoading(false);
      ShowBanner();
      break;
    }
    co_await engine::NextFrame();
  }
  capturing_ = false;
}

void NativeShare::Share(const std::string& shareText, const std::string& imagePath,
                        const std::string& /*url*/, const std::string& subject,
                        const std::string& contentType) {
  services::ShareIntent intent;
  intent.action = services::ShareIntent::kActionSend;
  intent.type = contentType;
  intent.subject = subject;
  intent.title = subject;
  intent.text = shareText;
  intent.chooserTitle = subject;
  if (!imagePath.empty()) {
    bool exists = FileExists(imagePath);
    engine::Log::Info("File exist : {}", exists ? "True" : "False");
    // Without the file the intent still goes out, carrying the text and no picture.
    if (exists) intent.stream = imagePath;
  }
  services::ShareResult shared = services::Services::Get().share().Share(intent);
  if (shared.shared) ShowShareToast(shared.message);
}

}  // namespace tidewing
