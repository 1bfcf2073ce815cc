// Opening outbound links (store pages, social pages) in the user's browser. Only http and https links are
// opened; anything else is refused with a log line. The desktop back end starts the desktop's link opener
// program with the link as its single argument, never through a shell; tests set a recorder.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::services {

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // Hands a link that passed IsWebLink to the platform. False when it could not be started.
  virtual bool Open(const std::string& url) = 0;
};

// Starts `program` (looked up on PATH) with the link as its only argument and does not wait for it.
class DesktopLinkOpener final : public LinkOpener {
 public:
  explicit DesktopLinkOpener(std::string program = DefaultProgram());
  bool Open(const std::string& url) override;
  // "xdg-open" (on macOS "open").
  static std::string DefaultProgram();

 private:
  std::string program_;
};

// Keeps the links it is asked to open (tests).
class RecordingLinkOpener final : public LinkOpener {
 public:
  bool Open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

// An http or https link with a host and no spaces or control characters.
bool IsWebLink(std::string_view url);

// Opens a web link through the current opener. Other links are logged and skipped. False when nothing opened.
bool OpenLink(std::string_view url);

// The opener OpenLink uses. Without one set, links are logged and not opened (headless runs and tests must
// not start programs); the desktop game sets a DesktopLinkOpener. Returns the previous one.
std::shared_ptr<LinkOpener> SetLinkOpener(std::shared_ptr<LinkOpener> opener);
std::shared_ptr<LinkOpener> CurrentLinkOpener();

}  // namespace engine::services
