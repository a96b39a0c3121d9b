// The desktop's advertising services: labelled placeholders drawn on a canvas of their own, so
// banners, interstitials and rewarded videos can be seen and tested. Nothing leaves the machine;
// the network check only asks the system whether an interface other than loopback is up.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "game/services/ads.h"

namespace rimfire {
namespace {

// Counts a rewarded video down in real time; the close button ends it early, with no reward.
class AdCountdown : public rf::Component {
 public:
  float left = 5;
  rf::Handle<rf::Text> label;
  // Empty once the reward has been given.
  std::function<void()> onWatched;
  void Update() override {
    // A finished countdown does nothing more, so the label stays at its final text.
    if (left <= 0) return;
    left -= rf::Time().unscaledDeltaTime;
    // Adding one after truncation shows started seconds: 4.2 reads 5 and 0.3 reads 1.
    if (rf::Text* t = label.Get())
      t->SetText(left > 0 ? "Reward in " + std::to_string(int(left) + 1) + " s" : "Reward granted");
    if (left <= 0 && onWatched) {
      // Moved into a local first, so the function stays alive while it runs even if the call
      // destroys this component.
      auto done = std::move(onWatched);
      onWatched = nullptr;
      done();
    }
  }
};

rf::GameObject* Overlay(rf::World& world, const char* name, int sortOrder) {
  rf::GameObject* canvas = rf::ui::CreateCanvas(world, name, sortOrder);
  return canvas;
}

// A full-screen placeholder with a close button; returns its root.
rf::GameObject* FullScreen(rf::World& world, const std::string& title, const std::string& detail) {
  // Sorted at 900, over the banner canvas at 800.
  rf::GameObject* canvas = Overlay(world, "Ad Placeholder", 900);
  rf::ui::CreateImage(canvas, "Dim", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}}, {0.02f, 0.02f, 0.03f, 0.92f});
  rf::ui::CreateImage(canvas, "Card", {.size = {1100, 620}}, {0.16f, 0.2f, 0.28f, 1});
  rf::ui::CreateText(canvas, "Label", {.position = {0, 170}, .size = {1000, 90}}, "ADVERTISEMENT", 64);
  rf::ui::CreateText(canvas, "Title", {.position = {0, 60}, .size = {1000, 70}}, title, 40, rf::TextAnchor::MiddleCenter,
                     {1, 0.78f, 0.5f, 1});
  rf::ui::CreateText(canvas, "Detail", {.position = {0, -30}, .size = {1000, 60}}, detail, 30);
  rf::Button* close = rf::ui::CreateButton(canvas, "Close", {.position = {0, -200}, .size = {360, 100}}, "CLOSE",
                                           {0.95f, 0.55f, 0.16f, 1});
  // The click may come after the canvas has been destroyed some other way, hence a handle. The
  // world is captured by reference and must outlive the button.
  rf::Handle<rf::GameObject> root(canvas);
  close->onClick.AddListener([root, &world] {
    if (rf::GameObject* o = root.Get()) world.Destroy(o);
  });
  return canvas;
}

// One object serves both ad interfaces but keeps a ready flag for each, set by the matching
// Initialize overload. The placeholders themselves are objects in the bound world, not members
// here.
class DesktopAds final : public AdNetwork, public AdMediation {
 public:
  explicit DesktopAds(rf::World& world) : _world(&world) {}
  // Points later placeholders at another world while the ready flags carry over.
  void Bind(rf::World& world) { _world = &world; }

  void Initialize(const std::string& gameId, bool testMode) override {
    // Without an account the network serves nothing; test mode serves the placeholders.
    _networkReady = testMode || !gameId.empty();
    rf::log::Info(std::string("ads: network ") + (_networkReady ? "ready" : "not configured") +
                  (testMode ? " (test mode)" : ""));
  }
  void Show(const std::string& placement) override {
    if (!_networkReady) return;
    FullScreen(*_world, "Placement \"" + placement + "\"", "A placeholder: the desktop build shows no real ads.");
  }
  // Readiness belongs to the network as a whole; the placement makes no difference.
  bool IsReady(const std::string&) const override { return _networkReady; }
  // Nothing to do, since Banner anchors its strip at the top centre anyway.
  void SetBannerTopCentre() override {}
  void ShowBanner(const std::string& placement) override {
    if (_networkReady) Banner(placement);
  }

  // Shared by both services: whichever asks first gets its label shown, and later requests are
  // ignored while that banner exists.
  void Banner(const std::string& placement) {
    if (FindBanner()) return;
    rf::GameObject* canvas = Overlay(*_world, "Ad Banner", 800);
    // Anchor and pivot at (0.5, 1) hang the strip from the middle of the top edge. It takes no
    // raycasts, so clicks pass through to the UI beneath.
    rf::ui::CreateImage(canvas, "Strip", {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .pivot = {0.5f, 1}, .size = {970, 90}},
                        {0.12f, 0.14f, 0.18f, 0.92f})
        ->raycastTarget = false;
    rf::ui::CreateText(canvas, "Label", {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .pivot = {0.5f, 1}, .size = {970, 90}},
                       "AD  banner placeholder (" + placement + ")", 30, rf::TextAnchor::MiddleCenter, {1, 1, 1, 0.8f});
  }

  void Initialize(const std::string& appKey, const std::vector<std::string>& units) override {
    // Without an app key the service serves nothing.
    _mediationReady = !appKey.empty() && !units.empty();
  }
  // Loading also puts the banner on screen; there is no separate show step.
  void LoadBanner() override {
    if (_mediationReady) Banner("mediation");
  }
  void LoadInterstitial() override { _interstitialLoaded = _mediationReady; }
  void ShowInterstitial() override {
    if (!_interstitialLoaded) return;  // nothing loaded: nothing to show
    // Each load pays for one showing, so the next one needs another LoadInterstitial.
    _interstitialLoaded = false;
    FullScreen(*_world, "Interstitial", "A placeholder: the desktop build shows no real ads.");
  }
  void ShowRewardedVideo(std::function<void()> onWatched) override {
    // The callback is dropped without being run.
    if (!_mediationReady) return;
    rf::GameObject* root = FullScreen(*_world, "Rewarded video", "Watch to the end for the reward.");
    // The countdown sits on the placeholder's root, so closing early destroys it together with its
    // callback and no reward follows.
    auto* c = root->AddComponent<AdCountdown>();
    // The opening text repeats the countdown's starting value of 5; change both together.
    c->label = rf::ui::CreateText(root, "Countdown", {.position = {0, -100}, .size = {800, 60}}, "Reward in 5 s", 34);
    c->onWatched = std::move(onWatched);
  }
  bool IsRewardedVideoAvailable() const override { return _mediationReady; }

 private:
  // Looked up by name rather than remembered, so a banner that was destroyed can be created again.
  // The name must match the one used in Banner.
  bool FindBanner() const { return _world->FindByName("Ad Banner") != nullptr; }
  rf::World* _world;
  bool _networkReady = false;
  bool _mediationReady = false;
  bool _interstitialLoaded = false;
};

class SystemConnectivity final : public Connectivity {
 public:
  bool IsReachable() const override {
    if (AdServices::forceOffline) return false;
    // Linux reports each interface's state; any one besides loopback that is up counts.
    std::error_code ec;
    // With an error code, a missing directory is reported through ec instead of an exception.
    std::filesystem::directory_iterator it("/sys/class/net", ec);
    if (ec) return true;  // no way to tell: assume online and show no notice
    for (const auto& e : it) {
      if (e.path().filename() == "lo") continue;
      std::ifstream state(e.path() / "operstate");
      std::string s;
      state >> s;
      // Some drivers report "unknown" even while working, so it counts as up. An unreadable file
      // leaves the string empty and does not count.
      if (s == "up" || s == "unknown") return true;
    }
    return false;
  }
};

// Created on first use and shared by both ad accessors, so its state lasts between calls.
std::shared_ptr<DesktopAds> g_desktop;
// Null means that the desktop service answers instead.
std::shared_ptr<AdNetwork> g_network;
std::shared_ptr<AdMediation> g_mediation;
std::shared_ptr<Connectivity> g_connectivity;

// Rebinds on each call, so placeholders appear in the world of the latest caller.
DesktopAds& Desktop(rf::World& world) {
  if (!g_desktop) g_desktop = std::make_shared<DesktopAds>(world);
  g_desktop->Bind(world);
  return *g_desktop;
}
}  // namespace

AdNetwork& AdServices::Network(rf::World& world) { return g_network ? *g_network : Desktop(world); }
AdMediation& AdServices::Mediation(rf::World& world) { return g_mediation ? *g_mediation : Desktop(world); }
Connectivity& AdServices::Network() {
  // The default goes into the same slot a test would fill, so it is built only when that slot is
  // empty.
  if (!g_connectivity) g_connectivity = std::make_shared<SystemConnectivity>();
  return *g_connectivity;
}
// A null argument brings back the default for that service. Dropping the desktop object also
// forgets its ready flags and loaded interstitial, so it needs Initialize again, and references to
// it taken earlier must not be used.
void AdServices::SetForTests(std::shared_ptr<AdNetwork> n, std::shared_ptr<AdMediation> m, std::shared_ptr<Connectivity> c) {
  g_network = std::move(n);
  g_mediation = std::move(m);
  g_connectivity = std::move(c);
  g_desktop.reset();
}

}  // namespace rimfire
