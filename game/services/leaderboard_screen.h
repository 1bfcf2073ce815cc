// The leaderboard screen drawn where the games service has none of its own (the desktop): the top ten times
// with the player's best highlighted, over every other screen, closed with its button or Escape.
#pragma once

#include "engine/core/core.h"
#include "engine/services/games_service.h"

namespace engine::ui {
class Text;
class Image;
}  // namespace engine::ui

namespace tidewing {

class LeaderboardScreen : public engine::Component {
 public:
  static constexpr int kRows = 10;

  // Builds the screen under `host` on first use and shows `page` on it.
  static LeaderboardScreen& Show(engine::GameObject& host, const engine::services::LeaderboardPage& page);
  // The open screen, or null.
  static LeaderboardScreen* Open();
  // While it is open, and in the frame it closes, the screen owns the keys: menus under it ignore them.
  static bool TakesKeys();

  void Close();
  void Update() override;

  // What each row shows, for tests: "rank  player  time", empty for an unused row.
  std::vector<std::string> RowTexts() const;
  int highlightedRow = -1;  // row of the player's best, -1 when it is not in the top ten
  // The line under the rows: the player's best with its rank when it is below the top ten.
  std::string FooterText() const;

 private:
  void Build();
  void Fill(const engine::services::LeaderboardPage& page);
  struct Row {
    engine::Ref<engine::ui::Image> background;
    engine::Ref<engine::ui::Text> rank, player, time, date;
  };
  std::vector<Row> rows_;
  engine::Ref<engine::ui::Text> subtitle_, footer_, empty_;
  engine::Ref<engine::GameObject> panel_;
  static inline long long closedInFrame_ = -1;
};

}  // namespace tidewing
