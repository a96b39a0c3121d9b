// Advertising over the desktop's placeholder services: the banner, the interstitial schedule,
// the rewarded video's reward, and the offline notice. Real scenes, headless; the only thing
// faked is the system's answer about the network.
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/services/ads.h"
#include "tests/sandbox/game_run.h"

namespace rimfire::test {
namespace {

class FakeNetwork final : public Connectivity {
 public:
  bool up = true;
  bool IsReachable() const override { return up; }
};

// A scene with every advertising component, as a level designer would set them up.
fs::path AdsScene(float showadDelay, bool testMode) {
  json scene = {
      {"objects",
       json::array({
           {{"name", "Ads"}, {"components", json::array({{{"type", "AdsManager"}, {"testMode", testMode}}})}},
           {{"id", "mediation"},
            {"name", "Mediation"},
            {"components", json::array({{{"type", "MediationAds"}, {"appKey", "0123abcd9"}}})}},
           {{"name", "Schedule"},
            {"components", json::array({{{"type", "showad"}, {"fbad", "mediation"}, {"delay", showadDelay}}})}},
           {{"id", "notice"}, {"name", "Offline Notice"}, {"active", false}},
           {{"name", "Watcher"},
            {"components", json::array({{{"type", "internetconnect"}, {"offlineNotice", "notice"}}})}},
       })}};
  fs::path p = fs::temp_directory_path() / ("rimfire_ads_" + std::to_string(::getpid()) + ".json");
  std::ofstream(p) << scene.dump();
  return p;
}

TEST(Ads, BannerShowsAtTheTopInTestModeAndNotWithoutAnAccount) {
  for (bool testMode : {true, false}) {
    SCOPED_TRACE(testMode ? "test mode" : "no account");
    AdServices::SetForTests(nullptr, nullptr, std::make_shared<FakeNetwork>());
    fs::path scene = AdsScene(1000, testMode);
    bool banner = false, interstitial = false;
    RunGame(scene.string(), 10, {}, [&](rf::World& w, long) {
      banner = banner || w.FindByName("Ad Banner");
      interstitial = interstitial || w.FindByName("Ad Placeholder");
    });
    // The mediation service has a key and loads its own banner either way; the placement
    // network's interstitial at start needs the account (or test mode).
    EXPECT_TRUE(banner);
    EXPECT_EQ(interstitial, testMode);
    fs::remove(scene);
  }
}

TEST(Ads, InterstitialsFollowTheScheduleAndTheRewardNeedsTheWholeVideo) {
  AdServices::SetForTests(nullptr, nullptr, std::make_shared<FakeNetwork>());
  fs::path scene = AdsScene(2, false);
  // With delay 2: a load at about 2 s, the show at about 4 s (60 frames a second).
  std::vector<long> shownAt;
  bool wasShown = false;
  RunGame(scene.string(), 300, {}, [&](rf::World& w, long f) {
    bool shown = w.FindByName("Ad Placeholder") != nullptr;
    if (shown && !wasShown) shownAt.push_back(f);
    if (shown) {
      // Close it straight away, as a player would.
      w.Destroy(w.FindByName("Ad Placeholder"));
    }
    wasShown = shown;
  });
  ASSERT_EQ(shownAt.size(), 1u);
  EXPECT_NEAR(shownAt[0], 240, 4);
  fs::remove(scene);
}

TEST(Ads, RewardOnlyWhenWatchedToTheEnd) {
  struct Case {
    const char* what;
    long closeAt;  // frame the player closes the video; -1 never
    int rewards;
  };
  for (const Case& c : {Case{"watched to the end", -1, 1}, Case{"closed after two seconds", 120 + 120, 0}}) {
    SCOPED_TRACE(c.what);
    AdServices::SetForTests(nullptr, nullptr, std::make_shared<FakeNetwork>());
    fs::path scene = AdsScene(1000, false);
    int rewards = 0;
    RunGame(scene.string(), 600, {}, [&](rf::World& w, long f) {
      auto* m = w.FindComponent<MediationAds>();
      if (!m) return;
      if (f == 5) m->onRewarded.AddListener([&] { ++rewards; });
      if (f == 120) m->RewardedVideo();
      if (f == c.closeAt)
        if (rf::GameObject* o = w.FindByName("Ad Placeholder")) w.Destroy(o);
    });
    EXPECT_EQ(rewards, c.rewards);
    fs::remove(scene);
  }
}

TEST(Ads, OfflineNoticeFollowsTheNetworkWithinASecond) {
  auto net = std::make_shared<FakeNetwork>();
  AdServices::SetForTests(nullptr, nullptr, net);
  fs::path scene = AdsScene(1000, false);
  std::vector<std::pair<long, bool>> changes;
  bool last = false;
  RunGame(scene.string(), 400, {}, [&](rf::World& w, long f) {
    if (f == 100) net->up = false;
    if (f == 250) net->up = true;
    rf::GameObject* n = w.FindByName("Offline Notice");
    bool shown = n && n->activeSelf();
    if (shown != last) changes.push_back({f, shown});
    last = shown;
  });
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(changes[0].second);
  EXPECT_LE(changes[0].first - 100, 62);
  EXPECT_FALSE(changes[1].second);
  EXPECT_LE(changes[1].first - 250, 62);
  fs::remove(scene);
}

TEST(Ads, OfflineCanBeForcedFromTheCommandLine) {
  AdServices::SetForTests(nullptr, nullptr, nullptr);  // the system's own answer
  fs::path scene = AdsScene(1000, false);
  bool shown = false;
  RunGame(scene.string(), 90, {},
          [&](rf::World& w, long) {
            rf::GameObject* n = w.FindByName("Offline Notice");
            shown = shown || (n && n->activeSelf());
          },
          {}, {"--offline"});
  EXPECT_TRUE(shown);
  AdServices::forceOffline = false;
  fs::remove(scene);
}

}  // namespace
}  // namespace rimfire::test
