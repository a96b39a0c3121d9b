#pragma once
// The radar: a disc in the HUD with a marker for every tracked opponent, placed by distance and
// bearing from the player and turned so that the player's facing is always up. `Radar` is the
// panel and the registry; `RadarableObject` sits on whatever should show and owns its marker.
#include <vector>

#include "engine/scene/asset_ref.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/hud/canvas_element.h"

namespace rimfire {

class RadarableObject;

class Radar : public CanvasElement {
 public:
  static constexpr const char* kTypeName = "Radar";
  /// The disc; markers are parented to it (its pivot is its centre).
  rf::Handle<rf::Image> radarImg;
  /// World distance in metres that maps to the rim of the disc; farther objects sit on the rim.
  float radarRadius = 50;

  static Radar* GetInstance() { return instance.Get(); }
  rf::Image* GetRadarImage() const { return radarImg.Get(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Subscribe() override { Wire(true); }
  void Unsubscribe() override { Wire(false); }

  void AddRadarableObject(RadarableObject* o);
  /// Removes the first occurrence; an object not in the list is ignored.
  void RemoveRadarableObject(RadarableObject* o);
  const std::vector<rf::Handle<RadarableObject>>& RadarableObjects() const { return _radarableObjects; }

  /// The marker position (disc units, the disc's centre at the origin) of an object at `target`
  /// seen from `player` turned `playerYaw` degrees; `markerHalfHeight` keeps it inside the rim.
  Vec3 MarkerPosition(Vec3 player, float playerYaw, Vec3 target, float markerHalfHeight) const;

 private:
  void Wire(bool on);
  std::vector<rf::Handle<RadarableObject>> _radarableObjects;
  rf::Handle<rf::GameObject> player;
  float _radarImageHalfHeight = 0;
  static inline rf::Handle<Radar> instance;
};

class RadarableObject : public Base {
 public:
  static constexpr const char* kTypeName = "RadarableObject";
  /// A template that carries a UI image: the marker.
  rf::TemplateRef RadarableImageTemplate;
  float ImageHalfHeight = 0;

  void Start() override { InitializeRadarableObject(); }
  void OnDestroy() override;

  /// Creates the marker under the radar's disc and registers with the radar.
  void InitializeRadarableObject();
  /// Destroys the marker and unregisters; a second call does nothing.
  void DestroyRadarableObject();
  void SetRectLocalPosition(Vec3 p);
  rf::RectTransform* Marker() const { return _createdRect.Get(); }

  static void Register();

 protected:
  template <class T>
  static auto& RegisterFields(T& reg) {
    return reg.Field("RadarableImageTemplate", &RadarableObject::RadarableImageTemplate);
  }

 private:
  rf::Handle<Radar> _radar;
  rf::Handle<rf::GameObject> _radarableImgObject;
  rf::Handle<rf::RectTransform> _createdRect;
};

class EnemyBehaviour;

/// A soldier on the radar: its marker goes when the soldier is killed.
class EnemyRadarableObject : public RadarableObject {
 public:
  static constexpr const char* kTypeName = "EnemyRadarableObject";
  rf::Handle<EnemyBehaviour> enemy;

  void Awake() override;
  void OnDestroy() override;
  void OnEnemyKilled(EnemyBehaviour* killed);
};

class ZombieBehaviour;

/// A zombie on the radar: its marker goes when the zombie is killed.
class ZombieRadarableObject : public RadarableObject {
 public:
  static constexpr const char* kTypeName = "ZombieRadarableObject";
  rf::Handle<ZombieBehaviour> zombie;

  void Awake() override;
  void OnDestroy() override;
  void OnEnemyKilled(ZombieBehaviour* killed);
};

void RegisterRadar();

}  // namespace rimfire
