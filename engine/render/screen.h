// engine/render: the screen (render size, window size, resolution, dots per inch) and screen capture.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

class Screen {
 public:
  // The render size in pixels: the window's drawable size, or the size chosen with SetResolution.
  static int width();
  static int height();
  // Dots per inch of the display (96 when unknown or headless).
  static float dpi();
  static bool fullScreen();
  static void SetFullScreen(bool fullScreen);
  // Renders the scene at width x height and scales the picture up to the window (keeping its aspect, with
  // bars when the window's differs). The full-screen flag switches the window too, unless the window was
  // opened with `honourFullScreenRequests` off. Sizes below 1 are ignored with an error line.
  static void SetResolution(int width, int height, bool fullScreen);
  // Back to rendering at the window's own size.
  static void ResetResolution();
  // The size of the window's drawable area in pixels (equal to width/height headless).
  static int windowWidth();
  static int windowHeight();
  // Maps a point in window pixels (origin top-left, as SDL reports mouse and touch) to screen pixels (origin
  // bottom-left, in the render size).
  static Vector2 WindowToScreenPoint(float x, float y);

  // The display the game believes it runs on (default 1280 x 720 at 96 dpi). Headless it is always in force;
  // with a window only when `inWindow` is set: the game then sees that display (a phone's screen on a desktop),
  // the picture is fitted into the window, and full-screen requests are only recorded. Also resets any
  // resolution set before.
  static void SetSimulatedDisplay(int width, int height, float dpi, bool inWindow = false);
  // True when the game sees a simulated display (headless, or a window showing one), false on the desktop
  // window's own screen.
  static bool simulated();
};

// Screen capture. The picture is the whole frame (3D cameras and the 2D overlay) at the render size.
class ScreenCapture {
 public:
  // Writes a PNG of the current frame once it has been drawn (in the EndOfFrame phase). A relative path is
  // placed under the capture folder. Headless: a black picture of the screen size. Failure logs an error.
  static void CaptureScreenshot(const std::filesystem::path& file);
  // The frame as last drawn (call after the render phase, e.g. after WaitForEndOfFrame). Headless: black.
  static std::shared_ptr<Texture> CaptureScreenshotAsTexture();
  // Folder for relative capture paths (the app's data folder); default the working directory.
  static void SetFolder(std::filesystem::path folder);
  static const std::filesystem::path& folder();
};

}  // namespace engine
