#include "engine/store/store.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/file_io.h"
#include "engine/core/log.h"

// Contents
//   1. File format and SQLite helpers
//   2. Opening: attach, move a damaged file aside, read-only fallback
//   3. Reads and writes

namespace mud {
namespace {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------------------
// 1. File format and SQLite helpers

// Stamped into the file header so a stranger's database under our name is told apart from an empty one.
constexpr int64_t kApplicationId = 0x4D75644C;  // "MudL"
// Bump when the tables change; a file from a newer build is left untouched rather than thrown away.
constexpr int64_t kSchemaVersion = 1;
// A second copy of the game holding the write lock should stall a click, not the whole game.
constexpr int kBusyTimeoutMs = 250;
// A file that could not be opened for writing (a full disk) is tried again at most this often.
constexpr double kReattachEverySeconds = 2.0;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE ints(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE strings(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;"
    "PRAGMA application_id = 1299539020;"  // kApplicationId
    "PRAGMA user_version = 1;"              // kSchemaVersion
    "COMMIT;";
static_assert(kApplicationId == 1299539020 && kSchemaVersion == 1, "keep kCreateSchema in step");

constexpr const char* kUpsertInt =
    "INSERT INTO ints(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kUpsertString =
    "INSERT INTO strings(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

bool IsDamage(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string Describe(sqlite3* db, int rc) {
  std::string text = sqlite3_errstr(rc);
  if (db) {
    const char* detail = sqlite3_errmsg(db);
    if (detail && text != detail) text += std::string(": ") + detail;
  }
  return text;
}

// SQLite reads a null pointer as SQL NULL; an empty view must still bind as the empty text.
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  return sqlite3_bind_text(stmt, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                           SQLITE_STATIC);
}

class Statement {
public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  int rc() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }

private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

// First column of the first row as text ("" when there is no row).
int QueryText(sqlite3* db, const char* sql, std::string& out) {
  Statement s(db, sql);
  if (s.rc() != SQLITE_OK) return s.rc();
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
    out.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)));
    return SQLITE_OK;
  }
  out.clear();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int QueryInt(sqlite3* db, const char* sql, int64_t& out) {
  Statement s(db, sql);
  if (s.rc() != SQLITE_OK) return s.rc();
  const int rc = sqlite3_step(s.get());
  out = rc == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : 0;
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Header stamps of a file we wrote ourselves and can read: true with a reason left empty.
bool HasOurStamp(sqlite3* db, std::string& reason) {
  int64_t appId = 0, version = 0;
  int rc = QueryInt(db, "PRAGMA application_id", appId);
  if (rc == SQLITE_OK) rc = QueryInt(db, "PRAGMA user_version", version);
  if (rc != SQLITE_OK) {
    reason = Describe(db, rc);
    return false;
  }
  if (appId != kApplicationId || version != kSchemaVersion) {
    reason = "application id " + std::to_string(appId) + ", schema version " + std::to_string(version);
    return false;
  }
  return true;
}

// The findings of a check come as several lines; a log entry is one.
std::string OneLine(std::string text) {
  constexpr size_t kMaxChars = 240;
  std::replace(text.begin(), text.end(), '\n', ' ');
  if (text.size() > kMaxChars) text = text.substr(0, kMaxChars) + "...";
  return text;
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Moves store.db and its -wal/-shm to store.db.corrupt-<time>[-n]. A log left behind would be replayed
// into the fresh file that replaces it, so failing to move it counts as failing the whole move. The pair
// goes together: both are linked under the new names before either old name goes, and the log's old name
// goes before the file's, so a crash part way leaves either the damaged pair in place (moved aside again at
// the next start) or a complete copy aside and no log beside a file it does not belong to.
bool MoveAside(const std::string& path, std::string& movedTo, std::string& error) {
  const std::string base = path + ".corrupt-" + UtcStamp();
  movedTo = base;
  for (int n = 1; Exists(movedTo) || Exists(movedTo + "-wal") || Exists(movedTo + "-shm"); ++n)
    movedTo = base + "-" + std::to_string(n);
  const char* const companions[] = {"-wal", "-shm"};
  bool linked = ::link(path.c_str(), movedTo.c_str()) == 0;
  for (const char* suffix : companions) {
    if (!linked || !Exists(path + suffix)) continue;
    linked = ::link((path + suffix).c_str(), (movedTo + suffix).c_str()) == 0;
  }
  if (!linked) {
    // No hard links here (some file systems refuse them): rename, the log first.
    std::error_code ec;
    fs::remove(movedTo, ec);
    for (const char* suffix : companions) fs::remove(movedTo + suffix, ec);
    for (const char* suffix : companions) {
      const std::string from = path + suffix;
      if (!Exists(from)) continue;
      fs::rename(from, movedTo + suffix, ec);
      if (ec) {
        std::error_code removeError;
        fs::remove(from, removeError);
        if (removeError) {
          error = "cannot move or remove " + from + ": " + ec.message();
          return false;
        }
      }
    }
    fs::rename(path, movedTo, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    return true;
  }
  for (const char* suffix : companions) {
    const std::string from = path + suffix;
    if (Exists(from) && ::unlink(from.c_str()) != 0) {
      error = "cannot remove " + from + ": " + std::strerror(errno);
      return false;
    }
  }
  if (::unlink(path.c_str()) != 0) {
    error = "cannot remove " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string UriPath(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  std::string text = ec ? path : absolute.lexically_normal().string();
  std::string uri = "file:";
  for (char c : text) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      uri += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  return uri;
}

const char* const kNotKept = "progress made in this run will not be kept";

// Every store message names a path, and a path may hold anything, a newline included: written as \x0a it
// can never start a log line of its own.
void Say(const std::string& text) { Log::Line(PrintableText(text)); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// 2. Opening

std::unique_ptr<Store> Store::InMemory() { return std::unique_ptr<Store>(new Store()); }

std::unique_ptr<Store> Store::Open(const std::string& dir) {
  std::unique_ptr<Store> store(new Store());
  if (dir.empty()) {
    Say(std::string("store: no data directory is known; ") + kNotKept);
    return store;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    Say("store: cannot create " + dir + " (" + ec.message() + "); " + kNotKept);
    return store;
  }
  // Absolute, so a directory named like "file:saves" is never read by SQLite as a URI.
  const std::string path = (fs::absolute(fs::path(dir), ec) / "store.db").lexically_normal().string();
  for (int attempt = 0;; ++attempt) {
    std::string reason;
    switch (store->AttachFile(path, reason)) {
      case Attach::kOk:
        return store;
      case Attach::kNewer:
        Say("store: " + path + " was written by a newer version of the game (" + reason +
                  "); leaving it untouched, " + kNotKept);
        return store;
      case Attach::kNotAFile:
        Say("store: cannot write " + path + " (" + reason + ", not a store file); leaving it alone, " +
                  kNotKept);
        return store;
      case Attach::kUnavailable: {
        const bool loaded = store->LoadReadOnly(path);
        Say("store: cannot write " + path + " (" + reason + "); " +
                  (loaded ? "using its saved values" : "starting empty") +
                  ", keeping changes in memory and trying the file again");
        // Changes are held back as after a failed write and saved once the file takes them.
        store->path_ = path;
        store->lastError_ = reason;
        store->reattach_ = true;
        store->writeFailureReported_ = true;
        store->lastAttachAttempt_ = SteadySeconds();
        return store;
      }
      case Attach::kDamaged: {
        if (attempt > 0) {
          Say("store: a fresh " + path + " is unusable too (" + reason + "); " + kNotKept);
          return store;
        }
        std::string movedTo, error;
        if (!MoveAside(path, movedTo, error)) {
          Say("store: " + path + " is damaged (" + reason + ") and cannot be moved aside (" + error +
                    "); " + kNotKept);
          return store;
        }
        Say("store: " + path + " is damaged (" + reason + "); moved it to " + movedTo +
                  " and started with fresh progress");
        break;  // and attach a fresh file
      }
    }
  }
}

namespace {

// SQLite would open a FIFO or a device under any of these names and wait on it, or read it forever.
bool StoreFilesAreRegular(const std::string& path, std::string& reason) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::string what;
    if (!IsRegularOrMissing(path + suffix, what)) {
      reason = path + suffix + " is " + what;
      return false;
    }
  }
  return true;
}

void SayIfEmpty(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_size == 0 && (::stat((path + "-wal").c_str(), &st) != 0 || st.st_size == 0))
    Say("store: " + path + " is empty (0 bytes); starting with fresh progress");
}

// What a file's header says it is, read before anything in it changes: a file that is moved aside, or
// left for a newer build, stays byte for byte as it was found.
struct FileIdentity {
  int64_t applicationId = 0, schemaVersion = 0, objects = 0;
  bool fresh() const { return applicationId == 0 && schemaVersion == 0 && objects == 0; }
};
int ReadIdentity(sqlite3* db, FileIdentity& id) {
  int rc = QueryInt(db, "PRAGMA application_id", id.applicationId);
  if (rc == SQLITE_OK) rc = QueryInt(db, "PRAGMA user_version", id.schemaVersion);
  if (rc == SQLITE_OK) rc = QueryInt(db, "SELECT count(*) FROM sqlite_master", id.objects);
  return rc;
}

// WAL and the durability choice, and the tables of a fresh file. `reason` is set where the code alone
// would not say what went wrong.
int PrepareJournal(sqlite3* db, bool fresh, std::string& reason) {
  std::string mode;
  int rc = QueryText(db, "PRAGMA journal_mode = WAL", mode);
  if (rc == SQLITE_OK && mode != "wal") {
    reason = "the file system refused WAL mode";
    rc = SQLITE_CANTOPEN;
  }
  // Durability choice. In WAL mode a commit is complete once its frames are written into store.db-wal;
  // write() has then handed them to the kernel, so a crash or SIGKILL of the game a moment later loses
  // nothing. synchronous=NORMAL skips only the fsync per commit: the file can never be corrupted by it, and
  // just an OS crash or power cut can drop the commits since the last checkpoint (which does fsync).
  // FULL would close that gap at ~7x the cost per write (an fsync each, far worse on slow disks), on the
  // main thread; the promise the game needs is "a write that returned survives the game dying", which
  // NORMAL keeps. Measured by bench_store.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && fresh) {
    rc = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) {
      reason = "creating the tables: " + Describe(db, rc);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  return rc;
}

}  // namespace

Store::Attach Store::AttachFile(const std::string& path, std::string& reason) {
  if (!StoreFilesAreRegular(path, reason)) return Attach::kNotAFile;
  SayIfEmpty(path);

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Every failure below closes the connection and says whether the file itself is at fault.
  auto fail = [&](int code, const std::string& what) {
    reason = what.empty() ? Describe(db, code) : what + ": " + Describe(db, code);
    sqlite3_close(db);
    ints_.clear();
    strings_.clear();
    return IsDamage(code) ? Attach::kDamaged : Attach::kUnavailable;
  };
  auto failWith = [&](Attach result, const std::string& what) {
    reason = what;
    sqlite3_close(db);
    ints_.clear();
    strings_.clear();
    return result;
  };
  if (rc != SQLITE_OK) return fail(rc, "");
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Closing the last connection normally checkpoints the log into the file and deletes it; a file that turns
  // out to be damaged must be moved aside as found, log and all, so that waits until the file is accepted.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // SQLite quietly opens a write-protected file read-only; that is the read-only case, not a store.
  if (sqlite3_db_readonly(db, "main") == 1) return failWith(Attach::kUnavailable, "the file is read-only");

  FileIdentity id;
  rc = ReadIdentity(db, id);
  if (rc != SQLITE_OK) return fail(rc, "");
  const bool fresh = id.fresh();
  if (!fresh && id.applicationId != kApplicationId)
    return failWith(Attach::kDamaged, "not a store file (application id " + std::to_string(id.applicationId) + ")");
  if (!fresh && id.schemaVersion > kSchemaVersion)
    return failWith(Attach::kNewer, "schema version " + std::to_string(id.schemaVersion));
  if (!fresh && id.schemaVersion != kSchemaVersion)
    return failWith(Attach::kDamaged, "unknown schema version " + std::to_string(id.schemaVersion));

  std::string check;
  rc = QueryText(db, "PRAGMA quick_check(3)", check);
  if (rc != SQLITE_OK) return fail(rc, "quick check");
  if (check != "ok") return failWith(Attach::kDamaged, "quick check: " + OneLine(check));

  // Preparing the upserts also checks the tables: ON CONFLICT(key) needs key to be the primary key.
  sqlite3_stmt* upsertInt = nullptr;
  sqlite3_stmt* upsertString = nullptr;
  auto prepareAndLoad = [&]() -> Attach {
    rc = sqlite3_prepare_v3(db, kUpsertInt, -1, SQLITE_PREPARE_PERSISTENT, &upsertInt, nullptr);
    if (rc == SQLITE_OK)
      rc = sqlite3_prepare_v3(db, kUpsertString, -1, SQLITE_PREPARE_PERSISTENT, &upsertString, nullptr);
    if (rc == SQLITE_OK) rc = LoadRows(db);
    if (rc == SQLITE_OK) return Attach::kOk;
    const bool tablesWrong = (rc & 0xff) == SQLITE_ERROR;
    const std::string what = Describe(db, rc);
    sqlite3_finalize(upsertInt);
    sqlite3_finalize(upsertString);
    if (tablesWrong) return failWith(Attach::kDamaged, "unexpected tables: " + what);
    return failWith(IsDamage(rc) ? Attach::kDamaged : Attach::kUnavailable, what);
  };
  if (!fresh) {
    const Attach loaded = prepareAndLoad();
    if (loaded != Attach::kOk) return loaded;
  }

  rc = PrepareJournal(db, fresh, reason);
  if (rc != SQLITE_OK) {
    if (reason.empty()) reason = Describe(db, rc);
    sqlite3_finalize(upsertInt);
    sqlite3_finalize(upsertString);
    return failWith(IsDamage(rc) ? Attach::kDamaged : Attach::kUnavailable, reason);
  }
  if (fresh) {
    const Attach loaded = prepareAndLoad();
    if (loaded != Attach::kOk) return loaded;
  }

  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  db_ = db;
  upsertInt_ = upsertInt;
  upsertString_ = upsertString;
  path_ = path;
  return Attach::kOk;
}

int Store::LoadRows(sqlite3* db) {
  ints_.clear();
  strings_.clear();
  size_t outOfRange = 0;
  // Only a hand-edited file holds a value of the wrong kind (the game binds each as its own); it reads as
  // the missing value would, with one line naming the key.
  auto wrongKind = [](sqlite3_stmt* row, const std::string& key, const char* wanted) {
    const int type = sqlite3_column_type(row, 1);
    std::string shown;
    if (type == SQLITE_NULL) {
      shown = "nothing (NULL)";
    } else if (type == SQLITE_BLOB) {
      shown = std::to_string(sqlite3_column_bytes(row, 1)) + " bytes of data";
    } else {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
      shown = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, 1)));
      if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
      shown = "'" + shown + "'";
    }
    Say("store: " + key + " holds " + shown + ", not " + wanted + "; it reads as if never written");
  };
  {
    Statement s(db, "SELECT key, value FROM ints");
    if (s.rc() != SQLITE_OK) return s.rc();
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      const auto* key = static_cast<const char*>(sqlite3_column_blob(s.get(), 0));
      const auto keySize = static_cast<size_t>(sqlite3_column_bytes(s.get(), 0));
      if (sqlite3_column_type(s.get(), 1) != SQLITE_INTEGER) {
        wrongKind(s.get(), std::string(key ? key : "", keySize), "a whole number");
        continue;
      }
      const int64_t value = sqlite3_column_int64(s.get(), 1);
      if (value < INT32_MIN || value > INT32_MAX) {
        ++outOfRange;
        continue;
      }
      ints_.insert_or_assign(std::string(key ? key : "", keySize), static_cast<int32_t>(value));
    }
    if (rc != SQLITE_DONE) return rc;
  }
  {
    Statement s(db, "SELECT key, value FROM strings");
    if (s.rc() != SQLITE_OK) return s.rc();
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      const auto* key = static_cast<const char*>(sqlite3_column_blob(s.get(), 0));
      const auto keySize = static_cast<size_t>(sqlite3_column_bytes(s.get(), 0));
      if (sqlite3_column_type(s.get(), 1) != SQLITE_TEXT) {
        wrongKind(s.get(), std::string(key ? key : "", keySize), "text");
        continue;
      }
      const auto* value = static_cast<const char*>(sqlite3_column_blob(s.get(), 1));
      const auto valueSize = static_cast<size_t>(sqlite3_column_bytes(s.get(), 1));
      strings_.insert_or_assign(std::string(key ? key : "", keySize), std::string(value ? value : "", valueSize));
    }
    if (rc != SQLITE_DONE) return rc;
  }
  // Only a hand-edited file gets here; the game itself never writes such a value.
  if (outOfRange > 0)
    Say("store: ignored " + std::to_string(outOfRange) + " stored integers outside the 32-bit range");
  return SQLITE_OK;
}

bool Store::LoadReadOnly(const std::string& path) {
  auto tryLoad = [this](const std::string& name, int flags) {
    sqlite3* db = nullptr;
    std::string reason;
    const bool loaded = sqlite3_open_v2(name.c_str(), &db, flags, nullptr) == SQLITE_OK &&
                        HasOurStamp(db, reason) && LoadRows(db) == SQLITE_OK;
    sqlite3_close(db);
    if (!loaded) {
      ints_.clear();
      strings_.clear();
    }
    return loaded;
  };
  if (tryLoad(path, SQLITE_OPEN_READONLY)) return true;
  // A full disk cannot grow the -shm that shared reading needs. Exclusive locking keeps that index in
  // this process's memory instead, and still reads every commit in the log.
  {
    sqlite3* db = nullptr;
    std::string reason;
    bool loaded = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (loaded) {
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      loaded = sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK &&
               HasOurStamp(db, reason) && LoadRows(db) == SQLITE_OK;
    }
    sqlite3_close(db);
    if (loaded) return true;
    ints_.clear();
    strings_.clear();
  }
  // Reading a WAL file needs its -shm, which a read-only directory cannot hold. With no log beside it the
  // main file has every commit, so it can be read as immutable; with a log that would skip its commits.
  if (Exists(path + "-wal") || !Exists(path)) return false;
  return tryLoad(UriPath(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

void Store::Detach() {
  sqlite3_finalize(upsertInt_);
  sqlite3_finalize(upsertString_);
  upsertInt_ = upsertString_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

Store::~Store() {
  // Last chance for changes held back by a failed write (the disk may have room again by now).
  if (!db_ && reattach_ && (!pendingInts_.empty() || !pendingStrings_.empty())) {
    lastAttachAttempt_ = -kReattachEverySeconds;
    MaybeReattach();
  } else if (db_ && (!pendingInts_.empty() || !pendingStrings_.empty())) {
    FlushPending();
  }
  // Whatever the file still has not taken is lost with this process: said, never dropped without a word.
  if (const size_t lost = pendingInts_.size() + pendingStrings_.size(); lost > 0)
    Say("store: " + std::to_string(lost) + " changes could not be saved to " + path_ + " (" + lastError_ +
        "); they are lost");
  Detach();
}

void Store::MaybeReattach() {
  const double now = SteadySeconds();
  if (now - lastAttachAttempt_ < kReattachEverySeconds) return;
  lastAttachAttempt_ = now;
  // Attaching reloads the file's rows; this run's held-back changes go back over them.
  const KeyMap<int32_t> ints = ints_;
  const KeyMap<std::string> strings = strings_;
  std::string reason;
  const Attach result = AttachFile(path_, reason);
  if (result != Attach::kOk) {
    lastError_ = reason;
    ints_ = ints;
    strings_ = strings;
    if (result != Attach::kUnavailable) {
      reattach_ = false;
      Say("store: " + path_ + " can no longer be used (" + reason + "); " + kNotKept);
    }
    return;
  }
  reattach_ = false;
  for (const std::string& key : pendingInts_) ints_.insert_or_assign(key, ints.at(key));
  for (const std::string& key : pendingStrings_) strings_.insert_or_assign(key, strings.at(key));
  if (!pendingInts_.empty() || !pendingStrings_.empty()) {
    FlushPending();
  } else if (writeFailureReported_) {
    Say("store: writing to " + path_ + " again");
    writeFailureReported_ = false;
  }
}

void Store::Committed() {
  if (commitObserver_) commitObserver_();
}

Store::Batch::Batch(Store& store) : store_(store) { ++store_.batchDepth_; }

Store::Batch::~Batch() {
  if (--store_.batchDepth_ > 0) return;
  if (store_.pendingInts_.empty() && store_.pendingStrings_.empty()) return;
  if (store_.db_) {
    store_.FlushPending();
  } else if (store_.reattach_) {
    store_.MaybeReattach();
  }
}

// ---------------------------------------------------------------------------------------------------------
// 3. Reads and writes

int32_t Store::GetInt(std::string_view key) const {
  const auto it = ints_.find(key);
  if (it != ints_.end()) return it->second;
  if (strings_.find(key) != strings_.end() && kindReported_.insert("i:" + std::string(key)).second)
    Say("store: " + std::string(key) + " is kept as text, not a whole number; it reads as 0");
  return 0;
}

std::string Store::GetString(std::string_view key) const {
  const auto it = strings_.find(key);
  if (it != strings_.end()) return it->second;
  if (ints_.find(key) != ints_.end() && kindReported_.insert("s:" + std::string(key)).second)
    Say("store: " + std::string(key) + " is kept as a number, not text; it reads as \"\"");
  return {};
}

bool Store::HasInt(std::string_view key) const { return ints_.find(key) != ints_.end(); }
bool Store::HasString(std::string_view key) const { return strings_.find(key) != strings_.end(); }

bool Store::IsPersistent() const { return db_ && pendingInts_.empty() && pendingStrings_.empty(); }

void Store::SetInt(std::string_view key, int32_t value) {
  const auto it = ints_.find(key);
  if (it != ints_.end()) {
    // The game rewrites unchanged values often (each garage showing writes "SelectedVehicle" = 1).
    if (it->second == value) return;
    it->second = value;
  } else {
    ints_.emplace(std::string(key), value);
  }
  // In a batch, or while the file is out of reach, the change waits with the others held back.
  if ((batchDepth_ > 0 && db_) || (!db_ && reattach_)) {
    pendingInts_.emplace(key);
    if (batchDepth_ == 0) MaybeReattach();
    return;
  }
  if (!db_) return;
  const bool written = pendingInts_.empty() && pendingStrings_.empty() && WriteInt(key, value);
  AfterWrite(written, pendingInts_, key);
}

void Store::SetString(std::string_view key, std::string_view value) {
  const auto it = strings_.find(key);
  if (it != strings_.end()) {
    if (it->second == value) return;
    it->second.assign(value);
  } else {
    strings_.emplace(std::string(key), std::string(value));
  }
  // In a batch, or while the file is out of reach, the change waits with the others held back.
  if ((batchDepth_ > 0 && db_) || (!db_ && reattach_)) {
    pendingStrings_.emplace(key);
    if (batchDepth_ == 0) MaybeReattach();
    return;
  }
  if (!db_) return;
  const bool written = pendingInts_.empty() && pendingStrings_.empty() && WriteString(key, value);
  AfterWrite(written, pendingStrings_, key);
}

// A write that could not go straight to the file joins the held-back ones, and all of them are retried
// together in one transaction, so the file never holds a later change without the earlier ones.
void Store::AfterWrite(bool written, KeySet& pending, std::string_view key) {
  if (written) return Committed();
  const bool retrying = !pendingInts_.empty() || !pendingStrings_.empty();
  pending.emplace(key);
  if (!retrying) {
    ReportWriteFailure();
    return;
  }
  FlushPending();
}

bool Store::WriteInt(std::string_view key, int32_t value) {
  BindText(upsertInt_, 1, key);
  sqlite3_bind_int(upsertInt_, 2, value);
  const int rc = sqlite3_step(upsertInt_);
  if (rc != SQLITE_DONE) lastError_ = Describe(db_, rc);
  sqlite3_reset(upsertInt_);
  sqlite3_clear_bindings(upsertInt_);
  return rc == SQLITE_DONE;
}

bool Store::WriteString(std::string_view key, std::string_view value) {
  BindText(upsertString_, 1, key);
  BindText(upsertString_, 2, value);
  const int rc = sqlite3_step(upsertString_);
  if (rc != SQLITE_DONE) lastError_ = Describe(db_, rc);
  sqlite3_reset(upsertString_);
  sqlite3_clear_bindings(upsertString_);
  return rc == SQLITE_DONE;
}

bool Store::FlushPending() {
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  bool ok = rc == SQLITE_OK;
  if (!ok) lastError_ = Describe(db_, rc);
  for (auto it = pendingInts_.begin(); ok && it != pendingInts_.end(); ++it) ok = WriteInt(*it, ints_.at(*it));
  for (auto it = pendingStrings_.begin(); ok && it != pendingStrings_.end(); ++it)
    ok = WriteString(*it, strings_.at(*it));
  if (ok) {
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    ok = rc == SQLITE_OK;
    if (!ok) lastError_ = Describe(db_, rc);
  }
  if (!ok) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    ReportWriteFailure();
    return false;
  }
  const size_t saved = pendingInts_.size() + pendingStrings_.size();
  pendingInts_.clear();
  pendingStrings_.clear();
  Committed();
  if (writeFailureReported_) {
    Say("store: writing to " + path_ + " again; saved " + std::to_string(saved) + " held-back changes");
    writeFailureReported_ = false;
  }
  return true;
}

void Store::ReportWriteFailure() {
  if (writeFailureReported_) return;
  writeFailureReported_ = true;
  Say("store: cannot write " + path_ + " (" + lastError_ +
            "); keeping changes in memory and retrying with each new write");
}

}  // namespace mud
