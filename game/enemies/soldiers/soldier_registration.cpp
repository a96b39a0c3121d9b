/*
 * Describes the soldier's data to the scene reflection under fixed field names.
 * EnemyBehaviour::Register works from the inside out: enumerations, then the records that use
 * them, then the component that holds those records. RegisterSoldierTypes is the entry that runs
 * it together with the weapon, hit zone, generator, health bar, debug drawing and level objective
 * registrations.
 */
#include "game/enemies/soldiers/soldier_registration.h"

#include "engine/scene/reflect.h"
#include "game/enemies/soldiers/enemy_behaviour.h"
#include "game/enemies/soldiers/enemy_damagable.h"
#include "game/enemies/soldiers/enemy_debug_draw.h"
#include "game/enemies/soldiers/enemy_generator.h"
#include "game/enemies/soldiers/enemy_health_bar.h"
#include "game/enemies/soldiers/enemy_weapon.h"
#include "game/levels/clear_objective.h"

namespace rimfire {

void EnemyBehaviour::Register() {
  // The strings are the names given to the scene reflection, separate from the C++ identifiers.
  // Renaming an enumerator in code leaves its string as it was, while changing the string changes
  // the name that scene data has to use.
  rf::RegisterEnum<rimfire::AttackMotion>("AttackMotion",
                                          {{"None", AttackMotion::None}, {"Strafe", AttackMotion::Strafe}});
  rf::RegisterEnum<rimfire::SearchSettings>("SearchSettings",
                                            {{"None", SearchSettings::None}, {"Search", SearchSettings::Search}});
  rf::RegisterRecord<EnemyVisionSettings>("EnemyVisionSettings")
      .Field("fov", &EnemyVisionSettings::fov)
      .Field("VisionPosition", &EnemyVisionSettings::VisionPosition)
      .Field("VisionLayers", &EnemyVisionSettings::VisionLayers);
  // This comes before EnemyPatrollingSettings, whose Waypoints field is the route.
  rf::RegisterRecord<WaypointBase>("WaypointBase")
      .Field("Destination", &WaypointBase::Destination)
      .Field("WaitTime", &WaypointBase::WaitTime);
  rf::RegisterRecord<EnemyPatrollingSettings>("EnemyPatrollingSettings")
      .Field("Waypoints", &EnemyPatrollingSettings::Waypoints);
  rf::RegisterRecord<EnemyWeaponSettings>("EnemyWeaponSettings")
      .Field("Weapon", &EnemyWeaponSettings::Weapon)
      .Field("TimeBeforeShot", &EnemyWeaponSettings::TimeBeforeShot);
  rf::RegisterRecord<EnemyDeathSettings>("EnemyDeathSettings")
      .Field("IsRagdolled", &EnemyDeathSettings::IsRagdolled)
      .Field("EnemyDieTime", &EnemyDeathSettings::EnemyDieTime)
      .Field("Items", &EnemyDeathSettings::Items);
  rf::RegisterRecord<EnemySettingsIK>("EnemySettingsIK")
      .Field("Spine", &EnemySettingsIK::Spine)
      .Field("SpineRotation", &EnemySettingsIK::SpineRotation);
  // Both fields share their names with the enumerations registered above, so the enumeration and
  // the field have to be told apart when editing either.
  rf::RegisterRecord<EnemyAIBehaviour>("EnemyAIBehaviour")
      .Field("AttackMotion", &EnemyAIBehaviour::AttackMotion)
      .Field("SearchSettings", &EnemyAIBehaviour::SearchSettings);
  rf::RegisterRecord<EnemyAnimationParameters>("EnemyAnimationParameters")
      .Field("ForwardHash", &EnemyAnimationParameters::ForwardHash)
      .Field("StrafeHash", &EnemyAnimationParameters::StrafeHash)
      .Field("DieHash", &EnemyAnimationParameters::DieHash);
  // Each settings group is one nested field here, so a new member of a group belongs in that
  // group's record above, and only a new member of EnemyBehaviour itself belongs in this list. The
  // lambda hands the validation object on to OnValidate, which takes it as an argument.
  rf::RegisterComponent<EnemyBehaviour>()
      .Field("newEnemy", &EnemyBehaviour::newEnemy)
      .Field("killCanvas", &EnemyBehaviour::killCanvas)
      .Field("VisionSettings", &EnemyBehaviour::VisionSettings)
      .Field("PatrollingSettings", &EnemyBehaviour::PatrollingSettings)
      .Field("WeaponSettings", &EnemyBehaviour::WeaponSettings)
      .Field("DeathSettings", &EnemyBehaviour::DeathSettings)
      .Field("AI_Behaviour", &EnemyBehaviour::AI_Behaviour)
      .Field("SettingsIK", &EnemyBehaviour::SettingsIK)
      .Field("AnimatorParameters", &EnemyBehaviour::AnimatorParameters)
      .Field("InnerAttackRadius", &EnemyBehaviour::InnerAttackRadius)
      .Field("OuterAttackRadius", &EnemyBehaviour::OuterAttackRadius)
      .Field("MaxPlayerDetectionRadius", &EnemyBehaviour::MaxPlayerDetectionRadius)
      .Field("BloodEffect", &EnemyBehaviour::BloodEffect)
      .Field("hp", &EnemyBehaviour::hp)
      .Validate([](EnemyBehaviour& e, rf::Validation& v) { e.OnValidate(v); });
}

// A new soldier component needs its registration call added here.
void RegisterSoldierTypes() {
  RegisterEnemyWeapon();
  RegisterEnemyDamagable();
  EnemyBehaviour::Register();
  EnemyGenerator::Register();
  EnemyHealthBar::Register();
  EnemyDebugDraw::Register();
  ClearObjective::Register();
}

}  // namespace rimfire
