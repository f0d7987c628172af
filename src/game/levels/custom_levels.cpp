/*
 * Turns a folder into a bounded, name-ordered list of level files with fingerprints, and does the
 * calendar arithmetic behind the daily track. A listing filters and sorts the entries, cuts them
 * to the limit, describes each one and then prunes the caller's cache. Bad names and unreadable
 * files stay in the list with a problem text, while a folder that cannot be opened gives an empty
 * list. The only state kept between calls is that cache, which is not locked.
 */
#include "game/levels/custom_levels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/file_io.h"
#include "game/levels/level_loader.h"

namespace game::levels {

namespace {

constexpr std::string_view kExtension = ".json";
// Entries looked at in one listing: a folder holding millions of files is not walked to its end.
constexpr size_t kMaxEntriesLooked = 20 * kMaxCustomLevels;

// Plain ASCII ranges keep the answer independent of the locale. Dots and slashes are excluded, so
// an id stays a single path component when CustomLevelPath joins it.
bool IdCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
}

// The file name must be longer than the extension and end with it, or the subtraction below would
// wrap; the filter in ListCustomLevels ensures this. A name that cannot be an id returns before
// the file is touched.
CustomLevelFile Describe(const std::filesystem::directory_entry& entry, FingerprintCache* cache) {
  CustomLevelFile f;
  f.fileName = entry.path().filename().string();
  f.path = entry.path().string();
  const std::string stem = f.fileName.substr(0, f.fileName.size() - kExtension.size());
  if (!IsCustomLevelId(stem)) {
    f.problem = "the file name: " + CustomIdRule();
    return f;
  }
  f.id = stem;
  std::error_code ec;
  FingerprintCache::Entry seen;
  // Size 0 stands for anything but a regular file and bypasses the cache both ways, so such
  // entries and empty files are examined anew in each listing.
  seen.size = entry.is_regular_file(ec) ? entry.file_size(ec) : 0;
  seen.changed = entry.last_write_time(ec);
  if (cache && !ec && seen.size > 0) {
    const auto it = cache->byPath.find(f.path);
    if (it != cache->byPath.end() && it->second.size == seen.size && it->second.changed == seen.changed) {
      f.fingerprint = it->second.fingerprint;
      f.problem = it->second.problem;
      return f;
    }
  }
  const mud::FileText text = mud::ReadRegularFile(f.path, kMaxLevelFileBytes);
  if (!text.ok) f.problem = "the file: " + text.error;
  else f.fingerprint = FingerprintBytes(text.text);
  // Only a file whose size was known when it was read is remembered; one being written will change again.
  if (cache && !ec && seen.size > 0 && text.text.size() == seen.size) {
    seen.fingerprint = f.fingerprint;
    seen.problem = f.problem;
    cache->byPath[f.path] = seen;
  }
  return f;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, as it indexes the table directly.
int DaysIn(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool IsCustomLevelId(std::string_view id) {
  // The empty test has to come first, because front() and back() are undefined on an empty view.
  if (id.empty() || id.size() > kMaxCustomIdCharacters || id.front() == ' ' || id.back() == ' ') return false;
  return std::all_of(id.begin(), id.end(), IdCharacter);
}

std::string CustomIdRule() {
  return "name it with 1 to " + std::to_string(kMaxCustomIdCharacters) + " letters, digits, blanks, - or _, then .json";
}

std::string CustomLevelPath(const std::string& dir, std::string_view id) { return dir + "/" + std::string(id) + ".json"; }

CustomLevelListing ListCustomLevels(const std::string& dir, FingerprintCache* cache) {
  CustomLevelListing listing;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  std::vector<std::filesystem::directory_entry> found;
  // Every entry counts towards the limit, whether it matches or not. After a failed step ec ends
  // the loop, and what was found so far is still listed.
  for (size_t looked = 0; !ec && it != end && looked < kMaxEntriesLooked; it.increment(ec), ++looked) {
    const std::string name = it->path().filename().string();
    // The extension is matched case-sensitively, and a file called just ".json" is dropped because
    // it would leave an empty id.
    if (name.size() <= kExtension.size() || name.front() == '.' || !name.ends_with(kExtension)) continue;
    found.push_back(*it);
  }
  // Directory order is unspecified, so sorting before the cut makes the names decide which files
  // stay. With 250 matches the first 200 are kept and notListed is 50.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  if (found.size() > kMaxCustomLevels) {
    listing.notListed = found.size() - kMaxCustomLevels;
    found.resize(kMaxCustomLevels);
  }
  for (const auto& entry : found) listing.files.push_back(Describe(entry, cache));
  // Forget what is no longer there, so the cache is never larger than a listing.
  if (cache)
    std::erase_if(cache->byPath, [&](const auto& e) {
      // Entries are matched by full path, so listing a second folder with the same cache forgets
      // the first one's files.
      return std::none_of(listing.files.begin(), listing.files.end(), [&](const CustomLevelFile& f) { return f.path == e.first; });
    });
  return listing;
}

uint64_t FingerprintBytes(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  // Reading the bytes as unsigned matters: a negative char would be sign-extended and flip the
  // hash's upper bits. The multiplication is meant to wrap at 64 bits.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

LocalDate Today() {
  // A fixed day for tests and for trying a day's track ahead: MUDLARK_TODAY=YYYY-MM-DD.
  if (const char* fixed = std::getenv("MUDLARK_TODAY"); fixed) {
    LocalDate d;
    // A value that is not a real date falls through to the clock.
    if (ParseDate(fixed, d)) return d;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

LocalDate DayBefore(LocalDate d) {
  if (--d.day >= 1) return d;
  // Month and year are settled before the day, since the day depends on both: 2024-03-01 becomes
  // 2024-02-29, and 2025-01-01 becomes 2024-12-31.
  if (--d.month < 1) {
    d.month = 12;
    --d.year;
  }
  d.day = DaysIn(d.year, d.month);
  return d;
}

std::string DateText(LocalDate d) {
  char buf[16];
  // Clamping keeps the text at exactly 10 characters, so it fits the buffer and sorts by date.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", std::clamp(d.year, 0, 9999), std::clamp(d.month, 1, 12), std::clamp(d.day, 1, 31));
  return buf;
}

bool ParseDate(std::string_view text, LocalDate& out) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  auto number = [&](size_t at, size_t count, int& v) {
    v = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      v = v * 10 + (text[i] - '0');
    }
    return true;
  };
  LocalDate d;
  if (!number(0, 4, d.year) || !number(5, 2, d.month) || !number(8, 2, d.day)) return false;
  // The month is checked before DaysIn uses it as an index. 2025-02-29 fails here, and out is left
  // untouched on any failure.
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysIn(d.year, d.month)) return false;
  out = d;
  return true;
}

uint64_t DailySeed(LocalDate d) {
  // Month and day get two decimal digits each, so different real dates never share a seed.
  return static_cast<uint64_t>(d.year) * 10000u + static_cast<uint64_t>(d.month) * 100u + static_cast<uint64_t>(d.day);
}

// The result has 16 characters, all permitted in an id, so it passes IsCustomLevelId.
std::string DailyLevelId(LocalDate d) { return "daily-" + DateText(d); }

}  // namespace game::levels
