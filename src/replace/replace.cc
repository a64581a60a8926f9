#include "replace/replace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "clean/clean.h"
#include "io/file.h"
#include "io/sealed_file.h"
#include "stage/clean_memory.h"
#include "stage/counted_header.h"
#include "stage/input.h"
#include "stage/output_stage.h"

namespace qrv {
namespace {

using Code = ReplaceCode;
using Found = Certification::Found;
namespace text = replacetext;

constexpr Refusal<Code> refusal(Code code, std::string_view cause) {
  return {code, cause, errorLine(code)};
}

constexpr InputStageTexts<Code> kInputStage = {
    .passed = Code::kDone,
    .inUse = refusal(Code::kInputNotLoaded, stagetext::kInputInUse),
    .noMemory = refusal(Code::kInputNotLoaded, stagetext::kNoMemoryForInputNothingChanged),
    .cannotRead = refusal(Code::kInputNotLoaded, text::kCannotReadInput),
    .loaded = stagetext::kInputRead,
    .counting = {},
    .countMismatch = refusal(Code::kInputNotCleanable, stagetext::kInputCountMismatch),
    .countsMatch = {},
    .unaccounted = refusal(Code::kInputNotCleanable, stagetext::kInputUnaccounted),
    .sorted = {},
    .changed = refusal(Code::kChanged, text::kNothingChanged),
};

// The newest backup, loaded in place of Qrvdata.sds when Qrvdata.out is
// gone: whatever stops it says that nothing shows Qrvdata.sds to be a clean.
constexpr Refusal<Code> kBackupNotLoaded = refusal(Code::kNoOutput, text::kBackupNotLoaded);
constexpr InputStageTexts<Code> kBackupStage = {
    .passed = Code::kDone,
    .inUse = kBackupNotLoaded,
    .noMemory = kBackupNotLoaded,
    .cannotRead = kBackupNotLoaded,
    .loaded = text::kBackupLoaded,
    .counting = {},
    .countMismatch = kBackupNotLoaded,
    .countsMatch = {},
    .unaccounted = kBackupNotLoaded,
    .sorted = {},
    .changed = refusal(Code::kChanged, text::kNothingChanged),
};

// What Qrvdata.out was found to be, when it is not the clean.
constexpr CertificationText<Code> kCertification[] = {
    {Found::kMissing, nullptr, refusal(Code::kNoOutput, text::kNoOutputNoBackup), false},
    {Found::kCannotOpen, stagetext::kCannotOpenOutput,
     refusal(Code::kOutputNotUsable, stagetext::kOutputUnreadable), false},
    {Found::kCannotLookAt, stagetext::kCannotLookAtOutput,
     refusal(Code::kOutputNotUsable, stagetext::kOutputUnreadable), false},
    {Found::kNotAFile, nullptr,
     refusal(Code::kOutputNotUsable, stagetext::kOutputNotAFileNothingChanged), false},
    {Found::kIsTheInput, nullptr, refusal(Code::kOutputNotUsable, text::kOutputIsTheInput), false},
    {Found::kCannotRead, stagetext::kCannotReadOutput,
     refusal(Code::kOutputNotUsable, stagetext::kOutputUnreadable), true},
    {Found::kShorter, nullptr, refusal(Code::kOutputNotTheClean, text::kOutputShorter), true},
    {Found::kLonger, nullptr, refusal(Code::kOutputNotTheClean, text::kOutputLonger), true},
    {Found::kDiffers, nullptr, refusal(Code::kOutputNotTheClean, text::kOutputDiffers), true},
};

// What a sealed file's stop says: the line, then the file's name (the new
// file's, or for the rename the final one), then the system's reason, or
// `end` where the system gives none.
struct SealStepText {
  SealStep step;
  const char* line;
  bool namesFinal;
  const char* end;  // null: the system's reason follows
};

constexpr SealStepText kSealSteps[] = {
    {SealStep::kRemoveLeftover, text::kSealCannotRemoveLeftover, false, nullptr},
    {SealStep::kCreate, text::kSealCannotCreate, false, nullptr},
    {SealStep::kNoSpace, text::kSealNoRoom, false, text::kSealNoRoomEnd},
    {SealStep::kRemoveFinal, text::kSealCannotRename, true, nullptr},
    {SealStep::kWrite, text::kSealCannotWrite, false, nullptr},
    {SealStep::kFlush, text::kSealCannotFlush, false, nullptr},
    {SealStep::kReadBack, text::kSealCannotReadBack, false, nullptr},
    {SealStep::kCompare, text::kSealDiffers, false, text::kSealDiffersEnd},
    {SealStep::kClose, text::kSealCannotWrite, false, nullptr},
    {SealStep::kRename, text::kSealCannotRename, true, nullptr},
};

// A line around a name the program did not write: the name as it is.
void sayNamed(const char* before, const std::string& name, const char* after) {
  say(before);
  sayAsIs(name);
  say(after);
}

void sayWhySealStopped(SealStep step, int error, int64_t freeSpace, int64_t needed,
                       const std::string& finalName) {
  for (const SealStepText& row : kSealSteps) {
    if (row.step != step) continue;
    // Refused only below the new file's length, so the free bytes fit.
    say(row.line, {{"free", static_cast<int32_t>(std::max<int64_t>(freeSpace, 0))},
                   {"needed", static_cast<int32_t>(needed)}});
    sayAsIs(row.namesFinal ? finalName : newFileNameFor(finalName.c_str()));
    if (row.end != nullptr) {
      say(row.end);
    } else {
      sayFileFailure(text::kNameAndReason, error);
    }
  }
}

// What the run has made so far, for the state a failure leaves and for the
// closing lines.
struct Progress {
  std::string backup;          // of Qrvdata.sds, made or found
  std::string autosaveBackup;  // of the autosave's, made or found
  bool autosaveClean = false;  // the autosave's Qrvdata.sds is the clean
  bool replaced = false;       // Qrvdata.sds is the clean
};

Code failWithState(const Progress& progress, Code code) {
  say(progress.replaced ? text::kStateReplaced : text::kStateNotReplaced);
  for (const std::string* made : {&progress.backup, &progress.autosaveBackup}) {
    if (!made->empty()) sayNamed(text::kStateBackup, *made, text::kStateBackupEnd);
  }
  if (!progress.autosaveBackup.empty() || progress.autosaveClean) {
    say(progress.autosaveClean ? text::kStateAutosaveClean : text::kStateAutosaveOld);
  }
  return fail(refusal(code, text::kStateAgain));
}

// ---- Backups ----

// Backups are named by the local time in fixed-width fields, so that names
// sort in time order: "Qrvdata.sds.2026-12-14_15-30-12.bak", then "_2" and
// on for more in the same second.
constexpr char kBackupPrefix[] = "Qrvdata.sds.";
constexpr char kBackupSuffix[] = ".bak";
constexpr int32_t kStampLength = 19;  // "2026-12-14_15-30-12"
constexpr int32_t kMostInOneSecond = 99;

std::string stampOf(const LocalTime& t) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", static_cast<int>(t.year),
                static_cast<int>(t.month), static_cast<int>(t.day), static_cast<int>(t.hour),
                static_cast<int>(t.minute), static_cast<int>(t.second));
  return stamp;
}

std::string timeText(const LocalTime& t) {
  std::string stamp = stampOf(t);
  stamp[10] = ' ';
  stamp[13] = ':';
  stamp[16] = ':';
  return stamp;
}

std::string backupName(const std::string& stamp, int32_t n) {
  std::string name = kBackupPrefix;
  name += stamp;
  if (n > 1) {
    name += '_';
    name += std::to_string(n);
  }
  name += kBackupSuffix;
  return name;
}

// Where a backup's name stands among the others: its stamp, then its number
// in that second. False for a name that is no backup's.
struct BackupOrder {
  std::string stamp;
  int32_t n = 0;
};

bool orderOf(const std::string& name, BackupOrder& order) {
  const size_t prefix = std::strlen(kBackupPrefix);
  const size_t suffix = std::strlen(kBackupSuffix);
  if (name.size() < prefix + kStampLength + suffix ||
      name.compare(name.size() - suffix, suffix, kBackupSuffix) != 0) {
    return false;
  }
  const std::string stamp = name.substr(prefix, kStampLength);
  for (size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    if (digit != (i != 4 && i != 7 && i != 10 && i != 13 && i != 16)) return false;
  }
  const std::string rest =
      name.substr(prefix + kStampLength, name.size() - suffix - prefix - kStampLength);
  int32_t n = 1;
  if (!rest.empty()) {
    if (rest.size() < 2 || rest.size() > 3 || rest[0] != '_') return false;
    n = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] < '0' || rest[i] > '9') return false;
      n = n * 10 + (rest[i] - '0');
    }
  }
  order = {stamp, n};
  return true;
}

constexpr char kNewFileSuffix[] = ".tmp";

// Removes the new files of copies that a killed run left in `folder`: they
// never got a backup's name, and a later run picks names of its own second.
void removeLeftoverCopies(const std::string& folder) {
  const size_t suffix = std::strlen(kNewFileSuffix);
  for (const std::string& name :
       namesInFolder(folder.empty() ? "." : folder.c_str(), kBackupPrefix)) {
    BackupOrder order;
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kNewFileSuffix) == 0 &&
        orderOf(name.substr(0, name.size() - suffix), order)) {
      removeName((folder + name).c_str());
    }
  }
}

// The newest backup's name in `folder`, or empty when there is none.
std::string newestBackup(const std::string& folder) {
  std::string newest;
  BackupOrder best;
  for (const std::string& name : namesInFolder(folder.c_str(), kBackupPrefix)) {
    BackupOrder order;
    if (!orderOf(name, order)) continue;
    if (newest.empty() || order.stamp > best.stamp ||
        (order.stamp == best.stamp && order.n > best.n)) {
      newest = name;
      best = order;
    }
  }
  return newest;
}

// Whether the file `name` holds exactly the bytes of `file`.
bool holdsSameBytes(const std::string& name, const WholeFile& file, uint8_t* window) {
  FileKind failure = FileKind::kMissing;
  const FileHandle handle = openForReading(name.c_str(), failure);
  if (!isOpen(handle)) return false;
  const FileIdentity identity = describeOpenFile(handle);
  bool same = identity.kind == FileKind::kRegular && identity.size == file.length;
  for (int64_t at = 0; same && at < file.length;) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(kReadBackWindowLength, file.length - at));
    same = readFromFile(handle, window, n) == n && std::memcmp(window, file.bytes + at, n) == 0;
    at += n;
  }
  closeFile(handle);
  return same;
}

// A whole file as a sealed file's source: the copy is checked against the
// bytes it was made from.
struct CopyOf {
  const WholeFile& file;
  int64_t filled = 0;
  const char* name;  // where the file stands, for the last word
};

int32_t fillCopy(void* context, uint8_t* into, int32_t capacity) {
  CopyOf& copy = *static_cast<CopyOf*>(context);
  const auto n = static_cast<int32_t>(std::min<int64_t>(capacity, copy.file.length - copy.filled));
  std::memcpy(into, copy.file.bytes + copy.filled, static_cast<size_t>(n));
  copy.filled += n;
  return n;
}

bool checkCopy(void* context, const uint8_t* got, int64_t at, int32_t n) {
  const CopyOf& copy = *static_cast<const CopyOf*>(context);
  return at >= 0 && n >= 0 && at + n <= copy.file.length &&
         std::memcmp(got, copy.file.bytes + at, static_cast<size_t>(n)) == 0;
}

bool originalStillStands(void* context, bool last) {
  const CopyOf& copy = *static_cast<const CopyOf*>(context);
  const CheckDepth depth = last ? CheckDepth::kBytes : CheckDepth::kTimes;
  return checkFileUnchanged(copy.name, copy.file, depth).change == FileChange::kUnchanged;
}

// A file gains or loses a name: its change time moves, nothing else. When
// `name` is still the file loaded as `file`, with its size and last write as
// they were, its new change time is taken as the one it was loaded with.
bool takeLinkChange(WholeFile& file, const char* name) {
  const FileIdentity now = identifyFile(name);
  if (!sameFile(now, file.identity) || now.size != file.identity.size ||
      now.modified != file.identity.modified) {
    return false;
  }
  file.identity.changed = now.changed;
  return true;
}

struct BackupResult {
  enum Kind {
    kLinked,
    kCopied,
    kAlready,     // the newest backup is already the file, or its bytes
    kLinkFailed,  // error
    kCopyFailed,  // sealed
    kNotTheFile,  // the backup made is not the file as it was checked
    kNoFreeName,
  } kind = kLinked;
  std::string name;  // the backup's path, or the last name tried
  int error = 0;
  Sealed sealed = {};
};

// Backs up the file `name`, loaded as `file`, in the folder `folder` (a
// path ending in a separator, or empty for the current one): a hard link
// where the file system has them, else a checked copy, never replacing a
// name. `file`'s identity takes the link's own change of its times.
BackupResult backUp(const char* name, const std::string& folder, WholeFile& file,
                    const std::string& stamp, uint8_t* window) {
  removeLeftoverCopies(folder);
  const std::string newest = newestBackup(folder.empty() ? "." : folder);
  if (!newest.empty()) {
    const std::string path = folder + newest;
    if (sameFile(identifyFile(path.c_str()), file.identity) || holdsSameBytes(path, file, window)) {
      return {BackupResult::kAlready, path};
    }
  }
  std::string path;
  for (int32_t n = 1; n <= kMostInOneSecond; ++n) {
    path = folder + backupName(stamp, n);
    if (linkNewName(name, path.c_str())) {
      if (!takeLinkChange(file, path.c_str())) return {BackupResult::kNotTheFile, path};
      return {BackupResult::kLinked, path};
    }
    const int error = lastFileError();
    if (nameTaken(error)) continue;
    if (!linkUnsupported(error)) return {BackupResult::kLinkFailed, path, error};
    CopyOf copy{file, 0, name};
    const ByteSource source{file.length, fillCopy, checkCopy, &copy};
    const SealOptions options{false, false, {originalStillStands, &copy}};
    const Sealed sealed = sealNewFile(path.c_str(), source, options, window, kReadBackWindowLength);
    if (sealed.step == SealStep::kSealed) return {BackupResult::kCopied, path};
    if (sealed.step == SealStep::kRename && nameTaken(sealed.error)) continue;
    if (sealed.step == SealStep::kWithdrawn) return {BackupResult::kNotTheFile, path};
    return {BackupResult::kCopyFailed, path, sealed.error, sealed};
  }
  return {BackupResult::kNoFreeName, path};
}

// The texts of one file's backup.
struct BackupTexts {
  const char* linked;
  const char* linkedEnd;
  const char* copied;
  const char* copiedEnd;
  const char* already;
  const char* alreadyEnd;
  const char* cannotLink;
  Code failed;
};

constexpr BackupTexts kDatabaseBackup = {text::kBackedUpLinked,  text::kBackedUpLinkedEnd,
                                         text::kBackedUpCopied,  text::kBackedUpCopiedEnd,
                                         text::kAlreadyBackedUp, text::kAlreadyBackedUpEnd,
                                         text::kCannotLink,      Code::kBackupFailed};
constexpr BackupTexts kAutosaveBackup = {text::kAutosaveBackedUpLinked,  text::kAutosaveBackedUpEnd,
                                         text::kAutosaveBackedUpCopied,  text::kAutosaveBackedUpEnd,
                                         text::kAutosaveAlreadyBackedUp, text::kAutosaveBackedUpEnd,
                                         text::kCannotLinkAutosave,      Code::kAutosaveFailed};

// Says what a backup did; returns kDone, or the code of its failure, whose
// cause it said.
Code reportBackup(const BackupResult& result, const BackupTexts& texts, Progress& progress,
                  std::string& made) {
  switch (result.kind) {
    case BackupResult::kLinked:
      made = result.name;
      sayNamed(texts.linked, result.name, texts.linkedEnd);
      return Code::kDone;
    case BackupResult::kCopied:
      made = result.name;
      sayNamed(texts.copied, result.name, texts.copiedEnd);
      return Code::kDone;
    case BackupResult::kAlready:
      made = result.name;
      sayNamed(texts.already, result.name, texts.alreadyEnd);
      return Code::kDone;
    case BackupResult::kLinkFailed:
      say(texts.cannotLink);
      sayAsIs(result.name);
      sayFileFailure(text::kNameAndReason, result.error);
      return failWithState(progress, texts.failed);
    case BackupResult::kCopyFailed: {
      const Sealed& sealed = result.sealed;
      sayWhySealStopped(sealed.step, sealed.error, sealed.freeSpace, sealed.needed, result.name);
      return failWithState(progress, texts.failed);
    }
    case BackupResult::kNotTheFile:
      made = result.name;
      sayNamed(text::kBackupNotTheFile, result.name, text::kBackupNotTheFileEnd);
      return failWithState(progress, Code::kChanged);
    case BackupResult::kNoFreeName:
      sayNamed(text::kNoFreeName, result.name, text::kNoFreeNameEnd);
      return failWithState(progress, texts.failed);
  }
  return texts.failed;
}

// ---- The autosave folder ----

struct Autosave {
  enum State { kNoFolder, kNoParent, kIsDatabaseFolder, kNoFile, kFile } state = kNoFolder;
  std::string folder;  // the full path, or the one looked for
  std::string file;    // its Qrvdata.sds
  WholeFile loaded;    // kFile
  bool alreadyClean = false;
  bool needsClean() const { return (state == kNoFile || state == kFile) && !alreadyClean; }
};

// Finds ..\saves\Auto Save\ and what it holds, and says so. Returns kDone,
// or the code of a refusal it said.
Code findAutosave(Autosave& autosave) {
  const std::string database = fullFolderPath(".");
  const std::string parent = fullFolderPath("..");
  if (parent.empty() || parent == database) {
    autosave.state = Autosave::kNoParent;
    sayNamed(text::kAutosaveNoParent, database, text::kAutosaveNoParentEnd);
    return Code::kDone;
  }
  const std::string wanted = parent + kPathSeparator + "saves" + kPathSeparator + "Auto Save";
  autosave.folder = fullFolderPath(wanted.c_str());
  if (autosave.folder.empty()) {
    autosave.folder = wanted;
    sayNamed(text::kNoAutosaveFolder, wanted, text::kNoAutosaveFolderEnd);
    return Code::kDone;
  }
  if (autosave.folder == database ||
      sameFile(identifyFile(autosave.folder.c_str()), identifyFile("."))) {
    autosave.state = Autosave::kIsDatabaseFolder;
    sayNamed(text::kAutosaveIsDatabaseFolder, autosave.folder, text::kAutosaveIsDatabaseFolderEnd);
    return Code::kDone;
  }
  sayNamed(text::kAutosaveFolder, autosave.folder, text::kAutosaveFolderEnd);
  autosave.file = autosave.folder + kPathSeparator + kInputFileName;
  switch (identifyFile(autosave.file.c_str()).kind) {
    case FileKind::kMissing:
      autosave.state = Autosave::kNoFile;
      return Code::kDone;
    case FileKind::kOther:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveNotAFile));
    case FileKind::kUnknown:
    case FileKind::kInUse:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveUnreadable));
    case FileKind::kRegular:
      break;
  }
  switch (loadWholeFile(autosave.file.c_str(), autosave.loaded)) {
    case LoadResult::kLoaded:
      break;
    case LoadResult::kInUse:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveInUse));
    case LoadResult::kCannotRead:
    case LoadResult::kOutOfMemory:
      return fail(refusal(Code::kAutosaveNotUsable, text::kAutosaveUnreadable));
  }
  autosave.state = Autosave::kFile;
  return Code::kDone;
}

bool sameBytes(const WholeFile& a, const WholeFile& b) {
  return a.length == b.length &&
         (a.length == 0 || std::memcmp(a.bytes, b.bytes, static_cast<size_t>(a.length)) == 0);
}

// What the autosave holds against the clean and the database, and whether
// its disk has room; said before anything changes. Returns kDone or the
// code of a refusal it said.
Code judgeAutosave(Autosave& autosave, const Input& input, const CleanedImage& clean,
                   const CountedHeader& header, uint8_t* window) {
  if (autosave.state == Autosave::kFile) {
    const Certification found = certifyFile(autosave.file.c_str(), input.file.identity,
                                            {clean, header.bytes, false}, window);
    autosave.alreadyClean = found.found == Found::kTheClean;
    const WholeFile& saved = autosave.loaded;
    if (!autosave.alreadyClean && saved.identity.modified > input.file.identity.modified &&
        !sameBytes(saved, input.file)) {
      sayNamed(text::kAutosaveNewer, timeText(localTimeOf(saved.identity.modified)),
               text::kAutosaveNewerThan);
      sayNamed("", timeText(localTimeOf(input.file.identity.modified)), text::kAutosaveNewerEnd);
    }
  }
  return Code::kDone;
}

// The bytes a backup of `file` takes in `folder`: none where
// the disk keeps second names for a file, or where the newest backup there
// already holds it; else its length, as it is copied.
int64_t backupNeeds(const std::string& folder, const WholeFile& file, uint8_t* window) {
  if (keepsHardLinks(folder.c_str())) return 0;
  const std::string newest = newestBackup(folder);
  const std::string prefix = folder == "." ? std::string() : folder + kPathSeparator;
  if (!newest.empty() && holdsSameBytes(prefix + newest, file, window)) return 0;
  return file.length;
}

// Whether each disk has room for what the run writes on it, said before
// anything changes: the clean in the autosave folder, and each backup that
// is a copy. Folders on one disk add up. Returns kDone or the code of a
// refusal it said.
Code judgeRoom(const Autosave& autosave, const Input& input, const CleanedImage& clean,
               int64_t databaseBackup, uint8_t* window) {
  int64_t autosaveNeeds = 0;
  if (autosave.needsClean()) {
    autosaveNeeds = clean.length;
    if (autosave.state == Autosave::kFile) {
      autosaveNeeds += backupNeeds(autosave.folder, autosave.loaded, window);
    }
  }
  const bool oneDisk = autosaveNeeds > 0 && databaseBackup > 0 &&
                       identifyFile(autosave.folder.c_str()).volume == identifyFile(".").volume;
  if (oneDisk) autosaveNeeds += databaseBackup;
  if (autosaveNeeds > 0) {
    const int64_t free = freeSpaceInFolderOf(autosave.file.c_str());
    if (free >= 0 && free < autosaveNeeds) {
      // Refused only below the needs of a clean and two databases under
      // 2 GiB each, which the free bytes then fit; the needs themselves
      // are said in full.
      say(autosaveNeeds == clean.length ? text::kNoRoom : text::kNoRoomWithCopies,
          {{"free", static_cast<int32_t>(free)},
           {"needed", static_cast<int32_t>(std::min<int64_t>(autosaveNeeds, INT32_MAX))}});
      sayAsIs(autosave.folder);
      sayNamed(text::kNoRoomDatabase, fullFolderPath("."), text::kNoRoomEnd);
      return fail(refusal(Code::kNoRoom, {}));
    }
  }
  if (databaseBackup > 0 && !oneDisk) {
    const int64_t free = freeSpaceInFolderOf(input.name);
    if (free >= 0 && free < databaseBackup) {
      say(text::kNoRoomForBackup,
          {{"free", static_cast<int32_t>(free)}, {"needed", static_cast<int32_t>(databaseBackup)}});
      sayNamed("", fullFolderPath("."), text::kNoRoomEnd);
      return fail(refusal(Code::kNoRoom, {}));
    }
  }
  return Code::kDone;
}

// The clean of a run and what it was made from, with the run's scratch
// window.
struct TheClean {
  Input& input;
  const CleanedImage& clean;
  const CountedHeader& header;
  uint8_t* window;
};

// Backs up the autosave's file and puts the clean in its place. Returns
// kDone, or the code of a failure it said.
Code putAutosave(Autosave& autosave, const TheClean& the, const std::string& stamp,
                 Progress& progress) {
  Input& input = the.input;
  const CleanedImage& clean = the.clean;
  const CountedHeader& header = the.header;
  uint8_t* const window = the.window;
  const bool isTheDatabase =
      autosave.state == Autosave::kFile && sameFile(autosave.loaded.identity, input.file.identity);
  if (autosave.state == Autosave::kFile) {
    if (autosave.alreadyClean) {
      progress.autosaveClean = true;
      sayNamed(text::kAutosaveAlreadyClean, autosave.file, text::kAutosaveAlreadyCleanEnd);
      return Code::kDone;
    }
    const BackupResult backup = backUp(autosave.file.c_str(), autosave.folder + kPathSeparator,
                                       autosave.loaded, stamp, window);
    const Code backed = reportBackup(backup, kAutosaveBackup, progress, progress.autosaveBackup);
    if (backed != Code::kDone) return backed;
    // One file under both names: its link moved the database's times too.
    if (isTheDatabase) takeLinkChange(input.file, input.name);
    if (checkFileUnchanged(autosave.file.c_str(), autosave.loaded).change !=
        FileChange::kUnchanged) {
      say(text::kAutosaveChanged);
      return failWithState(progress, Code::kChanged);
    }
  }
  if (!autosave.needsClean()) return Code::kDone;
  const OutputOptions options{false, autosave.state == Autosave::kFile, header.bytes};
  const OutputResult written = writeCleanFile(input, clean, window, autosave.file.c_str(), options);
  if (written.input.change != FileChange::kUnchanged) {
    sayInputChange(written.input);
    return failWithState(progress, Code::kChanged);
  }
  if (written.step != SealStep::kSealed) {
    sayWhySealStopped(written.step, written.error, written.freeSpace, written.needed,
                      autosave.file);
    return failWithState(progress, Code::kAutosaveFailed);
  }
  progress.autosaveClean = true;
  sayNamed(text::kAutosaveWritten, autosave.file, text::kAutosaveWrittenEnd);
  // And so did the rename that took its autosave name.
  if (isTheDatabase) takeLinkChange(input.file, input.name);
  return Code::kDone;
}

// ---- The commit point ----

// Qrvdata.out, as certified, renamed over Qrvdata.sds, as loaded, with its
// owner and permissions. Returns kDone, or the code of a failure it said.
Code putInPlace(const Input& input, const FileIdentity& certified, Progress& progress) {
  const FileCheck change = inputChange(input);
  if (change.change != FileChange::kUnchanged) {
    sayInputChange(change);
    return failWithState(progress, Code::kChanged);
  }
  if (!sameFileUnchanged(identifyFile(kOutputFileName), certified)) {
    say(text::kOutputChanged);
    return failWithState(progress, Code::kChanged);
  }
  const FileAccess access = accessOf(kInputFileName);
  if (access.known) {
    const AccessGiven given = giveAccess(kOutputFileName, access);
    if (!given.owner) say(text::kOwnerNotGiven);
    if (!given.mode) say(text::kModeNotGiven);
    if (given.mode && access.readOnly) say(text::kReadOnly);
  }
  if (!replaceName(kOutputFileName, kInputFileName)) {
    sayFileFailure(text::kCannotReplace, lastFileError());
    return failWithState(progress, Code::kReplaceFailed);
  }
  progress.replaced = true;
  say(text::kReplaced);
  return Code::kDone;
}

Code sayDone(const Progress& progress, int32_t count) {
  say(text::kDone, {{"count", count}});
  if (!progress.backup.empty()) {
    sayNamed(text::kDoneBackup, progress.backup, text::kDoneBackupEnd);
  }
  if (!progress.autosaveBackup.empty()) {
    sayNamed(text::kDoneAutosaveBackup, progress.autosaveBackup, text::kDoneBackupEnd);
  }
  say(progress.autosaveClean ? text::kDoneAutosaveClean : text::kDoneNoAutosave);
  say(text::kDoneStart);
  return Code::kDone;
}

// The memory of a clean and its scratch window.
struct CleanRun {
  CleanMemory memory;
  ByteBuffer window;
};

bool allocateClean(const Input& input, CleanRun& run) {
  run.window = allocateBytes(kReadBackWindowLength);
  return allocateCleanMemory(input.census, input.file.length, run.memory) ==
             CleanMemoryShortfall::kNone &&
         run.window;
}

// No Qrvdata.out: an earlier run may have stopped after its last rename.
// Qrvdata.sds must then be the counted clean of the newest backup; what is
// missing of the autosave is done.
Code finishEarlierRun() {
  const std::string newest = newestBackup(".");
  if (newest.empty()) return fail(refusal(Code::kNoOutput, text::kNoOutputNoBackup));
  sayNamed(text::kLookingAtBackup, newest, text::kLookingAtBackupEnd);
  Input backup;
  backup.name = newest.c_str();
  const Code judged = loadAndJudgeInput(kBackupStage, backup);
  if (judged != Code::kDone) return judged;
  say(text::kCleaningBackupAgain);
  CleanRun run;
  if (!allocateClean(backup, run)) {
    return fail(refusal(Code::kInputNotLoaded, stagetext::kNoMemoryForClean));
  }
  const CleanedImage clean = cleanImage(backup.file.bytes, backup.file.length, run.memory);
  const CountedHeader header = settleCountedHeader(clean);
  const Certification database = header.settled
                                     ? certifyFile(kInputFileName, backup.file.identity,
                                                   {clean, header.bytes, false}, run.window.get())
                                     : Certification{Found::kMissing};
  if (database.found != Found::kTheClean) {
    return fail(refusal(Code::kNoOutput, text::kNotReplacedYet));
  }
  say(text::kAlreadyReplaced);
  Progress progress;
  progress.backup = newest;
  progress.replaced = true;
  Autosave autosave;
  Code code = findAutosave(autosave);
  if (code == Code::kDone) code = judgeAutosave(autosave, backup, clean, header, run.window.get());
  // Qrvdata.sds's backup stands already: only the autosave's needs room.
  if (code == Code::kDone) code = judgeRoom(autosave, backup, clean, 0, run.window.get());
  if (code != Code::kDone) return code;
  const std::string stamp = stampOf(localTimeNow());
  code = putAutosave(autosave, {backup, clean, header, run.window.get()}, stamp, progress);
  return code == Code::kDone ? sayDone(progress, header.count) : code;
}

}  // namespace

ReplaceCode replaceDatabase() {
  const Code held =
      holdThisFolder(refusal(Code::kInputNotLoaded, stagetext::kFolderInUse), Code::kDone);
  if (held != Code::kDone) return held;
  switch (checkOutputTarget()) {
    case OutputTarget::kMissing:
      return finishEarlierRun();
    case OutputTarget::kOwnFile:
      break;
    case OutputTarget::kIsTheInput:
      return fail(refusal(Code::kOutputNotUsable, text::kOutputIsTheInput));
    case OutputTarget::kNotAFile:
      return fail(refusal(Code::kOutputNotUsable, stagetext::kOutputNotAFileNothingChanged));
    case OutputTarget::kUnknown:
      return fail(refusal(Code::kOutputNotUsable, text::kOutputUnknown));
  }
  Input input;
  const Code judged = loadAndJudgeInput(kInputStage, input);
  if (judged != Code::kDone) return judged;

  say(stagetext::kCleaningAgain);
  CleanRun run;
  if (!allocateClean(input, run)) {
    return fail(refusal(Code::kInputNotLoaded, stagetext::kNoMemoryForClean));
  }
  uint8_t* const window = run.window.get();
  const CleanedImage clean = cleanImage(input.file.bytes, input.file.length, run.memory);
  // Certified as qrvsetcount does, its count bytes aside; then the count it
  // holds must be the one qrvsetcount writes. The file's identity on both
  // sides of the certification stands for what was certified.
  const FileIdentity before = identifyFile(kOutputFileName);
  const Certification output =
      certifyFile(kOutputFileName, input.file.identity, {clean, nullptr, true}, window);
  const Code certified = reportCertification(input, output, clean.length, kCertification,
                                             kInputStage.changed, Code::kDone);
  if (certified != Code::kDone) return certified;
  const FileIdentity after = identifyFile(kOutputFileName);
  if (!sameFileUnchanged(before, after)) {
    say(text::kOutputChanged);
    return fail(refusal(Code::kChanged, text::kNothingChanged));
  }
  const CountedHeader header = settleCountedHeader(clean);
  if (!header.settled) {
    return failUnlessInputChanged(input, kInputStage.changed,
                                  refusal(Code::kWithoutCount, text::kNoCountAgrees));
  }
  if (header.count != output.headerCount) {
    return failUnlessInputChanged(input, kInputStage.changed,
                                  refusal(Code::kWithoutCount, text::kWithoutCount),
                                  {{"header", output.headerCount}, {"count", header.count}});
  }
  say(text::kOutputCertified, {{"count", header.count}});

  Autosave autosave;
  Code code = findAutosave(autosave);
  if (code == Code::kDone) code = judgeAutosave(autosave, input, clean, header, window);
  if (code == Code::kDone) {
    code = judgeRoom(autosave, input, clean, backupNeeds(".", input.file, window), window);
  }
  if (code != Code::kDone) return code;

  // The changes, each on the disk before the next.
  const std::string stamp = stampOf(localTimeNow());
  Progress progress;
  const BackupResult backup = backUp(kInputFileName, "", input.file, stamp, window);
  code = reportBackup(backup, kDatabaseBackup, progress, progress.backup);
  if (code == Code::kDone) {
    code = putAutosave(autosave, {input, clean, header, window}, stamp, progress);
  }
  if (code == Code::kDone) code = putInPlace(input, after, progress);
  return code == Code::kDone ? sayDone(progress, header.count) : code;
}

ReplaceCode runReplacer() { return runFrame(text::kBanner, replaceDatabase); }

}  // namespace qrv
