/*
 * Saves a share as files in a folder: an optional picture and a text file under the same base
 * name. The picture is written first and the text second, and only when both steps succeed is the
 * result marked as shared. The clipboard and opening the folder come after that and cannot turn
 * the share into a failure.
 */
#include "engine/services/share.h"

#include <SDL.h>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>

#include "engine/core/log.h"
#include "engine/io/io.h"
#include "engine/render/render.h"
#include "engine/services/opener.h"

namespace engine::services {

namespace {

// UTC in a form without colons, such as 20261225T140311Z, so it can be part of a file name.
std::string FileStamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
  return text;
}

}  // namespace

DesktopShareSheet::DesktopShareSheet(std::filesystem::path sharesFolder, bool openFolder)
    : folder_(std::move(sharesFolder)), openFolder_(openFolder) {}

ShareResult DesktopShareSheet::Share(const ShareIntent& intent) {
  ShareResult result;
  result.folder = folder_;
  // Returns a copy of `result` as filled so far, with `shared` still false.
  auto fail = [&](std::string why) {
    result.message = std::move(why);
    Log::Error("Nothing was shared: {}", result.message);
    return result;
  };
  if (folder_.empty()) return fail("there is no data folder to keep shares in");
  std::error_code ec;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(folder_, ec);
  if (ec) return fail(fmt::format("the folder {} cannot be created ({})", folder_.string(), ec.message()));

  // One name for the picture and its text; a second share within the same second gets a counter.
  std::string base = "tidewing-" + FileStamp();
  std::string name = base;
  // Both names must be free, because a share without a picture leaves only a .txt. The first share
  // in a second has no suffix, the next ones get -2, -3 and so on.
  for (int i = 2; std::filesystem::exists(folder_ / (name + ".png"), ec) ||
                  std::filesystem::exists(folder_ / (name + ".txt"), ec);
       ++i) {
    name = base + "-" + std::to_string(i);
  }
  std::filesystem::path picture = folder_ / (name + ".png");
  std::filesystem::path textFile = folder_ / (name + ".txt");

  // A picture in memory wins over `stream` when both are set; with neither, only the text is
  // saved.
  if (intent.image) {
    if (!intent.image->SavePng(picture)) return fail("the picture could not be saved");
    result.picture = picture;
  } else if (!intent.stream.empty()) {
    std::string error;
    std::optional<std::string> bytes = ReadFile(intent.stream, &error);
    if (!bytes) return fail("the picture could not be read: " + error);
    if (!WriteFileAtomically(picture, *bytes, &error))
      return fail("the picture could not be copied: " + error);
    result.picture = picture;
  }
  std::string text = intent.subject + "\n\n" + intent.text + "\n";
  std::string error;
  if (!WriteFileAtomically(textFile, text, &error)) {
    // Takes back the picture already written, so a failed share leaves no picture without its
    // text.
    if (!result.picture.empty()) std::filesystem::remove(result.picture, ec);
    return fail("the text could not be written: " + error);
  }
  result.textFile = textFile;
  result.shared = true;

  std::string folderText = folder_.string();
  // The clipboard is touched only when SDL's video is running; otherwise, or if the copy fails,
  // the message leaves out "path copied".
  bool copied = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(folderText.c_str()) == 0;
  result.message = copied ? fmt::format("Shared to {} (path copied)", folderText)
                          : fmt::format("Shared to {}", folderText);
  Log::Info("Shared \"{}\" to {}", intent.subject, (result.picture.empty() ? textFile : picture).string());
  // The desktop's opener shows a folder as readily as a link, with the path as its one argument.
  if (openFolder_) DesktopLinkOpener().Open(folderText);
  return result;
}

// Writes nothing and succeeds each time. `picture` echoes the intent's stream, so it is empty for
// a picture held only in memory.
ShareResult RecordingShareSheet::Share(const ShareIntent& intent) {
  intents.push_back(intent);
  ShareResult result;
  result.shared = true;
  result.picture = intent.stream;
  result.message = "Shared";
  return result;
}

}  // namespace engine::services
