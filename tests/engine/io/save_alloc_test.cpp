// A preference save at the end of a frame allocates nothing once the store is open: the text is written into a
// reused buffer and the file replaced through paths worked out once.
#include <gtest/gtest.h>

#include <string>

#include "app/alloc_counter.h"
#include "engine/io/io.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(PreferenceSave, AllocatesNothingOnceTheStoreIsOpen) {
  test::TempDir dir;
  engine::PreferenceStore store(dir / "prefs.json");
  for (int i = 0; i < 40; ++i) {
    std::string key = "PlanePurchased" + std::to_string(i);
    store.SetInt(key, i % 2);
  }
  store.SetFloat("HighScore", 73.41f);
  store.SetString("SelectedPlane", "Plane_3 with a name longer than a short string");
  ASSERT_TRUE(store.Save());

  for (int round = 0; round < 3; ++round) {
    const uint64_t before = app::AllocationCount();
    store.SetInt("Credits", 1000 + round);  // exists after the first round
    store.SetFloat("HighScore", 80.5f + static_cast<float>(round));
    store.SetInt("PlanePurchased7", round);
    ASSERT_TRUE(store.Save());
    if (round > 0) {
      EXPECT_EQ(app::AllocationCount() - before, 0u) << "round " << round;
    }
  }
  engine::PreferenceStore again(dir / "prefs.json");
  EXPECT_EQ(again.GetInt("Credits"), 1002);
  EXPECT_EQ(again.GetFloat("HighScore"), 82.5f);
  EXPECT_EQ(again.GetString("SelectedPlane"), "Plane_3 with a name longer than a short string");
}

}  // namespace
