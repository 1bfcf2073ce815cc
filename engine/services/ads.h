// Advertising: one banner and full-screen (interstitial) ads, behind an ad controller. The game never waits
// for an ad and never learns whether one was delivered. Back ends: house ads drawn by the engine's canvas
// (the desktop) and a recorder for tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine::services {

enum class AdPosition { Top, Bottom };
enum class AdSize { SmartBanner, Banner };

class Banner {
 public:
  virtual ~Banner() = default;
  // Off: the banner stays hidden after it loads until Show.
  virtual void SetShowOnLoad(bool show) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Fetches a new ad for the next showing.
  virtual void Refresh() = 0;
  virtual bool visible() const = 0;
};

// A message the game advertises itself with (a level still locked, the shop).
struct HouseAd {
  std::string title;
  std::string text;
  std::string image;  // a UI sprite's resource path ("UI/Icon_Shop"); empty: none
};

class AdController {
 public:
  virtual ~AdController() = default;
  virtual void Initialize(const std::string& bannerUnitId) = 0;
  virtual void SetInterstitialUnitId(const std::string& unitId) = 0;
  virtual std::shared_ptr<Banner> CreateBanner(AdPosition position, AdSize size) = 0;
  // Fetches and shows a full-screen ad over the game.
  virtual void StartInterstitial() = 0;
  // Fetches a full-screen ad without showing it.
  virtual void LoadInterstitial() = 0;
  virtual bool interstitialShowing() const { return false; }

  // Ads the engine draws itself live under this object (so they survive scene loads with it).
  virtual void AttachTo(GameObject& /*host*/) {}
  // The game's own messages, asked for each time a house ad is put up.
  // `source` fills the first slots of `ads` with the ads to show now (growing it when it needs more) and gives
  // how many it filled; the slots are reused from call to call, so their strings keep their room.
  using HouseAdSource = std::function<size_t(std::vector<HouseAd>& ads)>;
  virtual void SetHouseAds(HouseAdSource /*source*/) {}
  // A scene was loaded (the player left the screen an ad was shown over).
  virtual void OnSceneLoaded() {}
};

// House ads for the desktop: a banner strip across the top of the screen and a full-screen panel, drawn by a
// canvas above every game screen. The panel's close button works after `closeDelay` seconds of real time;
// with `autoClose` the panel closes itself then (autoplay). A scene load closes the panel, so a restart or
// the way back to the menu is never held behind it. With `enabled` off nothing is ever shown. One log line
// per ad event.
class HouseAds final : public AdController {
 public:
  struct Options {
    bool enabled = true;
    bool autoClose = false;
    float closeDelay = 2.0f;
  };
  explicit HouseAds(Options options);
  ~HouseAds() override;

  void Initialize(const std::string& bannerUnitId) override;
  void SetInterstitialUnitId(const std::string& unitId) override;
  std::shared_ptr<Banner> CreateBanner(AdPosition position, AdSize size) override;
  void StartInterstitial() override;
  void LoadInterstitial() override;
  bool interstitialShowing() const override;
  void AttachTo(GameObject& host) override;
  void SetHouseAds(HouseAdSource source) override;
  void OnSceneLoaded() override;

  // Closes the full-screen panel (its close button, once it works).
  void CloseInterstitial();
  // The house ad a banner or panel shows next.
  // Valid until the next ad is asked for.
  const HouseAd& NextAd();

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// Records every call as a line ("init <unit>", "banner.show", "interstitial.start", ...).
class RecordingAdController final : public AdController {
 public:
  void Initialize(const std::string& bannerUnitId) override;
  void SetInterstitialUnitId(const std::string& unitId) override;
  std::shared_ptr<Banner> CreateBanner(AdPosition position, AdSize size) override;
  void StartInterstitial() override;
  void LoadInterstitial() override;

  int Count(const std::string& event) const;
  bool bannerVisible() const;

  std::vector<std::string> events;

 private:
  class RecordingBanner;
  std::shared_ptr<RecordingBanner> banner_;
};

}  // namespace engine::services
