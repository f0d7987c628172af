/*
 * Keeps the list of custom levels and the track of the day, and proves level files on one worker
 * thread before they count as ready. Refresh, MakeNewTrack and PrepareDaily queue jobs; the worker
 * leaves its results in finished_, and Pump applies them on the caller's thread and rebuilds the
 * list. mutex_ guards the queue, the results and the running job's fields. The list, the verdicts,
 * queued_, making_ and daily_ are used without it, so the calls from outside the worker belong on
 * one thread. Until Pump is called, no finished job shows.
 */
#include "game/menus/custom_level_catalogue.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/levels/level_loader.h"

namespace game {

namespace {

namespace fs = std::filesystem;
using levels::CustomLevelFile;

constexpr size_t kMaxReasonCharacters = 200;
// Stored records with another tag are ignored, so a change to the field layout needs a new tag
// here.
constexpr char kVerdictFormat[] = "v1";

// A text kept in one verdict field: no tabs or line breaks (they separate the fields), not too long.
std::string Field(std::string text, size_t maxBytes) {
  // The cast matters where char is signed: the bytes of non-ASCII UTF-8 text would be negative
  // there and turn into spaces.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  if (text.size() > maxBytes) text.resize(maxBytes);
  return text;
}

// Empty parts are kept, so an accepted level's record, which may end in a tab and an empty reason,
// still splits into seven fields. An empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1) parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

}  // namespace

CustomLevelCatalogue::CustomLevelCatalogue(std::string levelsDir, std::string dailyDir, std::string scratchDir,
                                           std::string version, std::unique_ptr<LevelTools> tools)
    : levelsDir_(std::move(levelsDir)),
      dailyDir_(std::move(dailyDir)),
      scratchDir_(std::move(scratchDir)),
      version_(std::move(version)),
      tools_(std::move(tools)) {
  // Started in the body, once the directories and tools_ that the worker reads are in place.
  worker_ = std::thread([this] { Work(); });
}

CustomLevelCatalogue::~CustomLevelCatalogue() {
  {
    // Set under the lock so that the worker cannot miss it between testing its wait condition and
    // falling asleep.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // The running job was handed this flag. join still waits for that job to return, while queued
  // jobs are dropped because Work tests stop_ first.
  cancel_ = true;
  wake_.notify_all();
  worker_.join();
}

std::string CustomLevelCatalogue::VerdictKey(uint64_t fingerprint) {
  char buf[40];
  // Padded to 16 hex digits: fingerprint 255 gives "LevelCheck:00000000000000ff", 27 characters
  // and the terminator.
  std::snprintf(buf, sizeof buf, "LevelCheck:%016" PRIx64, fingerprint);
  return buf;
}

std::optional<CustomLevelCatalogue::Verdict> CustomLevelCatalogue::ReadVerdict(uint64_t fingerprint) const {
  // Verdicts of this run come first; they include the indefinite ones, which the store does not
  // hold.
  for (const Verdict& v : known_)
    if (v.fingerprint == fingerprint) return v;
  if (!store_) return std::nullopt;
  // A record written under another version_ does not count, so the file is checked again by the
  // present one.
  const std::vector<std::string> f = Split(store_->GetString(VerdictKey(fingerprint)), '\t');
  // format, version, ok|refused, name, theme, length, reason
  if (f.size() != 7 || f[0] != kVerdictFormat || f[1] != version_ || (f[2] != "ok" && f[2] != "refused")) return std::nullopt;
  Verdict v;
  v.fingerprint = fingerprint;
  v.ok = f[2] == "ok";
  v.name = f[3];
  v.theme = f[4];
  v.raceLengthM = std::atoi(f[5].c_str());
  v.reason = f[6];
  return v;
}

void CustomLevelCatalogue::WriteVerdict(const Verdict& v) {
  // One verdict per fingerprint: a later check replaces the earlier one.
  std::erase_if(known_, [&](const Verdict& k) { return k.fingerprint == v.fingerprint; });
  known_.push_back(v);
  // An indefinite verdict lasts only as long as this object, so the next start of the game checks
  // the file again.
  if (!v.definite || !store_) return;
  // Field strips tabs from the free texts, which leaves exactly the six separators that
  // ReadVerdict counts on.
  const std::string text = std::string(kVerdictFormat) + "\t" + Field(version_, 64) + "\t" + (v.ok ? "ok" : "refused") + "\t" +
                           Field(v.name, 64) + "\t" + Field(v.theme, 32) + "\t" + std::to_string(v.raceLengthM) + "\t" +
                           Field(v.reason, kMaxReasonCharacters);
  store_->SetString(VerdictKey(v.fingerprint), text);
}

// ---- the list -------------------------------------------------------------------------------------------

void CustomLevelCatalogue::Refresh() {
  const levels::CustomLevelListing listing = levels::ListCustomLevels(levelsDir_, &fingerprints_);
  notListed_ = listing.notListed;
  std::vector<CustomLevelInfo> list;
  for (const CustomLevelFile& f : listing.files) {
    CustomLevelInfo info;
    info.id = f.id;
    info.fileName = f.fileName;
    info.fingerprint = f.fingerprint;
    // A problem found while listing refuses the file outright, with no verdict lookup and no job.
    if (!f.problem.empty()) {
      info.state = CustomLevelState::Refused;
      info.reason = f.fileName + ": " + f.problem;
    } else if (const std::optional<Verdict> v = ReadVerdict(f.fingerprint)) {
      info.state = v->ok ? CustomLevelState::Ready : CustomLevelState::Refused;
      info.name = v->name;
      info.theme = v->theme;
      info.raceLengthM = v->raceLengthM;
      info.reason = v->reason;
    } else {
      info.state = CustomLevelState::Waiting;
      // Refresh may run many times while a check is pending, and queued_ keeps it from queueing
      // the same bytes again. Two files with equal content share one job, and its verdict settles
      // both.
      if (std::find(queued_.begin(), queued_.end(), f.fingerprint) == queued_.end()) {
        queued_.push_back(f.fingerprint);
        Queue({Job::Kind::Check, f.id, f.fileName, f.path, f.fingerprint, 0, ""});
      }
    }
    list.push_back(std::move(info));
  }
  levels_ = std::move(list);
}

std::vector<CustomLevelInfo> CustomLevelCatalogue::Levels() const {
  // The worker's progress is laid over a copy; levels_ itself keeps saying Waiting until a verdict
  // arrives through Pump.
  std::vector<CustomLevelInfo> list = levels_;
  std::lock_guard lock(mutex_);
  for (CustomLevelInfo& info : list)
    if (running_ && runningKind_ == Job::Kind::Check && info.state == CustomLevelState::Waiting &&
        info.fingerprint == runningFingerprint_) {
      info.state = CustomLevelState::Checking;
      info.progress = runningProgress_;
    }
  return list;
}

std::optional<CustomLevelInfo> CustomLevelCatalogue::Find(const std::string& id) const {
  for (const CustomLevelInfo& info : Levels())
    if (info.id == id) return info;
  return std::nullopt;
}

void CustomLevelCatalogue::MakeNewTrack(uint64_t seed) {
  // One new track at a time: further requests are ignored until Apply clears busy.
  if (making_.busy) return;
  making_.busy = true;
  making_.progress = 0;
  making_.what.clear();
  making_.lastError.clear();
  // For this kind the last field is the directory to write into; a Daily job passes the full file
  // path instead.
  Queue({Job::Kind::Make, "", "", "", 0, seed, levelsDir_});
}

TrackMaking CustomLevelCatalogue::Making() const {
  TrackMaking m = making_;
  std::lock_guard lock(mutex_);
  if (m.busy && running_ && runningKind_ == Job::Kind::Make) {
    m.progress = runningProgress_;
    m.what = runningWhat_;
  }
  return m;
}

void CustomLevelCatalogue::PrepareDaily(levels::LocalDate today) {
  // A day is prepared once per run, whether it is being made, ready or failed. A new date starts
  // over.
  if (daily_.date == today && daily_.state != DailyTrack::State::Idle) return;
  daily_ = DailyTrack{};
  daily_.date = today;
  daily_.id = levels::DailyLevelId(today);
  // Runs before today's file is looked up, and moves out only the tracks of other days.
  KeepEarlierDailies(today);
  const std::string path = levels::CustomLevelPath(dailyDir_, levels::DateText(today));
  const mud::FileText text = mud::ReadRegularFile(path, levels::kMaxLevelFileBytes);
  if (text.ok) {
    // A file already proved needs no job. One that is present without a good verdict is queued as
    // well, and Run then proves it instead of making another.
    if (const std::optional<Verdict> v = ReadVerdict(levels::FingerprintBytes(text.text)); v && v->ok) {
      daily_.state = DailyTrack::State::Ready;
      daily_.name = v->name;
      daily_.theme = v->theme;
      daily_.raceLengthM = v->raceLengthM;
      return;
    }
  }
  daily_.state = DailyTrack::State::Making;
  Queue({Job::Kind::Daily, daily_.id, levels::DateText(today) + ".json", path, 0, levels::DailySeed(today), path});
}

void CustomLevelCatalogue::KeepEarlierDailies(levels::LocalDate today) {
  std::error_code ec;
  fs::create_directories(dailyDir_, ec);
  fs::create_directories(levelsDir_, ec);
  // The other days' tracks become custom levels under their day's id, so their records carry on.
  for (const CustomLevelFile& f : levels::ListCustomLevels(dailyDir_).files) {
    levels::LocalDate day;
    // Files not named by a date stay where they are, and so does today's.
    if (!levels::ParseDate(f.id, day) || day == today) continue;
    const std::string kept = levels::CustomLevelPath(levelsDir_, levels::DailyLevelId(day));
    // A copy kept earlier wins: the daily file is removed rather than written over it.
    if (fs::exists(kept, ec)) fs::remove(f.path, ec);
    else fs::rename(f.path, kept, ec);
    if (ec) mud::Log::Line("daily track: cannot keep " + f.path + " as " + kept + ": " + ec.message());
  }
}

DailyTrack CustomLevelCatalogue::Daily() const {
  DailyTrack d = daily_;
  std::lock_guard lock(mutex_);
  if (d.state == DailyTrack::State::Making && running_ && runningKind_ == Job::Kind::Daily) {
    d.progress = runningProgress_;
    d.what = runningWhat_;
  }
  return d;
}

// ---- what the worker hands back -------------------------------------------------------------------------

void CustomLevelCatalogue::Pump() {
  std::vector<Finished> done;
  {
    std::lock_guard lock(mutex_);
    // Taking the results out in one swap lets Apply and Refresh run unlocked, which they must:
    // Refresh can call Queue, which takes mutex_ itself.
    done.swap(finished_);
  }
  for (const Finished& f : done) Apply(f);
  if (!done.empty()) Refresh();
}

void CustomLevelCatalogue::Apply(const Finished& done) {
  if (done.verdict) {
    // Stored before the Refresh in Pump, which then finds the verdict and does not queue the file
    // again.
    WriteVerdict(*done.verdict);
    const std::string what = done.job.fileName.empty() ? fs::path(done.outcome.path).filename().string() : done.job.fileName;
    mud::Log::Line("custom levels: " + what + (done.verdict->ok ? " is ready" : " is refused: " + done.verdict->reason));
  } else if (!done.outcome.ok) {
    mud::Log::Line("custom levels: no new track: " + done.outcome.reason);
  }
  switch (done.job.kind) {
    case Job::Kind::Check:
      // Erases the fingerprint the job was queued under, not the verdict's: they differ when the
      // file was edited in between, and the old one would stay in queued_ for good.
      std::erase(queued_, done.job.fingerprint);
      break;
    case Job::Kind::Make:
      making_.busy = false;
      making_.progress = 1;
      if (done.outcome.ok) {
        // The id is the file name without its extension: "abc.json" gives "abc".
        making_.lastMadeId = fs::path(done.outcome.path).stem().string();
      } else {
        making_.lastError = done.outcome.reason;
      }
      break;
    case Job::Kind::Daily:
      // The verdict has already been written above, so only the display of the current day is left
      // alone.
      if (done.job.id != daily_.id) break;  // made for a day that has passed since
      if (done.verdict && done.verdict->ok) {
        daily_.state = DailyTrack::State::Ready;
        daily_.name = done.verdict->name;
        daily_.theme = done.verdict->theme;
        daily_.raceLengthM = done.verdict->raceLengthM;
      } else {
        daily_.state = DailyTrack::State::Failed;
        daily_.reason = done.verdict ? done.verdict->reason : done.outcome.reason;
      }
      break;
  }
}

// ---- the worker -----------------------------------------------------------------------------------------

void CustomLevelCatalogue::Queue(Job job) {
  {
    std::lock_guard lock(mutex_);
    // The day's track first: it is what the mode screen is waiting for.
    if (job.kind == Job::Kind::Daily) jobs_.push_front(std::move(job));
    else jobs_.push_back(std::move(job));
  }
  // There is a single worker, so one wake-up is enough. A job already running is not interrupted,
  // even by the day's track.
  wake_.notify_one();
}

void CustomLevelCatalogue::SetProgress(float fraction, const std::string& what) {
  std::lock_guard lock(mutex_);
  runningProgress_ = std::clamp(fraction, 0.0f, 1.0f);
  runningWhat_ = what;
}

void CustomLevelCatalogue::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Set under the same lock as the pop, and with the progress cleared, so a reader never sees
      // the new job with the last one's progress.
      running_ = true;
      runningKind_ = job.kind;
      runningFingerprint_ = job.fingerprint;
      runningProgress_ = 0;
      runningWhat_.clear();
    }
    // Runs without the lock, so the list and progress can be read during a long race.
    Finished done = Run(job);
    std::lock_guard lock(mutex_);
    running_ = false;
    // Clearing running_ and handing over the result happen under one lock. The guard ends with
    // this pass of the loop, before the wait locks again.
    if (!stop_) finished_.push_back(std::move(done));
  }
}

CustomLevelCatalogue::Finished CustomLevelCatalogue::Run(const Job& job) {
  Finished done;
  done.job = job;
  auto progress = [this](float fraction, const std::string& what) { SetProgress(fraction, what); };
  if (job.kind == Job::Kind::Check) {
    done.verdict = Check(job);
    return done;
  }
  std::error_code ec;
  if (job.kind == Job::Kind::Daily && fs::exists(job.path, ec)) {
    // Made on another start of the game but not proved then: prove it now.
    Job check = job;
    check.fingerprint = levels::FingerprintBytes(mud::ReadRegularFile(job.path, levels::kMaxLevelFileBytes).text);
    done.verdict = Check(check);
    return done;
  }
  done.outcome = tools_->Make(job.seed, job.out, progress, cancel_);
  // No verdict here: Apply takes the failure from outcome.reason.
  if (!done.outcome.ok) return done;
  // The tool has driven what it wrote in every mode: that is the file's verdict.
  const mud::FileText text = mud::ReadRegularFile(done.outcome.path, levels::kMaxLevelFileBytes);
  const levels::LevelLoadResult loaded = levels::ParseLevel(text.text, fs::path(done.outcome.path).filename().string());
  Verdict v;
  v.fingerprint = levels::FingerprintBytes(text.text);
  v.ok = text.ok && loaded.ok();
  v.reason = v.ok ? "" : (text.ok ? loaded.errors.front() : text.error);
  if (loaded.ok()) {
    v.name = loaded.level->name;
    v.theme = loaded.level->theme.name;
    // The cast drops the fraction: a start at 40 and a finish at 1240.7 give 1200.
    v.raceLengthM = static_cast<int>(loaded.level->finish.atM - loaded.level->start.atM);
  }
  done.verdict = v;
  return done;
}

CustomLevelCatalogue::Verdict CustomLevelCatalogue::Check(const Job& job) {
  Verdict v;
  const mud::FileText text = mud::ReadRegularFile(job.path, levels::kMaxLevelFileBytes);
  // Taken from the bytes read now, since the file may have changed after it was listed. If it
  // cannot be read, the listed fingerprint ties the refusal to the entry that is waiting.
  v.fingerprint = text.ok ? levels::FingerprintBytes(text.text) : job.fingerprint;
  if (!text.ok) {
    v.reason = job.fileName + ": (file): " + text.error;
    return v;
  }
  // The strict reader first: a file it refuses needs no race to be refused.
  const levels::LevelLoadResult loaded = levels::ParseLevel(text.text, job.fileName);
  if (!loaded.ok()) {
    v.reason = loaded.errors.empty() ? job.fileName + ": cannot be read" : loaded.errors.front();
    return v;
  }
  v.name = loaded.level->name;
  v.theme = loaded.level->theme.name;
  v.raceLengthM = static_cast<int>(loaded.level->finish.atM - loaded.level->start.atM);
  // The validator races a copy of the bytes just read, so the verdict is for exactly these bytes.
  std::error_code ec;
  fs::create_directories(scratchDir_, ec);
  const std::string copy = (fs::path(scratchDir_) / job.fileName).string();
  std::string error;
  if (!mud::WriteFileAtomically(copy, text.text, error)) {
    v.reason = "cannot check it: " + error;
    return v;
  }
  const LevelTools::Outcome proof =
      tools_->Prove(copy, [this](float fraction, const std::string& what) { SetProgress(fraction, what); }, cancel_);
  // The copy goes whatever the outcome, so checks leave no level files piling up in the scratch
  // directory.
  fs::remove(copy, ec);
  v.ok = proof.ok;
  v.reason = proof.reason;
  // Passed on so that WriteVerdict stores only an outcome the validator calls final.
  v.definite = proof.definite;
  return v;
}

}  // namespace game
