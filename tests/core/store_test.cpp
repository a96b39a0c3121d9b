/*
 * Checks a settings store against real files in a temporary folder that is made afresh for each
 * test. Opening a store reads prefs.json and a change is written out during the call that makes
 * it, so tests verify a write by opening a second store on the same folder, often while the first
 * is still open. Damaged input is planted as raw text before a store is opened, and log capture
 * has to begin before that too, because the warnings come from the constructor. The later tests
 * cover several stores that share one folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/store.h"

namespace rf {
namespace {
namespace fs = std::filesystem;

class StoreTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run side by side out of each
    // other's folders.
    dir = fs::temp_directory_path() / ("rimfire_store_" + std::to_string(::getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can be reused, so files left by an earlier run that ended before TearDown are
    // cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The temporary stream is flushed and closed at the end of the statement, so the text is
  // complete on disk before a store opens it.
  void WriteRaw(const std::string& text) { std::ofstream(dir / "prefs.json") << text; }
  // A missing file and an empty one both come back as an empty string.
  std::string ReadRaw(const fs::path& p) {
    std::stringstream ss;
    ss << std::ifstream(p).rdbuf();
    return ss.str();
  }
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

// Covers no text at all, JSON cut off in the middle of a string, and valid JSON whose top level is
// an array instead of an object.
TEST_F(StoreTest, BadFilesReadAsEmptyAndAreKeptAside) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "is empty"},
      {"{\"Weapon\": {\"type\": \"string\", \"val", "is corrupt"},
      {"[1, 2]", "is corrupt"},
  };
  for (auto& [text, why] : cases) {
    SCOPED_TRACE(text);
    // With an earlier copy still there, the next one would get a numbered name and the check for
    // prefs.json.bad would prove nothing about this case.
    fs::remove(dir / "prefs.json.bad");
    WriteRaw(text);
    LogCapture log;
    KeyValueStore s(dir);
    EXPECT_FALSE(s.HasKey("Weapon"));
    ASSERT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(log.Messages(LogLevel::Warning)[0],
              "settings file " + (dir / "prefs.json").string() + " " + why +
                  "; starting with empty settings (a copy is kept as prefs.json.bad)");
    EXPECT_TRUE(fs::exists(dir / "prefs.json.bad"));
    // The bad file is moved away and not just copied, so nothing is left under the real name until
    // the next write.
    EXPECT_FALSE(fs::exists(dir / "prefs.json"));
    // The game goes on: the next write makes a good file again.
    s.SetInt("AutoShot", 0);
    EXPECT_EQ(KeyValueStore(dir).GetInt("AutoShot", 5), 0);
  }
}

// TouchS already holds 12 and must keep it; Fresh has no earlier value and must stay absent.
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
    // Three bad values, each tried on two keys, give six warnings.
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

TEST_F(StoreTest, AFileThatCannotBeReadIsNeitherEmptiedNorMovedAside) {
  // A folder or a FIFO where the file should be: no hang, no "empty" settings written over it.
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "fifo" : "folder");
    // remove_all is needed because the folder made in the other pass is not empty.
    fs::remove_all(dir / "prefs.json");
    // Opening a FIFO for reading normally blocks until a writer appears, so a store that simply
    // opened the path would hang here.
    if (fifo) ASSERT_EQ(::mkfifo((dir / "prefs.json").c_str(), 0600), 0);
    else fs::create_directories(dir / "prefs.json" / "inside");
    LogCapture log;
    KeyValueStore s(dir);
    EXPECT_FALSE(s.writable());
    ASSERT_EQ(log.Messages(LogLevel::Warning).size(), 1u);
    EXPECT_EQ(log.Messages(LogLevel::Warning)[0],
              "settings file " + (dir / "prefs.json").string() + (fifo ? " is not a regular file" : " is a folder, not a file") +
                  "; it is left as it is and settings changed in this run are not saved");
    s.SetInt("AutoShot", 1);
    EXPECT_EQ(s.GetInt("AutoShot"), 1);  // the run still has it
    // Exactly one of this check and the next expects true, which shows that the object in the way
    // kept its kind even after SetInt.
    EXPECT_EQ(fs::is_fifo(dir / "prefs.json"), fifo);
    EXPECT_EQ(fs::is_directory(dir / "prefs.json"), !fifo);
    EXPECT_FALSE(fs::exists(dir / "prefs.json.bad"));
  }
  // Without permission to read (not testable as root, who reads everything).
  if (::geteuid() != 0) {
    fs::remove_all(dir / "prefs.json");
    { KeyValueStore(dir).SetString("Weapon", "Rifle"); }
    // The file holds good settings at this point, so losing them would show when it is opened
    // again below.
    fs::permissions(dir / "prefs.json", fs::perms::none);
    KeyValueStore s(dir);
    EXPECT_FALSE(s.writable());
    fs::permissions(dir / "prefs.json", fs::perms::owner_all);
    EXPECT_EQ(KeyValueStore(dir).GetString("Weapon"), "Rifle");
  }
}

// 1e300 is far above the largest float, about 3.4e38, and the two long integers lie outside a
// 32-bit int on either side. Odd is not an object, and Name declares a string but holds a number.
TEST_F(StoreTest, MalformedEntriesAreLeftOutAndTheOthersLoad) {
  const std::string text = R"({"Weapon": {"type": "string", "value": "Rifle"},
      "Odd": 3,
      "Big": {"type": "float", "value": 1e300},
      "Huge": {"type": "int", "value": 99999999999},
      "Low": {"type": "int", "value": -99999999999},
      "Vol": {"type": "float", "value": 0.25},
      "Name": {"type": "string", "value": 7}})";
  WriteRaw(text);
  LogCapture log;
  {
    KeyValueStore s(dir);
    EXPECT_EQ(s.GetString("Weapon"), "Rifle");
    EXPECT_FLOAT_EQ(s.GetFloat("Vol"), 0.25f);
    for (const char* key : {"Odd", "Big", "Huge", "Low", "Name"}) EXPECT_FALSE(s.HasKey(key)) << key;
    const std::string file = "settings file " + (dir / "prefs.json").string() + ": entry ";
    const std::string kept = "; left out (a copy is kept as prefs.json.bad)";
    // The whole list is compared, so order counts: warnings follow the sorted keys, with Odd last
    // although it comes first in the text.
    EXPECT_EQ(log.Messages(LogLevel::Warning),
              (std::vector<std::string>{file + "\"Big\" is not a number in float range" + kept,
                                        file + "\"Huge\" is not a whole number in int range" + kept,
                                        file + "\"Low\" is not a whole number in int range" + kept,
                                        file + "\"Name\" is not a string" + kept,
                                        file + "\"Odd\" is not {\"type\": string|float|int, \"value\": ...}" + kept}));
    // The file as it was is kept; the good entries stay in the file itself.
    EXPECT_EQ(ReadRaw(dir / "prefs.json.bad"), text);
    // This write replaces the file's contents, so the reopening below shows that the good entries
    // are carried over and stay readable.
    s.SetInt("AutoShot", 1);
  }
  KeyValueStore s(dir);
  EXPECT_EQ(s.GetString("Weapon"), "Rifle");
  EXPECT_EQ(s.GetInt("AutoShot"), 1);
}

TEST_F(StoreTest, EachCorruptionKeepsItsOwnCopy) {
  LogCapture log;
  for (const char* text : {"{broken", "[1]", "{also broken"}) {
    // The previous store moved its bad file aside, so this creates prefs.json anew and the next
    // copy needs a new name.
    WriteRaw(text);
    KeyValueStore s(dir);
  }
  EXPECT_EQ(ReadRaw(dir / "prefs.json.bad"), "{broken");
  EXPECT_EQ(ReadRaw(dir / "prefs.json.bad.2"), "[1]");
  EXPECT_EQ(ReadRaw(dir / "prefs.json.bad.3"), "{also broken");
}

TEST_F(StoreTest, TwoRunningGamesKeepWhatTheOtherStored) {
  // Both stores open on an empty folder, so neither has seen the other's keys when it writes.
  // Saving just its own view would make b drop Weapon and a drop AutoShot.
  KeyValueStore a(dir), b(dir);
  a.SetString("Weapon", "Rifle");
  b.SetInt("AutoShot", 1);
  a.SetFloat("TouchS", 2);
  // Deleting a key that does not exist must not disturb what the other store saved either.
  b.DeleteKey("Missing");
  {
    KeyValueStore s(dir);
    EXPECT_EQ(s.GetString("Weapon"), "Rifle");
    EXPECT_EQ(s.GetInt("AutoShot"), 0 + 1);
    EXPECT_FLOAT_EQ(s.GetFloat("TouchS"), 2);
  }
  b.SetString("Weapon", "Pistol");  // the last change of a key wins
  // Store a last set Weapon to Rifle itself; writing Level must not put that older value back over
  // Pistol.
  a.SetInt("Level", 3);
  EXPECT_EQ(KeyValueStore(dir).GetString("Weapon"), "Pistol");
  EXPECT_EQ(a.GetString("Weapon"), "Pistol");  // a write brings in the other's changes
  // Writing at the same moment from two threads: every published file is whole, nothing is left
  // behind but the file and its lock.
  std::thread t1([&] {
    for (int i = 0; i < 50; ++i) a.SetInt("A", i);
  });
  std::thread t2([&] {
    for (int i = 0; i < 50; ++i) b.SetInt("B", i);
  });
  // Both writers must be finished before the folder is listed, or a file from a write in progress
  // could appear in it.
  t1.join();
  t2.join();
  LogCapture log;
  KeyValueStore s(dir);
  EXPECT_TRUE(log.Records().empty());
  EXPECT_EQ(s.GetInt("A"), 49);
  EXPECT_EQ(s.GetInt("B"), 49);
  EXPECT_EQ(s.GetInt("Level"), 3);
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"prefs.json", "prefs.json.lock"}));
}

TEST_F(StoreTest, TextThatIsNotUtf8IsStoredWithReplacementCharacters) {
  {
    KeyValueStore s(dir);
    // The literal is split because a hex escape takes in as many hex digits as follow, and b is
    // one. The byte 0xFF never occurs in valid UTF-8; it becomes U+FFFD, the three bytes EF BF BD,
    // already in the open store and not just after reopening.
    s.SetString("Name", "a\xff" "b");
    EXPECT_EQ(s.GetString("Name"), "a\xEF\xBF\xBD" "b");
  }
  EXPECT_EQ(KeyValueStore(dir).GetString("Name"), "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace rf
