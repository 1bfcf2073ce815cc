// The desktop's house ads: the banner strip and the full-screen panel are engine UI under the ad manager's
// object, on a canvas above every game screen.
#include <algorithm>

#include "engine/core/core.h"
#include "engine/services/ads.h"
#include "engine/ui/ui.h"

namespace engine::services {

namespace {

const Color kStripColor{0.04f, 0.07f, 0.13f, 0.95f};
const Color kCardColor{0.07f, 0.13f, 0.22f, 1.0f};
const Color kAccent{1.0f, 0.74f, 0.18f, 1.0f};
const Color kMuted{0.72f, 0.8f, 0.9f, 1.0f};
constexpr int kSortingOrder = 900;  // above the HUD and every popup of the game
// Also the height of the strip's title and text boxes, which centres their lines in it.
constexpr float kStripHeight = 56.0f;

// When no game messages are set.
const std::vector<HouseAd> kFallbackAds = {{"TIDEWING: AIR COMBAT", "Thank you for flying with us!", ""}};

}  // namespace

// The ads' state and UI, owned by the controller through a shared pointer. Banners, the panel
// component and the close button's listener hold weak pointers to it, so their calls do nothing
// once the controller is gone.
struct HouseAds::Impl {
  Options options;
  HouseAdSource source;
  // Mutable because the const AdAt lets the source write here. The ad it returns can be one of
  // these slots, which the next call may overwrite.
  mutable std::vector<HouseAd> ads;  // the source's slots
  // Banner and panel draw from this one count, so they take turns through the ads. It only goes
  // up; AdAt brings it into range.
  int next = 0;
  // The banner's number in that count, not a slot. It is resolved at each showing, because the
  // number of ads can change: 4 means slot 1 of three ads, but slot 0 of two.
  int bannerAd = 0;
  bool initialized = false;
  bool bannerCreated = false;

  // Empty until AttachTo has built the UI.
  Ref<GameObject> canvas, strip, panel;
  Ref<ui::Text> stripTitle, stripText, panelTitle, panelText, closeLabel;
  Ref<ui::Image> stripImage, panelImage;
  Ref<ui::Button> closeButton;
  double panelShownAt = 0.0;

  // The ads are asked for each time one is shown, since they tell of the player's progress.
  const HouseAd& AdAt(int index) const {
    // The smaller of the two counts keeps the index inside the slots should the source claim more
    // than it filled. No source, or a count of zero, leads to the fallback message.
    size_t count = source ? std::min(source(ads), ads.size()) : 0;
    if (count == 0) return kFallbackAds[static_cast<size_t>(index) % kFallbackAds.size()];
    return ads[static_cast<size_t>(index) % count];
  }

  void Build(GameObject& host);
  // An ad without a picture hides the image object, which would otherwise still show the last
  // ad's.
  static void SetImage(const Ref<ui::Image>& image, const std::string& path) {
    if (!image) return;
    image->texture = path.empty() ? nullptr : ui::LoadSprite(path);
    image->gameObject().SetActive(image->texture != nullptr);
  }
  void ShowStrip(bool show);
  void ClosePanel();
  void UpdatePanel();
};

// Counts the panel's close delay in real time, so a paused game cannot keep the ad up.
class HouseAdPanel final : public Component {
 public:
  // Set by AttachTo; until then Update does nothing.
  std::weak_ptr<HouseAds::Impl> ads;
  void Update() override {
    if (auto impl = ads.lock()) impl->UpdatePanel();
  }
};

class HouseBanner final : public Banner {
 public:
  explicit HouseBanner(std::weak_ptr<HouseAds::Impl> impl) : impl_(std::move(impl)) {}
  // A house banner has nothing to fetch, so it never shows itself: it is up from Show to Hide.
  void SetShowOnLoad(bool /*show*/) override {}
  void Show() override {
    auto impl = impl_.lock();
    if (!impl || !impl->options.enabled) return;
    visible_ = true;
    impl->ShowStrip(true);
    Log::Info("Ads: banner shown (\"{}\")", impl->AdAt(impl->bannerAd).title);
  }
  void Hide() override {
    auto impl = impl_.lock();
    if (!impl || !impl->options.enabled) return;
    visible_ = false;
    impl->ShowStrip(false);
    Log::Info("Ads: banner hidden");
  }
  // Moves the banner to the next ad. A strip on screen changes at once; a hidden one picks the ad
  // up at the next Show, since ShowStrip looks it up each time. With three ads, a banner created
  // first has ad 0, a full-screen ad takes 1 and this refresh takes 2.
  void Refresh() override {
    auto impl = impl_.lock();
    if (!impl || !impl->options.enabled) return;
    impl->bannerAd = impl->next++;
    if (visible_) impl->ShowStrip(true);
    Log::Info("Ads: banner refreshed (next: \"{}\")", impl->AdAt(impl->bannerAd).title);
  }
  bool visible() const override { return visible_; }

 private:
  std::weak_ptr<HouseAds::Impl> impl_;
  bool visible_ = false;
};

// Builds the canvas with both ads, hidden, and keeps references to the parts that change from ad
// to ad. A second call returns at once, so the UI stays under its first host.
void HouseAds::Impl::Build(GameObject& host) {
  if (canvas) return;
  GameObject& c = ui::CreateCanvas("HouseAds");
  c.transform().SetParent(&host.transform(), false);
  c.GetComponent<ui::Canvas>()->sortingOrder = kSortingOrder;
  canvas = &c;

  // The banner: a strip across the top edge, clear of the game's top readouts' middle.
  ui::Image& s = ui::CreateImage(c.transform(), "Banner", nullptr, kStripColor);
  s.rectTransform().Place({0.5f, 1.0f}, {0.0f, 0.0f}, {0.0f, kStripHeight});
  // Anchors at 0 and 1 tie the strip to both sides of the canvas, so the width of 0 above means
  // the full width.
  s.rectTransform().anchorMin = {0.0f, 1.0f};
  s.rectTransform().anchorMax = {1.0f, 1.0f};
  ui::Image& edge = ui::CreateImage(s.gameObject().transform(), "Edge", nullptr, kAccent);
  edge.rectTransform().anchorMin = {0.0f, 0.0f};
  edge.rectTransform().anchorMax = {1.0f, 0.0f};
  edge.rectTransform().pivot = {0.5f, 0.0f};
  edge.rectTransform().sizeDelta = {0.0f, 3.0f};
  ui::Image& tag = ui::CreateImage(s.gameObject().transform(), "Tag", nullptr, kAccent);
  tag.rectTransform().Place({0.0f, 0.5f}, {16.0f, 1.0f}, {52.0f, 30.0f});
  ui::Text& tagText = ui::CreateText(tag.gameObject().transform(), "Text", "AD", 20.0f,
                                     ui::TextAnchor::MiddleCenter, kStripColor);
  tagText.style = ui::Text::Style::Bold;
  tagText.rectTransform().Stretch();
  ui::Image& icon = ui::CreateImage(s.gameObject().transform(), "Image", nullptr, kAccent);
  icon.preserveAspect = true;
  // The strip's parts follow one another from the left: tag 16 to 68, image 82 to 118, title 130
  // to 570, text from 570. Widening one means moving those after it.
  icon.rectTransform().Place({0.0f, 0.5f}, {82.0f, 1.0f}, {36.0f, 36.0f});
  ui::Text& title =
      ui::CreateText(s.gameObject().transform(), "Title", "", 26.0f, ui::TextAnchor::MiddleLeft, kAccent);
  title.style = ui::Text::Style::Bold;
  title.wrap = false;
  title.rectTransform().Place({0.0f, 0.5f}, {130.0f, 1.0f}, {440.0f, kStripHeight});
  ui::Text& text =
      ui::CreateText(s.gameObject().transform(), "Text", "", 24.0f, ui::TextAnchor::MiddleLeft, kMuted);
  text.wrap = false;
  text.rectTransform().Place({0.0f, 0.5f}, {570.0f, 1.0f}, {700.0f, kStripHeight});
  strip = &s.gameObject();
  stripImage = &icon;
  stripTitle = &title;
  stripText = &text;
  s.gameObject().SetActive(false);

  // The full-screen ad: a dimmed screen that takes every press, a card, and the close button.
  ui::Image& dim = ui::CreateImage(c.transform(), "Interstitial", nullptr, Color(0.0f, 0.01f, 0.04f, 0.86f));
  dim.rectTransform().Stretch();
  GameObject& p = dim.gameObject();
  // Sits on the panel object itself, because AttachTo looks for it there to connect it to this
  // state.
  p.AddComponent<HouseAdPanel>();
  ui::Image& card = ui::CreateImage(p.transform(), "Card", nullptr, kCardColor);
  card.rectTransform().Place({0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, 500.0f});
  Transform& ct = card.gameObject().transform();
  ui::Image& band = ui::CreateImage(ct, "Band", nullptr, kAccent);
  band.rectTransform().anchorMin = {0.0f, 1.0f};
  band.rectTransform().anchorMax = {1.0f, 1.0f};
  band.rectTransform().pivot = {0.5f, 1.0f};
  band.rectTransform().sizeDelta = {0.0f, 8.0f};
  ui::Text& kind = ui::CreateText(ct, "Kind", "ADVERTISEMENT", 22.0f, ui::TextAnchor::MiddleLeft, kMuted);
  kind.rectTransform().Place({0.0f, 1.0f}, {40.0f, -28.0f}, {400.0f, 40.0f});
  ui::Text& pt = ui::CreateText(ct, "Title", "", 60.0f, ui::TextAnchor::MiddleCenter, kAccent);
  pt.style = ui::Text::Style::Bold;
  pt.rectTransform().Place({0.5f, 1.0f}, {0.0f, -150.0f}, {820.0f, 110.0f});
  ui::Image& pimage = ui::CreateImage(ct, "Image", nullptr, kAccent);
  pimage.preserveAspect = true;
  pimage.rectTransform().Place({0.5f, 0.0f}, {-290.0f, 60.0f}, {190.0f, 190.0f});
  ui::Text& ptext = ui::CreateText(ct, "Text", "", 38.0f, ui::TextAnchor::MiddleLeft, Color(1.0f));
  // Centred at 155 with a height of 190, the text spans 60 to 250 above the card's bottom, level
  // with the image beside it.
  ptext.rectTransform().Place({0.5f, 0.0f}, {0.0f, 0.5f}, {-160.0f, 155.0f}, {560.0f, 190.0f});
  ui::Button& close = ui::CreateButton(ct, "Close", "", nullptr, Color(0.15f, 0.45f, 0.78f, 1.0f));
  close.gameObject().GetComponent<ui::RectTransform>()->Place({1.0f, 1.0f}, {-24.0f, -24.0f},
                                                              {220.0f, 64.0f});
  // The colour during the close delay, while UpdatePanel keeps the button from being pressed.
  close.colors.disabled = Color(0.35f, 0.4f, 0.48f, 1.0f);
  // The label starts empty; UpdatePanel writes the countdown into it.
  ui::Text& closeText = ui::CreateText(close.gameObject().transform(), "Label", "", 28.0f,
                                       ui::TextAnchor::MiddleCenter, Color(1.0f));
  closeText.style = ui::Text::Style::Bold;
  closeText.rectTransform().Stretch();
  panel = &p;
  panelImage = &pimage;
  panelTitle = &pt;
  panelText = &ptext;
  closeButton = &close;
  closeLabel = &closeText;
  p.SetActive(false);
}

// Asks for the ad anew at each showing, so the text fits the player's progress at that moment.
// Before AttachTo there is no strip: showing it logs a warning, while hiding it has nothing to do.
void HouseAds::Impl::ShowStrip(bool show) {
  if (!strip) {
    if (show) Log::Warning("Ads: the banner has nowhere to be drawn yet");
    return;
  }
  if (show) {
    const HouseAd& ad = AdAt(bannerAd);
    if (stripTitle) stripTitle->text = ad.title;
    if (stripText) stripText->text = ad.text;
    SetImage(stripImage, ad.image);
  }
  strip->SetActive(show);
}

// The one way the panel closes, for the button, autoplay, scene loads and CloseInterstitial. It
// does not check the delay: only the button's disabled state holds a press back, so a scene load
// closes the panel at once. With no panel up it stays silent.
void HouseAds::Impl::ClosePanel() {
  if (!panel || !panel->activeSelf()) return;
  panel->SetActive(false);
  Log::Info("Ads: full-screen ad closed");
}

void HouseAds::Impl::UpdatePanel() {
  if (!panel || !panel->activeSelf()) return;
  double shown = Time::realtimeAsDouble() - panelShownAt;
  // With a delay of 2 seconds, after 0.5 there is 1.5 left, cut to 1 and raised by one: "CLOSE IN
  // 2". After 1.2 it reads "CLOSE IN 1", and from 2.0 on the button works.
  double left = options.closeDelay - shown;
  bool ready = left <= 0.0;
  if (closeButton) closeButton->interactable = ready;
  if (closeLabel)
    closeLabel->text = ready ? "CLOSE  X" : fmt::format("CLOSE IN {}", static_cast<int>(left) + 1);
  if (ready && options.autoClose) ClosePanel();
}

// No UI exists until AttachTo; a request to show an ad before that draws nothing and logs a
// warning.
HouseAds::HouseAds(Options options) : impl_(std::make_shared<Impl>()) {
  impl_->options = options;
}

HouseAds::~HouseAds() {
  // The UI may outlive the controller when a test swaps back ends: it must not call into a dead one.
  if (impl_->canvas && Engine::Exists()) Destroy(impl_->canvas.get());
}

void HouseAds::Initialize(const std::string& bannerUnitId) {
  // Only the first call counts. The unit is merely logged, since house ads are not fetched.
  if (impl_->initialized) return;
  impl_->initialized = true;
  if (!impl_->options.enabled) {
    Log::Info("Ads: off, no ad will be shown");
    return;
  }
  Log::Info("Ads: house ads ready (banner unit {})", bannerUnitId);
}

void HouseAds::SetInterstitialUnitId(const std::string& /*unitId*/) {}

std::shared_ptr<Banner> HouseAds::CreateBanner(AdPosition /*position*/, AdSize /*size*/) {
  // The house banner always sits across the top: the only place the game asks for.
  if (impl_->options.enabled && !impl_->bannerCreated) Log::Info("Ads: banner created at the top, hidden");
  impl_->bannerCreated = true;
  // Each call returns a new banner object, but all of them drive the same strip, so hiding one
  // hides what another has shown.
  impl_->bannerAd = impl_->next++;
  return std::make_shared<HouseBanner>(impl_);
}

void HouseAds::StartInterstitial() {
  if (!impl_->options.enabled) return;
  // Checked before NextAd, so a request that cannot be drawn does not use up an ad.
  if (!impl_->panel) {
    Log::Warning("Ads: the full-screen ad has nowhere to be drawn yet");
    return;
  }
  // `ad` can point into the source's slots, so no other ad may be asked for before the log line
  // below has used it.
  const HouseAd& ad = NextAd();
  if (impl_->panelTitle) impl_->panelTitle->text = ad.title;
  if (impl_->panelText) impl_->panelText->text = ad.text;
  Impl::SetImage(impl_->panelImage, ad.image);
  // A call while the panel is already up swaps the ad and starts the delay again.
  impl_->panelShownAt = Time::realtimeAsDouble();
  impl_->panel->SetActive(true);
  // UpdatePanel ignores an inactive panel, so it has to follow SetActive. Calling it here resets
  // the button and label, which still carry the state of the last ad. With no delay and
  // `autoClose` on, it closes the panel right away.
  impl_->UpdatePanel();
  Log::Info("Ads: full-screen ad shown (\"{}\")", ad.title);
}

// There is nothing to fetch: the message is chosen when the panel is shown.
void HouseAds::LoadInterstitial() {
  if (impl_->options.enabled) Log::Info("Ads: full-screen ad loaded");
}

bool HouseAds::interstitialShowing() const {
  return impl_->panel && impl_->panel->activeSelf();
}

// Build does its work once, but the wiring is repeated on each call.
void HouseAds::AttachTo(GameObject& host) {
  impl_->Build(host);
  HouseAdPanel* panel = impl_->panel ? impl_->panel->GetComponent<HouseAdPanel>() : nullptr;
  if (panel) panel->ads = impl_;
  if (impl_->closeButton) {
    std::weak_ptr<Impl> weak = impl_;
    // Clears the listener of an earlier AttachTo, so that a press runs ClosePanel through one
    // listener only.
    impl_->closeButton->onClick.RemoveAllListeners();
    impl_->closeButton->onClick.AddListener([weak] {
      if (auto i = weak.lock()) i->ClosePanel();
    });
  }
}

// May come before or after AttachTo, as the source is not called until an ad is needed. An empty
// source brings back the fallback message. The slots never shrink here, and the source can grow
// them past six.
void HouseAds::SetHouseAds(HouseAdSource source) {
  impl_->source = std::move(source);
  // Slots with room for the longest message, so that showing an ad in play allocates nothing.
  impl_->ads.resize(std::max<size_t>(impl_->ads.size(), 6));
  for (HouseAd& ad : impl_->ads) {
    ad.title.reserve(64);
    ad.text.reserve(96);
    ad.image.reserve(32);
  }
}

void HouseAds::OnSceneLoaded() {
  impl_->ClosePanel();
}

void HouseAds::CloseInterstitial() {
  impl_->ClosePanel();
}

const HouseAd& HouseAds::NextAd() {
  // Taking an ad moves the shared count on, so the next banner refresh gets the one after it.
  return impl_->AdAt(impl_->next++);
}

}  // namespace engine::services
