// Sharing a screenshot with a text from the menu: has the engine save "screenshot.png" in the data folder,
// waits for it (giving up after 5 s of real time), then hands a send intent with the picture to the share
// sheet. The menu ignores its buttons meanwhile (GameServicesManager::IsShareLoading). Persistent manager.
#pragma once

#include <string>

#include "engine/core/core.h"

namespace tidewing {

class NativeShare : public engine::Component {
 public:
  static inline engine::Ref<NativeShare> instance;

  std::string screenshotName = "screenshot.png";
  std::string pathToImage;
  float giveUpSeconds = 5.0f;  // real time

  void Awake() override;
  void Start() override;
  // A capture cut off with its object must not leave the menu locked.
  void OnDisable() override;

  void ShareScreenshotWithText();
  // One capture at a time: a call while one runs is ignored.
  void CaptureScreen(const std::string& text, const std::string& url, const std::string& subject);
  // Builds the send intent (subject, title and chooser title are `subject`) and starts it; `url` is not used.
  void Share(const std::string& shareText, const std::string& imagePath, const std::string& url,
             const std::string& subject, const std::string& contentType);

  bool capturing() const { return capturing_; }

 private:
  engine::Routine CaptureRoutine(std::string text, std::string url, std::string subject);
  bool capturing_ = false;
};

}  // namespace tidewing
