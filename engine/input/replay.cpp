/*
 * Records an engine's input to a text file, loads such a file with strict checks, and plays it
 * back. While recording, the engine's request for a frame length closes the previous line and
 * opens the next, and the taps append events to the open line. Load turns the lines into
 * ReplayFrame entries, where a run of event-free frames is a single entry with a repeat count. The
 * replayer answers the same request with the recorded length, after handing over that frame's
 * events. Recorder and replayer both occupy the engine's one frame time source, and both remove
 * their hooks at the end.
 */
#include "engine/input/replay.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr const char* kMagic = "tidewing-replay";
// Far more than anyone plays (a year at 60 frames a second); a larger count is a damaged file.
constexpr long long kMaximumFrames = 60LL * 60 * 60 * 24 * 366;
// Counts on ReleaseAll being the last enumerator: a type added after it would be recorded but
// refused by ParseDeviceEvent.
constexpr int kEventTypeCount = static_cast<int>(InputState::EventType::ReleaseAll) + 1;
// Likewise relies on CloseRequested being the last window event type.
constexpr int kWindowEventTypeCount = static_cast<int>(WindowEvent::Type::CloseRequested) + 1;

// Hex floats keep every bit, so a replayed length or position equals the recorded one, where short
// decimals would round; 0.5 is written as 0x1p-1. The longest finite double takes 24 characters,
// well within the buffer.
void AppendHex(std::string& out, double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%a", v);
  out += buf;
}

// Splits `text` at every `sep`.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  // Empty fields are kept: "a::b" gives three, and an empty text gives one empty field, so callers
  // may read element 0 unchecked. The views point into the caller's text and must not outlive it.
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    fields.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return fields;
}

// Accepts the text only if all of it is one finite number; "1.5x" fails because the parse stops at
// the x. `out` may be changed even on failure.
bool ParseDouble(std::string_view text, double& out) {
  // strtod needs a terminated string, which a view does not guarantee.
  std::string s(text);
  if (s.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old error would
  // spoil the check.
  errno = 0;
  out = std::strtod(s.c_str(), &end);
  return errno == 0 && end == s.c_str() + s.size() && std::isfinite(out);
}

bool ParseInt(std::string_view text, long long& out) {
  std::string s(text);
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(s.c_str(), &end, 10);
  return errno == 0 && end == s.c_str() + s.size();
}

// Field 0 is the "d" tag, already checked by the caller. The size test comes first because the
// others index up to f[7]. For example, d:0:32:1:0:0x0p+0:0x0p+0:0 is type 0, code 32, down, id 0,
// without a position.
bool ParseDeviceEvent(const std::vector<std::string_view>& f, InputState::Event& e) {
  long long type, code, down, id;
  double x, y;
  long long hasPosition;
  if (f.size() != 8 || !ParseInt(f[1], type) || !ParseInt(f[2], code) || !ParseInt(f[3], down) ||
      !ParseInt(f[4], id) || !ParseDouble(f[5], x) || !ParseDouble(f[6], y) || !ParseInt(f[7], hasPosition))
    return false;
  // Checked while still long long, so that an out-of-range number is neither cut down to int nor
  // cast to a nonexistent enumerator.
  if (type < 0 || type >= kEventTypeCount || code < -1 || code > 255 || (down != 0 && down != 1) ||
      (hasPosition != 0 && hasPosition != 1))
    return false;
  e.type = static_cast<InputState::EventType>(type);
  e.code = static_cast<int>(code);
  e.down = down == 1;
  e.id = id;
  e.v = Vector2(static_cast<float>(x), static_cast<float>(y));
  e.hasPosition = hasPosition == 1;
  return true;
}

bool ParseWindowEvent(const std::vector<std::string_view>& f, WindowEvent& e) {
  long long type, w, h;
  if (f.size() != 4 || !ParseInt(f[1], type) || !ParseInt(f[2], w) || !ParseInt(f[3], h)) return false;
  if (type < 0 || type >= kWindowEventTypeCount || w < 0 || h < 0 || w > 65536 || h > 65536) return false;
  e.type = static_cast<WindowEvent::Type>(type);
  e.width = static_cast<int>(w);
  e.height = static_cast<int>(h);
  return true;
}

bool ParseFrame(std::string_view line, ReplayFrame& frame) {
  std::vector<std::string_view> items = Split(line, ' ');
  // The length is what the engine's clock adds up: finite and not negative.
  if (!ParseDouble(items[0], frame.length) || frame.length < 0.0 || frame.length > 3600.0) return false;
  // Item 0 was the length; the rest are the "t" mark and events. A trailing space produces an
  // empty item, which matches no tag and fails the line.
  for (size_t i = 1; i < items.size(); ++i) {
    std::string_view item = items[i];
    if (item == "t") {
      frame.mouseFromTouch = true;
      continue;
    }
    std::vector<std::string_view> f = Split(item, ':');
    if (f[0] == "d") {
      InputState::Event e{};
      if (!ParseDeviceEvent(f, e)) return false;
      frame.events.push_back(e);
    } else if (f[0] == "w") {
      WindowEvent e;
      if (!ParseWindowEvent(f, e)) return false;
      frame.windowEvents.push_back(e);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Replay file

std::optional<Replay> Replay::Load(const std::filesystem::path& file, std::string* error) {
  // A null `error` is allowed: the reason is dropped and the result is still nullopt.
  auto fail = [&](const std::string& why) -> std::optional<Replay> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::error_code ec;
  // The overload with an error code reports a file system error as false instead of throwing.
  if (!std::filesystem::is_regular_file(file, ec)) return fail("the replay " + file.string() + " is not a file");
  std::ifstream in(file);
  if (!in) return fail("the replay " + file.string() + " cannot be read");
  std::string line;
  // rfind with position 0 tests only the start of the line. The space is part of the test, so a
  // longer word beginning with the magic does not match.
  if (!std::getline(in, line) || line.rfind(std::string(kMagic) + " ", 0) != 0)
    return fail("the file " + file.string() + " is not a replay");
  long long version = 0;
  if (!ParseInt(std::string_view(line).substr(std::strlen(kMagic) + 1), version))
    return fail("the replay " + file.string() + " is damaged (its first line)");
  if (version != kFormatVersion)
    return fail("the replay " + file.string() + " has format version " + std::to_string(version) +
                "; this build reads version " + std::to_string(kFormatVersion));

  Replay replay;
  bool inFrames = false, ended = false;
  // The first line was read above, so the loop's first line is number 2 in messages.
  long long lineNumber = 1;
  while (std::getline(in, line)) {
    ++lineNumber;
    auto damaged = [&] {
      return fail("the replay " + file.string() + " is damaged at line " + std::to_string(lineNumber));
    };
    if (ended) return damaged();  // nothing may follow the end line
    if (!inFrames) {
      if (line == "frames") {
        inFrames = true;
        continue;
      }
      // Splits at the first space only, so a value may contain spaces itself. A line without a
      // space or with an empty key is damage, and a repeated key keeps its last value.
      size_t space = line.find(' ');
      if (space == 0 || space == std::string::npos) return damaged();
      replay.header[line.substr(0, space)] = line.substr(space + 1);
      continue;
    }
    if (line.rfind("end ", 0) == 0) {
      long long count = -1;
      // The count includes the frames inside runs: one frame line followed by *3 must end with
      // "end 4".
      if (!ParseInt(std::string_view(line).substr(4), count) || count != replay.frameCount) return damaged();
      ended = true;
      continue;
    }
    if (line.rfind('*', 0) == 0) {
      long long n = 0;
      // A run borrows its length from the entry before it, so it cannot come first. Comparing
      // against the remaining room, rather than adding n to the count, keeps a huge n from
      // overflowing.
      if (replay.frames.empty() || !ParseInt(std::string_view(line).substr(1), n) || n < 1 ||
          n > kMaximumFrames - replay.frameCount)
        return damaged();
      ReplayFrame run;
      run.length = replay.frames.back().length;
      run.repeat = n;
      replay.frames.push_back(std::move(run));
      replay.frameCount += n;
      continue;
    }
    ReplayFrame frame;
    if (replay.frameCount >= kMaximumFrames || !ParseFrame(line, frame)) return damaged();
    replay.frames.push_back(std::move(frame));
    ++replay.frameCount;
  }
  if (!ended) return fail("the replay " + file.string() + " is damaged (it was cut short)");
  return replay;
}

// ---------------------------------------------------------------------------------------------------------------
// Recording

bool InputRecorder::Start(Engine& engine, const std::filesystem::path& file,
                          const std::map<std::string, std::string>& header, std::string* error) {
  // Completes a recording that is still open, so its file gets an end line and its hooks are
  // removed before new ones are set.
  Finish();
  out_ = std::fopen(file.c_str(), "w");
  if (!out_) {
    if (error) *error = "cannot create the replay " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  engine_ = &engine;
  failed_ = false;
  frames_ = 0;
  frameOpen_ = false;
  // No frame length of zero or more equals -1, so the first frame gets a line of its own, which a
  // following run needs.
  lastLength_ = -1.0;
  repeats_ = 0;
  line_.reserve(256);
  std::string head = std::string(kMagic) + " " + std::to_string(Replay::kFormatVersion) + "\n";
  for (const auto& [key, value] : header) head += key + " " + value + "\n";
  head += "frames\n";
  if (std::fputs(head.c_str(), out_) < 0) failed_ = true;

  InputSystem& input = engine.GetSubsystem<InputSystem>();
  // The callbacks capture this recorder, so it must stay in place until Finish removes them. The
  // measured time is returned unchanged; recording does not alter the frame lengths.
  engine.SetFrameTimeSource([this, &input](double measured) {
    FlushFrame();
    line_.clear();
    length_ = measured;
    AppendHex(line_, measured);
    frameEmpty_ = true;
    if (input.state().pendingMouseFromTouch()) {
      line_ += " t";
      // A run line cannot carry the mark, so such a frame must be written out even without events.
      frameEmpty_ = false;
    }
    frameOpen_ = true;
    ++frames_;
    return measured;
  });
  input.state().SetEventTap([this](const InputState::Event& e) {
    // Events that arrive before the first frame has opened have no line to go to and are not
    // recorded.
    if (!frameOpen_) return;
    frameEmpty_ = false;
    line_ += " d:" + std::to_string(static_cast<int>(e.type)) + ":" + std::to_string(e.code) + ":" +
             (e.down ? "1" : "0") + ":" + std::to_string(e.id) + ":";
    AppendHex(line_, e.v.x);
    line_ += ":";
    AppendHex(line_, e.v.y);
    line_ += e.hasPosition ? ":1" : ":0";
  });
  input.SetWindowEventTap([this](const WindowEvent& e) {
    if (!frameOpen_) return;
    frameEmpty_ = false;
    line_ += " w:" + std::to_string(static_cast<int>(e.type)) + ":" + std::to_string(e.width) + ":" +
             std::to_string(e.height);
  });
  return true;
}

// Needs an open file. A failure is only remembered here; recording goes on and Finish reports it.
void InputRecorder::Write(const std::string& text) {
  if (std::fputs(text.c_str(), out_) < 0) failed_ = true;
}

void InputRecorder::FlushFrame() {
  if (!frameOpen_ || !out_) return;
  frameOpen_ = false;
  // Most frames are as long as the one before and bring no event: they are counted, not written.
  if (frameEmpty_ && length_ == lastLength_) {
    ++repeats_;
    return;
  }
  // The run must go out before the new line, because the reader applies it to the line just above.
  if (repeats_ > 0) Write("*" + std::to_string(repeats_) + "\n");
  repeats_ = 0;
  line_ += '\n';
  Write(line_);
  lastLength_ = length_;
}

// May be called repeatedly: with no file open it changes nothing and returns the remembered
// outcome, so the destructor can follow an explicit call.
bool InputRecorder::Finish() {
  if (!out_) return !failed_;
  // The last frame is still open, as no later frame length request came to close it. This may add
  // to the run, so the run is written afterwards.
  FlushFrame();
  if (repeats_ > 0) Write("*" + std::to_string(repeats_) + "\n");
  repeats_ = 0;
  if (std::fprintf(out_, "end %lld\n", frames_) < 0) failed_ = true;
  // Buffered text may reach the disk only now, so a full disk can first show up here.
  if (std::fclose(out_) != 0) failed_ = true;
  out_ = nullptr;
  if (engine_ && Engine::Exists()) {
    // The hooks capture this recorder and must not be called once it is gone.
    engine_->SetFrameTimeSource(nullptr);
    if (auto* input = engine_->FindSubsystem<InputSystem>()) {
      input->state().SetEventTap(nullptr);
      input->SetWindowEventTap(nullptr);
    }
  }
  engine_ = nullptr;
  if (failed_) Log::Error("The input recording could not be written completely");
  return !failed_;
}

// ---------------------------------------------------------------------------------------------------------------
// Playing back

InputReplayer::~InputReplayer() {
  // The time source captures this replayer, so it is removed here, and the platform's own input is
  // let through again.
  if (engine_ && Engine::Exists()) {
    engine_->SetFrameTimeSource(nullptr);
    if (auto* input = engine_->FindSubsystem<InputSystem>()) input->SetPlatformInputIgnored(false);
  }
}

// Starts from the first frame, also when installed again. The engine then holds a pointer to this
// object.
void InputReplayer::Install(Engine& engine) {
  engine_ = &engine;
  next_ = 0;
  repeated_ = 0;
  played_ = 0;
  engine.GetSubsystem<InputSystem>().SetPlatformInputIgnored(true);
  engine.SetFrameTimeSource([this](double measured) { return NextFrame(measured); });
}

double InputReplayer::NextFrame(double measured) {
  // Covers an empty replay and any frame requested after the end: the engine runs on measured time
  // until it quits.
  if (finished()) {
    engine_->Quit();
    return measured;
  }
  const ReplayFrame& frame = replay_.frames[next_];
  // Events belong to the first frame of an entry; the further frames of a run supply just the
  // length.
  if (repeated_ == 0) {
    InputSystem& input = engine_->GetSubsystem<InputSystem>();
    input.state().MarkMouseFromTouch(frame.mouseFromTouch);
    // Window events go first, then device events, each in recorded order.
    for (const WindowEvent& e : frame.windowEvents) input.DispatchWindowEvent(e);
    for (const InputState::Event& e : frame.events) input.state().InjectEvent(e);
  }
  // With a repeat of 3 the counter goes 1, 2, 3 and then back to 0 as the next entry comes up.
  // `frame` still refers to the entry just played, so its length is the one returned.
  if (++repeated_ >= frame.repeat) {
    repeated_ = 0;
    ++next_;
  }
  ++played_;
  if (finished()) engine_->Quit();  // the last recorded frame runs, then the loop ends
  return frame.length;
}

}  // namespace engine
