// Games service: sign-in with a connection state, 64-bit scores submitted to named leaderboards, and the
// leaderboard screen. Results come back as callbacks at the start of a later frame, never inside the call
// that caused them. Back ends: the desktop's local leaderboard (local_leaderboard.h) and a recorder for
// tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/local_leaderboard.h"

namespace engine::services {

// As the platform reports it; only Connected counts as signed in.
enum class ConnectionState { Unconfigured = 0, Disconnected = 1, Connecting = 2, Connected = 3 };

enum class ResultCode { Success, NetworkError, SignInRequired, Canceled, InternalError, LeaderboardNotFound };
// "SUCCESS", "NETWORK_ERROR", "SIGN_IN_REQUIRED", "CANCELED", "INTERNAL_ERROR", "LEADERBOARD_NOT_FOUND".
const char* ResultCodeName(ResultCode code);

struct ConnectionResult {
  bool succeeded = false;
  ResultCode code = ResultCode::InternalError;
};

struct ScoreResult {
  bool succeeded = false;
  ResultCode code = ResultCode::InternalError;
  std::string leaderboard;
  int64_t score = 0;
};

// What a leaderboard screen shows: the board's entries best first, and which one is the signed-in player's
// best (-1 when the player has none on the board).
struct LeaderboardPage {
  std::string leaderboardId;
  std::string leaderboardName;
  std::string player;
  std::vector<LeaderboardEntry> entries;
  int playerBest = -1;
};

class GamesService {
 public:
  using ConnectionHandler = std::function<void(const ConnectionResult&)>;
  using ScoreHandler = std::function<void(const ScoreResult&)>;
  using LeaderboardView = std::function<void(const LeaderboardPage&)>;

  virtual ~GamesService() = default;

  // Handlers run in subscription order; the returned id unsubscribes.
  int SubscribeConnectionResult(ConnectionHandler handler);
  int SubscribeScoreSubmitted(ScoreHandler handler);
  void Unsubscribe(int id);

  // Starts sign-in; exactly one connection result follows.
  virtual void Connect() = 0;
  virtual ConnectionState state() const = 0;
  bool connected() const { return state() == ConnectionState::Connected; }
  // Exactly one score result follows.
  virtual void SubmitScore(std::string_view leaderboardName, int64_t score) = 0;
  // Shows the leaderboard with that identifier over the game.
  virtual void ShowLeaderboard(std::string_view leaderboardId) = 0;
  // Forgets the signed-in account; the next connection asks for one again.
  virtual void ClearDefaultAccount() = 0;
  // The platform's configuration that maps a leaderboard's identifier to the name scores are submitted under.
  void MapLeaderboard(std::string id, std::string name) { boardNames_[std::move(id)] = std::move(name); }
  // Where the service draws no screen of its own (the desktop), the leaderboard is handed to this view.
  void SetLeaderboardView(LeaderboardView view) { view_ = std::move(view); }

 protected:
  // Runs the handlers now (back ends call these from a posted result).
  void DeliverConnection(const ConnectionResult& result);
  void DeliverScore(const ScoreResult& result);
  bool Present(const LeaderboardPage& page);
  // The name mapped to `id`; empty when none is.
  std::string BoardName(std::string_view id) const;

 private:
  template <class H>
  struct Entry {
    int id;
    H fn;
  };
  std::vector<Entry<ConnectionHandler>> connectionHandlers_;
  std::vector<Entry<ScoreHandler>> scoreHandlers_;
  std::vector<Entry<ScoreHandler>> deliveringScore_;  // the handlers of the delivery under way, reused
  bool deliveringScoreNow_ = false;
  std::map<std::string, std::string, std::less<>> boardNames_;
  LeaderboardView view_;
  int nextId_ = 1;
};

// The desktop's games service: signing in always works unless the machine is offline (--offline: every
// connection fails with NETWORK_ERROR); scores go to the local leaderboard file.
class DesktopGamesService final : public GamesService {
 public:
  DesktopGamesService(std::filesystem::path leaderboardFile, std::string playerName, bool offline);

  void Connect() override;
  ConnectionState state() const override { return state_; }
  void SubmitScore(std::string_view leaderboardName, int64_t score) override;
  void ShowLeaderboard(std::string_view leaderboardId) override;
  void ClearDefaultAccount() override;

  const std::string& player() const { return player_; }
  LocalLeaderboard& leaderboard() { return board_; }

 private:
  LocalLeaderboard board_;
  std::string player_;
  bool offline_;
  ConnectionState state_ = ConnectionState::Disconnected;
  // A submission in play allocates nothing: the entry's strings and the results waiting for the next frame
  // are reused.
  LeaderboardEntry entry_;
  std::array<ScoreResult, 8> results_;
  size_t nextResult_ = 0;
  size_t resultsWaiting_ = 0;
};

// Records every call for tests and answers as told: connections and submissions succeed unless
// `connectSucceeds` / `submitSucceeds` say otherwise. Like the desktop, a connection that succeeds is
// connected at once (its result follows); with `connectAtOnce` off it stays connecting until the result.
class RecordingGamesService final : public GamesService {
 public:
  void Connect() override;
  ConnectionState state() const override { return state_; }
  void SubmitScore(std::string_view leaderboardName, int64_t score) override;
  void ShowLeaderboard(std::string_view leaderboardId) override;
  void ClearDefaultAccount() override;
  void SetState(ConnectionState s) { state_ = s; }

  bool connectSucceeds = true;
  bool connectAtOnce = true;
  ResultCode connectFailure = ResultCode::NetworkError;
  bool submitSucceeds = true;
  int connectCalls = 0;
  int clearAccountCalls = 0;
  std::vector<std::pair<std::string, int64_t>> submissions;
  std::vector<std::string> shownLeaderboards;

 private:
  ConnectionState state_ = ConnectionState::Disconnected;
};

// The name of the user running the game, for the local leaderboard: printable characters only, at most 24;
// "Pilot" when the system has none.
std::string DesktopPlayerName();

}  // namespace engine::services
