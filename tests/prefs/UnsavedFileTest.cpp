/*
 * Sends one integer through eng::unsaved::Keep and Take in a scratch folder, then puts content at
 * the same path that Take must refuse. The steps build on the file left by the one before, so
 * their order matters.
 */
#include "engine/prefs/UnsavedFile.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/prefs/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Links planted where the unsaved values go: written over, never followed; never read.
TEST(UnsavedFile, LinksAtItsPlaceAreReplacedNotFollowedAndNeverTaken) {
  TempDir dir;
  // Keeps the other candidate places inside the scratch folder, away from the user's real ones.
  setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  const auto file = dir / "prefs.sqlite";
  WriteFile(dir / "victim", "keep me");
  std::filesystem::create_symlink(dir / "victim", dir / "prefs.sqlite.unsaved");

  std::string why;
  const auto where = eng::unsaved::Keep(file, {{"coin", int32_t{650}}}, why);
  ASSERT_TRUE(where) << why;
  EXPECT_EQ(*where, dir / "prefs.sqlite.unsaved");
  EXPECT_EQ(ReadFile(dir / "victim"), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(*where));

  std::filesystem::path found;
  auto taken = eng::unsaved::Take(file, found);
  ASSERT_TRUE(taken);
  EXPECT_EQ(std::get<int32_t>(taken->at("coin")), 650);

  // The same values behind a link: not ours to take.
  std::filesystem::rename(*where, dir / "elsewhere.json");
  // The target holds the values Take just accepted, so only the link can cause the refusal.
  std::filesystem::create_symlink(dir / "elsewhere.json", dir / "prefs.sqlite.unsaved");
  EXPECT_FALSE(eng::unsaved::Take(file, found));

  // Another store's values, out-of-range numbers, other kinds: not taken either.
  for (const char* text : {R"({"store":"/elsewhere/prefs.sqlite","kept":1,"values":{"coin":1}})",
                           R"({"store":"STORE","kept":1,"values":{"coin":4294967296}})",
                           R"({"store":"STORE","kept":1,"values":{"coin":1.5}})", "not json"}) {
    // Clears the link first: WriteFile would write through it, and Take could then refuse the link
    // instead of the text.
    std::filesystem::remove(dir / "prefs.sqlite.unsaved");
    std::string body = text;
    // Filling in this store's path leaves the value as the reason to refuse; 4294967296 is 2^32,
    // which would wrap to 0 in an int32_t.
    if (const size_t at = body.find("STORE"); at != std::string::npos) body.replace(at, 5, file.string());
    WriteFile(dir / "prefs.sqlite.unsaved", body);
    EXPECT_FALSE(eng::unsaved::Take(file, found)) << text;
  }
  unsetenv("XDG_STATE_HOME");
  unsetenv("TMPDIR");
}

}  // namespace
