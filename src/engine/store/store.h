// The persistent key-value store: 32-bit integers and strings by key, kept in <dir>/store.db (SQLite, WAL).
// Reads are served from memory; a write is on disk when the call returns, or, inside a Batch, together
// with the batch's other writes when it ends. Field failures (a damaged file, a read-only or full disk) are
// logged once and the store carries on in memory, trying the file again; nothing is thrown to callers.
// Depends on engine/core only; SQLite stays out of this header. Main thread only, one process per
// directory (the app holds a DataDirLock): reads come from this process's memory.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

struct sqlite3;
struct sqlite3_stmt;

namespace mud {

class Store {
public:
  // Opens or creates <dir>/store.db, creating dir if needed. Never fails: a damaged file is moved aside to
  // store.db.corrupt-<time> and a fresh one started; an unusable location leaves a store that lives in memory.
  static std::unique_ptr<Store> Open(const std::string& dir);
  // A store that keeps nothing on disk (tests, tools).
  static std::unique_ptr<Store> InMemory();

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A key that was never written reads 0 / "". Integers and strings are separate: one key can hold both.
  // A key read as one kind but kept only as the other, and a stored value of the wrong kind (text where a
  // whole number belongs, as a hand-edited file may hold), read as missing and are logged once each.
  int32_t GetInt(std::string_view key) const;
  std::string GetString(std::string_view key) const;
  void SetInt(std::string_view key, int32_t value);
  void SetString(std::string_view key, std::string_view value);

  // For tools and automation only; the game never asks whether a key exists.
  bool HasInt(std::string_view key) const;
  bool HasString(std::string_view key) const;

  // True while the store is backed by its file and every write so far has reached it.
  bool IsPersistent() const;

  // Writes made while a Batch lives reach the file in one transaction when the outermost batch ends: all
  // of them or, if the process dies first, none (a race's payout never lands half). They read back at once.
  class Batch {
  public:
    explicit Batch(Store& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

  private:
    Store& store_;
  };

  // Called after each transaction has reached the file (tests and tools: a kill test stops the process
  // right there to see what a crash at that moment would leave).
  void SetCommitObserver(std::function<void()> observer) { commitObserver_ = std::move(observer); }

private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  template <typename V>
  using KeyMap = std::unordered_map<std::string, V, KeyHash, std::equal_to<>>;
  using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;
  enum class Attach { kOk, kDamaged, kUnavailable, kNewer, kNotAFile };

  Store() = default;
  Attach AttachFile(const std::string& path, std::string& reason);
  bool LoadReadOnly(const std::string& path);
  // Fills the cache from the tables; SQLITE_OK or the failing result code.
  int LoadRows(sqlite3* db);
  void Detach();
  bool WriteInt(std::string_view key, int32_t value);
  bool WriteString(std::string_view key, std::string_view value);
  void AfterWrite(bool written, KeySet& pending, std::string_view key);
  bool FlushPending();
  void ReportWriteFailure();
  // While the file could not be opened for writing: another try now and then, keeping what is in memory.
  void MaybeReattach();
  void Committed();

  KeyMap<int32_t> ints_;
  KeyMap<std::string> strings_;
  // Keys whose cached value has not reached the file yet (after a failed write); retried on the next write.
  KeySet pendingInts_;
  KeySet pendingStrings_;
  bool writeFailureReported_ = false;
  // Keys already logged for being read as the kind they are not kept as ("i:" or "s:" + key).
  mutable KeySet kindReported_;
  int batchDepth_ = 0;
  // Set when the file could not be opened for writing at start (a full disk, a read-only place): writes
  // are held back like failed ones and the file is tried again.
  bool reattach_ = false;
  double lastAttachAttempt_ = 0;
  std::function<void()> commitObserver_;

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsertInt_ = nullptr;
  sqlite3_stmt* upsertString_ = nullptr;
  std::string lastError_;
};

}  // namespace mud
