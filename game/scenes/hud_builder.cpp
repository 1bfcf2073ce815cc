/*
 * Assembles a level's whole HUD on one canvas: the readouts shown during play, then the loading,
 * pause, tutorial and game-over layers. Each widget is made under its parent, and those that must
 * change later are handed to InGameGUIManager or CombatZoneWarning through pointer fields. Control
 * flows back through the buttons, whose callbacks call that same manager. Creation order counts,
 * because later siblings draw over earlier ones and meet a touch first.
 */
#include <string>

#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/core/ingame_gui_manager.h"
#include "game/core/static_config.h"
#include "game/fx/combat_zone.h"
#include "game/fx/tween_text.h"
#include "game/fx/threat_arrows.h"
#include "game/scenes/level_builder.h"
#include "game/scenes/ui_factory.h"
#include "game/services/native_share.h"

namespace tidewing {

using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;
using namespace ui_factory;

namespace {

// A popup: a dimmed full-screen backdrop that takes every touch, with a panel in the middle.
GameObject& Popup(engine::Transform& canvas, const std::string& name, Vector2 panelSize, const std::string& title,
                  ui::Image** panelOut = nullptr) {
  // The backdrop is the root itself and the panel its child, so switching the root off hides both,
  // and the panel's buttons lie in front of the image that catches touches.
  GameObject& root = MakeFullScreen(canvas, name);
  auto& dim = root.AddComponent<ui::Image>();
  dim.color = engine::Color(0.0f, 0.02f, 0.06f, 0.55f);
  ui::Image& panel = MakePanel(root.transform(), "Panel", {0.5f, 0.5f}, {0.0f, 0.0f}, panelSize);
  // With an empty title no label is made, which leaves the panel free for the caller's own text,
  // as the loading popup needs.
  if (!title.empty()) {
    MakeLabel(panel.gameObject().transform(), "Title", title, {0.5f, 1.0f}, {0.0f, -24.0f}, {panelSize.x, 72.0f}, 56.0f,
              ui::TextAnchor::MiddleCenter, true, kAccent);
  }
  // Callers that pass nothing here can still reach the panel by its object name, "Panel", so that
  // name is part of what this function promises.
  if (panelOut) *panelOut = &panel;
  return root;
}

}  // namespace

GameObject& BuildLevelHud() {
  GameObject& canvasGo = MakeCanvas(StaticConfig::INGAME_GUI_OBJECT, 50);  // above the on-screen controls
  engine::Transform& canvas = canvasGo.transform();
  auto& hud = canvasGo.AddComponent<InGameGUIManager>();
  // The button callbacks copy this raw pointer. The component sits on the canvas that holds the
  // buttons, so it lives as long as they do.
  InGameGUIManager* h = &hud;

  // While playing: bars top left, the clock top centre, kills and pause top right (the right thumb's corner).
  GameObject& playing = MakeFullScreen(canvas, "PlayingGUI");
  hud.playingGUI = &playing;
  // The rows hang from the box's top left corner, y growing more negative downwards: 0, -40 and
  // -82 for the labels. Each bar starts at x 110, clear of its label, and ends at 110 + 300 = 410
  // within the box's 420.
  GameObject& bars = MakeBox(playing.transform(), "Bars", {0.0f, 1.0f}, {28.0f, -24.0f}, {420.0f, 132.0f});
  MakeLabel(bars.transform(), "HP", "HP", {0.0f, 1.0f}, {0.0f, 0.0f}, {70.0f, 34.0f}, 26.0f, ui::TextAnchor::MiddleLeft, true);
  hud.healthBar = &MakeBar(bars.transform(), "HealthBar", {0.0f, 1.0f}, {110.0f, -4.0f}, {300.0f, 26.0f}, kHealth);
  MakeLabel(bars.transform(), "AmmoLabel", "AMMO", {0.0f, 1.0f}, {0.0f, -40.0f}, {100.0f, 34.0f}, 22.0f,
            ui::TextAnchor::MiddleLeft, true);
  hud.ammoBar = &MakeBar(bars.transform(), "AmmoBar", {0.0f, 1.0f}, {110.0f, -48.0f}, {300.0f, 22.0f}, kAmmo);
  MakeLabel(bars.transform(), "EnergyLabel", "BOOST", {0.0f, 1.0f}, {0.0f, -82.0f}, {100.0f, 34.0f}, 20.0f,
            ui::TextAnchor::MiddleLeft, true);
  hud.energyBar = &MakeBar(bars.transform(), "EnergyBar", {0.0f, 1.0f}, {110.0f, -90.0f}, {300.0f, 22.0f}, kEnergy);

  hud.txtScore = &MakeLabel(playing.transform(), "Clock", "00:00.00", {0.5f, 1.0f}, {0.0f, -16.0f}, {420.0f, 80.0f},
                            64.0f, ui::TextAnchor::MiddleCenter, true);
  // The top right corner is packed from the edge inwards: pause takes 24 to 124, the count 140 to
  // 230, the star 236 to 288. Widening one means moving those to its left.
  MakeIcon(playing.transform(), "KillIcon", "Icon_Star", {1.0f, 1.0f}, {-236.0f, -34.0f}, {52.0f, 52.0f}, kAccent);
  hud.txtEnemiesKilled = &MakeLabel(playing.transform(), "Kills", "0", {1.0f, 1.0f}, {-140.0f, -28.0f}, {90.0f, 64.0f},
                                    52.0f, ui::TextAnchor::MiddleLeft, true);
  MakeIconButton(playing.transform(), "PauseButton", "Icon_Pause", {1.0f, 1.0f}, {-24.0f, -20.0f}, 100.0f,
                 [h] { h->PauseGame(); });
  BuildCombatFeedback(playing.transform());

  // Threats off-screen: arrows along the screen's edge, under the readouts.
  GameObject& threats = MakeFullScreen(playing.transform(), "ThreatArrows");
  threats.AddComponent<ThreatArrows>();
  // Created after the readouts, the arrows would otherwise draw over the bars, the clock and the
  // damage glow; index 0 puts them behind all of these.
  threats.transform().SetSiblingIndex(0);

  // Near the edge of the play area: the warning under the clock, with the way back.
  auto& zone = playing.AddComponent<CombatZoneWarning>();
  // The watching component sits on the playing layer and not on this box, so it can keep running
  // while the box is switched off and bring it back.
  GameObject& warning = MakeBox(playing.transform(), "ZoneWarning", {0.5f, 1.0f}, {0.0f, -166.0f}, {640.0f, 96.0f});
  auto& warningBack = warning.AddComponent<ui::Image>();
  warningBack.color = engine::Color(0.35f, 0.02f, 0.02f, 0.6f);
  // This canvas lies above the on-screen controls, so an image that took touches here would
  // swallow those meant for steering or firing.
  warningBack.raycastTarget = false;
  MakeLabel(warning.transform(), "Text", "RETURN TO THE COMBAT ZONE", {0.5f, 1.0f}, {0.0f, -6.0f}, {600.0f, 46.0f},
            34.0f, ui::TextAnchor::MiddleCenter, true, engine::Color(1.0f, 0.85f, 0.3f, 1.0f));
  zone.countdown = &MakeLabel(warning.transform(), "Seconds", "", {0.5f, 1.0f}, {0.0f, -52.0f}, {300.0f, 40.0f},
                              32.0f, ui::TextAnchor::MiddleCenter, true);
  GameObject& back = MakeBox(warning.transform(), "WayBack", {0.0f, 0.5f}, {-52.0f, 0.0f}, {80.0f, 80.0f});
  auto& backArrow = back.AddComponent<HudArrow>();
  backArrow.raycastTarget = false;
  backArrow.color = engine::Color(1.0f, 0.85f, 0.3f, 1.0f);
  zone.arrow = &backArrow;
  zone.panel = &warning;
  // The warning starts hidden, once its label, arrow and panel have been handed to the component.
  warning.SetActive(false);

  // Loading.
  GameObject& loading = Popup(canvas, "PopupLoading", {520.0f, 200.0f}, "");
  // This popup was built without asking for its panel, so the panel is looked up by the name Popup
  // gives it; renaming it there breaks this line.
  MakeLabel(loading.transform().Find("Panel")->gameObject().transform(), "Text", "GET READY...", {0.5f, 0.5f},
            {0.0f, 0.0f}, {520.0f, 100.0f}, 56.0f, ui::TextAnchor::MiddleCenter, true, kAccent);
  hud.popupLoading = &loading;

  // Pause.
  ui::Image* panel = nullptr;
  GameObject& pausing = Popup(canvas, "PopupPausing", {560.0f, 470.0f}, "PAUSED", &panel);
  // The `panel` variable is filled again by the game-over popup further down. Keeping the
  // transform in `pp` ties these buttons to the pause panel regardless.
  engine::Transform& pp = panel->gameObject().transform();
  // Resume makes the same call as the HUD's pause button, so PauseGame has to work as a toggle.
  MakeButton(pp, "Resume", "RESUME", {0.5f, 1.0f}, {0.0f, -130.0f}, {400.0f, 90.0f}, [h] { h->PauseGame(); }, kButton,
             "Icon_Play");
  MakeButton(pp, "Restart", "RESTART", {0.5f, 1.0f}, {0.0f, -235.0f}, {400.0f, 90.0f},
             [h] {
               // The pause is toggled off before the level restarts. The game-over button restarts
               // directly, as no pause is open there.
               h->PauseGame();
               h->RestartCurrentLevel();
             },
             kButton, "Icon_Restart");
  MakeButton(pp, "Menu", "MENU", {0.5f, 1.0f}, {0.0f, -340.0f}, {400.0f, 90.0f},
             [h] {
               // The time scale is global, so a clock stopped by pausing would stay stopped in the
               // menu unless it is set back before leaving.
               engine::Time::SetTimeScale(1.0f);
               h->GoToMenu();
             },
             kDanger, "Icon_Home");
  hud.popupPausing = &pausing;

  // Tutorial: a tap anywhere (the hidden full-screen button) or on the panel's button starts the run.
  GameObject& hidden = MakeFullScreen(canvas, "BtnHidden");
  // Despite the object's name this image is visible: a dark tint at 45% opacity that also gives
  // the button a full-screen area to hit.
  auto& hiddenImage = hidden.AddComponent<ui::Image>();
  hiddenImage.color = engine::Color(0.0f, 0.02f, 0.06f, 0.45f);
  hidden.AddComponent<ui::Button>().onClick.AddListener([h] { h->StartGameFromTutorial(); });
  // The tap area and the tutorial box are siblings, not parent and child, so hiding one leaves the
  // other; the manager gets a pointer to each.
  hud.btnHidden = &hidden;
  GameObject& tutorial = MakeBox(canvas, "TutorialPopup", {0.5f, 0.5f}, {0.0f, 0.0f}, {960.0f, 630.0f});
  ui::Image& tPanel = MakePanel(tutorial.transform(), "Panel", {0.5f, 0.5f}, {0.0f, 0.0f}, {960.0f, 630.0f});
  engine::Transform& tp = tPanel.gameObject().transform();
  MakeLabel(tp, "Title", "HOW TO FLY", {0.5f, 1.0f}, {0.0f, -22.0f}, {960.0f, 72.0f}, 56.0f, ui::TextAnchor::MiddleCenter,
            true, kAccent);
  // One row a control or rule, each with the picture the player meets in the game.
  struct Row {
    const char* icon;
    engine::Color tint;
    const char* text;
  };
  const engine::Color red(0.95f, 0.25f, 0.2f, 1.0f), cyan(0.55f, 0.9f, 1.0f, 1.0f);
  const Row rows[] = {
      {"StickKnob", kText, "Steer with the stick (left thumb) or the arrow keys / A D"},
      {"FireButton", kText, "Hold FIRE (right thumb) or Space to shoot"},
      {"Icon_Boost", kEnergy, "BOOST (Shift or the button): a burst of speed from the blue gauge"},
      {"Icon_Manoeuvre", kEnergy, "LOOP (E or the button): a quick loop to turn about, same gauge"},
      {"StickBase", cyan, "The ring on the sea holds your plane's shadow: where you fly"},
      {"White", red, "Keep inside the combat zone's red edge; towers and rocks are solid"},
      {"Icon_Coin", kAccent, "Survive as long as you can: every kill pays 300 credits"},
  };
  // The count must match the number of entries in `rows`: a larger one reads past the array, a
  // smaller one drops the last rules. Rows step down by 52, from -104 for the first to -416 for
  // the seventh.
  for (int i = 0; i < 7; ++i) {
    const float y = -104.0f - 52.0f * static_cast<float>(i);
    // Wrapped in a string so that the characters are compared, not the two pointers.
    const bool swatch = std::string(rows[i].icon) == "White";
    // The plain white sprite becomes a 40 x 10 colour bar instead of a 40 x 40 picture. Dropping
    // it by 14 centres it on its text: in row 5, y is -364, the bar's top is -378 and its middle
    // -383, the same as the label's.
    ui::Image& icon = MakeIcon(tp, "Icon" + std::to_string(i), rows[i].icon, {0.5f, 1.0f}, {-445.0f, swatch ? y - 14.0f : y},
                               swatch ? Vector2(40.0f, 10.0f) : Vector2(40.0f, 40.0f), rows[i].tint);
    // The bar has to fill its flat box whatever the texture's proportions; the pictures keep
    // theirs.
    icon.preserveAspect = !swatch;
    MakeLabel(tp, "Line" + std::to_string(i), rows[i].text, {0.5f, 1.0f}, {12.0f, y + 4.0f}, {870.0f, 46.0f}, 26.0f,
              ui::TextAnchor::MiddleLeft);
  }
  ui::Button& start = MakeButton(tp, "Start", "TAP TO FLY", {0.5f, 0.0f}, {0.0f, 28.0f}, {420.0f, 90.0f},
                                 [h] { h->StartGameFromTutorial(); }, kAccent, "Icon_Play");
  // The run waits here with the game's clock stopped; the label pulses on real time.
  if (auto* label = start.GetComponentInChildren<ui::Text>()) label->gameObject().AddComponent<TweenText>();
  hud.tutorialPopup = &tutorial;

  // Game over with the run summary.
  GameObject& over = Popup(canvas, "PopupGameOver", {720.0f, 600.0f}, "GAME OVER", &panel);
  engine::Transform& op = panel->gameObject().transform();
  hud.txtDeathCause = &MakeLabel(op, "DeathCause", "", {0.5f, 1.0f}, {0.0f, -76.0f}, {660.0f, 40.0f}, 28.0f,
                                 ui::TextAnchor::MiddleCenter, false, engine::Color(1.0f, 0.62f, 0.45f, 1.0f));
  // Caption and value share a line without overlapping: the caption spans -300 to -40 and the
  // value -40 to 280, aligned to opposite sides.
  MakeLabel(op, "TimeLabel", "TIME", {0.5f, 1.0f}, {-170.0f, -120.0f}, {260.0f, 60.0f}, 34.0f, ui::TextAnchor::MiddleLeft);
  hud.txtFinalTime = &MakeLabel(op, "FinalTime", "00:00.00", {0.5f, 1.0f}, {120.0f, -120.0f}, {320.0f, 60.0f}, 44.0f,
                                ui::TextAnchor::MiddleRight, true);
  MakeLabel(op, "KillsLabel", "KILLS", {0.5f, 1.0f}, {-170.0f, -190.0f}, {260.0f, 60.0f}, 34.0f, ui::TextAnchor::MiddleLeft);
  hud.txtFinalKilled = &MakeLabel(op, "FinalKilled", "0", {0.5f, 1.0f}, {120.0f, -190.0f}, {320.0f, 60.0f}, 44.0f,
                                  ui::TextAnchor::MiddleRight, true);
  hud.txtFinalCredits = &MakeLabel(op, "FinalCredits", "", {0.5f, 1.0f}, {0.0f, -275.0f}, {660.0f, 80.0f}, 58.0f,
                                   ui::TextAnchor::MiddleCenter, true, kAccent);
  // Star and text are grouped under one object so that the manager can show or hide the badge as a
  // whole; `imgHighScore` therefore holds this box, not an image.
  GameObject& badge = MakeBox(op, "HighScoreBadge", {0.5f, 1.0f}, {0.0f, -350.0f}, {520.0f, 60.0f});
  MakeIcon(badge.transform(), "Star", "Icon_Star", {0.0f, 0.5f}, {0.0f, 0.0f}, {56.0f, 56.0f}, kAccent);
  MakeLabel(badge.transform(), "Text", "NEW HIGH SCORE!", {0.5f, 0.5f}, {30.0f, 0.0f}, {460.0f, 60.0f}, 40.0f,
            ui::TextAnchor::MiddleCenter, true, engine::Color(1.0f, 0.92f, 0.4f, 1.0f));
  hud.imgHighScore = &badge;
  // Two buttons 310 wide, centred at -165 and 165, leave a gap of 20 between them and 40 at each
  // side of the 720-wide panel.
  MakeButton(op, "Restart", "PLAY AGAIN", {0.5f, 0.0f}, {-165.0f, 36.0f}, {310.0f, 96.0f}, [h] { h->RestartCurrentLevel(); },
             kButton, "Icon_Restart");
  MakeButton(op, "Menu", "MENU", {0.5f, 0.0f}, {165.0f, 36.0f}, {310.0f, 96.0f}, [h] { h->GoToMenu(); }, kDanger,
             "Icon_Home");
  // The share service is looked up at each press, not captured at build time, so the HUD can be
  // built without it and the button then does nothing.
  MakeIconButton(op, "Share", "Icon_Share", {1.0f, 1.0f}, {-22.0f, -22.0f}, 84.0f, [] {
    if (NativeShare* share = NativeShare::instance.get()) share->ShareScreenshotWithText();
  });
  hud.popupGameOver = &over;
  return canvasGo;
}

}  // namespace tidewing
