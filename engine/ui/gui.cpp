// Immediate-mode windows on Dear ImGui. ImGui is fed from the engine's input state and its triangles are
// drawn through the render module's 2D list, so the same path works in a window, off-screen and headless.
#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "engine/core/engine_internal.h"
#include "engine/core/log.h"
#include "engine/input/devices.h"
#include "engine/io/resources.h"
#include "engine/ui/gui_internal.h"
#include "engine/ui/font_check.h"
#include "engine/io/io.h"
#include "engine/ui/ui.h"

namespace engine::ui {

namespace {

// Null between passes. Gui's static calls test it before they touch ImGui, so outside OnGUI they
// do nothing or return a default.
UISystem::GuiState* g_pass = nullptr;  // the state of the pass that is running

// Clamps first because a tint above 1 can push a channel past what its 8 bits hold.
ImU32 ToImColor(const Color& c) {
  return ImGui::ColorConvertFloat4ToU32(
      ImVec4(math::Clamp01(c.r), math::Clamp01(c.g), math::Clamp01(c.b), math::Clamp01(c.a)));
}

Color FromImColor(ImU32 c) {
  ImVec4 v = ImGui::ColorConvertU32ToFloat4(c);
  return Color(v.x, v.y, v.z, v.w);
}

// Runs once per GuiState, at its first pass: it sets up the ImGui context, loads a font and turns
// the glyph atlas into an engine texture.
void CreateContext(UISystem::GuiState& s) {
  s.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(s.context);
  ImGuiIO& io = ImGui::GetIO();
  // A null name keeps ImGui from writing its settings file; the next line does the same for its
  // log.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigWindowsMoveFromTitleBarOnly = true;
  // The window's rasteriser trusts the font as much as ours does: it gets checked bytes, else the built-in font.
  std::filesystem::path ttf = Resources::Resolve<Font>("Fonts/DejaVuSans");
  std::optional<std::string> bytes;
  if (!ttf.empty()) bytes = ReadFile(ttf, nullptr, nullptr, size_t{32} << 20);
  if (bytes && !detail::CheckTrueType(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), nullptr)) {
    bytes.reset();
  }
  // Stands in when the resource is not found, cannot be read or fails the check.
  std::span<const uint8_t> font = detail::BuiltInFont();
  if (bytes) font = {reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()};
  ImFontConfig config;
  // With ownership left on, ImGui would free memory that belongs to the string or to the
  // executable.
  config.FontDataOwnedByAtlas = false;  // the bytes outlive the atlas build below
  io.Fonts->AddFontFromMemoryTTF(const_cast<uint8_t*>(font.data()), static_cast<int>(font.size()), 16.0f, &config);
  // Text needs at least one font, so ImGui's own is used when the atlas took none.
  if (io.Fonts->Fonts.empty()) io.Fonts->AddFontDefault();
  // The atlas is white glyphs over coverage: its alpha alone is the whole picture, at a byte a texel.
  unsigned char* alpha = nullptr;
  int w = 0, h = 0;
  // The atlas is built inside this call, so the font bytes must stay alive up to here. The pointer
  // it returns belongs to the atlas and is good only until ClearTexData below.
  io.Fonts->GetTexDataAsAlpha8(&alpha, &w, &h);
  io.Fonts->ClearInputData();  // built: the font bytes are not needed again
  // ImGui's rows run top first; textures here run bottom first.
  const auto row = static_cast<size_t>(w);
  // With h = 64, row 0 is copied to row 63. Convert flips v to match, so the two must change
  // together.
  std::vector<uint8_t> flipped(row * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    std::copy_n(alpha + static_cast<size_t>(y) * row, row, flipped.data() + static_cast<size_t>(h - 1 - y) * row);
  io.Fonts->ClearTexData();  // the texture below holds the texels now
  s.fontTexture = Texture::FromAlpha(w, h, std::move(flipped));
  if (s.fontTexture) {
    s.fontTexture->name = "ImGui font";
    s.fontTexture->mipmaps = false;
    s.fontTexture->wrapMode = TextureWrapMode::Clamp;
  }
  // ImGui carries this raw pointer in its draw commands, and Convert compares it with fontTexture
  // to recognise glyph triangles. Replacing fontTexture means setting the id again.
  io.Fonts->SetTexID(s.fontTexture.get());
  ImGuiStyle& style = ImGui::GetStyle();
  // ImGui's larger default minimum would stretch small windows, including those that Button opens
  // around a lone button.
  style.WindowMinSize = ImVec2(1, 1);
  style.WindowRounding = 4.0f;
}

// Feeds ImGui the pointer: the mouse, or the first finger when fingers are down.
void FeedInput(int height) {
  ImGuiIO& io = ImGui::GetIO();
  const InputState& in = Input::state();
  // ImGui needs a time step above zero, which a paused or first frame may not give.
  io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1e-4f);
  Vector2 p = in.mousePosition();
  bool down[3] = {in.GetMouseButton(kMouseLeft), in.GetMouseButton(kMouseRight),
                  in.GetMouseButton(kMouseMiddle)};
  // Touch replaces the mouse completely. In the frame the finger lifts, its position is still used
  // with the button up, so the release lands where the finger was.
  if (in.touchCount() > 0) {
    const Touch& t = in.GetTouch(0);
    p = t.position;
    down[0] = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    down[1] = down[2] = false;
  } else if (in.GetMouseButtonDown(kMouseLeft)) {
    down[0] = true;  // a click that went down and up within the frame still counts as a press
  }
  // Input has its origin at the bottom left and ImGui at the top left: in a height of 600, y = 150
  // becomes 450.
  io.MousePos = ImVec2(p.x, static_cast<float>(height) - p.y);
  for (int i = 0; i < 3; ++i) io.MouseDown[i] = down[i];
  io.MouseWheel = in.mouseScrollDelta().y;
  io.MouseWheelH = in.mouseScrollDelta().x;
}

// ImGui's triangles (origin top left, clip rectangles, 16-bit indices) into the 2D list.
void Convert(UISystem::GuiState& s, render::DrawList2D& out, int width, int height) {
  ImDrawData* data = ImGui::GetDrawData();
  if (!data) return;
  float h = static_cast<float>(height);
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      // Callback commands hold no triangles, and an empty one would have no index range to copy.
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
      // Finds the range of vertices this command uses, so only those are copied. Indices 40, 41
      // and 42 give lo = 40, three vertices, and indices 0, 1 and 2.
      uint32_t lo = UINT32_MAX, hi = 0;
      for (unsigned i = 0; i < cmd.ElemCount; ++i) {
        lo = std::min<uint32_t>(lo, idx[i]);
        hi = std::max<uint32_t>(hi, idx[i]);
      }
      // Cleared rather than made anew, so the buffers keep their capacity from one command to the
      // next.
      s.vertices.clear();
      s.indices.clear();
      for (uint32_t v = lo; v <= hi; ++v) {
        // The indices count from the command's VtxOffset, which lets 16-bit indices reach into a
        // list with more vertices than they can number.
        const ImDrawVert& iv = list->VtxBuffer.Data[cmd.VtxOffset + v];
        s.vertices.push_back({{iv.pos.x, h - iv.pos.y}, {iv.uv.x, 1.0f - iv.uv.y}, FromImColor(iv.col)});
      }
      for (unsigned i = 0; i < cmd.ElemCount; ++i) s.indices.push_back(static_cast<uint32_t>(idx[i]) - lo);
      render::ScissorRect clip;
      // Clamped to the target, as ImGui's clip rectangles may reach outside it. The left and top
      // edges are cut down to whole pixels, the right and bottom ones rounded.
      int x0 = std::clamp(static_cast<int>(cmd.ClipRect.x), 0, width);
      int x1 = std::clamp(static_cast<int>(cmd.ClipRect.z + 0.5f), 0, width);
      int y0 = std::clamp(static_cast<int>(cmd.ClipRect.y), 0, height);
      int y1 = std::clamp(static_cast<int>(cmd.ClipRect.w + 0.5f), 0, height);
      if (x1 <= x0 || y1 <= y0) continue;
      clip.x = x0;
      // The scissor counts from the bottom: rows 50 to 150 of 600 become y = 450 with height 100.
      clip.y = height - y1;
      clip.width = x1 - x0;
      clip.height = y1 - y0;
      // Turns ImGui's raw pointer back into a shared one, from the font texture or from those
      // DrawTexture recorded in this pass.
      std::shared_ptr<Texture> tex;
      if (cmd.GetTexID() == s.fontTexture.get()) {
        tex = s.fontTexture;
      } else {
        for (const auto& t : s.passTextures) {
          if (cmd.GetTexID() == t.get()) tex = t;
        }
      }
      out.AddTriangles(tex, s.vertices.data(), s.vertices.size(), s.indices.data(), s.indices.size(), clip);
    }
  }
}

// The anchor's value is row * 3 + column, with y running down: 4 is row 1, column 1, the centre.
// The result is rounded to whole pixels so that glyphs are not smeared across two.
Vector2 AlignIn(const Rect& r, Vector2 size, TextAnchor a) {
  int v = static_cast<int>(a) / 3, h = static_cast<int>(a) % 3;
  float x = h == 0 ? r.x : h == 1 ? r.x + (r.width - size.x) * 0.5f : r.x + r.width - size.x;
  float y = v == 0 ? r.y : v == 1 ? r.y + (r.height - size.y) * 0.5f : r.y + r.height - size.y;
  return Vector2(std::round(x), std::round(y));
}

}  // namespace

// The context is null when no pass has run. It is destroyed before the members, so the font
// texture outlives the atlas that points to it.
UISystem::GuiState::~GuiState() {
  if (context) ImGui::DestroyContext(context);
}

// Answers from the last finished pass, since this pass's windows are not known until OnGUI has
// run. The point is flipped to the top-left origin in which the windows are stored.
bool GuiCapturesPoint(const UISystem::GuiState& gui, Vector2 p) {
  if (!gui.wantMouse) return false;
  Vector2 q(p.x, static_cast<float>(gui.screenHeight) - p.y);
  return std::any_of(gui.lastWindows.begin(), gui.lastWindows.end(),
                     [&](const Rect& r) { return r.Contains(q); });
}

// Runs one whole immediate-mode frame: input, NewFrame, the OnGUI callbacks, Render, then
// conversion into the 2D list. Input must come before NewFrame, which works out hovering and
// clicks from it.
void UISystem::RunGUIPass(render::DrawList2D& out, int width, int height) {
  GuiState& s = *gui_;
  if (!s.context) CreateContext(s);
  ImGui::SetCurrentContext(s.context);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
  s.screenHeight = height;
  FeedInput(height);
  ImGui::NewFrame();
  s.inPass = true;
  // Tint, window list, textures and button counter start afresh, so a colour set in one frame does
  // not leak into the next.
  s.tint = Color(1.0f);
  s.thisWindows.clear();
  s.passTextures.clear();
  s.freeButtons = 0;
  g_pass = &s;
  internal::EngineAccess::DispatchOnGUI(Engine::Current());
  // A window left open by a callback is closed here rather than tripping ImGui's checks.
  if (s.windowDepth > 0) {
    Log::Error("Gui: {} window(s) begun without EndWindow", s.windowDepth);
    while (s.windowDepth > 0) Gui::EndWindow();
  }
  // Cleared only after the loop above: without g_pass EndWindow returns at once, and the depth
  // would never reach 0.
  g_pass = nullptr;
  s.inPass = false;
  ImGui::Render();
  // GuiCapturesPoint reads lastWindows until the next pass; the swap also lets both vectors keep
  // their storage.
  s.lastWindows.swap(s.thisWindows);
  s.wantMouse = io.WantCaptureMouse;
  // Must follow Render, which produces the draw data, and come before passTextures is cleared by
  // the next pass.
  Convert(s, out, width, height);
}

// ---------------------------------------------------------------------------------------------------------------
// Gui

Color Gui::color() {
  return g_pass ? g_pass->tint : Color(1.0f);
}

void Gui::SetColor(const Color& c) {
  if (g_pass) g_pass->tint = c;
}

bool Gui::inGUIPass() {
  return g_pass != nullptr;
}

// Within a pass EndWindow must follow even when this returns false, because ImGui's Begin and the
// style pushes have happened either way.
bool Gui::BeginWindow(int id, const Rect& rect, std::string_view title) {
  if (!g_pass) {
    Log::Error("Gui::BeginWindow outside OnGUI");
    return false;
  }
  UISystem::GuiState& s = *g_pass;
  auto& w = s.windows[id];
  Rect r = rect;
  ImGuiIO& io = ImGui::GetIO();
  // While a drag lasts, the pointer decides the position and the caller's x and y are ignored. A
  // window at (100, 50) pressed at (120, 60) has grab (20, 10), so a pointer at (150, 90) puts it
  // at (130, 80).
  if (w.dragging && io.MouseDown[0]) {
    r.x = io.MousePos.x - w.grab.x;
    r.y = io.MousePos.y - w.grab.y;
  } else {
    w.dragging = false;
  }
  // Kept for EndWindow, which hands the moved rectangle back, and for DragWindow, which tests its
  // area against it.
  w.rect = r;
  ImGui::SetNextWindowPos(ImVec2(r.x, r.y), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(std::max(r.width, 1.0f), std::max(r.height, 1.0f)), ImGuiCond_Always);
  const ImGuiStyle& style = ImGui::GetStyle();
  // The tint goes into the colours pushed for this window, so a later SetColor does not change its
  // background, border or title.
  Color bg = FromImColor(ImGui::GetColorU32(style.Colors[ImGuiCol_WindowBg])) * s.tint;
  Color border = FromImColor(ImGui::GetColorU32(style.Colors[ImGuiCol_Border])) * s.tint;
  Color text = FromImColor(ImGui::GetColorU32(style.Colors[ImGuiCol_Text])) * s.tint;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ToImColor(bg));
  ImGui::PushStyleColor(ImGuiCol_Border, ToImColor(border));
  ImGui::PushStyleColor(ImGuiCol_Text, ToImColor(text));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 4));
  // Moving and resizing by ImGui are off because the rectangle given each frame is what counts;
  // dragging goes through DragWindow.
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                           ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing;
  if (title.empty()) flags |= ImGuiWindowFlags_NoTitleBar;
  char name[160];
  *fmt::format_to_n(name, sizeof(name) - 1, "{}###gui{}", title, id).out = '\0';
  // ImGui identifies a window by the part from ### on, so a title may change from frame to frame
  // without making a new window.
  bool visible = ImGui::Begin(name, nullptr, flags);
  s.currentWindow = id;
  ++s.windowDepth;
  s.thisWindows.push_back(r);
  return visible;
}

Rect Gui::EndWindow() {
  if (!g_pass || g_pass->windowDepth == 0) return Rect();
  UISystem::GuiState& s = *g_pass;
  // The styles were pushed before Begin, so they are popped after End: one variable and three
  // colours, matching BeginWindow. A push added there needs its pop here.
  ImGui::End();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor(3);
  --s.windowDepth;
  return s.windows[s.currentWindow].rect;
}

// Only starts a drag. BeginWindow moves the window from the next frame on and ends the drag once
// the button is up.
void Gui::DragWindow(const Rect& area) {
  if (!g_pass || g_pass->windowDepth == 0) return;
  UISystem::GuiState& s = *g_pass;
  auto& w = s.windows[s.currentWindow];
  ImGuiIO& io = ImGui::GetIO();
  // The hover test keeps a press on an overlapping window from dragging this one.
  if (!w.dragging && ImGui::IsMouseClicked(0) && ImGui::IsWindowHovered()) {
    Rect abs(w.rect.x + area.x, w.rect.y + area.y, area.width, area.height);
    Vector2 m(io.MousePos.x, io.MousePos.y);
    if (abs.Contains(m)) {
      w.dragging = true;
      w.grab = m - Vector2(w.rect.x, w.rect.y);
    }
  }
}

void Gui::DragWindow() {
  // An area larger than any screen; the hover test in the other overload limits it to the window
  // itself.
  DragWindow(Rect(0.0f, 0.0f, 1e6f, 1e6f));
}

void Gui::Label(const Rect& rect, std::string_view text, const GUIStyle& style) {
  if (!g_pass) return;
  UISystem::GuiState& s = *g_pass;
  ImFont* font = ImGui::GetFont();
  float size = style.fontSize > 0.0f ? style.fontSize : ImGui::GetFontSize();
  const char* b = text.data();
  const char* e = text.data() + text.size();
  // No width limit and no wrapping, so the measured size is that of the text as given, and
  // alignment can push long text outside the rectangle.
  ImVec2 ts = font->CalcTextSizeA(size, FLT_MAX, 0.0f, b, e);
  Rect r = rect;
  ImDrawList* dl;
  // Inside a window the rectangle moves by the window's corner and the text joins its draw list.
  // Outside one it goes to the foreground list, above the windows.
  if (s.windowDepth > 0) {
    ImVec2 wp = ImGui::GetWindowPos();
    r.x += wp.x;
    r.y += wp.y;
    dl = ImGui::GetWindowDrawList();
  } else {
    dl = ImGui::GetForegroundDrawList();
  }
  Vector2 at = AlignIn(r, Vector2(ts.x, ts.y), style.alignment);
  dl->AddText(font, size, ImVec2(at.x, at.y), ToImColor(style.textColor * s.tint), b, e);
}

// ImGui buttons live in windows, so one drawn outside any window gets an undecorated window of its
// own size.
bool Gui::Button(const Rect& rect, std::string_view text) {
  if (!g_pass) return false;
  UISystem::GuiState& s = *g_pass;
  // The counter gives buttons with equal text different ids, such as OK##guibutton0 and
  // OK##guibutton1. ImGui matches press and release by id, so a button must keep its text and its
  // place in the order between the two.
  char label[160];
  *fmt::format_to_n(label, sizeof(label) - 1, "{}##guibutton{}", text, s.freeButtons++).out = '\0';
  bool ownWindow = s.windowDepth == 0;
  if (ownWindow) {
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    char window[48];
    *fmt::format_to_n(window, sizeof(window) - 1, "##guibuttonwindow{}", s.freeButtons).out = '\0';
    ImGui::Begin(window, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    // Recorded like a real window, so that a press on the button counts as captured by the GUI.
    s.thisWindows.push_back(rect);
    ImGui::SetCursorPos(ImVec2(0, 0));
  } else {
    ImGui::SetCursorPos(ImVec2(rect.x, rect.y));
  }
  // Only the resting colour is tinted; the hovered and pressed colours stay as the style has them.
  ImGui::PushStyleColor(ImGuiCol_Button,
                        ToImColor(FromImColor(ImGui::GetColorU32(ImGuiCol_Button)) * s.tint));
  bool clicked = ImGui::Button(label, ImVec2(rect.width, rect.height));
  ImGui::PopStyleColor();
  if (ownWindow) {
    ImGui::End();
    ImGui::PopStyleVar();
  }
  return clicked;
}

void Gui::DrawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture) {
  if (!g_pass || !texture) return;
  UISystem::GuiState& s = *g_pass;
  // ImGui stores just the raw pointer, so the shared one is held here until Convert needs it. A
  // texture drawn several times is listed once.
  if (std::find(s.passTextures.begin(), s.passTextures.end(), texture) == s.passTextures.end())
    s.passTextures.push_back(texture);
  Rect r = rect;
  ImDrawList* dl;
  if (s.windowDepth > 0) {
    ImVec2 wp = ImGui::GetWindowPos();
    r.x += wp.x;
    r.y += wp.y;
    dl = ImGui::GetWindowDrawList();
  } else {
    dl = ImGui::GetForegroundDrawList();
  }
  // ImGui's v runs down the image; the conversion flips it back onto our bottom-up textures.
  dl->AddImage(texture.get(), ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), ImVec2(0, 0),
               ImVec2(1, 1), ToImColor(s.tint));
}

}  // namespace engine::ui
