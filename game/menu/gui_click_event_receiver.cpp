/*
 * Turns a button click into one action, chosen by clickType. OnClick first drops the click if a
 * share is loading, then runs the matching case, and last plays the tap sound unless that case
 * cleared the tap flag. Managers are looked up at the moment of the click and may be absent, in
 * which case their step is left out. Outbound links go through OpenOutboundLink, which picks
 * between the address and its web form.
 */
#include "game/menu/gui_click_event_receiver.h"

#include "engine/io/io.h"
#include "engine/services/opener.h"
#include "game/audio/audio_manager.h"
#include "game/core/static_config.h"
#include "game/menu/menu_gui_manager.h"
#include "game/menu/shop_manager.h"
#include "game/services/services.h"

namespace tidewing {

namespace {
void Screen(GUIState state) {
  if (MenuGUIManager* menu = MenuGUIManager::instance()) menu->ShowGUI(state);
}
}  // namespace

// The fallback is opened without the web link test, so a caller must pass either a web address or
// an empty string.
void GUIClickEventReceiver::OpenOutboundLink(const std::string& url, const std::string& webFallback) {
  if (engine::services::IsWebLink(url)) {
    engine::services::OpenLink(url);
  } else if (!webFallback.empty()) {
    engine::services::OpenLink(webFallback);
  } else {
    engine::Log::Warning("Link not opened (no web form in the settings): {}", url);
  }
}

void GUIClickEventReceiver::OnClick() {
  if (GameServicesManager* services = GameServicesManager::instance.get();
      services && services->isShareLoading) {
    return;
  }
  // The flag follows the case and not its outcome: selecting an item without a ShopManager still
  // ends with the tap sound.
  bool tap = true;
  switch (clickType) {
    case ClickType::MainMenu:
      Screen(GUIState::MainMenu);
      break;
    case ClickType::GoShop:
      Screen(GUIState::Shop);
      break;
    case ClickType::SelectItem:
      if (ShopManager* shop = ShopManager::instance()) shop->SelectItem();
      break;
    case ClickType::LevelSelection:
      Screen(GUIState::LevelSelection);
      break;
    case ClickType::Settings:
      Screen(GUIState::Settings);
      break;
    case ClickType::OpenLeaderboard:
      if (GameServicesManager* services = GameServicesManager::instance.get()) services->ShowLeaderBoard();
      tap = false;
      break;
    case ClickType::MoreGamesFromUs:
      OpenOutboundLink(StaticConfig::STORE_URL, StaticConfig::STORE_WEB_URL);
      tap = false;
      break;
    case ClickType::Facebook:
      OpenOutboundLink(StaticConfig::FACEBOOK_URL, "");
      tap = false;
      break;
    case ClickType::Twitter:
      OpenOutboundLink(StaticConfig::TWITTER_URL, "");
      tap = false;
      break;
    case ClickType::RateUs:
      OpenOutboundLink(StaticConfig::APP_URL, StaticConfig::APP_WEB_URL);
      tap = false;
      break;
    case ClickType::Exit:
      // The preferences are written before the engine stops, so nothing the player keeps is lost.
      engine::Preferences::Save();
      if (engine::Engine::Exists()) engine::Engine::Current().Quit();
      tap = false;
      break;
    case ClickType::NativeShare:
      if (NativeShare* share = NativeShare::instance.get()) share->ShareScreenshotWithText();
      tap = false;
      break;
    default:  // StartGame, Pause, Resume and any unknown code: the sound only
      break;
  }
  if (tap) {
    if (AudioManager* audio = AudioManager::instance.get())
      audio->PlaySoundEffect(SoundEffects::GUITapSoundEffect);
  }
}

}  // namespace tidewing
