/*
 * Writes, lists, prunes and checks replay files in one folder, reading the disk afresh on each
 * call because the folder path is the only state held. Keep encodes a run once and writes the same
 * bytes as the next numbered run file and, when it is faster, as the best file. The listings share
 * ReplayNames, and a name's prefix and number alone decide which group a file belongs to. Reads go
 * through ReadBytes for the size cap and then Decode, while the verified marks compare a hash of
 * the raw bytes.
 */
#include "game/replay/replay_library.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "engine/core/file_io.h"

namespace game::replay {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRunPrefix = "run-";
constexpr std::string_view kBestPrefix = "best-";
constexpr std::string_view kVerifiedSuffix = ".verified";

// The number of a run file's name ("run-000042.mudreplay" is 42), or nullopt for any other name.
std::optional<uint64_t> RunNumber(std::string_view name) {
  if (!name.starts_with(kRunPrefix) || !name.ends_with(kReplayExtension)) return std::nullopt;
  // The prefix has no '.' and the extension has no '-', so the two cannot overlap and this length
  // cannot wrap below zero.
  const std::string_view digits = name.substr(kRunPrefix.size(), name.size() - kRunPrefix.size() - kReplayExtension.size());
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The number must fill the whole gap: "run-12a" stops early, "run-" plus the extension has no
  // digits, and a value too big for 64 bits sets ec. Such names are then listed by DroppedFiles.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

std::string Hex(uint64_t v) {
  std::string s(16, '0');
  // Fills from the right, one hex digit per four bits, so the width is fixed at 16: 42 gives
  // fourteen zeros and "2a".
  for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = "0123456789abcdef"[v & 15];
  return s;
}

// Names of the regular files in the folder with the replay extension; a folder that cannot be read holds none.
std::vector<std::string> ReplayNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads report instead of throwing; an error partway ends the loop and keeps
  // the names found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (name.ends_with(kReplayExtension)) names.push_back(name);
  }
  // Directory order is unspecified, so sorting makes the cap in DroppedFiles pick the same files
  // each time.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Works byte by byte after the cut to kMaxNameBytes, so the result never grows past that cap:
// "custom:my run" becomes "custom_my_run", and an empty id becomes "_".
std::string ReplayLibrary::FileSafe(std::string_view level) {
  std::string out;
  for (char c : level.substr(0, kMaxNameBytes)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += keep ? c : '_';
  }
  return out.empty() ? "_" : out;
}

std::string ReplayLibrary::BestFile(Mode mode, std::string_view level, bool assisted) const {
  return folder_ + "/" + std::string(kBestPrefix) + (assisted ? "assisted-" : "") + std::string(ModeWord(mode)) + "-" +
         FileSafe(level) + std::string(kReplayExtension);
}

std::vector<std::string> ReplayLibrary::RunFiles() const {
  std::vector<std::pair<uint64_t, std::string>> runs;
  for (const std::string& name : ReplayNames(folder_))
    if (auto n = RunNumber(name)) runs.emplace_back(*n, folder_ + "/" + name);
  // Sorted by number, not by text, so run 1000000 comes after run 999999 once numbers outgrow six
  // digits. Keep relies on the last entry being the highest.
  std::sort(runs.begin(), runs.end());
  std::vector<std::string> out;
  for (auto& r : runs) out.push_back(std::move(r.second));
  return out;
}

std::vector<std::string> ReplayLibrary::DroppedFiles() const {
  std::vector<std::string> out;
  for (const std::string& name : ReplayNames(folder_))
    if (!RunNumber(name) && !name.starts_with(kBestPrefix) && out.size() < kMaxDroppedFiles) out.push_back(folder_ + "/" + name);
  return out;
}

ReplayLibrary::Kept ReplayLibrary::Keep(const Replay& replay) const {
  Kept kept;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) {
    kept.error = "cannot make " + folder_ + ": " + ec.message();
    return kept;
  }
  const std::string bytes = Encode(replay);
  const std::vector<std::string> runs = RunFiles();
  uint64_t next = 1;
  // The dereference holds because RunFiles lists just the names RunNumber accepts. Counting on
  // from the highest, not from how many there are, keeps pruned numbers from being reused while
  // newer runs remain.
  if (!runs.empty()) next = *RunNumber(fs::path(runs.back()).filename().string()) + 1;
  std::string digits = std::to_string(next);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  const std::string runFile = folder_ + "/" + std::string(kRunPrefix) + digits + std::string(kReplayExtension);
  std::string error;
  if (mud::WriteFileAtomically(runFile, bytes, error)) {
    kept.runFile = runFile;
    // The oldest go once the new one is whole: a kill in between keeps one too many, never one too few.
    const size_t have = runs.size() + 1;
    // With ten older runs `have` is 11, so index 0 goes (0 + 10 < 11) and index 1 stays.
    for (size_t i = 0; i + kRunsKept < have && i < runs.size(); ++i) fs::remove(runs[i], ec);
  } else {
    // A failed run file does not end the call: the run may still become the best below.
    kept.error = error;
  }

  const Header& h = replay.header;
  if (h.outcome != Outcome::Completed) return kept;
  const std::string bestFile = BestFile(h.mode, h.level, h.assists.AnyDriving());
  const ReadResult best = ReadFile(bestFile);
  // The order of the tests guards the dereference. An equal time is not faster, so the earlier
  // best stays.
  const bool faster = !best.replay || best.replay->header.outcome != Outcome::Completed ||
                      h.raceSteps < best.replay->header.raceSteps;
  if (!faster) return kept;
  if (!mud::WriteFileAtomically(bestFile, bytes, error)) {
    kept.error = error;
    return kept;
  }
  kept.bestFile = bestFile;
  return kept;
}

bool ReplayLibrary::MarkVerified(const std::string& file, std::string_view bytes) const {
  std::string error;
  return mud::WriteFileAtomically(file + std::string(kVerifiedSuffix), Hex(Fnv1a(bytes)) + "\n", error);
}

bool ReplayLibrary::IsVerified(const std::string& file) const {
  const mud::FileText mark = mud::ReadRegularFile(file + std::string(kVerifiedSuffix), 64);
  if (!mark.ok) return false;
  std::string error;
  const std::optional<std::string> bytes = ReadBytes(file, error);
  // The file is read and hashed again on each call, so a mark left beside a replaced best stops
  // matching by itself. The text must match to the newline that MarkVerified writes.
  return bytes && mark.text == Hex(Fnv1a(*bytes)) + "\n";
}

std::optional<std::string> ReplayLibrary::ReadBytes(const std::string& path, std::string& error) {
  mud::FileText file = mud::ReadRegularFile(path, kMaxFileBytes);
  if (!file.ok) {
    error = file.error;
    return std::nullopt;
  }
  return std::move(file.text);
}

ReadResult ReplayLibrary::ReadFile(const std::string& path) {
  std::string error;
  const std::optional<std::string> bytes = ReadBytes(path, error);
  if (!bytes) {
    ReadResult r;
    // The kind of error is told from the wording of ReadRegularFile's message; if that wording
    // changes, an oversized file is reported as kNotAReplay.
    r.error = error.starts_with("larger than") ? ReadError::kTooBig : ReadError::kNotAReplay;
    r.message = error;
    return r;
  }
  return Decode(*bytes);
}

}  // namespace game::replay
