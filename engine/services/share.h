// Sharing a picture with a text: the platform's send intent (action, type, subject, title, text, picture
// stream) and its chooser. Back ends: the desktop keeps what is shared in a "shares" folder of the data
// folder where the player can find it; a recorder keeps the intents for tests.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Texture;
}

namespace engine::services {

struct ShareIntent {
  static constexpr const char* kActionSend = "android.intent.action.SEND";

  std::string action = kActionSend;
  std::string type;  // "image/*"
  std::string subject;
  std::string title;
  std::string text;
  std::string chooserTitle;
  std::filesystem::path stream;    // a picture file; empty: the texts alone
  std::shared_ptr<Texture> image;  // or a picture in memory
  std::string packageFilter;       // empty: any app that takes the share
};

struct ShareResult {
  bool shared = false;
  std::filesystem::path folder;   // where the desktop put it
  std::filesystem::path picture;  // empty when no picture went with it
  std::filesystem::path textFile;
  std::string message;  // for the player (a toast); the reason on failure
};

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // Hands the share over and returns at once; the intent's picture may be released afterwards.
  virtual ShareResult Share(const ShareIntent& intent) = 0;
};

// Copies the picture to "<data>/shares/tidewing-<UTC time>.png" with a text file beside it (subject and
// text), copies the folder's path to the clipboard and, with a window, opens the folder with the desktop's
// file opener (started directly, never through a shell).
class DesktopShareSheet final : public ShareSheet {
 public:
  DesktopShareSheet(std::filesystem::path sharesFolder, bool openFolder);
  ShareResult Share(const ShareIntent& intent) override;

 private:
  std::filesystem::path folder_;
  bool openFolder_;
};

class RecordingShareSheet final : public ShareSheet {
 public:
  ShareResult Share(const ShareIntent& intent) override;
  std::vector<ShareIntent> intents;
};

}  // namespace engine::services
