// engine/render: the window and GL context for the app, the UI and tests, the resource loaders, and the
// counters of the last rendered frame.
#pragma once

#include <string>

namespace engine::render {

struct WindowOptions {
  std::string title = "Tidewing: Air Combat";
  int width = 1280;
  int height = 720;
  bool fullScreen = false;
  bool resizable = true;
  bool highDpi = true;
  bool vsync = true;
  bool hidden = false;  // a window that is never shown (tests, benchmarks)
  bool gles = false;    // request an OpenGL ES 3.0 context instead of GL 3.3 core
  // Let Screen::SetResolution switch full screen (the app turns this off for --windowed).
  bool honourFullScreenRequests = true;
  // Poll SDL events in BeginFrame (quit, resize, Alt+Enter / F11 toggles). Leave off when engine/input polls;
  // window events are seen either way.
  bool pollEvents = false;
  // Draw straight into the window while the render size is the window's (no copy per frame). A frame can
  // then be read back (screen captures) only until the end of the frame it was drawn in: captures requested
  // before it, and routines waiting for the end of the frame, see it; a read after the frame finds nothing.
  bool drawToWindow = false;
};

// Opens the SDL window and GL context for the current engine; rendering happens in the Render phase from then
// on and the window closes with the engine. False (with an error line) when no window or context can be made.
bool OpenWindow(const WindowOptions& options = {});
void CloseWindow();
bool HasWindow();
// The raw SDL_Window* and SDL_GLContext (for the immediate-mode UI back end); null when there is no window.
void* NativeWindow();
void* NativeGLContext();
bool IsGLES();
// Turns waiting for the display's refresh on or off for the open window; false without a window or when the
// driver refuses.
bool SetVSync(bool on);
// "#version 330 core" or "#version 300 es".
const char* GlslVersionLine();

// Registers the PNG Texture loader and the OBJ Mesh loader with Resources. Already done at start-up; calling it
// again is harmless.
void RegisterResourceLoaders();


// Counters of the last rendered frame.
struct FrameStats {
  int drawCalls = 0;      // every draw call (3D, particles, 2D, final blit excluded)
  int batches3D = 0;      // draw calls for meshes (instanced groups count once)
  int particleDraws = 0;  // draw calls for particles
  int uiDraws = 0;        // draw calls for the 2D lists
  int cameras = 0;
  int renderersVisible = 0;
  int particlesDrawn = 0;
  long long triangles = 0;
  long long frames = 0;  // frames rendered with GL so far
  int warmUpDraws = 0;   // draw calls of a warm-up drawn and cleared before the frame (not in drawCalls)
  // Vertex arrays laid out this frame: one at a mesh's first upload, none after. The GL driver builds its
  // vertex code for a layout, so a layout that changed in play would cost a build there.
  int vertexLayouts = 0;
};
FrameStats GetFrameStats();

}  // namespace engine::render
