// The desktop's leaderboards: a JSON file in the data folder with the best entries (player, score, UTC time)
// of each named board. Written with an atomic replace after every submission; a damaged file is set aside
// and the boards start empty. Needs no engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/io.h"

namespace engine::services {

struct LeaderboardEntry {
  std::string player;
  int64_t score = 0;
  std::string time;  // UTC, "2026-12-25T14:03:11Z"
  bool operator==(const LeaderboardEntry&) const = default;
};

class LocalLeaderboard {
 public:
  static constexpr size_t kMaxEntries = 100;
  static constexpr const char* kFileName = "leaderboard.json";

  // The file is read on first use.
  explicit LocalLeaderboard(std::filesystem::path file);

  // Adds the entry (higher scores rank first; an equal score ranks below the older one), keeps the best
  // kMaxEntries, and writes the file. On a failed write the board is left as it was and false is returned
  // with `error` filled.
  bool Submit(std::string_view board, LeaderboardEntry entry, std::string* error = nullptr);
  // The same, taking the entry's strings from `entry`; on return `entry` holds the strings of the entry that
  // fell off a full board (or of nothing), for the caller's next submission: a submission in play allocates
  // nothing once the board is full. On a failed write `entry` is given back as it came.
  bool SubmitReusing(std::string_view board, LeaderboardEntry& entry, std::string* error = nullptr);
  // Reads the file now rather than at the first submission.
  void Open();
  // The best `count` entries of a board, best first (empty for an unknown board).
  std::vector<LeaderboardEntry> Top(std::string_view board, size_t count = kMaxEntries);
  const std::filesystem::path& file() const { return file_; }

  // The current UTC time in the entries' format.
  static std::string UtcNow();
  static void UtcNow(std::string& out);

 private:
  void Load();
  std::string Serialize() const;
  void SerializeInto(std::string& out) const;

  std::filesystem::path file_;
  AtomicFileWriter writer_;
  std::string text_;  // reused by every write
  std::vector<LeaderboardEntry> spares_;  // strings with room, lent to entries while the boards fill up
  std::map<std::string, std::vector<LeaderboardEntry>, std::less<>> boards_;
  bool loaded_ = false;
};

}  // namespace engine::services
