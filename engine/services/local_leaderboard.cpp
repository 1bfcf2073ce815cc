/*
 * Holds the named boards in memory, sorted, and mirrors them to one JSON file. The first call that
 * needs the boards runs Load, and loaded_ keeps later calls from reading again. A submission
 * changes the board in memory first, then renders all boards into text_ and writes the file whole;
 * if the write fails, the change is undone step by step, so memory and file agree. Strings are
 * swapped between the caller's entry, the board and spares_ instead of copied, which is why the
 * order of the swaps matters.
 */
#include "engine/services/local_leaderboard.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/io/io.h"
#include "engine/io/json_text.h"

namespace engine::services {
namespace {

using Json = nlohmann::json;

// Anything larger is not a leaderboard this game wrote (100 entries of a few boards take a few kB).
constexpr size_t kMaxFileBytes = 4u << 20;

// Strict comparison, as sorting and upper_bound need: entries with equal scores compare as
// equivalent.
bool Better(const LeaderboardEntry& a, const LeaderboardEntry& b) {
  return a.score > b.score;
}

// Reads one board; false when anything in it is not what Serialize writes.
bool ReadBoard(const Json& list, std::vector<LeaderboardEntry>& out) {
  if (!list.is_array()) return false;
  for (const Json& e : list) {
    if (!e.is_object()) return false;
    auto player = e.find("player"), score = e.find("score"), time = e.find("time");
    // Integers only: a score written as 10.0 is a float to the library and makes the board
    // malformed.
    if (player == e.end() || !player->is_string() || score == e.end() || !score->is_number_integer() ||
        time == e.end() || !time->is_string()) {
      return false;
    }
    // The parser keeps large positive numbers as unsigned. 9223372036854775808 would turn negative
    // in the int64_t conversion below, so it is refused.
    if (score->is_number_unsigned() && score->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
      return false;
    out.push_back({player->get<std::string>(), score->get<int64_t>(), time->get<std::string>()});
  }
  // A hand-edited file may be out of order or too long; the stable sort keeps equal scores in file order.
  std::stable_sort(out.begin(), out.end(), Better);
  if (out.size() > LocalLeaderboard::kMaxEntries) out.resize(LocalLeaderboard::kMaxEntries);
  return true;
}

}  // namespace

// writer_ is built from the member, not the parameter, which has been moved from by then; this
// relies on file_ being declared before writer_.
LocalLeaderboard::LocalLeaderboard(std::filesystem::path file) : file_(std::move(file)), writer_(file_) {}

std::string LocalLeaderboard::UtcNow() {
  std::string out;
  UtcNow(out);
  return out;
}

void LocalLeaderboard::UtcNow(std::string& out) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  // Assigning reuses the room `out` already has; the text is 20 characters, within the 32 that
  // Open reserves.
  out.assign(text, n);
}

void LocalLeaderboard::Load() {
  // Set before reading, so a missing or damaged file is not tried again on each call.
  loaded_ = true;
  boards_.clear();
  if (file_.empty()) return;
  std::string error;
  bool missing = false;
  std::optional<std::string> text = ReadFile(file_, &error, &missing);
  // No file yet is the normal first run and gets no warning.
  if (!text && missing) return;

  std::string problem;
  Json root;
  if (!text) {
    problem = error;
  } else if (text->size() > kMaxFileBytes) {
    problem = fmt::format("{} bytes is too large", text->size());
  } else {
    // With exceptions turned off, a syntax error comes back as a discarded value.
    root = Json::parse(*text, nullptr, false);
    if (root.is_discarded()) {
      problem = "not valid JSON";
    } else if (!root.is_object() || !root.contains("boards") || !root["boards"].is_object()) {
      problem = "no \"boards\" object";
    } else {
      // Stops at the first malformed board; the boards read before it are dropped below.
      for (auto it = root["boards"].begin(); it != root["boards"].end() && problem.empty(); ++it) {
        std::vector<LeaderboardEntry> entries;
        if (!ReadBoard(it.value(), entries)) {
          problem = fmt::format("the board \"{}\" is malformed", it.key());
        } else {
          boards_.emplace(it.key(), std::move(entries));
        }
      }
    }
  }
  if (problem.empty()) return;

  // Half a file is not trusted: the whole file is kept aside and every board starts empty.
  boards_.clear();
  std::string asideError;
  // Needed because the next submission writes file_ whole and would replace the damaged content.
  std::filesystem::path aside = SetFileAside(file_, &asideError);
  if (aside.empty()) {
    Log::Warning(
        "The leaderboard file \"{}\" could not be read ({}) nor set aside ({}); the boards start empty",
        file_.string(), problem, asideError);
  } else {
    Log::Warning(
        "The leaderboard file \"{}\" could not be read ({}); it was kept as \"{}\" and the boards start "
        "empty",
        file_.string(), problem, aside.string());
  }
}

std::string LocalLeaderboard::Serialize() const {
  std::string out;
  SerializeInto(out);
  return out;
}

// Written by hand into a reused buffer, as the JSON library lays it out, so that a submission in play
// allocates nothing.
void LocalLeaderboard::SerializeInto(std::string& out) const {
  out.clear();
  // One invalid byte in any name, player or time sends the whole output through the library.
  bool plainText = true;
  for (const auto& [name, entries] : boards_) {
    plainText = plainText && IsValidUtf8(name);
    for (const LeaderboardEntry& e : entries) plainText = plainText && IsValidUtf8(e.player) && IsValidUtf8(e.time);
  }
  if (!plainText) {
    // Names come from the system and may hold bytes that are not UTF-8: the library writes them replaced.
    Json boards = Json::object();
    for (const auto& [name, entries] : boards_) {
      Json list = Json::array();
      for (const LeaderboardEntry& e : entries)
        list.push_back({{"player", e.player}, {"score", e.score}, {"time", e.time}});
      boards[name] = std::move(list);
    }
    Json root = {{"version", 1}, {"boards", std::move(boards)}};
    // By default dump throws on invalid UTF-8; the replace handler writes a replacement character
    // instead. The strings in memory keep their bytes.
    out = root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    return;
  }
  // Keys are in alphabetical order, since the library's objects are sorted: "boards" before
  // "version", and "player", "score", "time" in an entry. Both paths must keep the same layout.
  out.append("{\n  \"boards\": ");
  if (boards_.empty()) {
    out.append("{}");
  } else {
    out.append("{\n");
    bool firstBoard = true;
    for (const auto& [name, entries] : boards_) {
      out.append(firstBoard ? "    " : ",\n    ");
      firstBoard = false;
      AppendJsonString(out, name);
      if (entries.empty()) {
        out.append(": []");
        continue;
      }
      out.append(": [\n");
      bool firstEntry = true;
      for (const LeaderboardEntry& e : entries) {
        out.append(firstEntry ? "      {\n        \"player\": " : ",\n      {\n        \"player\": ");
        firstEntry = false;
        AppendJsonString(out, e.player);
        out.append(",\n        \"score\": ");
        AppendJsonInt(out, e.score);
        out.append(",\n        \"time\": ");
        AppendJsonString(out, e.time);
        out.append("\n      }");
      }
      out.append("\n    ]");
    }
    out.append("\n  }");
  }
  out.append(",\n  \"version\": 1\n}\n");
}

void LocalLeaderboard::Open() {
  if (!loaded_) Load();
  text_.reserve(16384);  // a full board of a few boards
  // Refilled only once all are lent out. The spares serve all boards together, not each one.
  if (spares_.empty()) {
    spares_.resize(kMaxEntries);
    for (LeaderboardEntry& e : spares_) {
      e.player.reserve(32);
      e.time.reserve(32);
    }
  }
}

bool LocalLeaderboard::Submit(std::string_view board, LeaderboardEntry entry, std::string* error) {
  return SubmitReusing(board, entry, error);
}

bool LocalLeaderboard::SubmitReusing(std::string_view board, LeaderboardEntry& entry, std::string* error) {
  if (!loaded_) Load();
  if (file_.empty()) {
    if (error) *error = "no data folder to keep the leaderboard in";
    return false;
  }
  auto it = boards_.find(board);
  bool created = it == boards_.end();
  if (created) {
    it = boards_.emplace(std::string(board), std::vector<LeaderboardEntry>{}).first;
    it->second.reserve(kMaxEntries + 1);
  }
  std::vector<LeaderboardEntry>& entries = it->second;
  // A board read from the file may have less room. The extra slot holds the 101st entry for a
  // moment, so neither the insertion nor the undo reallocates.
  if (entries.capacity() < kMaxEntries + 1) entries.reserve(kMaxEntries + 1);
  // With scores 90, 70, 70, 50, a new 70 goes in at index 3, after both older ones. An empty entry
  // is inserted and then swapped, so no string is copied.
  auto at = entries.insert(std::upper_bound(entries.begin(), entries.end(), entry, Better), LeaderboardEntry{});
  std::swap(*at, entry);  // `entry` now holds empty strings
  // Kept as an index because the undo needs the position after the vector has changed.
  const size_t placed = static_cast<size_t>(at - entries.begin());
  bool fellOff = entries.size() > kMaxEntries;
  if (fellOff) {
    // A new entry that ranks last on a full board comes straight back to the caller here.
    std::swap(entry, entries.back());
    entries.pop_back();
  }
  std::string writeError;
  SerializeInto(text_);
  if (!writer_.Write(text_, error ? &writeError : nullptr)) {
    // The board stays what the file holds, so a retried submission is not counted twice.
    if (fellOff) entries.push_back(LeaderboardEntry{});
    // The dropped entry goes back to the end first, which empties `entry` to receive the new one's
    // strings in the next step.
    if (fellOff) std::swap(entries.back(), entry);
    if (placed < entries.size()) {
      std::swap(entry, entries[placed]);
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(placed));
    }
    // Otherwise a board that was never saved would appear in the next successful write.
    if (created) boards_.erase(it);
    if (error) *error = writeError;
    return false;
  }
  // Nothing came back from a board that is not full, so the caller gets strings with room from the
  // spares while they last.
  if (!fellOff && !spares_.empty()) {
    entry = std::move(spares_.back());
    spares_.pop_back();
  }
  return true;
}

std::vector<LeaderboardEntry> LocalLeaderboard::Top(std::string_view board, size_t count) {
  if (!loaded_) Load();
  auto it = boards_.find(board);
  if (it == boards_.end()) return {};
  return {it->second.begin(),
          it->second.begin() + static_cast<std::ptrdiff_t>(std::min(count, it->second.size()))};
}

}  // namespace engine::services
