/*
 * Checks the saved settings, two small helpers and the frame rate component. The settings test
 * points the global preference store at a temporary folder, then opens that folder again to prove
 * that values were written to disk.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/store.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/core/desired_frame_rate.h"
#include "game/core/custom_extensions.h"
#include "game/core/save_load.h"

namespace rimfire {
namespace {
namespace fs = std::filesystem;

TEST(SaveLoadSettings, DefaultsAndTheAutoShotRule) {
  // The process id keeps test runs going on at the same time out of each other's folder; clearing
  // it first makes sure the defaults are read from an empty store.
  fs::path dir = fs::temp_directory_path() / ("rimfire_saveload_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  rf::SetPrefsFolder(dir);
  EXPECT_EQ(SaveLoad::WeaponTag(), "");
  EXPECT_FLOAT_EQ(SaveLoad::TouchpadSensitivity(), 30);
  EXPECT_FLOAT_EQ(SaveLoad::TouchpadAimingSensitivity(), 14);
  EXPECT_FALSE(SaveLoad::IsAutoShoot());
  // Only 1 counts as on; another non-zero value such as 2 still reads as off.
  rf::Prefs().SetInt("AutoShot", 2);
  EXPECT_FALSE(SaveLoad::IsAutoShoot());
  SaveLoad::SetIsAutoShoot(true);
  EXPECT_EQ(rf::Prefs().GetInt("AutoShot"), 1);
  SaveLoad::SetWeaponTag("Rifle");
  SaveLoad::SetTouchpadSensitivity(12.5f);
  rf::SetPrefsFolder(dir);  // reopened as on the next run
  EXPECT_EQ(SaveLoad::WeaponTag(), "Rifle");
  EXPECT_FLOAT_EQ(SaveLoad::TouchpadSensitivity(), 12.5f);
  EXPECT_TRUE(SaveLoad::IsAutoShoot());
  fs::remove_all(dir);
}

TEST(CustomExtensionsTest, WrapAngle) {
  // Angles above 180 lose a full turn: 190 - 360 = -170 and 540 - 360 = 180. Exactly 180 stays,
  // and so do negative angles, even below -180.
  const std::pair<float, float> cases[] = {{190, -170}, {180, 180}, {540, 180}, {359, -1},
                                           {-190, -190}, {-270, -270}, {0, 0}, {90, 90}};
  for (auto [in, out] : cases) EXPECT_FLOAT_EQ(CustomExtensions::WrapAngle(in), out) << in;
}

TEST(CustomExtensionsTest, SetFadeChangesOnlyTheTextsAlpha) {
  rf::World world;
  auto* text = world.CreateObject("Label")->AddComponent<rf::Text>();
  text->color = {0.2f, 0.4f, 0.6f, 1};
  CustomExtensions::SetFade(*text, 0.25f);
  EXPECT_EQ(text->color, (rf::Color{0.2f, 0.4f, 0.6f, 0.25f}));
}

TEST(DesiredFrameRateTest, SetsTheTargetFrameRateWhenCreated) {
  rf::World world;
  world.time().targetFrameRate = -1;
  auto* o = world.CreateObjectUnderConstruction("Frame Rate");
  o->AddComponent<DesiredFrameRate>()->frameRate = 30;
  EXPECT_EQ(world.time().targetFrameRate, -1);  // not before the object is created
  world.FinishConstruction(o);
  EXPECT_EQ(world.time().targetFrameRate, 30);
  // With no rate set, the component's default of 60 replaces the 30 from before.
  world.CreateObject("Default")->AddComponent<DesiredFrameRate>();
  EXPECT_EQ(world.time().targetFrameRate, 60);
}

}  // namespace
}  // namespace rimfire
