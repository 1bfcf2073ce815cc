// VellumPaint test card: one window showing every join kind, every cap kind, tapered widths, per-vertex
// colours, a textured line in each UV mode, the circle marker, an Editor-mode preview in an immediate-mode
// window and a Texture-mode painting. Writes a PNG of the last frame.
//
//   vellumpaint_test_card [--out FILE] [--frames N] [--hidden]
//
// Needs a display (or SDL_VIDEODRIVER=offscreen) and the generated assets next to the executable (or
// $TIDEWING_ASSETS).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/io/resources.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "vellumpaint/engine/vellumpaint_engine.h"

using namespace engine;
using VellumPaint::Cap;
using VellumPaint::Line;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Left half: a pointed cap (outer edge at u = 0); right half: a round cap (outer edge at u = 1). A cap is as
// long as the line is wide, so each half maps a square: the round half holds a half disc of radius 1/2.
std::shared_ptr<Texture> Caps_Texture() {
  const int n = 64;
  auto t = Texture::Create(n, n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = (x + 0.5f) / n, v = (y + 0.5f) / n;
      const float along = u < 0.5f ? 2.0f * (0.5f - u) : 2.0f * (u - 0.5f);  // 0 at the line, 1 at the end
      const bool inside = u < 0.5f ? std::fabs(v - 0.5f) <= 0.5f * (1.0f - along)
                                   : along * along + (v - 0.5f) * (v - 0.5f) * 4.0f <= 1.0f;
      t->SetPixel(x, y, inside ? Color(1.0f) : Color(1.0f, 1.0f, 1.0f, 0.0f));
    }
  }
  t->wrapMode = TextureWrapMode::Clamp;
  t->mipmaps = false;
  t->Apply();
  return t;
}

// u: a rainbow from red to blue ending in a white tick; v: the left half (v > 0.5) brighter.
std::shared_ptr<Texture> Ramp_Texture() {
  const int w = 128, h = 32;
  auto t = Texture::Create(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float u = (x + 0.5f) / w;
      Color c(std::clamp(1.5f - 3.0f * u, 0.0f, 1.0f),
              std::clamp(1.5f - std::fabs(3.0f * u - 1.5f), 0.0f, 1.0f),
              std::clamp(3.0f * u - 1.5f, 0.0f, 1.0f), 1.0f);
      if (x >= w - 6) c = Color(1.0f);
      if (y < h / 2) c = Color(Vector3(c) * 0.55f, 1.0f);
      t->SetPixel(x, y, c);
    }
  }
  t->mipmaps = false;
  t->Apply();
  return t;
}

std::unique_ptr<Line> New_Line(const char* name, const std::shared_ptr<Material>& material) {
  std::unique_ptr<Line> line;
  Line::Create_Game(line, name);
  VellumPaint::Apply_Material(*line, material);
  return line;
}

struct Label {
  Vector3 world;
  std::string text;
};

// Labels under the drawings and the two immediate-mode windows: the Editor-mode preview and the painting.
class Card : public Component {
 public:
  std::vector<Label> labels;
  Line* preview = nullptr;
  std::shared_ptr<Texture> painting;

  void OnGUI() override {
    Camera* cam = Camera::main();
    if (!cam) return;
    ui::GUIStyle style;
    style.alignment = ui::TextAnchor::UpperCenter;
    style.textColor = Color(0.85f, 0.9f, 1.0f, 1.0f);
    for (const Label& l : labels) {
      const Vector3 p = cam->WorldToScreenPoint(l.world);
      ui::Gui::Label(Rect(p.x - 120.0f, static_cast<float>(Screen::height()) - p.y, 240.0f, 24.0f), l.text,
                     style);
    }
    ui::Gui::Window(
        1, Rect(20, 556, 420, 150),
        [&](int) {
          ui::Gui::Label(Rect(8, 22, 400, 20), "Editor mode: rendered off-screen, drawn here");
          preview->Draw_Editor(glm::vec2(1.0f), glm::vec2(30.0f, 42.0f));
        },
        "Editor preview");
    ui::Gui::Window(
        2, Rect(460, 556, 200, 150),
        [&](int) {
          ui::Gui::Label(Rect(8, 22, 190, 20), "Texture mode: painted");
          ui::Gui::DrawTexture(Rect(50, 44, 100, 100), painting);
        },
        "Points");
  }
};

struct Options {
  std::filesystem::path out = "vellumpaint_test_card.png";
  int frames = 30;
  bool hidden = false;
};

// False (after the usage line) for an unknown argument.
bool ParseArguments(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
      o.out = argv[++i];
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      o.frames = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--hidden")) {
      o.hidden = true;
    } else {
      std::fprintf(stderr, "usage: %s [--out FILE] [--frames N] [--hidden]\n", argv[0]);
      return false;
    }
  }
  return true;
}

// The window, the UI and an orthographic camera looking at the card.
bool OpenCard(bool hidden) {
  render::WindowOptions options;
  options.title = "VellumPaint test card";
  options.width = 1280;
  options.height = 720;
  options.resizable = false;
  options.highDpi = false;
  options.hidden = hidden;
  options.pollEvents = true;
  if (!render::OpenWindow(options)) return false;
  render::RegisterResourceLoaders();
  Engine::Current().GetSubsystem<ui::UISystem>();

  GameObject& camObject = GameObject::Create("Camera");
  camObject.tag = "MainCamera";
  camObject.transform().SetPosition(Vector3(0, 0, -20));
  Camera& cam = camObject.AddComponent<Camera>();
  cam.orthographic = true;
  cam.orthographicSize = 9.0f;
  cam.backgroundColor = Color(0.07f, 0.09f, 0.14f, 1.0f);
  return true;
}

// Strips: texture x colour x vertex colour, so the vertex colours show.
struct Materials {
  std::shared_ptr<Material> plain, caps, ramp;
  Materials() {
    plain = Material::Create("Unlit/Transparent");
    caps = Material::Create("Unlit/Transparent");
    caps->SetMainTexture(Caps_Texture());
    ramp = Material::Create("Unlit/Transparent");
    ramp->SetMainTexture(Ramp_Texture());
  }
};

using Lines = std::vector<std::unique_ptr<Line>>;
const glm::vec4 kWhite(1.0f), kAmber(1.0f, 0.72f, 0.25f, 1.0f), kTeal(0.3f, 0.9f, 0.85f, 1.0f);

// Row 1: joins on a zig-zag (miter, round, bevel, none), and a closed rectangle with a closing miter.
void AddJoins(Lines& lines, Card& card, const Materials& m) {
  struct Join {
    const char* name;
    bool miter;
    int round;
    bool bevel;
  };
  const Join joins[] = {{"miter", true, 0, false},
                        {"round", false, 96, false},
                        {"bevel", false, 0, true},
                        {"no joins", false, 0, false}};
  for (int j = 0; j < 4; ++j) {
    const float x0 = -15.0f + 6.4f * j;
    auto& line = lines.emplace_back(New_Line(joins[j].name, m.plain));
    line->Positions(
        0, std::vector<glm::vec2>{{x0, 5.2f}, {x0 + 1.6f, 7.6f}, {x0 + 3.2f, 5.2f}, {x0 + 4.8f, 7.6f}});
    line->Change_Width(0, 0.7f);
    line->Change_Color(0, j % 2 ? kTeal : kAmber);
    line->Change_Joins(0, joins[j].miter, joins[j].round, joins[j].bevel, false, 3.0f, 0.12f, 0.001f);
    line->Draw_Game();
    card.labels.push_back({Vector3(x0 + 2.4f, 4.6f, 0), joins[j].name});
  }
  {
    auto& line = lines.emplace_back(New_Line("closed", m.plain));
    line->Positions_Rectangle(0, glm::vec2(11.0f, 5.2f), 3.6f, 2.4f);
    line->Change_Width(0, 0.5f);
    line->Change_Color(0, kWhite);
    line->Change_Joins(0, true, 0, false, true, 3.0f, 0.12f, 0.001f);
    line->Draw_Game();
    card.labels.push_back({Vector3(12.8f, 4.6f, 0), "closed, last join"});
  }
}

// Row 2: caps (outer edge: Right = round half of the caps texture, Left = pointed half), then tapering.
void AddCaps(Lines& lines, Card& card, const Materials& m) {
  struct Caps {
    const char* name;
    Cap start, end;
  };
  const Caps caps[] = {{"caps None", Cap::None, Cap::None},
                       {"caps Right", Cap::Right, Cap::Right},
                       {"caps Left", Cap::Left, Cap::Left},
                       {"Left / Right", Cap::Left, Cap::Right}};
  for (int c = 0; c < 4; ++c) {
    const float x0 = -14.6f + 4.9f * c;
    auto& line = lines.emplace_back(New_Line(caps[c].name, m.plain));
    line->Positions(0, std::vector<glm::vec2>{{x0, 2.0f}, {x0 + 1.5f, 3.0f}, {x0 + 3.0f, 2.0f}});
    line->Change_Width(0, 0.8f);
    line->Change_Color(0, kAmber);
    line->Change_Caps(0, caps[c].start, caps[c].end);
    line->Change_Joins(0, true, 0, false, false, 3.0f, 0.12f, 0.001f);
    VellumPaint::Apply_Material_Caps(*line, m.caps);
    line->Draw_Game();
    card.labels.push_back({Vector3(x0 + 1.5f, 1.1f, 0), caps[c].name});
  }
  {
    // A Catmull-Rom curve tapering from 0.1 to 1.2 wide, its colour running through the spectrum per vertex.
    auto& line = lines.emplace_back(New_Line("taper", m.plain));
    const std::vector<glm::vec2> control = {
        {5.0f, 1.8f}, {7.5f, 3.4f}, {10.0f, 1.6f}, {12.5f, 3.4f}, {15.0f, 2.2f}};
    line->Positions_CatmullRom(0, std::span<const glm::vec2>(control), 48, true);
    line->Change_Joins(0, false, 64, true, false, 3.0f, 0.2f, 0.0001f);
    const int n = line->Get_Positions(0);
    for (int k = 0; k < n; ++k) {
      const float t = static_cast<float>(k) / (n - 1);
      line->Change_Width_Positions(0, k, 0.1f + 1.1f * t);
      const float h = 6.0f * t;
      line->Change_Color_Positions(0, k,
                                   glm::vec4(std::clamp(std::fabs(h - 3.0f) - 1.0f, 0.0f, 1.0f),
                                             std::clamp(2.0f - std::fabs(h - 2.0f), 0.0f, 1.0f),
                                             std::clamp(2.0f - std::fabs(h - 4.0f), 0.0f, 1.0f), 1.0f));
    }
    line->Change_Caps(0, Cap::None, Cap::Right);
    VellumPaint::Apply_Material_Caps(*line, m.caps);
    line->Draw_Game();
    card.labels.push_back({Vector3(10.0f, 1.1f, 0), "tapered, vertex colours"});
  }
}

// Row 3: the texture ramp in each UV mode on the same three-segment shape.
void AddUVModes(Lines& lines, Card& card, const Materials& m) {
  struct Uv {
    const char* name;
    float step;
    bool correction;
  };
  const Uv uvs[] = {{"UV step 0: per segment", 0.0f, false},
                    {"UV step 1: every unit", 1.0f, false},
                    {"UV step infinity: whole shape", kInf, true}};
  for (int u = 0; u < 3; ++u) {
    const float y0 = -0.9f - 1.5f * u;
    auto& line = lines.emplace_back(New_Line(uvs[u].name, m.ramp));
    line->Positions(
        0, std::vector<glm::vec2>{{-15.0f, y0}, {-11.0f, y0 + 0.9f}, {-8.5f, y0}, {-2.5f, y0 + 0.6f}});
    line->Change_Width(0, 0.7f);
    line->Change_Color(0, kWhite);
    line->Change_UV(0, uvs[u].step, uvs[u].correction);
    line->Change_Joins(0, true, 0, false, false, 3.0f, 0.12f, 0.001f);
    line->Draw_Game();
    card.labels.push_back({Vector3(2.0f, y0 + 0.65f, 0), uvs[u].name});
  }
}

// The circle marker around a stand-in for the plane, tilted towards the camera as the level camera sees it.
void AddRing(Card& card) {
  GameObject& plane = GameObject::Create("Plane");
  plane.transform().SetPosition(Vector3(8.0f, -3.4f, 0.0f));
  plane.transform().SetRotation(math::Euler(-60.0f, 0.0f, 0.0f));
  {
    auto glow = Material::Create("Particles/Additive");
    glow->SetMainTexture(Resources::Load<Texture>("Textures/DashedGlow"));
    glow->SetColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
    GameObject& marker = GameObject::Create("PlayerRing");
    auto& ring = marker.AddComponent<VellumPaint::CircleLine>();
    ring.matGlowLine = glow;
    ring.dashSpeed = 0.6f;
    ring.lineColor = Color(0.35f, 0.85f, 1.0f, 1.0f);
    ring.length = 6.0f;
    ring.segments = 48;
    ring.width = 0.5f;
    ring.parent = &plane;
    card.labels.push_back({Vector3(8.0f, -7.2f, 0), "CircleLine (additive dashed glow)"});
  }
}

// Editor mode: a bevelled star in GUI space (y down), its caps in the caps texture.
std::unique_ptr<Line> MakePreview() {
  std::unique_ptr<Line> preview;
  Line::Create_Editor(preview, "preview");
  std::vector<glm::vec2> star;
  for (int k = 0; k <= 10; ++k) {
    const float a = 3.14159265f * 0.2f * k - 1.5707963f, r = k % 2 ? 18.0f : 44.0f;
    star.emplace_back(60.0f + r * std::cos(a), 50.0f + r * std::sin(a));
  }
  preview->Positions(0, star);
  preview->Change_Width(0, 7.0f);
  preview->Change_Joins(0, false, 0, true, true, 40.0f, 0.1f, 0.001f);
  preview->Positions(1, std::vector<glm::vec2>{{130.0f, 20.0f}, {250.0f, 20.0f}, {300.0f, 90.0f}});
  preview->Change_Width(1, 12.0f);
  preview->Change_Color(1, glm::vec4(1.0f));  // the caps material multiplies by the vertex colour
  preview->Change_Caps(1, Cap::Left, Cap::Right);
  auto previewCaps = Material::Create("Unlit/Transparent");
  previewCaps->SetMainTexture(Caps_Texture());
  previewCaps->SetColor(Color(1.0f, 0.6f, 0.3f, 1.0f));
  VellumPaint::Apply_Material_Caps(*preview, previewCaps);
  return preview;
}

// Texture mode: dots on a spiral painted into an image, shown through an engine texture.
void PaintSpiral(VellumPaint::ImageTexture& painting) {
  std::unique_ptr<VellumPaint::Points> painter;
  VellumPaint::Points::Create_Texture(painter, "painter");
  std::vector<glm::vec2> dots;
  for (int k = 0; k < 40; ++k) {
    const float a = 0.45f * k, r = 4.0f + 1.4f * k;
    dots.emplace_back(64.0f + r * std::cos(a), 64.0f + r * std::sin(a));
  }
  painter->Positions(0, dots);
  painter->Change_Width(0, 9.0f);
  painter->Change_Color(0, glm::vec4(1.0f, 0.8f, 0.2f, 1.0f));
  painter->Change_Opacity_Texture(0, 0.8f);
  VellumPaint::Image canvas(128, 128, glm::vec4(0.1f, 0.15f, 0.3f, 1.0f));
  painter->Draw_Texture(&canvas);
  painting.Update(canvas);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArguments(argc, argv, o)) return 2;

  VellumPaint::Install_Engine();
  Engine engine;
  if (!OpenCard(o.hidden)) return 1;

  Materials materials;
  Lines lines;
  Card& card = GameObject::Create("Card").AddComponent<Card>();
  AddJoins(lines, card, materials);
  AddCaps(lines, card, materials);
  AddUVModes(lines, card, materials);
  AddRing(card);
  std::unique_ptr<Line> preview = MakePreview();
  card.preview = preview.get();
  VellumPaint::ImageTexture painting;
  PaintSpiral(painting);
  card.painting = painting.Get_Texture();

  for (int f = 0; f < o.frames; ++f) {
    if (f == o.frames - 1) ScreenCapture::CaptureScreenshot(std::filesystem::absolute(o.out));
    engine.Frame();
    if (engine.quitRequested()) break;
  }
  lines.clear();
  std::printf("%s\n", std::filesystem::absolute(o.out).string().c_str());
  return 0;
}
