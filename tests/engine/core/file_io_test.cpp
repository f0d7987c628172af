// Opening files only when they are regular files, reading at most a cap, and the log file that rotates.
#include "engine/core/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "engine/core/log.h"

namespace mud {
namespace {

namespace fs = std::filesystem;

// A fresh temporary directory per test, removed with its contents when the test ends. Joining with
// `/` gives a path string and creates nothing.
class Dir {
public:
  Dir() {
    std::string pattern = (fs::temp_directory_path() / "mudlark-files-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer, and the name is
    // taken over once the directory exists.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  // Removes symbolic links themselves without following them, so the links to devices made below
  // leave their targets untouched.
  ~Dir() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Runs `open` on a thread; a call that blocks fails the test instead of hanging it, and the FIFO it waits
// on is then opened from here so the thread can finish.
template <class F>
auto WithoutBlocking(F open, const std::string& fifo) {
  // The async policy is needed: a deferred call would not start until get(), and the timed wait
  // could not catch it blocking.
  auto result = std::async(std::launch::async, open);
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "blocked on " << fifo;
    std::ofstream release(fifo);
  }
  return result.get();
}

TEST(ReadRegularFile, ReadsFilesAndRefusesEverythingElse) {
  Dir dir;
  std::ofstream(dir / "level.json") << "{\"a\": 1}";
  std::ofstream(dir / "big.json") << std::string(2049, 'x');
  // Exactly at the cap and still accepted, while big.json, one byte longer, is refused.
  std::ofstream(dir / "exact.json") << std::string(2048, 'x');
  // No writer ever opens this FIFO, so a plain blocking open for reading would wait on it without
  // end.
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  // An endless source behind a link: the kind of file has to be judged by the link's target, and
  // before reading until the end.
  ASSERT_EQ(symlink("/dev/zero", (dir / "zero.json").c_str()), 0);
  ASSERT_EQ(symlink((dir / "level.json").c_str(), (dir / "link.json").c_str()), 0);
  fs::create_directories(dir / "folder.json");
  struct Case {
    const char* name;
    bool ok;
    const char* error;
  };
  const Case cases[] = {
      {"level.json", true, ""},         {"link.json", true, ""},  // packagers may link assets
      {"exact.json", true, ""},         {"big.json", false, "larger than 2048 bytes"},
      {"fifo.json", false, "a FIFO"},   {"zero.json", false, "a device"},
      {"folder.json", false, "a directory"}, {"missing.json", false, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileText read = WithoutBlocking([&] { return ReadRegularFile(dir / c.name, 2048); }, dir / c.name);
    EXPECT_EQ(read.ok, c.ok);
    EXPECT_EQ(read.error, c.error);
  }
  EXPECT_EQ(ReadRegularFile(dir / "level.json", 2048).text, "{\"a\": 1}");
}

TEST(OpenRegularForAppend, RefusesFifosAndDevices) {
  Dir dir;
  ASSERT_EQ(mkfifo((dir / "events.jsonl").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", (dir / "mudlark.log").c_str()), 0);
  for (const char* name : {"events.jsonl", "mudlark.log"}) {
    std::string error;
    std::FILE* file = WithoutBlocking([&] { return OpenRegularForAppend(dir / name, error); }, dir / name);
    EXPECT_EQ(file, nullptr) << name;
    // Reached with a file when the check above has failed; closing it keeps the failure from
    // leaking the handle.
    if (file) std::fclose(file);
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  std::FILE* fresh = OpenRegularForAppend(dir / "new.log", error);
  ASSERT_NE(fresh, nullptr) << error;
  std::fclose(fresh);
  struct stat st {};
  ASSERT_EQ(stat((dir / "new.log").c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a log may hold names; only its owner reads it";
}

TEST(RotatingFile, NeverOutgrowsItsCapAndKeepsOneOlderGeneration) {
  Dir dir;
  const std::string path = dir / "mudlark.log";
  std::ofstream(path) << std::string(5000, 'o') << "\n";  // an old run's log already past the cap
  RotatingFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, 4096, error)) << error;
  EXPECT_EQ(fs::file_size(path + ".1"), 5001u) << "rotated when opened";
  // Each write is 100 bytes, 10000 in all, more than two files of 4096 can hold. The log must
  // therefore rotate more than once, which also pushes out the oversized 5001-byte generation
  // before the size checks below.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(file.Write(std::string(99, 'a' + i % 26) + "\n"));
  // Closed first so that the sizes and the last line are read from finished files.
  file.Close();
  EXPECT_LE(fs::file_size(path), 4096u);
  EXPECT_LE(fs::file_size(path + ".1"), 4096u);
  EXPECT_FALSE(fs::exists(path + ".2"));
  std::ifstream in(path);
  std::string last;
  for (std::string line; std::getline(in, line);) last = line;
  EXPECT_EQ(last, std::string(99, 'a' + 99 % 26)) << "the newest lines are in the current file";
}

// A file whose last line was cut off (a crash mid-write, a failed append): the next line starts on a line of
// its own, so the torn piece never swallows it.
TEST(RotatingFile, ATornLastLineIsEndedBeforeTheNextOne) {
  Dir dir;
  const std::string path = dir / "events.jsonl";
  struct Case {
    const char* name;
    std::string before;
    std::string expected;
  };
  const Case cases[] = {
      {"torn", "first\nsecond, cut sh", "first\nsecond, cut sh\nnext\n"},
      {"whole", "first\n", "first\nnext\n"},
      {"empty", "", "next\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
    RotatingFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, 4096, error)) << error;
    ASSERT_TRUE(file.Write("next\n"));
    file.Close();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.expected);
  }
}

// A rotation that cannot be done (something that is no file sits under the older generation's name) is said
// once, and the file still never passes its cap: it starts afresh instead.
TEST(RotatingFile, ARotationThatFailsIsSaidAndTheCapHolds) {
  Dir dir;
  const std::string path = dir / "events.jsonl";
  fs::create_directory(path + ".1");
  RotatingFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, 1000, error)) << error;
  int problems = 0;
  std::string problem;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(file.Write(std::string(49, 'a' + i % 26) + "\n"));
    EXPECT_LE(fs::file_size(path), 1000u) << "after line " << i;
    if (std::string p = file.TakeProblem(); !p.empty()) {
      ++problems;
      problem = p;
    }
  }
  EXPECT_EQ(problems, 1) << "said once, not at every rotation";
  EXPECT_NE(problem.find(path + ".1"), std::string::npos) << problem;
  EXPECT_TRUE(fs::is_directory(path + ".1")) << "what was in the way is left alone";
  file.Close();
  std::ifstream in(path);
  std::string last;
  for (std::string line; std::getline(in, line);) last = line;
  EXPECT_EQ(last, std::string(49, 'a' + 99 % 26)) << "the newest lines are kept";
}

// What the log writes can never drive a terminal: controls and broken UTF-8 come out as \xNN, text stays.
// A file written atomically is the old one or the new one, whole: the temporary beside it never stays, and
// a place it cannot be written leaves nothing there.
TEST(WriteFileAtomically, ReplacesAFileWholeOrLeavesItAlone) {
  Dir dir;
  const std::string path = dir / "level.json";
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "first", error)) << error;
  ASSERT_TRUE(WriteFileAtomically(path, "second, longer", error)) << error;
  EXPECT_EQ(ReadRegularFile(path, 100).text, "second, longer");
  EXPECT_FALSE(fs::exists(dir / ".level.json.tmp"));
  EXPECT_FALSE(WriteFileAtomically(dir / "no-folder/level.json", "x", error));
  EXPECT_NE(error.find("no-folder"), std::string::npos) << error;
  fs::create_directories(dir / "folder.json");
  EXPECT_FALSE(WriteFileAtomically(dir / "folder.json", "x", error)) << "a folder is not replaced";
  EXPECT_FALSE(fs::exists(dir / ".folder.json.tmp"));
  EXPECT_TRUE(fs::is_directory(dir / "folder.json"));
}

// What the log writes can never drive a terminal: controls and broken UTF-8 come out as \xNN, text stays.
TEST(LogText, ControlBytesAreWrittenAsEscapes) {
  struct Case {
    std::string raw, shown;
  };
  // Well-formed UTF-8 isn't enough to pass: \xc2\x9b is a valid sequence but encodes a control
  // character. Its literal is split so that "31" isn't read as part of the hex escape, and the
  // last string states its length of 9 because it contains a NUL.
  const Case cases[] = {
      {"plain text, tabs\tkept", "plain text, tabs\tkept"},
      {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
      {"Z\xc3\xbcrich \xe5\x90\x8d", "Z\xc3\xbcrich \xe5\x90\x8d"},
      {"cut \xc3", "cut \\xc3"},
      {"C1 \xc2\x9b" "31m", "C1 \\xc2\\x9b31m"},
      {"del \x7f", "del \\x7f"},
      {std::string("nul \0 end", 9), "nul \\x00 end"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.raw), c.shown);

  Log::SetQuiet(true);
  // Drops lines logged earlier in the process, so the count of two below is exact.
  Log::ClearRecent();
  Log::Line("script.mud:1: unknown command '\x1b[31mred'\nsecond line");
  Log::SetQuiet(false);
  const auto lines = Log::Recent();
  ASSERT_EQ(lines.size(), 2u) << "a newline starts a new log line";
  EXPECT_EQ(lines[0], "script.mud:1: unknown command '\\x1b[31mred'");
  EXPECT_EQ(lines[1], "second line");
}

}  // namespace
}  // namespace mud
