/*
 * Turns every ad request into a line of text in one list, so that a test can check what was asked
 * for and in which order. The controller owns the list and its banners append to the same one,
 * which keeps controller and banner calls in true call order.
 */
#include "engine/services/ads.h"

#include <algorithm>

namespace engine::services {

class RecordingAdController::RecordingBanner final : public Banner {
 public:
  explicit RecordingBanner(std::vector<std::string>& events) : events_(events) {}
  // Only leaves a line: visible() follows Show and Hide alone.
  void SetShowOnLoad(bool show) override {
    events_.push_back(show ? "banner.showOnLoad" : "banner.hideOnLoad");
  }
  void Show() override {
    visible_ = true;
    events_.push_back("banner.show");
  }
  void Hide() override {
    visible_ = false;
    events_.push_back("banner.hide");
  }
  void Refresh() override { events_.push_back("banner.refresh"); }
  bool visible() const override { return visible_; }

 private:
  // The controller's own list, so a banner must not be called after its controller is gone.
  std::vector<std::string>& events_;
  bool visible_ = false;
};

void RecordingAdController::Initialize(const std::string& bannerUnitId) {
  events.push_back("init " + bannerUnitId);
}

void RecordingAdController::SetInterstitialUnitId(const std::string& unitId) {
  events.push_back("interstitialUnit " + unitId);
}

std::shared_ptr<Banner> RecordingAdController::CreateBanner(AdPosition position, AdSize size) {
  events.push_back(std::string("banner.create ") + (position == AdPosition::Top ? "top" : "bottom") +
                   (size == AdSize::SmartBanner ? " smart" : " fixed"));
  // A second banner takes over what bannerVisible() reports.
  banner_ = std::make_shared<RecordingBanner>(events);
  return banner_;
}

void RecordingAdController::StartInterstitial() {
  events.push_back("interstitial.start");
}
void RecordingAdController::LoadInterstitial() {
  events.push_back("interstitial.load");
}

// Matches whole lines: "init" does not count "init abc".
int RecordingAdController::Count(const std::string& event) const {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

bool RecordingAdController::bannerVisible() const {
  return banner_ && banner_->visible();
}

}  // namespace engine::services
