// The replays folder of the data directory: the file of every run that reached its result ("run-000042" and
// on; the last ten are kept, older ones pruned), the best completed run of each level and mode
// ("best-race-3", and apart from it the best run with a driving assist on, "best-assisted-race-3"), a mark beside a best that was checked by re-running it ("best-race-3.mudreplay.verified",
// holding the fingerprint of the file it vouches for), and any other replay file a player dropped in (a
// friend's run, raced as a ghost). Every file is written whole or not at all (mud::WriteFileAtomically), so a kill
// mid-write leaves the old file or the new one. Files are read as outside input (size cap, full decode).
// Plain file work on any thread; must not depend on engine objects or the store.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/replay/replay_file.h"

namespace game::replay {

inline constexpr std::string_view kReplayExtension = ".mudreplay";
inline constexpr int kRunsKept = 10;

class ReplayLibrary {
public:
  explicit ReplayLibrary(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }

  struct Kept {
    std::string runFile;   // empty when it could not be written
    std::string bestFile;  // set when the run became its level's best
    std::string error;
  };
  // Keeps a finished run: as the next run file (then the runs past the last ten go), and as its level's
  // best in its mode on its board (assisted or not) when it completed faster than the best file there (or
  // there is none, or it cannot be read).
  Kept Keep(const Replay& replay) const;

  std::string BestFile(Mode mode, std::string_view level, bool assisted = false) const;
  // The run files kept, oldest first.
  std::vector<std::string> RunFiles() const;
  // Replay files put here by the player (neither run nor best files), in name order; the first
  // kMaxDroppedFiles of them, so a crowded folder costs no more than that to look through.
  static constexpr size_t kMaxDroppedFiles = 64;
  std::vector<std::string> DroppedFiles() const;

  // Marks `file` as re-run and found the same, for these exact bytes; a later best replaces the mark.
  bool MarkVerified(const std::string& file, std::string_view bytes) const;
  // True when `file` holds exactly the bytes its mark vouches for.
  bool IsVerified(const std::string& file) const;

  // A file's bytes (capped at kMaxFileBytes), or nullopt with `error` set.
  static std::optional<std::string> ReadBytes(const std::string& path, std::string& error);
  // A file decoded; `result.message` says why not.
  static ReadResult ReadFile(const std::string& path);
  // What a level's id becomes in a file name: letters, digits, '-' and '_' kept, anything else '_'.
  static std::string FileSafe(std::string_view level);

private:
  std::string folder_;
};

}  // namespace game::replay
