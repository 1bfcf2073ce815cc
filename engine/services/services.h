// engine/services: the platform's services behind interfaces: the games service with its leaderboards
// (games_service.h), ads (ads.h) and the share sheet (share.h), one back end each per engine (the desktop ones
// are made on first use from the desktop options; tests set recorders), and outbound links (opener.h) through
// one process-wide opener.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/services/ads.h"
#include "engine/services/games_service.h"
#include "engine/services/local_leaderboard.h"
#include "engine/services/opener.h"
#include "engine/services/share.h"

namespace engine::services {

struct DesktopOptions {
  bool offline = false;       // every games-service connection fails with NETWORK_ERROR
  bool ads = true;            // false: no house ad is ever shown
  bool autoCloseAds = false;  // full-screen ads close themselves (autoplay)
  bool openFolders = false;   // open the shares folder after a share (a window is up)
  std::string playerName;     // empty: the system's user name
};

class Services final : public Subsystem {
 public:
  // The current engine's services.
  static Services& Get();

  // Takes effect for the back ends made after the call.
  void Configure(DesktopOptions options) { options_ = std::move(options); }
  const DesktopOptions& options() const { return options_; }

  GamesService& games();
  AdController& ads();
  ShareSheet& share();
  void SetGames(std::unique_ptr<GamesService> backEnd) { games_ = std::move(backEnd); }
  void SetAds(std::unique_ptr<AdController> backEnd) { ads_ = std::move(backEnd); }
  void SetShare(std::unique_ptr<ShareSheet> backEnd) { share_ = std::move(backEnd); }

  // Runs `result` at the start of a later frame (the way platform results arrive).
  void Post(std::function<void()> result);
  size_t pendingResults() const { return queue_.size(); }

  void BeginFrame() override;
  void OnSceneLoaded(Scene& scene) override;

 private:
  struct Pending {
    long long frame;
    std::function<void()> fn;
  };
  DesktopOptions options_;
  std::unique_ptr<GamesService> games_;
  std::unique_ptr<AdController> ads_;
  std::unique_ptr<ShareSheet> share_;
  std::vector<Pending> queue_;
  std::vector<Pending> running_;
};

}  // namespace engine::services
