// Recorders in place of the desktop's games service, ads and share sheet, for the game's tests.
#pragma once

#include <memory>

#include "engine/services/services.h"

namespace tidewing::testing {

struct Recorders {
  engine::services::RecordingGamesService* games = nullptr;
  engine::services::RecordingAdController* ads = nullptr;
  engine::services::RecordingShareSheet* share = nullptr;
};

// Installs fresh recorders on the current engine (again after each relaunch).
inline Recorders InstallRecorders() {
  namespace services = engine::services;
  Recorders r;
  auto games = std::make_unique<services::RecordingGamesService>();
  auto ads = std::make_unique<services::RecordingAdController>();
  auto share = std::make_unique<services::RecordingShareSheet>();
  r.games = games.get();
  r.ads = ads.get();
  r.share = share.get();
  services::Services& s = services::Services::Get();
  s.SetGames(std::move(games));
  s.SetAds(std::move(ads));
  s.SetShare(std::move(share));
  return r;
}

}  // namespace tidewing::testing
