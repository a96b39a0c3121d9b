/*
 * Connects scene components to the advertising services, fetched through AdServices at each use
 * rather than stored. One component starts the placement network and polls until its banner can be
 * shown, while another starts mediation and turns a watched video into the onRewarded event. A
 * third drives the mediation component through alternate loads and shows, and a last one polls
 * connectivity for the offline notice.
 */
#include "game/services/ads.h"

#include "engine/core/entry_points.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/store.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/scene/reflect.h"

namespace rimfire {
namespace {
std::string Setting(const std::string& field, const char* key) {
  return field.empty() ? rf::Prefs().GetString(key, "") : field;
}
}  // namespace

void AdsManager::Awake() {
  // The shared handle is taken only while it resolves to nothing, so a later instance does not
  // replace a living one.
  if (!adsManager.Get()) adsManager = this;
  gameObject()->dontDestroyOnLoad = true;
}

void AdsManager::Start() {
  // Initialize has to come first: the desktop network ignores Show until it is ready.
  AdServices::Network(world()).Initialize(Setting(gameId, "AdsGameId"), testMode);
  ShowInterstial();
  StartRoutine(ShowBannerWhenReady());
}

// The first check is immediate and later ones follow at 50 s steps. The routine ends once the
// banner has been requested.
rf::Routine AdsManager::ShowBannerWhenReady() {
  for (;;) {
    AdNetwork& ads = AdServices::Network(world());
    if (ads.IsReady(placementId)) {
      ads.SetBannerTopCentre();
      ads.ShowBanner(placementId);
      co_return;
    }
    co_await rf::WaitSeconds(50);
  }
}

void AdsManager::DisplayvideoAd() { AdServices::Network(world()).Show(placement_video); }
void AdsManager::ShowInterstial() { AdServices::Network(world()).Show(placement_Interstitial); }
void AdsManager::OnUnityAdsDidFinish(bool failed) {
  if (failed) rf::log::Warning("The ad did not finish due to an error.");
}

void MediationAds::Start() {
  AdServices::Mediation(world()).Initialize(Setting(appKey, "AdsAppKey"),
                                            {"rewardedVideo", "interstitial", "offerwall", "banner"});
  LoadBanner();
  LoadInterstitial();
}

void MediationAds::Update() {
  if (rf::Text* t = VideoAvailableText.Get())
    t->SetText(AdServices::Mediation(world()).IsRewardedVideoAvailable() ? "True" : "False");
}

void MediationAds::LoadBanner() { AdServices::Mediation(world()).LoadBanner(); }
void MediationAds::LoadInterstitial() { AdServices::Mediation(world()).LoadInterstitial(); }
void MediationAds::ShowInterstitial() { AdServices::Mediation(world()).ShowInterstitial(); }
void MediationAds::RewardedVideo() {
  // The video may finish after this component is gone, so the callback holds a handle and looks it
  // up again.
  rf::Handle<MediationAds> self(this);
  AdServices::Mediation(world()).ShowRewardedVideo([self] {
    if (MediationAds* m = self.Get()) m->onRewarded.Invoke();
  });
}

// The flags are one-shot requests that hand over to each other. With a delay of 2, One loads at
// about 2 s and Two shows at about 4 s, then the cycle repeats. Clearing the flag before starting
// the routine keeps the next frame from starting a second one.
void showad::Update() {
  // Each step is scheduled in the frame after the previous one ran.
  if (one) {
    one = false;
    // The component is passed as a parameter because a coroutine copies its parameters into its
    // frame, while captures would die with the temporary lambda.
    StartRoutine([](showad* s) -> rf::Routine {
      co_await rf::WaitSeconds(s->delay);
      s->One();
    }(this));
  }
  if (two) {
    two = false;
    StartRoutine([](showad* s) -> rf::Routine {
      co_await rf::WaitSeconds(s->delay);
      s->Two();
    }(this));
  }
}

void showad::One() {
  two = true;
  if (MediationAds* m = fbad.Get()) m->LoadInterstitial();
}
void showad::Two() {
  one = true;
  if (MediationAds* m = fbad.Get()) m->ShowInterstitial();
}

void internetconnect::Update() {
  timer += rf::Time().deltaTime;
  if (timer <= waitTime) return;
  // The overload without a world returns the Connectivity service, not the ad network.
  bool up = AdServices::Network().IsReachable();
  rf::log::Info(up ? "Network Available" : "Network Not Avilable");
  if (rf::GameObject* n = offlineNotice.Get()) n->SetActive(!up);
  timer = 0;
}

void RegisterAds() {
  rf::RegisterComponent<AdsManager>()
      .Field("gameId", &AdsManager::gameId)
      .Field("testMode", &AdsManager::testMode)
      .Field("placement_video", &AdsManager::placement_video)
      .Field("placementId", &AdsManager::placementId)
      .Field("placement_Interstitial", &AdsManager::placement_Interstitial);
  rf::EntryPoints::Register<AdsManager>("DisplayvideoAd", &AdsManager::DisplayvideoAd);
  rf::EntryPoints::Register<AdsManager>("ShowInterstial", &AdsManager::ShowInterstial);
  rf::RegisterComponent<MediationAds>()
      .Field("VideoAvailableText", &MediationAds::VideoAvailableText)
      .Field("appKey", &MediationAds::appKey)
      .Field("onRewarded", &MediationAds::onRewarded);
  rf::EntryPoints::Register<MediationAds>("LoadBanner", &MediationAds::LoadBanner);
  rf::EntryPoints::Register<MediationAds>("LoadInterstitial", &MediationAds::LoadInterstitial);
  rf::EntryPoints::Register<MediationAds>("ShowInterstitial", &MediationAds::ShowInterstitial);
  rf::EntryPoints::Register<MediationAds>("RewardedVideo", &MediationAds::RewardedVideo);
  rf::RegisterComponent<showad>()
      .Field("fbad", &showad::fbad)
      .Field("one", &showad::one)
      .Field("two", &showad::two)
      .Field("delay", &showad::delay);
  rf::RegisterComponent<internetconnect>()
      .Field("waitTime", &internetconnect::waitTime)
      .Field("timer", &internetconnect::timer)
      .Field("offlineNotice", &internetconnect::offlineNotice);
}

}  // namespace rimfire
