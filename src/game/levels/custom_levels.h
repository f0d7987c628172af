// The player's own levels: the files in levels/ of the data directory, each raced as the scene "Custom " +
// its name without ".json", and the day's generated track. This lists the folder (bounded: how many files,
// how long a name, how big a file), says which names can be levels, fingerprints each file's bytes so a
// verdict about it holds until the file changes, and names the daily track of a date.
// Standard library and POSIX only: no engine, no JSON.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace game::levels {

// Files listed at most; the rest of a crowded folder is counted, not read.
inline constexpr size_t kMaxCustomLevels = 200;
// A custom level's id is its file name without ".json": 1 to 40 letters, digits, blanks, '-' or '_', not
// starting or ending with a blank. It names the scene and keys the level's records.
inline constexpr size_t kMaxCustomIdCharacters = 40;
bool IsCustomLevelId(std::string_view id);
// What a file must be called, for a message: "use 1 to 40 letters, digits, blanks, - or _".
std::string CustomIdRule();

std::string CustomLevelPath(const std::string& dir, std::string_view id);  // dir/id.json

struct CustomLevelFile {
  std::string id;           // the file's name without ".json" (empty when the name cannot be an id)
  std::string fileName;     // as found in the folder
  std::string path;
  uint64_t fingerprint = 0;  // FNV-1a of its bytes; 0 when they could not be read
  std::string problem;       // set when it cannot be a level whatever it holds: its name, its kind, its size
};

struct CustomLevelListing {
  std::vector<CustomLevelFile> files;  // sorted by file name
  size_t notListed = 0;                // .json files past kMaxCustomLevels
};

// What a listing remembers of the files it read: a file whose size and time of change are as they were is
// not read again (a folder of large files is then listed as often as the menus like).
struct FingerprintCache {
  struct Entry {
    uintmax_t size = 0;
    std::filesystem::file_time_type changed;
    uint64_t fingerprint = 0;
    std::string problem;
  };
  std::map<std::string, Entry> byPath;
};

// Every "*.json" in `dir` (hidden files, such as one being written, are left out). A missing folder lists
// nothing. Reads each listed file once, up to the level file cap, for its fingerprint (not at all when
// `cache` knows it unchanged).
CustomLevelListing ListCustomLevels(const std::string& dir, FingerprintCache* cache = nullptr);

// FNV-1a over bytes: how a file's verdict is remembered.
uint64_t FingerprintBytes(std::string_view bytes);

// ---- the daily track ------------------------------------------------------------------------------------

struct LocalDate {
  int year = 2000, month = 1, day = 1;
  bool operator==(const LocalDate&) const = default;
};
LocalDate Today();                          // the local date
LocalDate DayBefore(LocalDate date);
std::string DateText(LocalDate date);       // "2025-03-07"
bool ParseDate(std::string_view text, LocalDate& out);  // "YYYY-MM-DD", a real day
uint64_t DailySeed(LocalDate date);         // 20250307: the same for every player on that day
std::string DailyLevelId(LocalDate date);   // "daily-2025-03-07": the id its records keep as a custom level

}  // namespace game::levels
