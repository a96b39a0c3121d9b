#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/store.h"

namespace rf {
namespace {
namespace fs = std::filesystem;

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("rimfire_store_" + std::to_string(::getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void WriteRaw(const std::string& text) { std::ofstream(dir / "prefs.json") << text; }
  fs::path dir;
};

TEST_F(StoreTest, ValuesSurviveReopening) {
  {
    KeyValueStore s(dir);
    s.SetString("Weapon", "Rifle");
    s.SetFloat("TouchS", 30.5f);
    s.SetInt("AutoShot", 1);
  }
  KeyValueStore s(dir);
  EXPECT_EQ(s.GetString("Weapon"), "Rifle");
  EXPECT_FLOAT_EQ(s.GetFloat("TouchS"), 30.5f);
  EXPECT_EQ(s.GetInt("AutoShot"), 1);
  EXPECT_EQ(s.GetInt("Missing", 4), 4);
  EXPECT_EQ(s.GetInt("TouchS", 9), 9);  // wrong type reads as the fallback
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
  s.DeleteKey("Weapon");
  EXPECT_FALSE(KeyValueStore(dir).HasKey("Weapon"));
}

TEST_F(StoreTest, BadFilesReadAsEmptyAndAreKeptAside) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "is empty"},
      {"{\"Weapon\": {\"type\": \"string\", \"val", "is corrupt"},
      {"[1, 2]", "is corrupt"},
      {"{\"Weapon\": 3}", "has a malformed entry \"Weapon\""},
  };
  for (auto& [text, why] : cases) {
    SCOPED_TRACE(text);
    fs::remove(dir / "prefs.json.bad");
    WriteRaw(text);
    LogCapture log;
    KeyValueStore s(dir);
    EXPECT_FALSE(s.HasKey("Weapon"));
    ASSERT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(log.Messages(LogLevel::Warning)[0],
              "settings file " + (dir / "prefs.json").string() + " " + why + "; starting with empty settings");
    EXPECT_TRUE(fs::exists(dir / "prefs.json.bad"));
    EXPECT_FALSE(fs::exists(dir / "prefs.json"));
    // The game goes on: the next write makes a good file again.
    s.SetInt("AutoShot", 0);
    EXPECT_EQ(KeyValueStore(dir).GetInt("AutoShot", 5), 0);
  }
}

TEST_F(StoreTest, NonFiniteFloatsAreRefusedAndTheOtherSettingsSurvive) {
  {
    KeyValueStore s(dir);
    s.SetString("Weapon", "Rifle");
    s.SetFloat("TouchS", 12);
    LogCapture log;
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
      s.SetFloat("TouchS", bad);
      s.SetFloat("Fresh", bad);
    }
    EXPECT_EQ(log.Messages(LogLevel::Warning).size(), 6u);
    EXPECT_EQ(log.Messages(LogLevel::Warning)[0], "settings value \"TouchS\" is not a finite number; not saved");
  }
  LogCapture log;
  KeyValueStore s(dir);
  EXPECT_TRUE(log.Messages(LogLevel::Warning).empty());
  EXPECT_EQ(s.GetString("Weapon"), "Rifle");
  EXPECT_FLOAT_EQ(s.GetFloat("TouchS"), 12);
  EXPECT_FALSE(s.HasKey("Fresh"));
  EXPECT_FALSE(fs::exists(dir / "prefs.json.bad"));
}

TEST_F(StoreTest, MissingFolderIsCreatedOnFirstWrite) {
  KeyValueStore s(dir / "nested" / "deeper");
  EXPECT_FALSE(s.HasKey("x"));
  s.SetInt("x", 2);
  EXPECT_EQ(KeyValueStore(dir / "nested" / "deeper").GetInt("x"), 2);
}

}  // namespace
}  // namespace rf
