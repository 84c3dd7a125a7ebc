/*
 * Building a SyncCounter copies the current default file system, puts its own open function in the
 * copy and registers that as the default. SQLite then opens files through Open, which places a
 * small wrapper in front of the real file and hands out the shared method table. Later calls on a
 * file go through that table to the real one, and the sync entry also counts. Databases must be
 * opened after the counter is built and closed before it goes away, since open files point back
 * into it.
 */
#pragma once
// A pass-through SQLite file system made the default for the test's life: it counts the syncs
// SQLite asks for on files whose name ends in a given suffix ("-wal"), so a test can tell a
// commit that waits on the disk from one that does not.
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <string>

namespace testsupport {

class SyncCounter {
 public:
  SyncCounter() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "sync-counter";
    // SQLite allocates this many bytes per file, so one block holds the wrapper and, right behind
    // it, the real file's own structure.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &Open;
    methods_.xClose = &Close;
    // Lambdas without captures convert to the plain C function pointers the table needs; what they
    // use has to come from the file itself.
    methods_.xRead = [](sqlite3_file* x, void* b, int n, sqlite3_int64 o) { return Real(x)->pMethods->xRead(Real(x), b, n, o); };
    methods_.xWrite = [](sqlite3_file* x, const void* b, int n, sqlite3_int64 o) { return Real(x)->pMethods->xWrite(Real(x), b, n, o); };
    methods_.xTruncate = [](sqlite3_file* x, sqlite3_int64 n) { return Real(x)->pMethods->xTruncate(Real(x), n); };
    methods_.xSync = [](sqlite3_file* x, int fl) {
      auto* me = reinterpret_cast<File*>(x);
      // Counted before the real sync runs, so a sync that fails counts too.
      if (me->wal) me->owner->walSyncs_++;
      return Real(x)->pMethods->xSync(Real(x), fl);
    };
    methods_.xFileSize = [](sqlite3_file* x, sqlite3_int64* n) { return Real(x)->pMethods->xFileSize(Real(x), n); };
    methods_.xLock = [](sqlite3_file* x, int l) { return Real(x)->pMethods->xLock(Real(x), l); };
    methods_.xUnlock = [](sqlite3_file* x, int l) { return Real(x)->pMethods->xUnlock(Real(x), l); };
    methods_.xCheckReservedLock = [](sqlite3_file* x, int* r) { return Real(x)->pMethods->xCheckReservedLock(Real(x), r); };
    methods_.xFileControl = [](sqlite3_file* x, int op, void* a) { return Real(x)->pMethods->xFileControl(Real(x), op, a); };
    methods_.xSectorSize = [](sqlite3_file* x) { return Real(x)->pMethods->xSectorSize(Real(x)); };
    methods_.xDeviceCharacteristics = [](sqlite3_file* x) { return Real(x)->pMethods->xDeviceCharacteristics(Real(x)); };
    methods_.xShmMap = [](sqlite3_file* x, int i, int s, int e, void volatile** p) { return Real(x)->pMethods->xShmMap(Real(x), i, s, e, p); };
    methods_.xShmLock = [](sqlite3_file* x, int o, int n, int fl) { return Real(x)->pMethods->xShmLock(Real(x), o, n, fl); };
    methods_.xShmBarrier = [](sqlite3_file* x) { Real(x)->pMethods->xShmBarrier(Real(x)); };
    methods_.xShmUnmap = [](sqlite3_file* x, int d) { return Real(x)->pMethods->xShmUnmap(Real(x), d); };
    // No memory-mapped reads: they would hand out the real file's pages behind our back.
    methods_.iVersion = 2;
    // A version 2 table ends with the shared-memory methods, so SQLite does not look for these
    // two.
    methods_.xFetch = nullptr;
    methods_.xUnfetch = nullptr;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~SyncCounter() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  // SQLite holds the address of vfs_, and pAppData points at this object, so a copy would not be
  // the registered one.
  SyncCounter(const SyncCounter&) = delete;
  SyncCounter& operator=(const SyncCounter&) = delete;

  /// Syncs asked for so far on write-ahead logs.
  int WalSyncs() const { return walSyncs_.load(); }

 private:
  struct File {
    // Must stay first: SQLite passes a pointer to this member, which is cast back to File.
    sqlite3_file base;
    sqlite3_file* real;
    SyncCounter* owner;
    bool wal;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<SyncCounter*>(vfs->pAppData);
    auto* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->owner = self;
    // "a.db-wal" has 8 characters and matches from index 4; a bare "-wal" is too short, and
    // temporary files may have no name.
    f->wal = name && std::strlen(name) > 4 && std::strcmp(name + std::strlen(name) - 4, "-wal") == 0;
    f->base.pMethods = nullptr;
    const int rc = self->real_->xOpen(self->real_, name, f->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so the wrapper sets
    // it just when the real file did.
    if (f->real->pMethods) {
      f->base.pMethods = &self->methods_;
    }
    return rc;
  }
  static int Close(sqlite3_file* x) { return Real(x)->pMethods->xClose(Real(x)); }

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
  std::atomic<int> walSyncs_{0};
};

}  // namespace testsupport
