#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/store.h"
#include "game/core/custom_extensions.h"
#include "game/core/save_load.h"

namespace rimfire {
namespace {
namespace fs = std::filesystem;

TEST(SaveLoadSettings, DefaultsAndTheAutoShotRule) {
  fs::path dir = fs::temp_directory_path() / ("rimfire_saveload_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  rf::SetPrefsFolder(dir);
  EXPECT_EQ(SaveLoad::WeaponTag(), "");
  EXPECT_FLOAT_EQ(SaveLoad::TouchpadSensitivity(), 30);
  EXPECT_FLOAT_EQ(SaveLoad::TouchpadAimingSensitivity(), 14);
  EXPECT_FALSE(SaveLoad::IsAutoShoot());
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
  const std::pair<float, float> cases[] = {{190, -170}, {180, 180}, {540, 180}, {359, -1},
                                           {-190, -190}, {-270, -270}, {0, 0}, {90, 90}};
  for (auto [in, out] : cases) EXPECT_FLOAT_EQ(CustomExtensions::WrapAngle(in), out) << in;
}

}  // namespace
}  // namespace rimfire
