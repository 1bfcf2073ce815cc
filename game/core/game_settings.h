// The player's display settings, kept in the preferences: the frame cap ("FrameCap": 30, 60, or 0 for none;
// 30 saves a phone's battery) and waiting for the display's refresh ("VSync"). The sound settings live with
// the AudioManager.
#pragma once

namespace tidewing {

class GameSettings {
 public:
  static constexpr int kFrameCaps[] = {30, 60, 0};

  // A stored cap other than 30, 60 or 0 reads as 0 (no cap); absent keys read as no cap with VSync on.
  static int FrameCap();
  static void SetFrameCap(int framesPerSecond);
  static bool VSync();
  static void SetVSync(bool on);
  // The next cap in the settings' cycle 30 → 60 → none → 30.
  static int NextFrameCap(int framesPerSecond);

  // Applies the stored settings to the frame pacer and the window (the launch calls it). A cap given on the
  // command line holds over the stored one for this launch and is not saved.
  static void Apply();
  static void OverrideFrameCap(int framesPerSecond);
};

}  // namespace tidewing
