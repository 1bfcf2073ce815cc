#include "engine/services/services.h"

#include "engine/core/engine_internal.h"
#include "engine/io/io.h"

namespace engine::services {

Services& Services::Get() {
  return Engine::Current().GetSubsystem<Services>();
}

GamesService& Services::games() {
  if (!games_) {
    games_ = std::make_unique<DesktopGamesService>(DataFolder::PathFor(LocalLeaderboard::kFileName),
                                                   options_.playerName, options_.offline);
  }
  return *games_;
}

AdController& Services::ads() {
  if (!ads_) ads_ = std::make_unique<HouseAds>(HouseAds::Options{options_.ads, options_.autoCloseAds, 2.0f});
  return *ads_;
}

ShareSheet& Services::share() {
  if (!share_) {
    std::filesystem::path data = DataFolder::Path();
    share_ = std::make_unique<DesktopShareSheet>(data.empty() ? data : data / "shares", options_.openFolders);
  }
  return *share_;
}

void Services::Post(std::function<void()> result) {
  // Between frames a result counts as posted in the frame that just ended, so it arrives in the next one.
  queue_.push_back({internal::EngineAccess::WaitStamp(Engine::Current()), std::move(result)});
}

void Services::BeginFrame() {
  long long now = Time::frameCount();
  running_.clear();
  size_t kept = 0;
  for (Pending& p : queue_) {
    if (p.frame < now) {
      running_.push_back(std::move(p));
    } else {
      queue_[kept++] = std::move(p);
    }
  }
  queue_.resize(kept);
  // Results posted while these run wait for the next frame.
  for (Pending& p : running_) p.fn();
  running_.clear();
}

void Services::OnSceneLoaded(Scene& /*scene*/) {
  if (ads_) ads_->OnSceneLoaded();
}

}  // namespace engine::services
