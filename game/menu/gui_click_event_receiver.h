// The dispatcher on every menu button: its action code (ClickType) decides what a click does: change screen,
// select the plane in the shop, open the leaderboard or an outbound link, share a screenshot, or quit.
#pragma once

#include <string>

#include "engine/core/core.h"

namespace tidewing {

enum class ClickType {
  MainMenu = 0,
  GoShop = 1,
  StartGame = 2,
  Pause = 3,
  Resume = 4,
  SelectItem = 5,
  LevelSelection = 6,
  OpenLeaderboard = 7,
  Settings = 8,
  MoreGamesFromUs = 9,
  Facebook = 10,
  Twitter = 11,
  Exit = 12,
  RateUs = 13,
  NativeShare = 14,
};

class GUIClickEventReceiver : public engine::Component {
 public:
  ClickType clickType = ClickType::StartGame;

  // Bound to the button's click. Ignored while a screenshot share is being prepared. Screen changes, the
  // shop selection and the in-game codes end with the tap sound; links, quit, the leaderboard and the share
  // do not. A code beyond the known ones only plays the tap sound.
  void OnClick();

  // Opens a store or social link: http and https links as they are; another (an app store's own scheme)
  // through its web form when the settings give one, else it is logged and skipped.
  static void OpenOutboundLink(const std::string& url, const std::string& webFallback);
};

}  // namespace tidewing
