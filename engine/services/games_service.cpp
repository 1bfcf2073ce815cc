/*
 * Keeps the subscribers to sign-in and score results and runs them, with a desktop back end and a
 * recording one on top. Both back ends settle a request's outcome inside the call and post only
 * its delivery, so handlers run after the caller has returned. The posted calls hold a bare
 * `this`: the service has to be alive when they run. The connection state decides whether a
 * submitted score is accepted, so Connect comes before SubmitScore.
 */
#include "engine/services/games_service.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/services/services.h"

namespace engine::services {

const char* ResultCodeName(ResultCode code) {
  switch (code) {
    case ResultCode::Success:
      return "SUCCESS";
    case ResultCode::NetworkError:
      return "NETWORK_ERROR";
    case ResultCode::SignInRequired:
      return "SIGN_IN_REQUIRED";
    case ResultCode::Canceled:
      return "CANCELED";
    case ResultCode::InternalError:
      return "INTERNAL_ERROR";
    case ResultCode::LeaderboardNotFound:
      return "LEADERBOARD_NOT_FOUND";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new code lacks a name.
  return "INTERNAL_ERROR";
}

// ---------------------------------------------------------------------------------------------------------------
// GamesService

int GamesService::SubscribeConnectionResult(ConnectionHandler handler) {
  // Both lists draw their ids from one counter, so an id belongs to a single handler and
  // Unsubscribe can search both lists with it.
  connectionHandlers_.push_back({nextId_, std::move(handler)});
  return nextId_++;
}

int GamesService::SubscribeScoreSubmitted(ScoreHandler handler) {
  scoreHandlers_.push_back({nextId_, std::move(handler)});
  // Makes room at subscription, so that copying the list in DeliverScore need not grow the vector.
  deliveringScore_.reserve(scoreHandlers_.size());
  return nextId_++;
}

// An unknown id removes nothing. A handler removed during a delivery can still get that result,
// since the loop runs over a copy.
void GamesService::Unsubscribe(int id) {
  std::erase_if(connectionHandlers_, [id](const auto& e) { return e.id == id; });
  std::erase_if(scoreHandlers_, [id](const auto& e) { return e.id == id; });
}

void GamesService::DeliverConnection(const ConnectionResult& result) {
  // A copy: a handler may subscribe or unsubscribe while it runs.
  auto handlers = connectionHandlers_;
  for (auto& h : handlers) h.fn(result);
}

void GamesService::DeliverScore(const ScoreResult& result) {
  // A handler has started another delivery. Refilling deliveringScore_ now would replace the very
  // functions the outer loop is running, so the inner delivery takes a copy of its own.
  if (deliveringScoreNow_) {
    auto handlers = scoreHandlers_;
    for (auto& h : handlers) h.fn(result);
    return;
  }
  // A copy (a handler may subscribe or unsubscribe while it runs) into storage kept between deliveries.
  deliveringScoreNow_ = true;
  deliveringScore_ = scoreHandlers_;
  for (auto& h : deliveringScore_) h.fn(result);
  deliveringScoreNow_ = false;
}

// False means that no view is set; the desktop service then logs the page instead.
bool GamesService::Present(const LeaderboardPage& page) {
  if (!view_) return false;
  view_(page);
  return true;
}

std::string GamesService::BoardName(std::string_view id) const {
  // The map's std::less<> lets find take the string_view without building a string.
  auto it = boardNames_.find(id);
  return it == boardNames_.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------------------------------------------------------
// Desktop

std::string DesktopPlayerName() {
  std::string raw;
  // A USER that is set but empty counts as missing, and the account database is asked instead.
  if (const char* user = std::getenv("USER"); user && *user) {
    raw = user;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) {
    raw = pw->pw_name;
  }
  std::string name;
  for (char c : raw) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would
    // compare as negative and be dropped. A tab followed by "Ann" gives "Ann".
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
    if (name.size() >= 24) break;
  }
  return name.empty() ? "Pilot" : name;
}

DesktopGamesService::DesktopGamesService(std::filesystem::path leaderboardFile, std::string playerName,
                                         bool offline)
    : board_(std::move(leaderboardFile)), player_(std::move(playerName)), offline_(offline) {
  if (player_.empty()) player_ = DesktopPlayerName();
  // Room made once, so that later submissions can assign into these strings without allocating
  // while the names fit.
  for (ScoreResult& r : results_) r.leaderboard.reserve(64);
  entry_.player.reserve(64);
  entry_.time.reserve(32);
  board_.Open();
}

void DesktopGamesService::Connect() {
  if (offline_) {
    // The state stays Connecting until the posted call, so a score submitted in between is refused
    // with SignInRequired. The call sets the final state before it runs the handlers, which may
    // read it.
    state_ = ConnectionState::Connecting;
    Services::Get().Post([this] {
      state_ = ConnectionState::Disconnected;
      DeliverConnection({false, ResultCode::NetworkError});
    });
    return;
  }
  // Signing in to the local board needs nothing: the state is connected at once, the result follows.
  state_ = ConnectionState::Connected;
  Services::Get().Post([this] { DeliverConnection({true, ResultCode::Success}); });
}

void DesktopGamesService::SubmitScore(std::string_view leaderboardName, int64_t score) {
  ScoreResult spare;
  // Up to eight results wait in the array, taken in turn: slots 0 to 7, then 0 again. A ninth
  // submitted before any delivery goes into `spare` and travels inside its posted call.
  const bool reuse = resultsWaiting_ < results_.size();
  const size_t slot = nextResult_;
  ScoreResult& result = reuse ? results_[slot] : spare;
  result.succeeded = false;
  // The answer for a player who is not signed in; it stands unless the block below replaces it.
  result.code = ResultCode::SignInRequired;
  result.leaderboard.assign(leaderboardName);
  result.score = score;
  if (connected()) {
    std::string error;
    entry_.player.assign(player_);
    entry_.score = score;
    LocalLeaderboard::UtcNow(entry_.time);
    if (board_.SubmitReusing(leaderboardName, entry_, &error)) {
      result.succeeded = true;
      result.code = ResultCode::Success;
    } else {
      // A failed write is still answered, so the caller gets its one result either way.
      result.code = ResultCode::InternalError;
      Log::Error("The leaderboard could not be written: {}", error);
    }
  }
  if (!reuse) {
    Services::Get().Post([this, spare] { DeliverScore(spare); });
    return;
  }
  nextResult_ = (nextResult_ + 1) % results_.size();
  ++resultsWaiting_;
  Services::Get().Post([this, slot] {
    --resultsWaiting_;
    DeliverScore(results_[slot]);
  });
}

void DesktopGamesService::ShowLeaderboard(std::string_view leaderboardId) {
  std::string name = BoardName(leaderboardId);
  if (name.empty()) {
    Log::Warning("No leaderboard has the identifier \"{}\"", leaderboardId);
    return;
  }
  // The entries are read now and the page is shown later, so a score submitted in between is not
  // on it.
  LeaderboardPage page{std::string(leaderboardId), name, player_, board_.Top(name), -1};
  // Entries come best first, so the first match is the player's best: for Bob in Ann, Bob, Bob it
  // is 1. Without a match playerBest stays -1.
  for (size_t i = 0; i < page.entries.size(); ++i) {
    if (page.entries[i].player == player_) {
      page.playerBest = static_cast<int>(i);
      break;
    }
  }
  Services::Get().Post([this, page] {
    if (!Present(page))
      Log::Info("Leaderboard \"{}\": {} entries", page.leaderboardName, page.entries.size());
  });
}

void DesktopGamesService::ClearDefaultAccount() {
  state_ = ConnectionState::Disconnected;
}

// ---------------------------------------------------------------------------------------------------------------
// Recording

void RecordingGamesService::Connect() {
  ++connectCalls;
  // A connection that is going to fail waits in Connecting even with `connectAtOnce` on.
  state_ = connectSucceeds && connectAtOnce ? ConnectionState::Connected : ConnectionState::Connecting;
  // The outcome is copied now: a test that changes the flags before the delivery affects later
  // calls only.
  bool ok = connectSucceeds;
  ResultCode failure = connectFailure;
  Services::Get().Post([this, ok, failure] {
    state_ = ok ? ConnectionState::Connected : ConnectionState::Disconnected;
    DeliverConnection({ok, ok ? ResultCode::Success : failure});
  });
}

void RecordingGamesService::SubmitScore(std::string_view leaderboardName, int64_t score) {
  submissions.emplace_back(std::string(leaderboardName), score);
  // The submission is recorded even when it fails, and a missing connection is answered with
  // NetworkError, unlike the desktop's SignInRequired.
  bool ok = submitSucceeds && connected();
  ScoreResult result{ok, ok ? ResultCode::Success : ResultCode::NetworkError, std::string(leaderboardName),
                     score};
  Services::Get().Post([this, result] { DeliverScore(result); });
}

void RecordingGamesService::ShowLeaderboard(std::string_view leaderboardId) {
  shownLeaderboards.emplace_back(leaderboardId);
  // An identifier without a mapping still gives a page, with an empty name.
  LeaderboardPage page{std::string(leaderboardId), BoardName(leaderboardId), "Recorder", {}, -1};
  Services::Get().Post([this, page] { Present(page); });
}

void RecordingGamesService::ClearDefaultAccount() {
  ++clearAccountCalls;
  state_ = ConnectionState::Disconnected;
}

}  // namespace engine::services
