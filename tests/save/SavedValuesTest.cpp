/*
 * Checks that an integer saved through SavedValues is read back only while the value, its digest
 * and its table index agree, and reads as 0 otherwise. Tests either go through Write and Read, or
 * alter the raw entries through prefs and then read again. SavedValues keeps its binding in static
 * state shared by the tests, so the fixture binds a scratch store before each one and unbinds it
 * after. Bind has to come first, then InstallKeyTable, and only then reads and writes.
 */
#include "save/SavedValues.h"

#include <climits>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "engine/platform/Random.h"
#include "save/Keys.h"
#include "save/Md5.h"
#include "tests/prefs/TestSupport.h"
#include "tests/save/TestConfig.h"

namespace {

using save::SavedValues;
using testsupport::LogCapture;
using testsupport::TempDir;
using testsupport::TestConfig;

const std::string kCheck(save::keys::CheckSuffix);
const std::string kUsed(save::keys::UsedKeySuffix);

// A store bound to a scratch file with the table installed, as a component sees it after start.
class SavedValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed repeats the same draws in each run, so a failure that depends on the index
    // drawn can be reproduced.
    eng::Random::Seed(7);
    Reopen();
  }
  // Runs before the fixture's members are destroyed, so SavedValues is not left holding a pointer
  // to a dead store.
  void TearDown() override { SavedValues::Bind(nullptr, {}); }

  // Closes and reopens the file, as a new launch does.
  void Reopen() {
    // SavedValues was given a raw pointer, so it lets go before the store behind it is deleted.
    SavedValues::Bind(nullptr, {});
    // Without this reset the assignment below would open the file a second time while the old
    // store still held it.
    prefs.reset();
    prefs = eng::Prefs::Open(dir / "prefs.sqlite");
    // A failed open returns here, before a null store can be bound.
    ASSERT_TRUE(prefs);
    SavedValues::Bind(prefs.get(), TestConfig());
    SavedValues::InstallKeyTable();
  }

  // Declared before prefs and so destroyed after it: the store closes before the directory object
  // goes.
  TempDir dir;
  std::unique_ptr<eng::Prefs> prefs;
};

TEST_F(SavedValuesTest, AFreshStoreReadsZeroForEveryKeyAndReadsWriteNothing) {
  for (std::string_view key : save::keys::All) EXPECT_EQ(SavedValues::Read(key), 0) << key;
  EXPECT_TRUE(prefs->Keys().empty());
}

TEST_F(SavedValuesTest, ValuesRoundTripAndSurviveReopen) {
  // The two extremes check that the full range survives, including INT32_MIN, which has no
  // positive counterpart.
  const int32_t values[] = {0, 1, -1, 250, -98765, INT32_MIN, INT32_MAX};
  for (int32_t v : values) {
    SavedValues::Write(save::keys::Coin, v);
    EXPECT_EQ(SavedValues::Read(save::keys::Coin), v) << "before the frame's commit";
  }
  // The seven values are dealt out in turn, so key 0 gets 0, key 6 gets INT32_MAX and a key 7
  // would get 0 again.
  for (size_t i = 0; i < save::keys::All.size(); ++i)
    SavedValues::Write(save::keys::All[i], values[i % std::size(values)]);
  prefs->Commit();
  Reopen();
  for (size_t i = 0; i < save::keys::All.size(); ++i)
    EXPECT_EQ(SavedValues::Read(save::keys::All[i]), values[i % std::size(values)]) << save::keys::All[i];
}

TEST_F(SavedValuesTest, AWriteLeavesTheValueItsDigestAndItsIndex) {
  // Pins the hashed text literally. Changing its format would make records saved earlier read as
  // 0.
  EXPECT_EQ(save::MakeIntegrityText("PrivateKeyForTests20", "Tbl2Cccc", -42), "int_PrivateKeyForTests20_Tbl2Cccc_-42");

  SavedValues::Write(save::keys::BestScore, -42);
  EXPECT_EQ(prefs->Keys(), (std::vector<std::string>{"bestScore", "bestScore" + kCheck, "bestScore" + kUsed}));
  EXPECT_EQ(prefs->GetInt("bestScore"), -42);
  const std::optional<int32_t> index = prefs->GetInt("bestScore" + kUsed);
  ASSERT_TRUE(index);
  ASSERT_GE(*index, 0);
  ASSERT_LE(*index, 4);
  // Spelled out rather than built with MakeIntegrityText, so the digest is checked independently.
  // With index 2 the hashed text is "int_PrivateKeyForTests20_Tbl2Cccc_-42".
  const std::string expected =
      save::Md5Hex("int_PrivateKeyForTests20_" + TestConfig().keyTable[*index] + "_-42");
  EXPECT_EQ(prefs->GetString("bestScore" + kCheck), expected);
  EXPECT_EQ(expected.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(SavedValuesTest, EachWriteDrawsItsIndexAfreshAndEveryRecordReadsBack) {
  std::set<int32_t> indices;
  std::set<std::string> digests;
  for (int i = 0; i < 200; ++i) {
    SavedValues::Write(save::keys::Coin, 77);
    indices.insert(*prefs->GetInt("coin" + kUsed));
    digests.insert(*prefs->GetString("coin" + kCheck));
    ASSERT_EQ(SavedValues::Read(save::keys::Coin), 77);
  }
  // With even draws, the chance that 200 writes miss one of the five indices is negligible.
  EXPECT_EQ(indices, (std::set<int32_t>{0, 1, 2, 3, 4}));
  // One value gives one digest per table text, so nothing else that varies between writes enters
  // the hash.
  EXPECT_EQ(digests.size(), 5u);
}

// Records changed outside the game. Each starts from a hand-made record of 500 under "coin"
// made with table text `index`, changes it, and says what must be read.
struct Tamper {
  // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // Subscripts keyTable directly, so it must be 0 to 4.
  int32_t index;
  std::function<void(eng::Prefs&)> change;
  int32_t expected;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Tamper& c, std::ostream* os) { *os << c.name; }


class SavedValuesTampered : public SavedValuesTest, public ::testing::WithParamInterface<Tamper> {};

TEST_P(SavedValuesTampered, ReadsTheFallback) {
  const Tamper& t = GetParam();
  prefs->SetInt("coin", 500);
  prefs->SetString("coin" + kCheck, save::Md5Hex(save::MakeIntegrityText(
                                        TestConfig().privateKey, TestConfig().keyTable[t.index], 500)));
  prefs->SetInt("coin" + kUsed, t.index);
  // Proves the hand-made record is accepted first, so a later 0 comes from the change and not from
  // a bad setup.
  ASSERT_EQ(SavedValues::Read(save::keys::Coin), 500);
  t.change(*prefs);
  prefs->Commit();
  Reopen();
  EXPECT_EQ(SavedValues::Read(save::keys::Coin), t.expected);
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The digest covers the table text, so moving the index alone breaks a record: IndexSwapped was
// hashed with "Tbl3Dddd" but is checked with "Tbl1Bbbb". IndexFive and IndexMinusOne sit just
// outside the valid range.
INSTANTIATE_TEST_SUITE_P(
    Records, SavedValuesTampered,
    ::testing::Values(
        Tamper{"ValueRaised", 3, [](eng::Prefs& p) { p.SetInt("coin", 99999); }, 0},
        Tamper{"ValueDeleted", 3, [](eng::Prefs& p) { p.DeleteKey("coin"); }, 0},
        Tamper{"ValueMadeText", 3, [](eng::Prefs& p) { p.SetString("coin", "500"); }, 0},
        Tamper{"CheckDeleted", 3, [](eng::Prefs& p) { p.DeleteKey("coin" + kCheck); }, 0},
        Tamper{"CheckOneDigitChanged", 3,
               [](eng::Prefs& p) {
                 std::string c = *p.GetString("coin" + kCheck);
                 // Swaps in another valid hex digit, so length and alphabet stay right and only
                 // the comparison can reject it.
                 c[10] = c[10] == '0' ? '1' : '0';
                 p.SetString("coin" + kCheck, c);
               },
               0},
        Tamper{"CheckInUpperCase", 3,
               [](eng::Prefs& p) { p.SetString("coin" + kCheck, Upper(*p.GetString("coin" + kCheck))); }, 0},
        Tamper{"CheckMadeInteger", 3, [](eng::Prefs& p) { p.SetInt("coin" + kCheck, 1); }, 0},
        Tamper{"IndexFive", 3, [](eng::Prefs& p) { p.SetInt("coin" + kUsed, 5); }, 0},
        Tamper{"IndexMinusOne", 3, [](eng::Prefs& p) { p.SetInt("coin" + kUsed, -1); }, 0},
        Tamper{"IndexSwapped", 3, [](eng::Prefs& p) { p.SetInt("coin" + kUsed, 1); }, 0},
        // A missing index counts as 0: a record made with table text 0 still matches...
        Tamper{"IndexDeletedRecordOfZero", 0, [](eng::Prefs& p) { p.DeleteKey("coin" + kUsed); }, 500},
        // ...and one made with any other text does not.
        Tamper{"IndexDeletedRecordOfThree", 3, [](eng::Prefs& p) { p.DeleteKey("coin" + kUsed); }, 0},
        Tamper{"Untouched", 4, [](eng::Prefs&) {}, 500}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SavedValuesTest, AHandEditedValueReadsZeroAndTheNextWriteMendsIt) {
  SavedValues::Write(save::keys::Coin, 30);
  prefs->Commit();
  prefs->SetInt("coin", 3000);  // a player's edit
  prefs->Commit();
  Reopen();
  EXPECT_EQ(SavedValues::Read(save::keys::Coin), 0);
  // Write replaces value, digest and index together, so it does not matter that the old record was
  // bad.
  SavedValues::Write(save::keys::Coin, 12);
  EXPECT_EQ(SavedValues::Read(save::keys::Coin), 12);
}

TEST_F(SavedValuesTest, ValuesSavedUnderOtherConstantsReadZero) {
  SavedValues::Write(save::keys::UserLevel, 6);
  save::IntegrityConfig other = TestConfig();
  other.privateKey = "AnotherPrivateKey000";
  SavedValues::Bind(prefs.get(), other);
  // Each Bind needs its own install; without it the read would give 0 for the wrong reason.
  SavedValues::InstallKeyTable();
  EXPECT_EQ(SavedValues::Read(save::keys::UserLevel), 0);

  other = TestConfig();
  // The two swaps move every text except the one at index 2. A record with index 0 is now checked
  // with "Tbl4Eeee" and fails, while one with index 2 still reads 6.
  std::swap(other.keyTable[0], other.keyTable[4]);
  std::swap(other.keyTable[1], other.keyTable[3]);
  SavedValues::Bind(prefs.get(), other);
  SavedValues::InstallKeyTable();
  const int32_t index = *prefs->GetInt("userLevel" + kUsed);
  EXPECT_EQ(SavedValues::Read(save::keys::UserLevel), index == 2 ? 6 : 0) << "index " << index;
}

TEST_F(SavedValuesTest, UseBeforeTheKeyTableIsInstalledLogsTheFixAndDoesNothing) {
  SavedValues::Write(save::keys::Coin, 8);
  prefs->Commit();
  SavedValues::Bind(prefs.get(), TestConfig());  // a new launch: bound, table not installed yet

  LogCapture log;
  EXPECT_EQ(SavedValues::Read(save::keys::Coin), 0);
  SavedValues::Write(save::keys::Coin, 9);
  // Looks at the raw entry, because Read gives 0 in this state whatever is stored.
  EXPECT_EQ(*prefs->GetInt("coin"), 8) << "a write before the table is installed must write nothing";
  const std::string errors = log.Errors();
  EXPECT_NE(errors.find("Read(\"coin\")"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Write(\"coin\")"), std::string::npos) << errors;
  EXPECT_NE(errors.find("InstallKeyTable()"), std::string::npos) << errors;

  SavedValues::InstallKeyTable();
  // Getting 8 back shows that the refused write left the digest and index alone too.
  EXPECT_EQ(SavedValues::Read(save::keys::Coin), 8);
}

TEST_F(SavedValuesTest, UseWithNoStoreBoundLogsTheFix) {
  SavedValues::Bind(nullptr, TestConfig());
  LogCapture log;
  SavedValues::InstallKeyTable();
  EXPECT_EQ(SavedValues::Read(save::keys::Coin), 0);
  SavedValues::Write(save::keys::Coin, 1);
  const std::string errors = log.Errors();
  // One line each from InstallKeyTable, Read and Write.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 3) << errors;
  EXPECT_NE(errors.find("SavedValues::Bind(prefs, config)"), std::string::npos) << errors;
}

}  // namespace
