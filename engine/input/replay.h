// engine/input: recording every frame's input (its length, the device events it applied, the window events it
// saw) into a small text file, and playing such a file back so that a run repeats exactly.
//
// The file is line based and versioned:
//   tidewing-replay 1                 format name and version
//   <key> <value>                     header fields chosen by the program (seed, level, build, ...)
//   frames                            the frames follow, one line each:
//   <length> [<event>]...             the frame's raw length in seconds as a C hex float, then its events
//   *<n>                              n more frames as long as the one before, without events
//   end <frame count>                 a file without this line (cut short) is damaged
// A device event is `d:<type>:<code>:<down>:<id>:<x>:<y>:<has position>` with hex-float positions; a window event is
// `w:<type>:<width>:<height>`; `t` marks a frame whose mouse events came from a touch.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace engine {

// One recorded frame, or a run of `repeat` equal frames without events.
struct ReplayFrame {
  double length = 0.0;
  long long repeat = 1;
  bool mouseFromTouch = false;
  std::vector<InputState::Event> events;
  std::vector<WindowEvent> windowEvents;
};

struct Replay {
  static constexpr int kFormatVersion = 1;
  std::map<std::string, std::string> header;  // values are one line of text each
  std::vector<ReplayFrame> frames;
  long long frameCount = 0;  // the frames of every run added up

  std::string Header(const std::string& key) const {
    auto it = header.find(key);
    return it == header.end() ? std::string() : it->second;
  }
  // Reads a whole file; nullopt with `error` set (one line) when it is missing, of another format version or
  // damaged.
  static std::optional<Replay> Load(const std::filesystem::path& file, std::string* error);
};

// Writes the input of every frame from the next one on, as it happens (a crash keeps what was written, but a
// file without its end line does not replay). One recorder per engine at a time.
class InputRecorder {
 public:
  InputRecorder() = default;
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;
  ~InputRecorder() { Finish(); }

  // False with `error` set when the file cannot be created. Header values must not contain a line break.
  bool Start(Engine& engine, const std::filesystem::path& file, const std::map<std::string, std::string>& header,
             std::string* error);
  // Writes the end line and closes the file (also on destruction). False when anything failed to write.
  bool Finish();
  long long frames() const { return frames_; }

 private:
  void FlushFrame();
  void Write(const std::string& text);

  Engine* engine_ = nullptr;
  std::FILE* out_ = nullptr;
  std::string line_;
  bool frameOpen_ = false;
  bool frameEmpty_ = true;
  double length_ = 0.0, lastLength_ = -1.0;
  long long repeats_ = 0;  // empty frames as long as the last written one, not written yet
  bool failed_ = false;
  long long frames_ = 0;
};

// Feeds a loaded replay to an engine: each frame gets the recorded length and events, and the platform's own
// device input is ignored. After the last recorded frame the engine is asked to quit.
class InputReplayer {
 public:
  explicit InputReplayer(Replay replay) : replay_(std::move(replay)) {}
  InputReplayer(const InputReplayer&) = delete;
  InputReplayer& operator=(const InputReplayer&) = delete;
  ~InputReplayer();

  void Install(Engine& engine);
  bool finished() const { return next_ >= replay_.frames.size(); }
  long long framesPlayed() const { return played_; }
  const Replay& replay() const { return replay_; }

 private:
  double NextFrame(double measured);

  Replay replay_;
  Engine* engine_ = nullptr;
  size_t next_ = 0;
  long long repeated_ = 0;  // frames already played of the current run
  long long played_ = 0;
};

}  // namespace engine
