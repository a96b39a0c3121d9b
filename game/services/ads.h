#pragma once
// Advertising, over services of our own: a placement-based network (AdNetwork) and a mediation
// service (AdMediation), plus the platform's answer to "is a network up" (Connectivity). The
// desktop build implements the services with labelled placeholders (desktop_ads.cpp), so the
// whole flow can be seen; nothing is ever sent anywhere. Account keys are settings: a field left
// empty in the scene is read from the settings store ("AdsGameId", "AdsAppKey"), never from code.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_event.h"

namespace rimfire {

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual void Show(const std::string& placement) = 0;
  virtual bool IsReady(const std::string& placement) const = 0;
  virtual void SetBannerTopCentre() = 0;
  virtual void ShowBanner(const std::string& placement) = 0;
};

class AdMediation {
 public:
  virtual ~AdMediation() = default;
  /// Units: rewarded video, interstitial, offerwall, banner, in that order.
  virtual void Initialize(const std::string& appKey, const std::vector<std::string>& units) = 0;
  virtual void LoadBanner() = 0;  // the standard size, at the top
  virtual void LoadInterstitial() = 0;
  virtual void ShowInterstitial() = 0;
  /// `onWatched` runs only when the video was watched to its end.
  virtual void ShowRewardedVideo(std::function<void()> onWatched) = 0;
  virtual bool IsRewardedVideoAvailable() const = 0;
};

class Connectivity {
 public:
  virtual ~Connectivity() = default;
  virtual bool IsReachable() const = 0;
};

/// The services the components use; the desktop ones unless a test put others in.
struct AdServices {
  static AdNetwork& Network(rf::World& world);
  static AdMediation& Mediation(rf::World& world);
  static Connectivity& Network();
  static void SetForTests(std::shared_ptr<AdNetwork> n, std::shared_ptr<AdMediation> m,
                          std::shared_ptr<Connectivity> c);
  /// Forces the offline answer (the --offline command-line switch).
  static inline bool forceOffline = false;
};

class AdsManager : public rf::Component {
 public:
  static constexpr const char* kTypeName = "AdsManager";
  std::string gameId;  // empty: the "AdsGameId" setting
  bool testMode = false;
  std::string placement_video = "rewardedVideo";
  std::string placementId = "banner";
  std::string placement_Interstitial = "interstitial";
  static inline rf::Handle<AdsManager> adsManager;

  void Awake() override;
  void Start() override;
  void DisplayvideoAd();
  void ShowInterstial();
  void OnUnityAdsDidFinish(bool failed);

 private:
  rf::Routine ShowBannerWhenReady();
};

class MediationAds : public rf::Component {
 public:
  static constexpr const char* kTypeName = "MediationAds";
  rf::Handle<rf::Text> VideoAvailableText;
  std::string appKey;  // empty: the "AdsAppKey" setting
  /// Run when a rewarded video was watched to its end (the reward).
  rf::UiEvent<> onRewarded;

  void Start() override;
  void Update() override;
  void LoadBanner();
  void LoadInterstitial();
  void ShowInterstitial();
  void RewardedVideo();
  void RemapReferences(const rf::RefRemap& remap) override { onRewarded.Remap(remap); }
};

/// Loads and shows mediation interstitials in turn, `delay` seconds apart.
class showad : public rf::Component {
 public:
  static constexpr const char* kTypeName = "showad";
  rf::Handle<MediationAds> fbad;
  bool one = true;
  bool two = false;
  float delay = 2;
  void Update() override;
  void One();
  void Two();
};

/// Checks the network every `waitTime` seconds; `offlineNotice` shows while it is down.
class internetconnect : public rf::Component {
 public:
  static constexpr const char* kTypeName = "internetconnect";
  float waitTime = 1;
  float timer = 0;
  rf::Handle<rf::GameObject> offlineNotice;
  void Update() override;
};

void RegisterAds();

}  // namespace rimfire
