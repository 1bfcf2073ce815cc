// engine/ui: the canvas (reference-resolution scaling, rectangles with anchors and pivots), images, texts,
// buttons, toggles, groups with opacity, on-screen touch controls, the screen fade, screen-space textures,
// and immediate-mode windows (Dear ImGui) for OnGUI. Coordinates on the screen are pixels with the origin at
// the bottom left.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/render/render.h"

namespace engine {

// A rectangle: x, y of its bottom-left corner, width and height.
struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

  Rect() = default;
  Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  static Rect MinMax(Vector2 min, Vector2 max) { return Rect(min.x, min.y, max.x - min.x, max.y - min.y); }

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 position() const { return {x, y}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges included (a point on the border is inside).
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool Overlaps(const Rect& o) const { return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax(); }
  bool operator==(const Rect&) const = default;
};

namespace ui {

class Canvas;
class UISystem;

// ---------------------------------------------------------------------------------------------------------------
// Events: listeners called in the order they were added. A listener may add or remove listeners while the
// event runs (added ones wait for the next call).

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  int AddListener(Listener listener) {
    int id = nextId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
  }
  void RemoveListener(int id) {
    for (auto& l : listeners_)
      if (l.id == id) l.fn = nullptr;
    Compact();
  }
  void RemoveAllListeners() {
    for (auto& l : listeners_) l.fn = nullptr;
    Compact();
  }
  void Invoke(Args... args) {
    ++depth_;
    size_t n = listeners_.size();
    for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
      if (!listeners_[i].fn) continue;
      Listener fn = listeners_[i].fn;  // the list may grow while it runs
      fn(args...);
    }
    --depth_;
    Compact();
  }
  int listenerCount() const {
    int n = 0;
    for (auto& l : listeners_) n += l.fn ? 1 : 0;
    return n;
  }

 private:
  void Compact() {
    if (depth_ == 0) std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
  }
  struct Entry {
    int id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 1;
  int depth_ = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Layout

// A rectangle on the canvas, placed relative to its parent's rectangle. The anchors are fractions of the
// parent's rectangle (anchorMin == anchorMax: a fixed-size box at that point; apart: the box stretches with
// the parent); `sizeDelta` is the size beyond the anchors' span, `anchoredPosition` moves the pivot from the
// anchors' point, `pivot` is the point of the box (fractions of its size) that sits there. Units are canvas
// units (reference pixels). The object's Transform local scale (x, y) scales the box and its children about
// the pivot.
class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0.0f, 0.0f};
  Vector2 sizeDelta{100.0f, 100.0f};

  // A box of `size` with anchors and pivot at `anchor` (e.g. (1, 0): bottom right), moved by `position`.
  void Place(Vector2 anchor, Vector2 position, Vector2 size);
  // Anchors and pivot separately.
  void Place(Vector2 anchor, Vector2 pivotPoint, Vector2 position, Vector2 size);
  // Fills the parent, inset by `margin` canvas units on every side.
  void Stretch(float margin = 0.0f);
  // The box relative to its pivot, in canvas units, before scale: (-pivot * size, size).
  Rect rect() const;
  // The box in screen pixels (parents' scales included). Computed from the current fields, also mid-frame.
  Rect screenRect() const;
  // The root canvas above this box (null when there is none).
  Canvas* canvas() const;
  bool ContainsScreenPoint(Vector2 screenPoint) const { return screenRect().Contains(screenPoint); }
};

// The root of a UI hierarchy, drawn over the 3D picture. Its own rectangle is the whole screen; canvas units
// are reference pixels: with ScaleWithScreenSize the scale factor is chosen so that the reference resolution
// fits, blending between matching the width (0) and the height (1) logarithmically, so a layout holds on
// 16:9, 19.5:9 and 4:3 screens. Canvases draw in increasing `sortingOrder` (ties: the order they were
// enabled); inside one, objects draw in hierarchy order (parent before children, siblings in order), later on
// top.
class Canvas : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1280.0f, 720.0f};
  float matchWidthOrHeight = 0.5f;
  float constantScaleFactor = 1.0f;  // ConstantPixelSize
  int sortingOrder = 0;

  // Pixels per canvas unit for a screen of that size.
  float ScaleFactorFor(int screenWidth, int screenHeight) const;
  float scaleFactor() const;
  // The canvas in canvas units (the screen divided by the scale factor).
  Vector2 size() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  uint64_t enableOrder_ = 0;
};

// Opacity and interaction for a whole subtree: alpha multiplies into every graphic below (nested groups
// multiply), `interactable` false disables every button and toggle below, `blocksRaycasts` false lets
// pointers through.
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // The product of this group's alpha and its parent groups' (stops at ignoreParentGroups).
  float effectiveAlpha() const;
};

// ---------------------------------------------------------------------------------------------------------------
// Graphics

// Something drawn in its RectTransform's box (added when the object has none).
class Graphic : public Component {
 public:
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  // Takes part in hit testing (blocks pointers from what lies under it).
  bool raycastTarget = true;

  RectTransform& rectTransform();
  const RectTransform* rectTransformIfAny() const;
  void SetAlpha(float a) { color.a = a; }

  // The colour a state (a button's press) multiplies in; set by Selectable.
  Color tint() const { return tint_; }
  void SetTint(const Color& t) { tint_ = t; }
  // color × tint × the alpha of enclosing canvas groups: what the vertices get.
  Color drawColor() const;

  // Hit test at a screen point; the default is the box.
  bool Raycast(Vector2 screenPoint) const;

  struct DrawContext {
    render::DrawList2D& list;
    Rect screenRect;     // the box in pixels
    Vector2 pixelScale;  // pixels per canvas unit (x, y)
    Color color;         // drawColor()
  };
  // Adds this graphic's triangles.
  virtual void Populate(DrawContext& ctx) = 0;

  void Awake() override;

 private:
  Color tint_{1.0f, 1.0f, 1.0f, 1.0f};
};

// A texture or a plain colour. Sliced images keep `border` (texture pixels: left, bottom, right, top) at
// their size (× borderScale canvas units per pixel) and stretch the middle. `fillAmount` below 1 shows only
// that fraction of the box (progress and loading bars); it is clamped to 0..1, so a negative value shows
// nothing.
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical };
  enum class FillOrigin { Start, End };  // left/bottom or right/top

  std::shared_ptr<Texture> texture;
  Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // part of the texture shown (atlases, icons)
  Type type = Type::Simple;
  Vector4 border{0.0f};  // left, bottom, right, top in texture pixels
  float borderScale = 1.0f;
  FillMethod fillMethod = FillMethod::Horizontal;
  FillOrigin fillOrigin = FillOrigin::Start;
  float fillAmount = 1.0f;
  bool preserveAspect = false;

  void Populate(DrawContext& ctx) override;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// A TrueType font; glyphs are baked into atlases per pixel size with stb_truetype (Latin-1 and common
// punctuation; other characters draw as '?'). Layout uses the font's unhinted metrics, so the width of a text
// is the same at every screen size once divided by the size.
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Null and an error line when the file cannot be read or is not a font.
  static std::shared_ptr<Font> LoadFile(const std::filesystem::path& path);
  static std::shared_ptr<Font> FromMemory(std::vector<uint8_t> bytes, std::string name);
  // "Fonts/DejaVuSans" and "Fonts/DejaVuSans-Bold" from the assets (Resources), unless set; null when
  // missing.
  static std::shared_ptr<Font> Default();
  static std::shared_ptr<Font> DefaultBold();
  static void SetDefault(std::shared_ptr<Font> regular, std::shared_ptr<Font> bold = nullptr);
  // Registers the ".ttf" loader with Resources (the UI subsystem does it too).
  static void RegisterResourceLoader();

  const std::string& name() const { return name_; }
  // Metrics at a size (the em size in pixels): ascent above the baseline, descent below it (negative), line
  // height (ascent - descent + line gap).
  float Ascent(float size) const;
  float Descent(float size) const;
  float LineHeight(float size) const;
  // Advance of `c` followed by `next` (kerning included; next 0: none).
  float Advance(char32_t c, char32_t next, float size) const;
  // Width of the widest line of `utf8` (lines split at '\n').
  float MeasureWidth(std::string_view utf8, float size) const;

  // A baked atlas: white glyphs in the alpha channel.
  struct Glyph {
    Vector2 boxMin{0.0f}, boxMax{0.0f};  // relative to the pen on the baseline, pixels at the bake size, y up
    Vector2 uvMin{0.0f}, uvMax{0.0f};
  };
  struct Atlas {
    int pixelSize = 0;
    std::shared_ptr<Texture> texture;
    const Glyph* Find(char32_t c) const;
    std::vector<char32_t> codepoints;  // sorted
    std::vector<Glyph> glyphs;         // parallel
  };
  // The atlas for that size (6..160 pixels), baked on first use.
  const Atlas& AtlasFor(int pixelSize);

 private:
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
};

// One glyph of a laid-out text: a pixel box and the part of the atlas it shows.
struct GlyphQuad {
  Vector2 min, max;
  Vector2 uvMin, uvMax;
};

struct TextSettings {
  float fontSize = 24.0f;  // pixels (the em size)
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;  // break lines at spaces (or inside words longer than the box) to fit the width
  float lineSpacing = 1.0f;
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  std::vector<float> lineWidths;
  Vector2 size{0.0f};  // width of the widest line, height of all lines
  const Font::Atlas* atlas = nullptr;
};

// Lays `utf8` out in `area` (pixels); glyph boxes use the atlas of round(fontSize). Reuses `out`'s storage.
void LayoutText(Font& font, std::string_view utf8, const Rect& area, const TextSettings& settings,
                TextLayout& out);

// Text in its box. The size is in canvas units (scaled with the canvas). An outline (drawn in eight
// directions) or a shadow keeps it readable over the ocean.
class Text : public Graphic {
 public:
  enum class Style { Normal, Bold };

  std::string text;
  std::shared_ptr<Font> font;  // null: the default font of `style`
  Style style = Style::Normal;
  float fontSize = 24.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.0f;
  bool outline = false;
  Color outlineColor{0.0f, 0.0f, 0.0f, 0.6f};
  float outlineWidth = 1.5f;  // canvas units
  bool shadow = false;
  Color shadowColor{0.0f, 0.0f, 0.0f, 0.5f};
  Vector2 shadowOffset{2.0f, -2.0f};  // canvas units

  Text() { raycastTarget = false; }
  // The font drawn with (null when none can be found).
  Font* activeFont();
  // Width and height the text needs without wrapping, in canvas units.
  Vector2 preferredSize();

  void Populate(DrawContext& ctx) override;

 private:
  TextLayout layout_;
  std::string laidText_;
  Font* laidFont_ = nullptr;
  TextSettings laidSettings_;
  Rect laidArea_;
  bool laidValid_ = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Pointers: touches and the mouse's left button, routed to the topmost graphic under them at the start of
// each frame. A pointer that goes down on an object belongs to it (its first PointerHandler component,
// looking up from the graphic hit) until it lifts; a click is a press and release on the same handler.

struct PointerEvent {
  int pointerId = 0;  // finger id, or -1 for the mouse
  Vector2 position{0.0f};
  Vector2 pressPosition{0.0f};
  Vector2 delta{0.0f};
  int clickCount = 1;
  bool overPressed = true;  // the pointer is over the object it pressed
};

// OnDrag runs every frame while the handler holds a pointer (with the movement since the last frame);
// OnPointerUp comes before OnPointerClick; Enter and Exit are for the mouse hovering.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
};

// ---------------------------------------------------------------------------------------------------------------
// Widgets

struct ColorBlock {
  Color normal{1.0f, 1.0f, 1.0f, 1.0f};
  Color highlighted{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

// Base of controls: a state tint on the target graphic (the Graphic on the same object unless set).
class Selectable : public Component, public PointerHandler {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;
  ColorBlock colors;

  // interactable, and no enclosing canvas group forbids it.
  bool IsInteractable() const;
  bool isPressed() const { return pressedBy_ > 0 && pressedOver_; }
  bool isHovered() const { return hovered_; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerEnter(const PointerEvent& e) override;
  void OnPointerExit(const PointerEvent& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;  // applies the tint of the current state

  Graphic* graphic() const;

 protected:
  int pressedBy_ = 0;
  bool pressedOver_ = false;
  bool hovered_ = false;
};

// Calls onClick when a pointer presses and releases on it while it is interactable.
class Button : public Selectable {
 public:
  Event<> onClick;
  void OnPointerClick(const PointerEvent& e) override;
  // Clicks it from code (same checks as a pointer).
  void Click();
};

// On or off; a click flips it. onValueChanged runs whenever the value changes (also from SetIsOn).
class Toggle : public Selectable {
 public:
  Event<bool> onValueChanged;
  // Shown while on (a checkmark); its component is enabled and disabled.
  Ref<Graphic> checkmark;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(const PointerEvent& e) override;
  void Start() override;

 private:
  void ShowCheckmark();
  bool isOn_ = true;
};

// ---------------------------------------------------------------------------------------------------------------
// On-screen controls: they feed the controls kit (engine/input: ControlsKit) every frame.

// A stick: a touch or click on its box grabs it; the value is the offset of the pointer from the box's
// centre divided by `radius` (canvas units; 0: half the box width), limited to length 1, so the full left
// reads exactly (-1, 0). Released it reads 0. An optional `knob` (a child box) follows the value. The single
// axes it feeds (`horizontalAxisName`, `verticalAxisName`) are limited per axis instead, so that pushing past
// the edge reads exactly -1 or 1 even a little off the axis.
class TouchStick : public Component, public PointerHandler {
 public:
  std::string dualAxisName = "DPad";
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName;
  float radius = 0.0f;
  float deadZone = 0.0f;  // fraction of the radius that reads as 0
  Ref<RectTransform> knob;

  Vector2 value() const { return value_; }
  // Per-axis value: each component limited to [-1, 1] on its own.
  Vector2 axes() const { return axes_; }
  bool isHeld() const { return pointer_ != kNoPointer; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  static constexpr int kNoPointer = -1000;
  void Follow(Vector2 screenPoint);
  void Release();
  Vector2 value_{0.0f};
  Vector2 axes_{0.0f};
  int pointer_ = kNoPointer;
};

// A digital pad: the pointer's side of the box centre gives -1, 0 or 1 per axis (a centre band of `deadZone`
// of the half size reads 0). With `vertical` off only X is read (a left/right pad).
class TouchDPad : public Component, public PointerHandler {
 public:
  std::string dualAxisName = "DPad";
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName;
  bool vertical = false;
  float deadZone = 0.2f;

  Vector2 value() const { return value_; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UISystem;
  void Follow(Vector2 screenPoint);
  Vector2 value_{0.0f};
  int pointer_ = -1000;
};

// A button held while any pointer presses it ("btn_Shooting").
class TouchButton : public Component, public PointerHandler {
 public:
  std::string buttonName = "btn_Shooting";
  Color pressedTint{0.7f, 0.7f, 0.7f, 1.0f};

  bool isHeld() const { return !pointers_.empty(); }

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  friend class UISystem;
  std::vector<int> pointers_;
};

// ---------------------------------------------------------------------------------------------------------------
// Screen-space texture: drawn at a pixel rectangle, independent of any canvas. Its screen rectangle is the
// inset moved by the object's position x and y as fractions of the screen (x × screen width, y × screen
// height); the position's z orders them (higher on top). They draw under the canvases.

class ScreenTexture : public Component {
 public:
  std::shared_ptr<Texture> texture;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  Rect pixelInset{0.0f, 0.0f, 64.0f, 64.0f};

  Rect GetScreenRect() const;
  bool HitTest(Vector2 screenPoint) const;

  void OnEnable() override;
  void OnDisable() override;
};

// ---------------------------------------------------------------------------------------------------------------
// Screen fade: a full-screen colour over everything, with queued steps carried out in order, in real time (so
// a paused game still fades). FadeIn covers the screen (to opaque) over a duration, LoadScene switches scenes
// and waits until the new scene is there, FadeOut uncovers it. The component survives scene loads. While the
// screen is covered at all, the canvases take no pointer presses.

class ScreenFade : public Component {
 public:
  Color fadeColor{0.0f, 0.0f, 0.0f, 1.0f};

  // The shared instance: the first ScreenFade alive, or a new one on an object "ScreenFade".
  static ScreenFade& instance();
  static ScreenFade* existing();

  ScreenFade& FadeIn(float duration);
  ScreenFade& LoadScene(std::string sceneName);
  ScreenFade& FadeOut(float duration);
  // Waits `seconds` of real time, or runs `fn` once, as a step.
  ScreenFade& Wait(float seconds);
  ScreenFade& Then(std::function<void()> fn);
  // Drops the steps not started yet.
  void ClearSteps();

  // 0: clear, 1: covered.
  float alpha() const { return alpha_; }
  void SetAlpha(float a) { alpha_ = math::Clamp01(a); }
  bool isBusy() const { return !steps_.empty(); }

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  struct Step {
    enum class Kind { Fade, Load, Wait, Call } kind = Kind::Wait;
    float duration = 0.0f;
    float target = 0.0f;
    std::string scene;
    std::function<void()> fn;
    // Progress.
    bool started = false;
    float elapsed = 0.0f;
    float from = 0.0f;
    long long loadsAtStart = 0;
  };
  bool Advance(Step& s, float dt);
  std::deque<Step> steps_;
  float alpha_ = 0.0f;
};

// ---------------------------------------------------------------------------------------------------------------
// Immediate mode (Dear ImGui underneath). Components draw in OnGUI, which the UI subsystem runs once per
// frame in the GUI pass, after the canvases; headless it runs too, on ImGui with no window. Rectangles here
// are screen pixels with the origin at the TOP left (the usual immediate-mode convention); inside a window
// they are relative to the window's top-left corner.

struct GUIStyle {
  Color textColor{1.0f, 1.0f, 1.0f, 1.0f};
  TextAnchor alignment = TextAnchor::UpperLeft;
  float fontSize = 0.0f;  // 0: the default size
  static GUIStyle Label() { return {}; }
};

class Gui {
 public:
  // The global tint: multiplies the colour of everything drawn after it is set (windows and texts).
  static Color color();
  static void SetColor(const Color& c);

  // A window `id` at `rect`. Returns the rectangle to pass next frame (moved when the user drags it).
  template <class F>
  static Rect Window(int id, const Rect& rect, F&& contents, std::string_view title = {}) {
    if (BeginWindow(id, rect, title)) contents(id);
    return EndWindow();
  }
  static bool BeginWindow(int id, const Rect& rect, std::string_view title = {});
  static Rect EndWindow();
  // Inside a window: the window can be dragged by a press inside `area` (window coordinates).
  static void DragWindow(const Rect& area);
  static void DragWindow();

  static void Label(const Rect& rect, std::string_view text, const GUIStyle& style = {});
  // True in the frame the button is clicked.
  static bool Button(const Rect& rect, std::string_view text);
  // `texture` stretched over `rect`, its top row at the top, tinted by the global colour (null draws nothing).
  static void DrawTexture(const Rect& rect, const std::shared_ptr<Texture>& texture);

  // True while OnGUI callbacks run.
  static bool inGUIPass();
};

// ---------------------------------------------------------------------------------------------------------------
// The UI subsystem: routes pointers to the canvases at the start of each frame, publishes the on-screen
// controls' values, draws the canvases, screen textures and the fade as a 2D overlay, and runs the GUI pass.

class UISystem final : public Subsystem {
 public:
  UISystem();
  ~UISystem() override;

  void BeginFrame() override;
  void OnSceneLoaded(Scene& scene) override;

  // The topmost graphic hit at a screen point (hidden objects, disabled graphics and non-blocking groups are
  // skipped); null when none.
  Graphic* Raycast(Vector2 screenPoint);
  // Everything the overlay draws this frame, for a screen of that size (the overlay calls it; tests read it).
  void BuildDrawList(render::DrawList2D& out, int screenWidth, int screenHeight);
  // Runs the GUI pass into `out` (ImGui draw data turned into 2D triangles).
  void RunGUIPass(render::DrawList2D& out, int screenWidth, int screenHeight);

  long long sceneLoads() const { return sceneLoads_; }
  int screenWidth() const;
  int screenHeight() const;

  // Internal registration by components.
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  void AddScreenTexture(ScreenTexture* t);
  void RemoveScreenTexture(ScreenTexture* t);
  void AddControl(Component* c);
  void RemoveControl(Component* c);
  void SetFade(ScreenFade* f) { fade_ = f; }
  ScreenFade* fade() const { return fade_.get(); }

  struct GuiState;

 private:
  struct Node {
    Graphic* graphic;
    Rect screenRect;
    Vector2 pixelScale;
    float groupAlpha;
    bool blocks;
  };
  struct Pointer {
    int id;
    Ref<Component> pressed;
    Ref<Component> hovered;
    Vector2 pressPosition{0.0f};
    Vector2 lastPosition{0.0f};
    bool down = false;
    bool seen = false;
  };
  void Collect(int screenWidth, int screenHeight);
  void CollectNode(GameObject& o, const Rect& parentBox, Vector2 scale, Vector2 offset, float alpha,
                   bool blocks, bool isRoot);
  Component* HandlerAt(Vector2 p, Graphic** hit = nullptr);
  void PointerPress(Pointer& p, Vector2 at, int clickCount);
  void PointerMove(Pointer& p, Vector2 at);
  void PointerRelease(Pointer& p, Vector2 at, bool cancelled);
  void UpdateHover(Pointer& p, Vector2 at);
  void RoutePointers();
  void PublishControls();
  const std::vector<Canvas*>& SortedCanvases();

  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<ScreenTexture>> screenTextures_;
  Ref<ScreenFade> fade_;
  std::vector<Node> nodes_;
  std::vector<Canvas*> sorted_;
  std::vector<Pointer> pointers_;
  struct Published {
    std::string name;
    int kind;  // 0 axis, 1 dual axis, 2 button
    Vector2 value{0.0f};
    bool held = false;
    bool fed = false;
  };
  void Feed(const std::string& name, int kind, Vector2 value, bool held);
  std::vector<Ref<Component>> controls_;
  std::vector<Published> published_;
  long long sceneLoads_ = 0;
  uint64_t enableCounter_ = 0;
  render::OverlayId canvasOverlay_ = 0;
  render::OverlayId guiOverlay_ = 0;
  std::unique_ptr<GuiState> gui_;
  friend class Canvas;
  friend class Gui;
};

// ---------------------------------------------------------------------------------------------------------------
// Builders for scene code: objects with a RectTransform under `parent` (a canvas or another UI object).

GameObject& CreateCanvas(std::string name = "Canvas", Vector2 referenceResolution = {1280.0f, 720.0f});
GameObject& CreateUIObject(std::string name, Transform& parent);
Image& CreateImage(Transform& parent, std::string name, std::shared_ptr<Texture> texture = nullptr,
                   const Color& color = Color(1.0f));
Text& CreateText(Transform& parent, std::string name, std::string text, float fontSize = 24.0f,
                 TextAnchor alignment = TextAnchor::MiddleCenter, const Color& color = Color(1.0f));
// A button: an Image (the target graphic) with a Text child "Text" filling it (no label when `label` is
// empty).
Button& CreateButton(Transform& parent, std::string name, std::string label = {},
                     std::shared_ptr<Texture> texture = nullptr, const Color& color = Color(1.0f));
// A toggle: an Image box with a checkmark Image child "Checkmark".
Toggle& CreateToggle(Transform& parent, std::string name, std::shared_ptr<Texture> box = nullptr,
                     std::shared_ptr<Texture> check = nullptr);
// A horizontal bar: a background Image with a filled child Image "Fill" (returned; set its fillAmount).
Image& CreateBar(Transform& parent, std::string name, const Color& background, const Color& fill,
                 std::shared_ptr<Texture> texture = nullptr);
// A stick: a base Image with a knob Image child "Knob".
TouchStick& CreateTouchStick(Transform& parent, std::string name, std::shared_ptr<Texture> base = nullptr,
                             std::shared_ptr<Texture> knob = nullptr);
TouchButton& CreateTouchButton(Transform& parent, std::string name, std::string buttonName = "btn_Shooting",
                               std::shared_ptr<Texture> texture = nullptr);

// UI sprites generated with the assets ("UI/Panel", "UI/Button", ...): loaded through Resources, cached; null
// (and one warning) when missing.
std::shared_ptr<Texture> LoadSprite(std::string_view path);

}  // namespace ui
}  // namespace engine
