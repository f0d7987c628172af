#include "engine/store/store.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <sstream>

#include "engine/core/log.h"
#include "support/kill_harness.h"

namespace {
namespace fs = std::filesystem;
using mud::Log;
using mud::Store;

// ---------------------------------------------------------------------------------------------------------
// Fixtures

class TempDir {
public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "mudlark-store-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Names of the moved-aside main files in dir (their -wal/-shm companions are not listed).
std::vector<std::string> CorruptFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const bool companion = name.ends_with("-wal") || name.ends_with("-shm");
    if (name.starts_with("store.db.corrupt-") && !companion) names.push_back(name);
  }
  return names;
}

int CountLog(std::string_view needle) {
  const auto lines = Log::Recent();
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(needle) != l.npos; }));
}

// Builds a database by hand, as another program (or an older build) might have left it.
void MakeDatabase(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// ---------------------------------------------------------------------------------------------------------
// Values by key

struct KeyCase {
  const char* label;
  std::string key;
  int32_t intValue;
  std::string stringValue;
};

std::vector<KeyCase> KeyCases() {
  return {
      {"plain", "UnlockedSingleLevel", 3, "High"},
      {"largest", "TotalEarning", INT32_MAX, std::string(100000, 'x')},
      {"smallest", "Earning", INT32_MIN, ""},
      {"empty key", "", -1, "empty"},
      {"quotes are data", "x'); DROP TABLE ints; --", 7, "'; DROP TABLE strings; --"},
      {"utf-8", "Spielername \xe5\x90\x8d", 11, "Z\xc3\xbc"
                                                "rich"},
      {"embedded nul", std::string("a\0b", 3), 12, std::string("v\0w", 3)},
      {"prefix of the nul key", "a", 13, "not a\\0b"},
      {"bytes that are not utf-8", "raw", 14, "\xff\xfe\x80"},
  };
}

TEST(StoreValues, SurviveReopen) {
  TempDir dir;
  {
    auto store = Store::Open(dir.path());
    ASSERT_TRUE(store->IsPersistent());
    for (const auto& c : KeyCases()) {
      store->SetInt(c.key, c.intValue);
      store->SetString(c.key, c.stringValue);
    }
    // A view with no data behind it is still the empty key / empty value, not SQL NULL.
    store->SetInt(std::string_view{}, 21);
    store->SetString("null view value", std::string_view{});
    EXPECT_TRUE(store->IsPersistent());
  }
  auto store = Store::Open(dir.path());
  ASSERT_TRUE(store->IsPersistent());
  for (const auto& c : KeyCases()) {
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(store->HasInt(c.key));
    EXPECT_TRUE(store->HasString(c.key));
    if (!c.key.empty()) {  // "" was rewritten through a null view below
      EXPECT_EQ(store->GetInt(c.key), c.intValue);
    }
    EXPECT_EQ(store->GetString(c.key), c.stringValue);
  }
  EXPECT_EQ(store->GetInt(""), 21);
  EXPECT_TRUE(store->HasString("null view value"));
  EXPECT_EQ(store->GetString("null view value"), "");
}

TEST(StoreValues, MissingKeysAndSeparateKinds) {
  TempDir dir;
  {
    auto store = Store::Open(dir.path());
    // The garage reads "car-1" for the first car; a miss must not create the key.
    EXPECT_EQ(store->GetInt("car-1"), 0);
    EXPECT_EQ(store->GetString("PlayerName"), "");
    EXPECT_FALSE(store->HasInt("car-1"));
    EXPECT_FALSE(store->HasString("PlayerName"));

    store->SetInt("Quality", 2);
    store->SetString("Quality", "High");
    store->SetInt("Quality", 3);  // must not touch the string
    store->SetString("OnlyText", "Steering");
    store->SetInt("written zero", 0);  // equal to the missing value, but now written
    store->SetInt("Mode", 1);
    store->SetInt("Mode", 2);
    store->SetInt("Mode", 2);
  }
  for (const bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after reopen" : "fresh handle");
    auto store = Store::Open(dir.path());
    EXPECT_EQ(store->GetInt("Quality"), 3);
    EXPECT_EQ(store->GetString("Quality"), "High");
    EXPECT_EQ(store->GetInt("OnlyText"), 0);
    EXPECT_FALSE(store->HasInt("OnlyText"));
    EXPECT_TRUE(store->HasInt("written zero"));
    EXPECT_FALSE(store->HasString("written zero"));
    EXPECT_EQ(store->GetInt("Mode"), 2);
    EXPECT_FALSE(store->HasInt("car-1"));
  }
}

// Values of the wrong kind, as a hand-edited or foreign file may hold them: each reads as the missing value
// would, and each is logged once, naming its key, however often it is read.
struct WrongKindCase {
  const char* name;
  const char* sql;  // run on a store file the game made
  std::function<void(Store&)> read;
  const char* logged;
};
void PrintTo(const WrongKindCase& c, std::ostream* os) { *os << c.name; }

class StoreWrongKind : public testing::TestWithParam<WrongKindCase> {};

TEST_P(StoreWrongKind, ReadsAsTheDefaultAndIsLoggedOnceWithTheKey) {
  TempDir dir;
  Store::Open(dir.path())->SetInt("level", 2);
  MakeDatabase(dir / "store.db", GetParam().sql);
  Log::ClearRecent();
  auto store = Store::Open(dir.path());
  ASSERT_TRUE(store->IsPersistent());
  for (int i = 0; i < 3; ++i) GetParam().read(*store);
  EXPECT_EQ(CountLog(GetParam().logged), 1);
  EXPECT_EQ(store->GetInt("level"), 2) << "the rest of the file reads as before";
  EXPECT_TRUE(CorruptFiles(dir.path()).empty()) << "a wrong value is no damaged file";
}

const WrongKindCase kWrongKindCases[] = {
    {"TextForANumber", "INSERT INTO ints VALUES('TotalEarning', 'lots')",
     [](Store& s) { EXPECT_EQ(s.GetInt("TotalEarning"), 0); }, "store: TotalEarning holds 'lots'"},
    {"NotANumber", "INSERT INTO ints VALUES('sound', 'NaN')", [](Store& s) { EXPECT_EQ(s.GetInt("sound"), 0); },
     "store: sound holds 'NaN'"},
    {"Fraction", "INSERT INTO ints VALUES('Mode', 1.5)", [](Store& s) { EXPECT_EQ(s.GetInt("Mode"), 0); },
     "store: Mode holds '1.5'"},
    {"BytesForText", "INSERT INTO strings VALUES('PlayerName', x'416461')",
     [](Store& s) { EXPECT_EQ(s.GetString("PlayerName"), ""); }, "store: PlayerName holds"},
    {"NumberKeptWhereTextIsRead", "INSERT INTO ints VALUES('Quality', 2)",
     [](Store& s) { EXPECT_EQ(s.GetString("Quality"), ""); }, "store: Quality is kept as a number"},
    {"TextKeptWhereANumberIsRead", "INSERT INTO strings VALUES('UnlockedSingleLevel', '4')",
     [](Store& s) { EXPECT_EQ(s.GetInt("UnlockedSingleLevel"), 0); }, "store: UnlockedSingleLevel is kept as text"},
};

INSTANTIATE_TEST_SUITE_P(Values, StoreWrongKind, testing::ValuesIn(kWrongKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A relative directory that looks like a URI is a directory all the same.
TEST(StoreValues, DirectoryNamedLikeAUriIsAPath) {
  TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  {
    auto store = Store::Open("file:saves?mode=memory");
    store->SetInt("level", 5);
    EXPECT_TRUE(store->IsPersistent());
  }
  const bool onDisk = fs::exists(dir / "file:saves?mode=memory/store.db");
  const int32_t reread = Store::Open("file:saves?mode=memory")->GetInt("level");
  fs::current_path(before);
  EXPECT_TRUE(onDisk);
  EXPECT_EQ(reread, 5);
}

TEST(StoreValues, InMemoryStoreKeepsNothingOnDisk) {
  auto store = Store::InMemory();
  EXPECT_FALSE(store->IsPersistent());
  store->SetInt("level", 4);
  store->SetString("level", "four");
  EXPECT_EQ(store->GetInt("level"), 4);
  EXPECT_EQ(store->GetString("level"), "four");
  EXPECT_EQ(Store::InMemory()->GetInt("level"), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Damaged files

struct DamageCase {
  const char* name;
  std::function<void(const TempDir&)> make;  // leaves a store.db (and perhaps a -wal) in the directory
  bool movedAside;
  bool persistent;
};

std::string PseudoRandomBytes(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(rng() & 0xff);
  return bytes;
}

const DamageCase kDamageCases[] = {
    {"Garbage",
     [](const TempDir& dir) {
       WriteBytes(dir / "store.db", PseudoRandomBytes(8192, 1));
       WriteBytes(dir / "store.db-wal", PseudoRandomBytes(4096, 2));
     },
     true, true},
    {"TextFile", [](const TempDir& dir) { WriteBytes(dir / "store.db", "progress: level 3\n"); }, true, true},
    {"ForeignDatabase",
     [](const TempDir& dir) {
       MakeDatabase(dir / "store.db", "CREATE TABLE highscores(name TEXT, score INTEGER);"
                                      "INSERT INTO highscores VALUES('ada', 10);");
     },
     true, true},
    {"OurStampWrongTables",
     [](const TempDir& dir) {
       MakeDatabase(dir / "store.db", "CREATE TABLE ints(key TEXT, value INTEGER);"
                                      "CREATE TABLE strings(key TEXT, value TEXT);"
                                      "PRAGMA application_id = 1299539020; PRAGMA user_version = 1;");
     },
     true, true},
    {"DamagedPages",
     [](const TempDir& dir) {
       {
         auto store = Store::Open(dir.path());
         for (int i = 0; i < 300; ++i) {
           store->SetInt("key" + std::to_string(i), i);
           store->SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
         }
       }
       // Keep page 1 (header and table list) and scribble over the tables' root pages.
       std::string bytes = ReadBytes(dir / "store.db");
       ASSERT_GT(bytes.size(), 4u * 4096);
       std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\x5a');
       WriteBytes(dir / "store.db", bytes);
     },
     true, true},
    {"EmptyFile", [](const TempDir& dir) { WriteBytes(dir / "store.db", ""); }, false, true},
    {"NewerVersion",
     [](const TempDir& dir) {
       MakeDatabase(dir / "store.db",
                    "CREATE TABLE ints(key TEXT PRIMARY KEY, value INTEGER) WITHOUT ROWID;"
                    "CREATE TABLE strings(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;"
                    "INSERT INTO ints VALUES('key0', 5);"
                    "PRAGMA application_id = 1299539020; PRAGMA user_version = 2;");
     },
     false, false},
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class StoreDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(StoreDamage, DamagedFileIsMovedAsideAndStoreStartsFresh) {
  const DamageCase& c = GetParam();
  TempDir dir;
  c.make(dir);
  const std::string original = ReadBytes(dir / "store.db");
  const bool hadWal = fs::exists(dir / "store.db-wal");
  Log::ClearRecent();

  {
    auto store = Store::Open(dir.path());
    EXPECT_EQ(store->IsPersistent(), c.persistent);
    EXPECT_FALSE(store->HasInt("key0")) << "nothing is read from a file the store does not trust";
    store->SetInt("fresh", 1);
    EXPECT_EQ(store->GetInt("fresh"), 1);
  }

  const auto moved = CorruptFiles(dir.path());
  if (!c.movedAside) {
    EXPECT_TRUE(moved.empty());
    EXPECT_FALSE(Log::Contains("damaged"));
    if (!c.persistent) {
      EXPECT_TRUE(ReadBytes(dir / "store.db") == original) << "a file we cannot use is left alone";
    }
    return;
  }
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(ReadBytes(dir / moved[0]) == original) << "the damaged file is kept whole for inspection";
  if (hadWal) {
    EXPECT_TRUE(fs::exists(dir / (moved[0] + "-wal")));
  }
  EXPECT_EQ(CountLog("damaged"), 1);
  EXPECT_TRUE(Log::Contains(moved[0]));

  // The fresh file is a healthy store: it keeps what was written and is not moved again.
  auto reopened = Store::Open(dir.path());
  EXPECT_TRUE(reopened->IsPersistent());
  EXPECT_EQ(reopened->GetInt("fresh"), 1);
  EXPECT_FALSE(reopened->HasInt("key0"));
  EXPECT_EQ(CorruptFiles(dir.path()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, StoreDamage, testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------
// Places the store cannot write

// Both cases work as root, where permission bits block nothing.
struct BlockedCase {
  const char* name;
  std::function<std::string(const TempDir&)> prepare;  // returns the directory to open
  const char* logged;
};

const BlockedCase kBlockedCases[] = {
    {"ParentIsAFile",
     [](const TempDir& dir) {
       WriteBytes(dir / "blocker", "a file, not a directory");
       return dir / "blocker/data";
     },
     "store: cannot create"},
    {"StoreIsADirectory",
     [](const TempDir& dir) {
       fs::create_directories(dir / "data/store.db");
       return dir / "data";
     },
     "store: cannot write"},
};

class StoreBlocked : public testing::TestWithParam<BlockedCase> {};

TEST_P(StoreBlocked, RunsInMemoryWithOneLogLine) {
  TempDir dir;
  const std::string dataDir = GetParam().prepare(dir);
  Log::ClearRecent();
  auto store = Store::Open(dataDir);
  EXPECT_FALSE(store->IsPersistent());
  for (int i = 1; i <= 5; ++i) {
    store->SetInt("level", i);
    store->SetString("PlayerName", "Ada" + std::to_string(i));
  }
  EXPECT_EQ(store->GetInt("level"), 5);
  EXPECT_EQ(store->GetString("PlayerName"), "Ada5");
  EXPECT_EQ(CountLog("store:"), 1) << "one line when the store is opened, none per write";
  EXPECT_EQ(CountLog(GetParam().logged), 1);
  if (fs::is_directory(dataDir)) {
    EXPECT_TRUE(CorruptFiles(dataDir).empty()) << "nothing there is damaged";
  }
}

INSTANTIATE_TEST_SUITE_P(Locations, StoreBlocked, testing::ValuesIn(kBlockedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Read-only places need permission bits that bite. As root they do not, so the check runs in a child that
// first drops to the unprivileged "nobody" user; when even that is impossible the test says so and skips.
struct ChildReport {
  int skipped = 1;
  char skipReason[160] = "child did not report";
  int persistent = -1;
  int32_t keptRead = -1;
  int32_t afterWrite = -1;
  int storeLogLines = -1;
};

constexpr uid_t kNobody = 65534;

ChildReport RunUnprivileged(const std::function<const char*()>& cannotWrite,
                            const std::function<void(ChildReport&)>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    ChildReport report;
    auto skip = [&](const char* why) {
      std::snprintf(report.skipReason, sizeof report.skipReason, "%s", why);
      (void)!write(fds[1], &report, sizeof report);
      _exit(0);
    };
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
      skip("running as root and cannot drop to an unprivileged user");
    if (const char* why = cannotWrite()) skip(why);
    Log::SetQuiet(true);
    Log::ClearRecent();
    body(report);
    report.skipped = 0;
    (void)!write(fds[1], &report, sizeof report);
    _exit(0);
  }
  close(fds[1]);
  ChildReport report;
  if (pid < 0 || read(fds[0], &report, sizeof report) != static_cast<ssize_t>(sizeof report))
    std::snprintf(report.skipReason, sizeof report.skipReason, "child failed");
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return report;
}

struct ReadOnlyCase {
  const char* name;
  // Makes the existing store in dir read-only for the child (as root: for nobody).
  std::function<void(const std::string& dir)> protect;
  // Null when the child really cannot write there; otherwise why the test cannot run.
  std::function<const char*(const std::string& dir)> cannotWrite;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"ReadOnlyDirectory",
     [](const std::string& dir) { chmod(dir.c_str(), geteuid() == 0 ? 0755 : 0555); },
     [](const std::string& dir) -> const char* {
       if (access(dir.c_str(), R_OK | X_OK) != 0) return "the test directory is not reachable";
       const std::string probe = dir + "/probe";
       const int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
       if (fd < 0) return nullptr;
       close(fd);
       unlink(probe.c_str());
       return "permission bits do not stop this user from writing";
     }},
    {"ReadOnlyFile",
     [](const std::string& dir) {
       if (geteuid() == 0) {
         (void)!chown(dir.c_str(), kNobody, kNobody);  // the directory is writable, the file is root's
         chmod((dir + "/store.db").c_str(), 0644);
       } else {
         chmod((dir + "/store.db").c_str(), 0444);
       }
     },
     [](const std::string& dir) -> const char* {
       if (access(dir.c_str(), R_OK | X_OK) != 0) return "the test directory is not reachable";
       const int fd = open((dir + "/store.db").c_str(), O_WRONLY);
       if (fd < 0) return nullptr;
       close(fd);
       return "permission bits do not stop this user from writing";
     }},
};

class StoreReadOnly : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(StoreReadOnly, KeepsSavedValuesAndRunsInMemory) {
  TempDir base;
  chmod(base.path().c_str(), 0755);  // so an unprivileged child can reach it
  const std::string dir = base / "data";
  {
    auto store = Store::Open(dir);
    store->SetInt("kept", 42);
    store->SetString("PlayerName", "Ada");
  }
  GetParam().protect(dir);
  const ChildReport report = RunUnprivileged([&] { return GetParam().cannotWrite(dir); },
                                             [&](ChildReport& r) {
                                               auto store = Store::Open(dir);
                                               r.persistent = store->IsPersistent();
                                               r.keptRead = store->GetInt("kept");
                                               for (int i = 0; i < 5; ++i) store->SetInt("kept", 7 + i);
                                               store->SetString("PlayerName", "Bob");
                                               r.afterWrite = store->GetInt("kept");
                                               r.storeLogLines = CountLog("store:");
                                             });
  chmod(dir.c_str(), 0755);
  chmod((dir + "/store.db").c_str(), 0644);
  if (report.skipped) GTEST_SKIP() << report.skipReason;

  EXPECT_EQ(report.persistent, 0);
  EXPECT_EQ(report.keptRead, 42) << "the saved progress is still shown";
  EXPECT_EQ(report.afterWrite, 11);
  EXPECT_EQ(report.storeLogLines, 1) << "one line when the store is opened, none per write";

  auto store = Store::Open(dir);
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_EQ(store->GetInt("kept"), 42);
  EXPECT_EQ(store->GetString("PlayerName"), "Ada");
  EXPECT_TRUE(CorruptFiles(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Locations, StoreReadOnly, testing::ValuesIn(kReadOnlyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// While alive, every write to a regular file fails as it would on a full disk (EFBIG through the file
// size limit, which binds root too).
class FileWritesRefused {
public:
  FileWritesRefused() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~FileWritesRefused() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

private:
  rlimit saved_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST(StoreDiskFull, HoldsChangesInMemoryAndSavesThemWhenTheDiskRecovers) {
  TempDir dir;
  auto store = Store::Open(dir.path());
  store->SetInt("TotalEarning", 100);
  ASSERT_TRUE(store->IsPersistent());
  Log::ClearRecent();

  bool persistentWhileFull = true;
  int32_t earningWhileFull = 0, levelWhileFull = 0;
  {
    // No gtest output inside: stdout may be a file too.
    FileWritesRefused full;
    store->SetInt("TotalEarning", 900);
    store->SetString("PlayerName", std::string(200000, 'n'));
    store->SetInt("level", 3);
    store->SetInt("TotalEarning", 1200);
    persistentWhileFull = store->IsPersistent();
    earningWhileFull = store->GetInt("TotalEarning");
    levelWhileFull = store->GetInt("level");
  }
  EXPECT_FALSE(persistentWhileFull);
  EXPECT_EQ(earningWhileFull, 1200);
  EXPECT_EQ(levelWhileFull, 3);
  EXPECT_EQ(CountLog("store: cannot write"), 1) << "one line for the failure, none per write";

  store->SetInt("car0", 1);  // the disk has room again: everything held back goes with this write
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_EQ(CountLog("again"), 1);
  store.reset();

  auto reopened = Store::Open(dir.path());
  EXPECT_TRUE(reopened->IsPersistent());
  EXPECT_EQ(reopened->GetInt("TotalEarning"), 1200);
  EXPECT_EQ(reopened->GetInt("level"), 3);
  EXPECT_EQ(reopened->GetInt("car0"), 1);
  EXPECT_EQ(reopened->GetString("PlayerName").size(), 200000u);
  EXPECT_TRUE(CorruptFiles(dir.path()).empty());
}

TEST(StoreDiskFull, HeldBackChangesAreSavedOnClose) {
  TempDir dir;
  {
    auto store = Store::Open(dir.path());
    {
      FileWritesRefused full;
      store->SetInt("UnlockedSingleLevel", 4);
    }
  }  // closing retries once more
  EXPECT_EQ(Store::Open(dir.path())->GetInt("UnlockedSingleLevel"), 4);
}


// Changes the disk never took, still held when the store closes (the game quits on a full disk): tried one
// last time, then said, with their number and the file, rather than dropped without a word.
struct HeldAtCloseCase {
  const char* name;
  bool fullFromTheStart;  // else the disk fills while the game runs
};
void PrintTo(const HeldAtCloseCase& c, std::ostream* os) { *os << c.name; }

class StoreHeldAtClose : public testing::TestWithParam<HeldAtCloseCase> {};

TEST_P(StoreHeldAtClose, LostChangesAreCountedInTheLog) {
  TempDir dir;
  if (!GetParam().fullFromTheStart) Store::Open(dir.path())->SetInt("TotalEarning", 100);
  Log::ClearRecent();
  {
    FileWritesRefused full;
    auto store = Store::Open(dir.path());
    store->SetInt("TotalEarning", 900);
    store->SetString("PlayerName", "Ada");
    store->SetInt("level", 3);
    store->SetInt("level", 4);  // one key, one change to lose
    store.reset();
  }
  EXPECT_EQ(CountLog("store: 3 changes could not be saved to " + (dir / "store.db")), 1);
  auto reopened = Store::Open(dir.path());
  EXPECT_EQ(reopened->GetInt("TotalEarning"), GetParam().fullFromTheStart ? 0 : 100) << "nothing half-saved";
  EXPECT_EQ(reopened->GetInt("level"), 0);
}

INSTANTIATE_TEST_SUITE_P(Disks, StoreHeldAtClose,
                         testing::Values(HeldAtCloseCase{"FullWhileRunning", false},
                                         HeldAtCloseCase{"FullFromTheStart", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A full disk at start: the file cannot take the write-ahead index, yet the progress in it (commits still
// in the log after a crash included) stays visible, and changes reach the file once there is room.
TEST(StoreDiskFull, AtStartProgressStaysVisibleAndIsSavedWhenThereIsRoom) {
  TempDir dir;
  // A writer that dies without closing leaves its last commits in store.db-wal.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    Log::SetQuiet(true);
    auto store = Store::Open(dir.path());
    store->SetInt("TotalEarning", 4242);
    store->SetString("PlayerName", "Ada");
    _exit(store->IsPersistent() ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(dir / "store.db-wal"));
  fs::remove(dir / "store.db-shm");

  Log::ClearRecent();
  std::unique_ptr<Store> store;
  int32_t seen = 0;
  bool persistentWhileFull = true;
  {
    FileWritesRefused full;
    store = Store::Open(dir.path());
    seen = store->GetInt("TotalEarning");
    persistentWhileFull = store->IsPersistent();
    store->SetInt("TotalEarning", 5000);
  }
  EXPECT_EQ(seen, 4242) << "the saved coins are shown, not an empty store";
  EXPECT_EQ(store->GetString("PlayerName"), "Ada");
  EXPECT_FALSE(persistentWhileFull);
  EXPECT_EQ(CountLog("store:"), 1);
  EXPECT_EQ(CountLog("using its saved values"), 1);

  // Room again: a later write (the file is tried again every couple of seconds) saves what was held back.
  usleep(2100 * 1000);
  store->SetInt("level", 2);
  EXPECT_TRUE(store->IsPersistent());
  store.reset();
  auto reopened = Store::Open(dir.path());
  EXPECT_EQ(reopened->GetInt("TotalEarning"), 5000);
  EXPECT_EQ(reopened->GetInt("level"), 2);
  EXPECT_EQ(reopened->GetString("PlayerName"), "Ada");
  EXPECT_TRUE(CorruptFiles(dir.path()).empty());
}

// ---------------------------------------------------------------------------------------------------------
// Names that hold something else than a file

// Each would block the game forever (a FIFO with no writer) or feed it endless bytes (a device).
struct NotAFileCase {
  const char* name;
  const char* entry;  // under the data directory
  bool fifo;          // else a link to /dev/zero
};

const NotAFileCase kNotAFileCases[] = {
    {"FifoAsStore", "store.db", true},
    {"FifoAsLog", "store.db-wal", true},
    {"DeviceAsStore", "store.db", false},
    {"DeviceAsIndex", "store.db-shm", false},
};

class StoreNotAFile : public testing::TestWithParam<NotAFileCase> {};

TEST_P(StoreNotAFile, IsLeftAloneAndTheGameRunsInMemory) {
  TempDir dir;
  const std::string entry = dir / GetParam().entry;
  if (GetParam().fifo) {
    ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
  } else {
    ASSERT_EQ(symlink("/dev/zero", entry.c_str()), 0);
  }
  if (std::string(GetParam().entry) != "store.db") {
    auto store = Store::Open(dir / "first");  // a real store beside it would only hide the case
  }
  Log::ClearRecent();
  auto opening = std::async(std::launch::async, [&] { return Store::Open(dir.path()); });
  if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let the stuck open go, so the test can report instead of hanging.
    const int fd = open(entry.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    FAIL() << "opening the store blocked on " << GetParam().entry;
  }
  auto store = opening.get();
  EXPECT_FALSE(store->IsPersistent());
  store->SetInt("level", 3);
  EXPECT_EQ(store->GetInt("level"), 3);
  EXPECT_EQ(CountLog("store: cannot write"), 1);
  EXPECT_EQ(CountLog(GetParam().fifo ? "is a FIFO" : "is a device"), 1);
  EXPECT_TRUE(CorruptFiles(dir.path()).empty()) << "nothing was moved aside: it is not our file";
  struct stat st {};
  ASSERT_EQ(lstat(entry.c_str(), &st), 0);
  EXPECT_TRUE(GetParam().fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)) << "left as it was";
}

INSTANTIATE_TEST_SUITE_P(Entries, StoreNotAFile, testing::ValuesIn(kNotAFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreFile, ZeroLengthFileIsSaidAndStartsFresh) {
  TempDir dir;
  WriteBytes(dir / "store.db", "");
  Log::ClearRecent();
  auto store = Store::Open(dir.path());
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_EQ(CountLog("is empty (0 bytes); starting with fresh progress"), 1);
  store->SetInt("level", 2);
  store.reset();
  EXPECT_EQ(Store::Open(dir.path())->GetInt("level"), 2);
}

// ---------------------------------------------------------------------------------------------------------
// Batches

// What the file holds at each commit, as a crash right after that commit would leave it.
std::vector<std::pair<int32_t, int32_t>> CommitsOf(const std::function<void(Store&)>& writes) {
  TempDir dir;
  std::vector<std::pair<int32_t, int32_t>> seen;
  auto store = Store::Open(dir.path());
  store->SetInt("TotalEarning", 1000);
  store->SetCommitObserver([&] {
    sqlite3* db = nullptr;
    sqlite3_open_v2((dir / "store.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    int32_t values[2] = {0, 0};
    const char* keys[2] = {"Earning", "TotalEarning"};
    for (int i = 0; i < 2; ++i) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "SELECT value FROM ints WHERE key = ?1", -1, &stmt, nullptr);
      sqlite3_bind_text(stmt, 1, keys[i], -1, SQLITE_STATIC);
      if (sqlite3_step(stmt) == SQLITE_ROW) values[i] = sqlite3_column_int(stmt, 0);
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    seen.emplace_back(values[0], values[1]);
  });
  writes(*store);
  EXPECT_EQ(store->GetInt("TotalEarning"), 1900) << "writes read back at once, in a batch too";
  return seen;
}

TEST(StoreBatch, WritesReachTheFileTogether) {
  const auto payout = [](Store& store) {
    store.SetInt("Earning", 900);
    store.SetInt("TotalEarning", store.GetInt("TotalEarning") + store.GetInt("Earning"));
  };
  const auto apart = CommitsOf(payout);
  ASSERT_EQ(apart.size(), 2u) << "one commit per write outside a batch";
  EXPECT_EQ(apart[0], std::make_pair(900, 1000)) << "the moment a crash would lose the coins";

  const auto together = CommitsOf([&](Store& store) {
    Store::Batch batch(store);
    {
      Store::Batch inner(store);  // nested: only the outermost batch commits
      payout(store);
    }
    store.SetInt("level", 4);
  });
  ASSERT_EQ(together.size(), 1u);
  EXPECT_EQ(together[0], std::make_pair(900, 1900));
}

// ---------------------------------------------------------------------------------------------------------
// Killed mid-write

constexpr int kKills = 60;
const std::string kPadding(1500, '.');  // makes the log grow so some kills land during checkpoints

// The writer: counts up from what the store holds and acknowledges each value once both writes returned.
[[noreturn]] void CountForever(const std::string& dir, int ackFd) {
  Log::SetQuiet(true);
  auto store = Store::Open(dir);
  if (!store->IsPersistent()) _exit(3);
  for (int32_t value = store->GetInt("counter") + 1;; ++value) {
    store->SetInt("counter", value);
    store->SetString("counterText", kPadding + std::to_string(value));
    if (!store->IsPersistent()) _exit(4);
    if (write(ackFd, &value, sizeof value) != sizeof value) _exit(5);
  }
}

// Each round's acknowledgements may only hold the promises the harness describes (tests/support/kill_harness.h).
TEST(StoreKill, AcknowledgedWritesSurviveSigkill) {
  TempDir dir;
  mud::test::KillPlan plan;
  plan.rounds = kKills;
  plan.maxDelayUs = 12000;
  plan.duringOpenShare = 0.2;  // some kills land while the writer opens or recovers
  plan.seedVariable = "MUDLARK_STORE_KILL_SEED";
  plan.defaultSeed = 20261224u;

  int32_t lastAck = 0, textBefore = 0;
  mud::test::RunKillRounds(plan, [&](int ackFd) { CountForever(dir.path(), ackFd); }, [&](const mud::test::KillRound& r) {
    const int32_t before = lastAck;
    for (int32_t value : r.acks) lastAck = std::max(lastAck, value);
    auto store = Store::Open(dir.path());
    ASSERT_TRUE(store->IsPersistent());
    ASSERT_TRUE(CorruptFiles(dir.path()).empty()) << "a kill left a file that would not open";
    const int32_t stored = store->GetInt("counter");
    // Acknowledged means both writes returned; the writer may have landed one more it could not report.
    ASSERT_GE(stored, lastAck);
    ASSERT_LE(stored, lastAck + 1);
    if (r.waited) {
      ASSERT_GT(stored, before) << "a write acknowledged in this round survived";
    }
    const std::string text = store->GetString("counterText");
    int32_t textValue = 0;
    if (text.empty()) {
      EXPECT_LE(stored, 1);
    } else {
      ASSERT_TRUE(text.starts_with(kPadding));
      textValue = std::stoi(text.substr(kPadding.size()));
      // The text follows its number, or it is the one the round began with: a writer killed between its
      // first number and that number's text leaves the text of the round before.
      EXPECT_TRUE(textValue == stored || textValue == stored - 1 || textValue == textBefore)
          << textValue << " beside " << stored << " (the round began with " << textBefore << ")";
    }
    textBefore = textValue;
    lastAck = stored;
  });
}

}  // namespace
