/*
 * Shows the high-score table on a canvas of its own and refills it from a new page at each
 * showing. Show builds the canvas under the host on first use and finds it again through g_screen;
 * Build makes a fixed set of rows, and Fill writes the entries into them and hides the rest. Close
 * only deactivates the canvas, so the widgets are ready for the next Show. The frame of closing is
 * remembered in closedInFrame_, which TakesKeys reads along with the open state.
 */
#include "game/services/leaderboard_screen.h"

#include "engine/input/codes.h"
#include "engine/input/devices.h"
#include "engine/ui/graphics.h"
#include "engine/ui/text.h"
#include "game/core/script_utility.h"
#include "game/scenes/ui_factory.h"

namespace tidewing {

namespace ui = engine::ui;
using namespace ui_factory;

namespace {

engine::Ref<LeaderboardScreen> g_screen;
constexpr float kRowHeight = 44.0f;
const engine::Color kRowColor{1.0f, 1.0f, 1.0f, 0.05f};
const engine::Color kBestRowColor{1.0f, 0.74f, 0.18f, 0.9f};
const engine::Color kDark{0.04f, 0.07f, 0.12f, 1.0f};

std::string TimeOf(int64_t milliseconds) {
  // The division is done in double and only its result is narrowed. A float holds whole numbers
  // exactly only up to 16777216, so converting the milliseconds first could lose some of them.
  // 12346 becomes 12.346 seconds.
  return ScriptUtility::FormatTime(static_cast<float>(static_cast<double>(milliseconds) / 1000.0));
}

}  // namespace

LeaderboardScreen* LeaderboardScreen::Open() {
  LeaderboardScreen* s = g_screen.get();
  // Close leaves the object in place, so a screen that exists may still be hidden; only an active
  // one counts as open.
  return s && s->gameObject().activeSelf() ? s : nullptr;
}

LeaderboardScreen& LeaderboardScreen::Show(engine::GameObject& host,
                                           const engine::services::LeaderboardPage& page) {
  LeaderboardScreen* screen = g_screen.get();
  if (!screen) {
    engine::GameObject& canvas = MakeCanvas("LeaderboardScreen", 800);  // over every menu screen
    canvas.transform().SetParent(&host.transform(), false);
    screen = &canvas.AddComponent<LeaderboardScreen>();
    screen->Build();
    g_screen = screen;
  }
  // Filled before it is activated, so that the rows of the previous page do not appear first. A
  // screen that is already open is simply refilled.
  screen->Fill(page);
  screen->gameObject().SetActive(true);
  return *screen;
}

void LeaderboardScreen::Build() {
  engine::Transform& canvas = gameObject().transform();
  engine::GameObject& dim = MakeFullScreen(canvas, "Dim");
  dim.AddComponent<ui::Image>().color = engine::Color(0.0f, 0.02f, 0.06f, 0.7f);  // takes every press below
  ui::Image& panel = MakePanel(canvas, "Panel", {0.5f, 0.5f}, {0.0f, 0.0f}, {820.0f, 680.0f});
  engine::Transform& p = panel.gameObject().transform();
  panel_ = &panel.gameObject();
  MakeIcon(p, "Icon", "Icon_Leaderboard", {0.5f, 1.0f}, {-250.0f, -44.0f}, {56.0f, 56.0f}, kAccent);
  MakeLabel(p, "Title", "HIGH SCORES", {0.5f, 1.0f}, {20.0f, -44.0f}, {500.0f, 64.0f}, 50.0f,
            ui::TextAnchor::MiddleCenter, true, kAccent);
  subtitle_ = &MakeLabel(p, "Player", "", {0.5f, 1.0f}, {0.0f, -92.0f}, {760.0f, 36.0f}, 24.0f,
                         ui::TextAnchor::MiddleCenter, false, engine::Color(0.75f, 0.85f, 1.0f, 1.0f));
  for (int i = 0; i < kRows; ++i) {
    // Rows step down by 44 units from the panel's top: the first is placed at -150, the second at
    // -194. Each background is 40 high, which leaves a gap of 4 between neighbours.
    float y = -128.0f - kRowHeight * static_cast<float>(i);
    ui::Image& bg = MakePanel(p, "Row" + std::to_string(i + 1), {0.5f, 1.0f}, {0.0f, y - kRowHeight * 0.5f},
                              {740.0f, kRowHeight - 4.0f}, kRowColor);
    // Without the panel's texture the row is a plain tinted rectangle, which Fill recolours; it is
    // also kept from catching presses.
    bg.texture = nullptr;
    bg.type = ui::Image::Type::Simple;
    bg.raycastTarget = false;
    engine::Transform& r = bg.gameObject().transform();
    Row row;
    row.background = &bg;
    row.rank = &MakeLabel(r, "Rank", "", {0.0f, 0.5f}, {16.0f, 0.0f}, {70.0f, kRowHeight}, 28.0f,
                          ui::TextAnchor::MiddleLeft, true);
    row.player = &MakeLabel(r, "Player", "", {0.0f, 0.5f}, {90.0f, 0.0f}, {300.0f, kRowHeight}, 28.0f,
                            ui::TextAnchor::MiddleLeft);
    row.time = &MakeLabel(r, "Time", "", {0.0f, 0.5f}, {400.0f, 0.0f}, {170.0f, kRowHeight}, 30.0f,
                          ui::TextAnchor::MiddleRight, true);
    row.date = &MakeLabel(r, "Date", "", {1.0f, 0.5f}, {-16.0f, 0.0f}, {150.0f, kRowHeight}, 22.0f,
                          ui::TextAnchor::MiddleRight, false, engine::Color(0.75f, 0.85f, 1.0f, 1.0f));
    rows_.push_back(row);
  }
  empty_ = &MakeLabel(p, "Empty", "No times yet. Fly a run and yours is the first!", {0.5f, 1.0f},
                      {0.0f, -300.0f}, {740.0f, 60.0f}, 30.0f, ui::TextAnchor::MiddleCenter);
  footer_ = &MakeLabel(p, "YourBest", "", {0.5f, 0.0f}, {0.0f, 112.0f}, {740.0f, 40.0f}, 26.0f,
                       ui::TextAnchor::MiddleCenter, true, kAccent);
  // The button is a descendant of the canvas that carries this component, so the bare pointer in
  // its handler is used only from within the screen's own object tree.
  LeaderboardScreen* self = this;
  MakeButton(
      p, "Close", "CLOSE", {0.5f, 0.0f}, {0.0f, 24.0f}, {300.0f, 80.0f}, [self] { self->Close(); }, kButton,
      "Icon_Back");
}

void LeaderboardScreen::Fill(const engine::services::LeaderboardPage& page) {
  if (subtitle_) subtitle_->text = "Pilot: " + page.player;
  // playerBest counts from zero. -1 means that no row is highlighted, either because the page
  // gives no best or because it lies below the last row.
  highlightedRow = page.playerBest >= 0 && page.playerBest < kRows ? page.playerBest : -1;
  for (int i = 0; i < kRows; ++i) {
    Row& row = rows_[static_cast<size_t>(i)];
    bool used = i < static_cast<int>(page.entries.size());
    row.background->gameObject().SetActive(used);
    if (!used) continue;
    const engine::services::LeaderboardEntry& e = page.entries[static_cast<size_t>(i)];
    bool best = i == highlightedRow;
    // Both the background and the ink are set at every fill, since a reused row may still wear the
    // highlight of an earlier page.
    engine::Color ink = best ? kDark : kText;
    row.background->color = best ? kBestRowColor : kRowColor;
    row.rank->text = std::to_string(i + 1) + ".";
    row.player->text = e.player;
    row.time->text = TimeOf(e.score);
    // Only the first ten characters go into the date column; substr takes a shorter or empty
    // string as it is.
    row.date->text = e.time.substr(0, 10);
    for (ui::Text* t : {row.rank.get(), row.player.get(), row.time.get()}) t->color = ink;
    row.date->color = best ? kDark : engine::Color(0.75f, 0.85f, 1.0f, 1.0f);
  }
  if (empty_) empty_->gameObject().SetActive(page.entries.empty());
  if (footer_) {
    // The footer speaks only when the best has no row of its own. An index equal to kRows is
    // written as number kRows + 1, and the page must hold an entry at that index, because its
    // score is read from there.
    if (page.playerBest >= kRows) {
      footer_->text = "Your best: #" + std::to_string(page.playerBest + 1) + "  " +
                      TimeOf(page.entries[static_cast<size_t>(page.playerBest)].score);
    } else {
      footer_->text.clear();
    }
  }
}

std::vector<std::string> LeaderboardScreen::RowTexts() const {
  std::vector<std::string> out;
  for (const Row& row : rows_) {
    // A hidden row gives an empty string instead of being left out, so an index in the result is
    // still the row's index.
    if (!row.background || !row.background->gameObject().activeSelf()) {
      out.emplace_back();
      continue;
    }
    out.push_back(row.rank->text + "  " + row.player->text + "  " + row.time->text);
  }
  return out;
}

std::string LeaderboardScreen::FooterText() const {
  return footer_ ? footer_->text : std::string();
}

bool LeaderboardScreen::TakesKeys() {
  // Stays true for the rest of the frame in which the screen closed. Otherwise the Escape that
  // closed it could also act on a menu that updates later in that frame.
  return Open() != nullptr || closedInFrame_ == engine::Time::frameCount();
}

void LeaderboardScreen::Close() {
  // Noted only if the screen was really showing: closing a hidden one must not claim that frame's
  // keys.
  if (gameObject().activeSelf()) closedInFrame_ = engine::Time::frameCount();
  gameObject().SetActive(false);
}

void LeaderboardScreen::Update() {
  using engine::Input;
  using engine::KeyCode;
  // Closing is the screen's only action, so the confirm and the back keys both do it.
  if (Input::GetKeyDown(KeyCode::Escape) || Input::GetKeyDown(KeyCode::Return) ||
      Input::GetKeyDown(KeyCode::KeypadEnter) || Input::GetGamepadButtonDown(engine::GamepadButton::East) ||
      Input::GetGamepadButtonDown(engine::GamepadButton::South)) {
    Close();
  }
}

}  // namespace tidewing
