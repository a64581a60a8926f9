// Why a file call failed: a result made where the call fails, with what it
// was doing, the name it acted on and the system's number for the cause, so
// that nothing read later can mix up which call it was; the system's words
// for a number; and the classes of failure a caller acts on (a full disk, a
// file another program holds, a name taken, a step the system or file system
// cannot make at all). One implementation per platform: file_error-posix.cc
// and file_error-win32.cc.
#pragma once

#include <cstdint>
#include <string>

namespace qrv {

// What a file call was doing.
enum class FileStep : int8_t {
  kNone,  // nothing failed
  kCreate,
  kWrite,
  kFlush,
  kRewind,
  kClose,
  kRemove,
  kRename,
  kReplace,
  kExchange,
  kLink,
};

// A file call's outcome: done, or the step that failed, the name it acted
// on (of two, the one it gave: a rename's, a link's or an exchange's second;
// empty for an open file) and the system's number for the cause.
struct FileResult {
  FileStep failed = FileStep::kNone;
  std::string name;
  int error = 0;

  bool ok() const { return failed == FileStep::kNone; }
};

// The system's own words for an error number, on one line, without a full
// stop at its end.
std::string fileErrorText(int error);

// A result in words, "rename Qrvdata.out: File exists", for a test's
// message or a log; "done" when nothing failed. Never a console line.
std::string describe(const FileResult& result);

// True when the error says the disk is full or a quota is used up.
bool diskIsFull(int error);

// True when the error says another program has the file open in a way that
// forbids the step (Windows' sharing and lock violations; never on POSIX,
// where an open file can always be removed or renamed over).
bool heldByAnotherProgram(int error);

// The same for a step that removed or renamed over `name` in a folder the
// program has just written to: Windows also says "access denied" for a file
// that another program holds, which a file that is not read-only and not a
// folder can only mean there.
bool heldByAnotherProgram(int error, const char* name);

// True when a failed call says that something already exists under the name.
bool nameTaken(int error);

// True when a failed exchangeNames says that the system or the file system
// cannot swap two names at all, rather than that this swap failed.
bool exchangeUnsupported(int error);

// True when a failed linkNewName says that this file system, or this pair of
// folders, cannot link the file at all (no hard links, another volume, too
// many links): a copy does the job instead.
bool linkUnsupported(int error);

}  // namespace qrv
