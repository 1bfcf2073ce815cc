/*
 * Links the game to the games service, the share sheet and the ads. Start subscribes to the
 * service's results and then connects; the answers come back through callbacks to the connection
 * and score handlers, and a leaderboard page goes on to LeaderboardScreen. Whether a score still
 * has to be sent is kept in DataManager: SubmitScore marks it when there is no connection, and
 * OnScoreSubmited sets or clears the mark by the result. A share runs as a routine, with
 * isShareLoading keeping a second one from starting meanwhile.
 */
#include "game/services/game_services_manager.h"

#include <cmath>
#include <limits>

#include "engine/render/screen.h"
#include "engine/services/services.h"
#include "game/core/data_manager.h"
#include "game/core/singleton.h"
#include "game/core/static_config.h"
#include "game/services/admob_manager.h"
#include "game/services/leaderboard_screen.h"
#include "game/services/share_toast.h"

namespace tidewing {

namespace services = engine::services;

namespace {
constexpr const char* kShareCaption = "Tidewing: Air Combat";
constexpr const char* kShareMessage = "Nice! New high score!";
}  // namespace

int64_t GameServicesManager::LeaderboardScore(float seconds) {
  float milliseconds = seconds * 1000.0f;  // in single precision, as the board has always been fed
  // Converting a value that int64_t cannot hold has no defined result, so such values are settled
  // before llrint. NaN fails the comparison with 0 and gives 0, as minus infinity does; plus
  // infinity gives the largest integer.
  if (!std::isfinite(milliseconds)) return milliseconds > 0 ? std::numeric_limits<int64_t>::max() : 0;
  // The limit sits a little below 2^63, about 9.223e18. The largest int64_t has no exact float and
  // would round up to 2^63, which is already out of range.
  if (milliseconds >= 9.2e18f) return std::numeric_limits<int64_t>::max();
  if (milliseconds <= -9.2e18f) return std::numeric_limits<int64_t>::min();
  // The default rounding mode rounds halves to the even neighbour.
  return static_cast<int64_t>(std::llrint(milliseconds));
}

void GameServicesManager::Awake() {
  ClaimPersistentInstance(this, instance);
}

void GameServicesManager::Start() {
  // Only the object that instance names goes on, so a duplicate manager neither subscribes nor
  // connects.
  if (instance.get() != this) return;
  services::GamesService& games = services::Services::Get().games();
  // Ties together the two keys used further down: ShowLeaderBoard opens the board by its id,
  // SubmitScore sends to it by its name.
  games.MapLeaderboard(StaticConfig::LEADERBOARD_ID, StaticConfig::LEADERBOARD_NAME);
  // The callbacks hold a Ref and test it at each call instead of capturing a bare this, because
  // the service can call after the manager has gone. OnDestroy removes the two subscriptions but
  // not the leaderboard view, which relies on this test alone.
  engine::Ref<GameServicesManager> self(this);
  subscriptions_.push_back(games.SubscribeConnectionResult([self](const services::ConnectionResult& r) {
    if (GameServicesManager* m = self.get()) m->ActionConnectionResultReceived(r);
  }));
  subscriptions_.push_back(games.SubscribeScoreSubmitted([self](const services::ScoreResult& r) {
    if (GameServicesManager* m = self.get()) m->OnScoreSubmited(r);
  }));
  games.SetLeaderboardView([self](const services::LeaderboardPage& page) {
    if (GameServicesManager* m = self.get()) LeaderboardScreen::Show(m->gameObject(), page);
  });
  // Connecting comes last, so that even an immediate result finds its subscriber.
  ConnectPlayServices();
}

void GameServicesManager::OnDestroy() {
  // A manager that left Start early has nothing to remove. At shutdown the engine or its services
  // may be gone first, so both are looked up before use.
  if (subscriptions_.empty() || !engine::Engine::Exists()) return;
  if (auto* s = engine::Engine::Current().FindSubsystem<services::Services>()) {
    for (int id : subscriptions_) s->games().Unsubscribe(id);
  }
  subscriptions_.clear();
}

void GameServicesManager::ConnectPlayServices() {
  services::Services::Get().games().Connect();
}

void GameServicesManager::ActionConnectionResultReceived(const services::ConnectionResult& result) {
  if (result.succeeded) {
    engine::Log::Info("Connected!");
  } else {
    engine::Log::Info("Cnnection failed with code: {}", services::ResultCodeName(result.code));
  }
}

bool GameServicesManager::IsConnected() const {
  return services::Services::Get().games().connected();
}

void GameServicesManager::ShowLeaderBoard() {
  if (IsConnected()) {
    services::Services::Get().games().ShowLeaderboard(StaticConfig::LEADERBOARD_ID);
  } else {
    ConnectPlayServices();
  }
}

void GameServicesManager::SubmitScore(float score) {
  if (!IsConnected()) {
    // Only the need to submit is noted here; the score itself is not passed on.
    if (DataManager* data = DataManager::instance.get()) data->NoteToSubmitScore(true);
    return;
  }
  services::Services::Get().games().SubmitScore(StaticConfig::LEADERBOARD_NAME, LeaderboardScore(score));
}

void GameServicesManager::OnScoreSubmited(const services::ScoreResult& result) {
  if (DataManager* data = DataManager::instance.get()) data->NoteToSubmitScore(!result.succeeded);
  engine::Log::Info(result.succeeded ? "Score submited!" : "Score submit failed!");
}

void GameServicesManager::ShareScreehshot() {
  if (isShareLoading) return;
  // The banner is hidden before the routine starts, and the routine captures at the end of a
  // frame, so the picture is taken without it.
  if (AdmobManager* ads = AdmobManager::instance.get()) ads->HideSmartTopBanner();
  StartRoutine(TakeScreenshotAndShare());
}

engine::Routine GameServicesManager::TakeScreenshotAndShare() {
  isShareLoading = true;
  co_await engine::WaitForEndOfFrame();
  {
    services::ShareIntent intent;
    intent.type = "image/*";
    intent.subject = intent.title = intent.chooserTitle = kShareCaption;
    intent.text = kShareMessage;
    intent.image = engine::ScreenCapture::CaptureScreenshotAsTexture();
    services::ShareResult shared = services::Services::Get().share().Share(intent);
    if (shared.shared) ShowShareToast(shared.message);
  }  // the picture is released here
  // Real time: a share started while the game is paused (time scale 0) must still end.
  co_await engine::WaitForSecondsRealtime(0.5f);
  isShareLoading = false;
}

void GameServicesManager::ClearDefaultAccount() {
  services::Services::Get().games().ClearDefaultAccount();
}

void GameServicesManager::StartInterstitialAd() {
  if (countPlaying > 1) {
    if (AdmobManager* ads = AdmobManager::instance.get()) ads->StartInterstitialAd();
    countPlaying = 0;
  }
}

void GameServicesManager::ShowSmartTopBanner() {
  if (AdmobManager* ads = AdmobManager::instance.get()) ads->ShowSmartTopBanner();
}

void GameServicesManager::HideSmartTopBanner() {
  if (AdmobManager* ads = AdmobManager::instance.get()) ads->HideSmartTopBanner();
}

}  // namespace tidewing
