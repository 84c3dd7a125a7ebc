/*
 * Checks the integrity config loader from both sides: good input yields a config, and bad input
 * yields an error that says where and why. Good input is the JSON shipped in the source tree plus
 * one inline text. Bad input comes from a table of cases, each written to a temporary file and
 * loaded from disk, so the error can be matched against a real path.
 */
#include "save/IntegrityConfig.h"

#include <gtest/gtest.h>

#include "tests/prefs/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(IntegrityConfig, TheShippedFileLoads) {
  const auto r = save::LoadIntegrityConfig(std::filesystem::path(SPINDREL_SOURCE_DIR) / "assets/config/integrity.json");
  // Stops here on failure, because the lines below dereference r.config.
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.config->privateKey.size(), save::kPrivateKeyLength);
  for (const auto& text : r.config->keyTable) EXPECT_EQ(text.size(), save::kKeyTextLength);
}

TEST(IntegrityConfig, AGoodFileGivesItsTextsInOrder) {
  // The extra "comment" field must be accepted; the second argument is a name for the text, and no
  // file is opened.
  const auto r = save::ParseIntegrityConfig(
      R"({"comment": "x", "privateKey": "ABCDEFGHIJ0123456789", "keyTable": ["a1234567", "b1234567", "c1234567", "d1234567", "e1234567"]})",
      "cfg.json");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.config->privateKey, "ABCDEFGHIJ0123456789");
  EXPECT_EQ(r.config->keyTable[0], "a1234567");
  EXPECT_EQ(r.config->keyTable[4], "e1234567");
}

struct BadFile {
  const char* name;
  const char* json;
  const char* place;   // JSON pointer or line:column
  const char* reason;  // part of the reason
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }


// Braces and commas are left to each case, which joins these pieces by literal concatenation.
// Changing the length of either macro shifts the columns expected below.
#define TABLE R"("keyTable": ["a1234567", "b1234567", "c1234567", "d1234567", "e1234567"])"
#define KEY R"("privateKey": "ABCDEFGHIJ0123456789")"

class IntegrityConfigBad : public ::testing::TestWithParam<BadFile> {};

TEST_P(IntegrityConfigBad, IsRefusedNamingFilePlaceAndReason) {
  TempDir dir;
  const auto file = dir / "integrity.json";
  WriteFile(file, GetParam().json);
  const auto r = save::LoadIntegrityConfig(file);
  ASSERT_FALSE(r);
  const std::string place = GetParam().place;
  if (place[0] == '/') {
    EXPECT_EQ(r.error.rfind(file.string() + ":1:", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(" (" + place + "): "), std::string::npos) << r.error;
  } else {
    EXPECT_EQ(r.error.rfind(file.string() + ":" + place + ": ", 0), 0u) << r.error;
  }
  EXPECT_NE(r.error.find(GetParam().reason), std::string::npos) << r.error;
}

// In TrailingComma, the brace, KEY, separator and TABLE take 1 + 36 + 2 + 72 = 111 columns, the
// stray comma is 112 and the offending brace 113. PrivateKeyUnderscore keeps 20 characters so that
// only the character rule can fail.
INSTANTIATE_TEST_SUITE_P(
    Files, IntegrityConfigBad,
    ::testing::Values(
        BadFile{"Empty", "", "1:1", "malformed JSON"},
        BadFile{"TrailingComma", "{" KEY ", " TABLE ",}", "1:113", "malformed JSON"},
        BadFile{"MissingCommaOnLineThree", "{\n  " KEY "\n  " TABLE "\n}", "3:12", "malformed JSON"},
        BadFile{"NotAnObject", "[1, 2]", "/", "must be an object"},
        BadFile{"NumberBeyondADouble", "{" KEY ", " TABLE R"(, "comment": 1e999})", "1:125", "number out of range"},
        BadFile{"MissingPrivateKey", "{" TABLE "}", "/privateKey", "missing field"},
        BadFile{"MissingKeyTable", "{" KEY "}", "/keyTable", "missing field"},
        BadFile{"MisspelledField", "{" KEY ", " TABLE R"(, "keytable": 1})", "/keytable", "unknown field"},
        BadFile{"PrivateKeyShort", R"({"privateKey": "ABCDEFGHIJ012345678", )" TABLE "}", "/privateKey",
                "got 19 characters"},
        BadFile{"PrivateKeyUnderscore", R"({"privateKey": "ABCDEFGHIJ_123456789", )" TABLE "}", "/privateKey",
                "letters or digits"},
        BadFile{"PrivateKeyNumber", R"({"privateKey": 12345678901234567890, )" TABLE "}", "/privateKey", "got number"},
        BadFile{"TableOfFour", "{" KEY R"(, "keyTable": ["a1234567", "b1234567", "c1234567", "d1234567"]})",
                "/keyTable", "got 4 entries"},
        BadFile{"TableNotArray", "{" KEY R"(, "keyTable": {"0": "a1234567"}})", "/keyTable", "got object"},
        BadFile{"TableTextLong", "{" KEY R"(, "keyTable": ["a1234567", "b1234567", "c12345678", "d1234567", "e1234567"]})",
                "/keyTable/2", "got 9 characters"},
        BadFile{"TableTextNotAscii", "{" KEY R"(, "keyTable": ["a1234567", "b1234567", "c1234567", "d1234567", "e12345é"]})",
                "/keyTable/4", "letters or digits"},
        BadFile{"TableTextNull", "{" KEY R"(, "keyTable": ["a1234567", null, "c1234567", "d1234567", "e1234567"]})",
                "/keyTable/1", "got null"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(IntegrityConfig, AMissingFileIsNamed) {
  const auto r = save::LoadIntegrityConfig("/nonexistent/integrity.json");
  ASSERT_FALSE(r);
  // With no text to point into, the position is 0:0.
  EXPECT_EQ(r.error.rfind("/nonexistent/integrity.json:0:0: cannot open", 0), 0u) << r.error;
}

}  // namespace
