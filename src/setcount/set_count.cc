#include "setcount/set_count.h"

#include <cstring>

#include "run/console.h"
#include "run/input_file.h"
#include "run/messages.h"
#include "run/output_file.h"
#include "run/wait_for_key.h"
#include "scan/header.h"
#include "scan/type_tag.h"
#include "setcount/header_file.h"
#include "setcount/setcount_messages.h"

namespace qrv {
namespace {

SetCountCode fail(SetCountCode code, const char* cause, const char* errorLine) {
  say(cause);
  say(errorLine);
  return code;
}

// Judged by name before anything is opened, so that neither a pipe nor a
// device can block, and the database itself is never written.
SetCountCode checkTarget() {
  switch (checkOutputTarget()) {
    case OutputTarget::kOwnFile:
      return SetCountCode::kDone;
    case OutputTarget::kMissing:
      return fail(SetCountCode::kCannotLoad, setmsg::kMissing, msg::kError1);
    case OutputTarget::kNotAFile:
      return fail(SetCountCode::kCannotLoad, setmsg::kNotAFile, msg::kError1);
    case OutputTarget::kUnknown:
      return fail(SetCountCode::kCannotLoad, setmsg::kUnknown, msg::kError1);
    case OutputTarget::kIsTheInput:
      return fail(SetCountCode::kIsTheInput, setmsg::kIsTheInput, setmsg::kError5);
  }
  return SetCountCode::kDone;
}

SetCountCode setCount() {
  const SetCountCode checked = checkTarget();
  if (checked != SetCountCode::kDone) return checked;
  DatabaseImage image;
  switch (loadDatabaseFile(kOutputFileName, image)) {
    case LoadResult::kLoaded:
      break;
    case LoadResult::kOutOfMemory:
      return fail(SetCountCode::kCannotLoad, setmsg::kNoMemory, msg::kError1);
    case LoadResult::kCannotRead:
      return fail(SetCountCode::kCannotLoad, setmsg::kCannotRead, msg::kError1);
  }
  say(setmsg::kLoaded);
  if (image.length < 8) {
    say(setmsg::kTooShort, {{"length", image.length}});
    say(setmsg::kError2);
    return SetCountCode::kNoHeader;
  }
  const int32_t headerCount = readHeaderObjectCount(image.bytes.get(), image.length);
  say(setmsg::kHeaderCount, {{"count", headerCount}});
  const int32_t found = countObjects(image.bytes.get(), image.length);
  say(setmsg::kFileCount, {{"count", found}});
  if (found == headerCount) {
    say(setmsg::kAlreadyRight);
    say(setmsg::kDone);
    return SetCountCode::kDone;
  }

  say(setmsg::kWriting, {{"count", found}});
  uint8_t header[8];
  std::memcpy(header, image.bytes.get(), sizeof header);
  writeHeaderObjectCount(header, found);
  switch (writeHeaderCountInPlace(kOutputFileName, header)) {
    case HeaderWrite::kWritten:
      break;
    case HeaderWrite::kCannotOpen:
      return fail(SetCountCode::kNotWritten, setmsg::kCannotOpenForUpdate, msg::kError6);
    case HeaderWrite::kCannotWrite:
      return fail(SetCountCode::kNotWritten, setmsg::kCannotWrite, msg::kError6);
    case HeaderWrite::kNotReadBack:
      return fail(SetCountCode::kNotWritten, setmsg::kNotReadBack, msg::kError6);
  }
  say(setmsg::kChanged, {{"old", headerCount}, {"new", found}});
  say(setmsg::kDone);
  return SetCountCode::kDone;
}

}  // namespace

SetCountCode runCountSetter() {
  say(setmsg::kBanner);
  const SetCountCode code = setCount();
  say(msg::kPressAnyKey);
  waitForKey();
  return code;
}

}  // namespace qrv
