#include "engine/prefs/Prefs.h"

#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "engine/prefs/FolderLock.h"

#include <gtest/gtest.h>

#include "tests/prefs/SyncCounter.h"
#include "tests/prefs/TestSupport.h"


// Every fsync of this test program (ours and SQLite's) passes here: the files it reached.
namespace {
std::mutex fsyncMutex;
std::set<std::string> fsyncedFiles;
}  // namespace
extern "C" int fsync(int fd) {
  char target[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
  if (n > 0) {
    std::lock_guard lock(fsyncMutex);
    fsyncedFiles.insert(std::string(target, static_cast<size_t>(n)));
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

using eng::Prefs;
using testsupport::LogCapture;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Reads one key straight from the file through a connection of its own, as another process
// would see it.
std::optional<std::string> RawValue(const std::filesystem::path& file, const std::string& key) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  std::optional<std::string> out;
  if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

std::vector<std::filesystem::path> DamagedFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Prefs, IntegersAndTextsKeepTheirKindAndPendingWritesAreReadable) {
  TempDir dir;
  auto prefs = Prefs::Open(dir / "prefs.sqlite");
  ASSERT_TRUE(prefs);

  prefs->SetInt("min", INT32_MIN);
  prefs->SetInt("max", INT32_MAX);
  prefs->SetInt("neg", -7);
  prefs->SetString("text", "트랙 7");
  prefs->SetString("empty", "");
  // Nothing committed yet, and still every read sees the writes.
  EXPECT_EQ(prefs->GetInt("min"), INT32_MIN);
  EXPECT_EQ(prefs->GetInt("max"), INT32_MAX);
  EXPECT_EQ(prefs->GetInt("neg"), -7);
  EXPECT_EQ(prefs->GetString("text"), "트랙 7");
  EXPECT_EQ(prefs->GetString("empty"), "");
  EXPECT_TRUE(prefs->HasKey("empty"));

  // A key holds one kind at a time; asking for the other kind finds nothing.
  EXPECT_EQ(prefs->GetString("neg"), std::nullopt);
  EXPECT_EQ(prefs->GetInt("text"), std::nullopt);
  prefs->SetString("neg", "now a text");
  EXPECT_EQ(prefs->GetInt("neg"), std::nullopt);
  EXPECT_EQ(prefs->GetString("neg"), "now a text");

  prefs->DeleteKey("max");
  prefs->DeleteKey("never-there");
  EXPECT_FALSE(prefs->HasKey("max"));
  EXPECT_EQ(prefs->GetInt("max"), std::nullopt);
  EXPECT_EQ(prefs->Keys(), (std::vector<std::string>{"empty", "min", "neg", "text"}));
}

// A fresh store is set up without waiting on the disk, but every commit of the player's values
// after that must be synced, on a fresh file and on one opened again.
TEST(Prefs, CommitsAreSyncedToTheDisk) {
  testsupport::SyncCounter syncs;
  TempDir dir;
  int coins = 5;
  for (const char* launch : {"fresh", "again"}) {
    auto prefs = Prefs::Open(dir / "prefs.sqlite");
    ASSERT_TRUE(prefs && prefs->Writable()) << launch;
    const int before = syncs.WalSyncs();
    prefs->SetInt("coin", ++coins);
    ASSERT_TRUE(prefs->Flush());
    EXPECT_GT(syncs.WalSyncs(), before) << launch << ": a commit that never reaches the disk is lost to a power cut";
  }
}

// The set-up of a fresh file is written without syncing; the file itself (not only its WAL)
// must be on the disk once the first commit is, or a power cut leaves a WAL without its database.
TEST(Prefs, AFreshFileIsSyncedBeforeItsFirstCommitIsDone) {
  TempDir dir;
  auto prefs = Prefs::Open(dir / "prefs.sqlite");
  ASSERT_TRUE(prefs && prefs->Writable());
  prefs->SetInt("coin", 1);
  ASSERT_TRUE(prefs->Flush());
  const std::string file = std::filesystem::canonical(dir / "prefs.sqlite").string();
  std::lock_guard lock(fsyncMutex);
  EXPECT_TRUE(fsyncedFiles.count(file)) << file << " was never synced";
}

TEST(Prefs, WritesReachTheFileAfterCommitAndSurviveReopen) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite";
  {
    auto prefs = Prefs::Open(file);
    ASSERT_TRUE(prefs);
    prefs->SetInt("coin", 41);
    prefs->SetString("name", "ball");
    EXPECT_TRUE(prefs->Flush());
    prefs->SetInt("coin", 42);
    prefs->DeleteKey("name");
    EXPECT_EQ(RawValue(file, "coin"), "41") << "a write must wait for the end of the frame";
    EXPECT_EQ(RawValue(file, "name"), "ball");
    // The end of a frame hands the writes to the writer thread; they arrive without a Flush().
    prefs->Commit();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (RawValue(file, "coin") != "42" && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(RawValue(file, "coin"), "42");
    EXPECT_EQ(RawValue(file, "name"), std::nullopt);
    prefs->SetInt("late", INT32_MIN);  // left for the destructor to write
    prefs->Commit();
    prefs->SetInt("later", 7);  // not even handed
  }
  auto again = Prefs::Open(file);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetInt("coin"), 42);
  EXPECT_FALSE(again->HasKey("name"));
  EXPECT_EQ(again->GetInt("late"), INT32_MIN);
  EXPECT_EQ(again->GetInt("later"), 7);
}

// Ways a preferences file turns up broken. Each is moved aside intact and a fresh store starts.
struct Damage {
  const char* name;
  void (*make)(const std::filesystem::path& file);
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }


void Garbage(const std::filesystem::path& file) {
  std::string bytes;
  uint32_t x = 12345;
  for (int i = 0; i < 8192; ++i) {
    x = x * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(x >> 24));
  }
  WriteFile(file, bytes);
}

void GarbageWithWal(const std::filesystem::path& file) {
  Garbage(file);
  auto wal = file;
  wal += "-wal";
  WriteFile(wal, "not a write-ahead log either");
}

// A real store of several pages, cut short as a failing copy or a full disk would leave it.
void RealStore(const std::filesystem::path& file) {
  auto prefs = Prefs::Open(file);
  ASSERT_TRUE(prefs);
  for (int i = 0; i < 400; ++i) prefs->SetString("key" + std::to_string(i), std::string(60, 'a' + i % 26));
}

void TruncatedToHalf(const std::filesystem::path& file) {
  RealStore(file);
  const auto size = std::filesystem::file_size(file);
  ASSERT_GT(size, 8 * 4096u);
  std::filesystem::resize_file(file, size / 2);
}

void TruncatedInsideTheHeader(const std::filesystem::path& file) {
  RealStore(file);
  std::filesystem::resize_file(file, 60);
}

// Side files that are not files: SQLite cannot use them, and a good store would read 0.
void WalIsAFolder(const std::filesystem::path& file) {
  RealStore(file);
  auto wal = file;
  std::filesystem::create_directory(wal += "-wal");
}
void ShmIsAFolder(const std::filesystem::path& file) {
  RealStore(file);
  auto shm = file;
  std::filesystem::create_directory(shm += "-shm");
}
// SQLite takes a file shorter than its header for an empty database and writes over it.
void OneByte(const std::filesystem::path& file) { WriteFile(file, "x"); }
// A link must not send the store's writes elsewhere; the link itself is moved aside.
void SymbolicLink(const std::filesystem::path& file) {
  auto target = file;
  RealStore(target += ".elsewhere");
  std::filesystem::create_symlink(target, file);
}

void ForeignTableShape(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE prefs (id INTEGER PRIMARY KEY, name TEXT, score REAL)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

class PrefsDamaged : public ::testing::TestWithParam<Damage> {};

TEST_P(PrefsDamaged, IsMovedAsideKeptAndLoggedAndAFreshStoreWorks) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite";
  GetParam().make(file);
  if (HasFatalFailure()) return;
  const std::string before = ReadFile(file);

  LogCapture log;
  {
    auto prefs = Prefs::Open(file);
    ASSERT_TRUE(prefs);
    EXPECT_TRUE(prefs->Keys().empty());
    prefs->SetInt("coin", 5);
  }

  const auto moved = DamagedFiles(dir.Path());
  ASSERT_FALSE(moved.empty());
  const std::string movedName = moved.front().filename().string();
  EXPECT_TRUE(std::regex_match(movedName, std::regex(R"(prefs\.sqlite\.damaged-\d{8}-\d{6})"))) << movedName;
  EXPECT_TRUE(ReadFile(moved.front()) == before) << "the damaged file must be kept as it was";

  const std::string errors = log.Errors();
  EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
  EXPECT_NE(errors.find(moved.front().string()), std::string::npos) << errors;
  EXPECT_NE(errors.find("damaged"), std::string::npos) << errors;

  auto fresh = Prefs::Open(file);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetInt("coin"), 5);
  EXPECT_EQ(DamagedFiles(dir.Path()).size(), moved.size()) << "a healthy reopen moves nothing";
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsDamaged,
                         ::testing::Values(Damage{"Garbage", Garbage}, Damage{"GarbageWithWal", GarbageWithWal},
                                           Damage{"TruncatedToHalf", TruncatedToHalf},
                                           Damage{"TruncatedInsideTheHeader", TruncatedInsideTheHeader},
                                           Damage{"ForeignTableShape", ForeignTableShape},
                                           Damage{"WalIsAFolder", WalIsAFolder}, Damage{"ShmIsAFolder", ShmIsAFolder},
                                           Damage{"OneByte", OneByte}, Damage{"SymbolicLink", SymbolicLink}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Prefs, SideFilesOfADamagedStoreMoveWithIt) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite";
  GarbageWithWal(file);
  LogCapture log;
  auto prefs = Prefs::Open(file);
  ASSERT_TRUE(prefs);
  // The main file, its WAL and the index SQLite made for it while finding the damage.
  const auto moved = DamagedFiles(dir.Path());
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[2].filename().string(), moved[0].filename().string() + "-wal");
  EXPECT_TRUE(ReadFile(moved[2]) == "not a write-ahead log either");
}

TEST(Prefs, DamageTwiceInOneSecondKeepsBothCopies) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite";
  LogCapture log;
  Garbage(file);
  ASSERT_TRUE(Prefs::Open(file));
  WriteFile(file, "second damaged file");
  ASSERT_TRUE(Prefs::Open(file));
  const auto moved = DamagedFiles(dir.Path());
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_TRUE(ReadFile(moved[0]) == "second damaged file" || ReadFile(moved[1]) == "second damaged file");
}

TEST(Prefs, AnEmptyFileIsAFreshStoreNotDamage) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite";
  WriteFile(file, "");
  LogCapture log;
  auto prefs = Prefs::Open(file);
  ASSERT_TRUE(prefs);
  EXPECT_TRUE(DamagedFiles(dir.Path()).empty());
  EXPECT_EQ(log.Errors(), "");
}

// Calls Commit() until the store is open for writing and nothing is pending (the pauses between
// tries are at most Prefs::kBackoffLast); false after 20 s.
bool CommitUntilWritten(Prefs& prefs, const std::filesystem::path& file, const std::string& key) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    prefs.Commit();
    if (prefs.Writable() && RawValue(file, key)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(Prefs, AFolderThatCannotBeMadeKeepsTheWritesInMemoryUntilItCan) {
  TempDir dir;
  WriteFile(dir / "plain-file", "x");
  LogCapture log;
  // Running as root defeats permission bits, so use a folder that is really a file.
  const auto file = dir / "plain-file" / "prefs.sqlite";
  auto prefs = Prefs::Open(file);
  ASSERT_TRUE(prefs);
  EXPECT_FALSE(prefs->Writable());
  EXPECT_NE(log.Errors().find("plain-file"), std::string::npos) << log.Text();
  prefs->SetInt("coin", 5);
  prefs->Commit();
  EXPECT_EQ(prefs->GetInt("coin"), 5);
  EXPECT_EQ(ReadFile(dir / "plain-file"), "x");

  std::filesystem::remove(dir / "plain-file");
  ASSERT_TRUE(CommitUntilWritten(*prefs, file, "coin")) << log.Text();
  EXPECT_EQ(RawValue(file, "coin"), "5");
  EXPECT_NE(log.Text().find("open for writing after"), std::string::npos) << log.Text();
}

// A read-only data folder at launch: the saved values are read, what is earned meanwhile is kept
// and reaches the file once the folder can be written. (chattr +i: root ignores permission bits.)
TEST(Prefs, AReadOnlyFolderAtLaunchKeepsItsValuesAndWhatIsEarnedMeanwhile) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite";
  {
    auto prefs = Prefs::Open(file);
    prefs->SetInt("coin", 600);
    prefs->SetString("coin_encryption_check", "abc");
  }
  const std::string folder = dir.Path().string();
  if (std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0 &&
      std::system(("chmod 0500 '" + folder + "'").c_str()) != 0)
    GTEST_SKIP() << "cannot make a folder read-only here";
  struct Unlock {
    std::string folder;
    void Now() const { (void)std::system(("chattr -i '" + folder + "' 2>/dev/null; chmod 0700 '" + folder + "'").c_str()); }
    ~Unlock() { Now(); }
  } unlock{folder};

  LogCapture log;
  auto prefs = Prefs::Open(file);
  ASSERT_TRUE(prefs);
  if (prefs->Writable()) GTEST_SKIP() << "the folder stayed writable (no chattr, running as root)";
  EXPECT_EQ(prefs->GetInt("coin"), 600) << log.Text();
  EXPECT_EQ(prefs->GetString("coin_encryption_check"), "abc");
  prefs->SetInt("coin", 650);
  prefs->Commit();
  EXPECT_FALSE(prefs->Writable());

  unlock.Now();
  ASSERT_TRUE(CommitUntilWritten(*prefs, file, "coin"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (RawValue(file, "coin") != "650" && std::chrono::steady_clock::now() < deadline) {
    prefs->Commit();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(RawValue(file, "coin"), "650");
  EXPECT_EQ(RawValue(file, "coin_encryption_check"), "abc");
}

TEST(FolderLock, ASecondHolderIsRefusedUntilTheFirstLets) {
  TempDir dir;
  std::unique_ptr<eng::FolderLock> first, second;
  std::string why;
  ASSERT_EQ(eng::FolderLock::Take(dir.Path(), first, why), eng::FolderLock::Result::Held) << why;
  EXPECT_EQ(eng::FolderLock::Take(dir.Path(), second, why), eng::FolderLock::Result::Busy);
  EXPECT_NE(why.find(dir.Path().string()), std::string::npos) << why;
  EXPECT_FALSE(second);
  first.reset();
  EXPECT_EQ(eng::FolderLock::Take(dir.Path(), second, why), eng::FolderLock::Result::Held) << why;
}

TEST(Prefs, ACommitThatCannotLockKeepsTheWritesAndLogsOnce) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite";
  auto prefs = Prefs::Open(file);
  ASSERT_TRUE(prefs);

  // Another connection holds the write lock (a service stand-in, another process).
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  LogCapture log;
  prefs->SetInt("coin", 9);
  EXPECT_FALSE(prefs->Flush());
  prefs->SetInt("coin", 10);
  EXPECT_FALSE(prefs->Flush());  // tried at once, whatever the pause
  prefs->Commit();
  EXPECT_EQ(prefs->GetInt("coin"), 10);
  const std::string errors = log.Errors();
  EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "one line per failure streak:\n" << errors;

  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  ASSERT_TRUE(CommitUntilWritten(*prefs, file, "coin"));
  EXPECT_EQ(RawValue(file, "coin"), "10");
  EXPECT_TRUE(prefs->Flush());
  EXPECT_NE(log.Text().find("works again"), std::string::npos) << log.Text();
}

}  // namespace

namespace {

using eng::Prefs;
using testsupport::LogCapture;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Points the file of unsaved values' other places into `dir` for the test's life.
struct UnsavedPlaces {
  explicit UnsavedPlaces(const std::filesystem::path& dir) {
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
  }
  ~UnsavedPlaces() {
    unsetenv("XDG_STATE_HOME");
    unsetenv("TMPDIR");
  }
};

// A store that never becomes writable in its life: what it held comes back at the next open
// and is saved there; then the kept copy is gone.
TEST(Prefs, ValuesThatCouldNotBeSavedComeBackAtTheNextOpen) {
  TempDir dir;
  UnsavedPlaces places(dir.Path());
  WriteFile(dir / "plain-file", "x");
  const auto file = dir / "plain-file" / "prefs.sqlite";
  LogCapture log;
  {
    auto prefs = Prefs::Open(file);
    EXPECT_FALSE(prefs->Saving());
    prefs->SetInt("coin", 5);
    prefs->SetString("coin_encryption_check", "abc");
    prefs->Commit();
  }
  EXPECT_NE(log.Errors().find("kept every value in " + (dir / "state").string()), std::string::npos) << log.Text();

  std::filesystem::remove(dir / "plain-file");
  {
    auto prefs = Prefs::Open(file);
    EXPECT_EQ(prefs->GetInt("coin"), 5) << log.Text();
    EXPECT_EQ(prefs->GetString("coin_encryption_check"), "abc");
    EXPECT_TRUE(prefs->Flush());
    EXPECT_TRUE(prefs->Saving());
    EXPECT_EQ(RawValue(file, "coin"), "5");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir / "state" / "spindrel")) << "the kept copy outlived the save";
  EXPECT_EQ(Prefs::Open(file)->GetInt("coin"), 5);
}

}  // namespace
