#include "place/swap.h"

#include "io/access.h"
#include "io/file_error.h"
#include "io/file_handle.h"
#include "io/file_identity.h"
#include "io/name_changes.h"
#include "io/reading.h"

namespace qrv {

bool refreshChangeTime(WholeFile& file, const char* name) {
  const FileIdentity now = identifyFile(name);
  if (!sameFile(now, file.identity) || now.size != file.identity.size ||
      now.modified != file.identity.modified) {
    return false;
  }
  file.identity.changed = now.changed;
  return true;
}

bool heldOpenToWrite(const char* name) {
  OpenFailure failure;
  const FileHandle file = openForReadingAlone(name, failure);
  if (isOpen(file)) closeFile(file);
  return failure.kind == FileKind::kInUse;
}

OldCheck checkOldAfterExchange(WholeFile& old, const char* name) {
  refreshChangeTime(old, name);
  if (heldOpenToWrite(name)) return {.held = true, .check = {FileChange::kChanged}};
  return {.held = false, .check = checkFileUnchanged(name, old, CheckDepth::kBytes)};
}

namespace {

// True while `name` holds `file` itself, a link not followed.
bool namesFile(const char* name, const FileIdentity& file) {
  const FileIdentity now = identifyName(name);
  return now.kind == FileKind::kRegular && sameFile(now, file);
}

Swap linkFound(Swap swap, const char* link) {
  swap.kind = Swap::Kind::kLinkFound;
  swap.link = link;
  return swap;
}

Swap savedOver(const SwapPlan& plan, Swap swap) {
  swap.kind = Swap::Kind::kSavedOver;
  const bool stands = namesFile(plan.newName, plan.old->identity) &&
                      checkOldAfterExchange(*plan.old, plan.newName).stands();
  swap.old = {stands ? FileChange::kUnchanged : FileChange::kChanged};
  swap.oldNameLeft = plan.keepOld || !stands || !removeName(plan.newName).ok();
  return swap;
}

Swap checkExchanged(const SwapPlan& plan, Swap swap) {
  // Both names first, links looked at: a link swapped in for either file
  // just before the exchange would now stand under the other name.
  const bool newInPlace = namesFile(plan.finalName, plan.certified);
  // Anything but a link under the final name that is not the new file came
  // after the exchange gave it that name: a save (or one under way), which
  // a swap back would take away from the server.
  if (!newInPlace && !isLink(plan.finalName)) return savedOver(plan, swap);
  if (!newInPlace || !namesFile(plan.newName, plan.old->identity)) {
    if (const FileResult back = exchangeNames(plan.newName, plan.finalName); !back.ok()) {
      swap.kind = Swap::Kind::kCannotSwapBack;
      swap.error = back.error;
      return swap;
    }
    if (!newInPlace) return linkFound(swap, plan.newName);
    if (isLink(plan.finalName)) return linkFound(swap, plan.finalName);
    swap.old = {FileChange::kReplaced};
    swap.kind = Swap::Kind::kOldChanged;
    return swap;
  }
  const OldCheck old = checkOldAfterExchange(*plan.old, plan.newName);
  // The check reads the old file whole: a save by a rename meanwhile took
  // the final name from the new file, and a swap back would take it away;
  // a link put there instead is swapped back as one found before.
  const bool stillInPlace = namesFile(plan.finalName, plan.certified);
  if (!stillInPlace && !isLink(plan.finalName)) return savedOver(plan, swap);
  if (!stillInPlace) {
    if (const FileResult back = exchangeNames(plan.newName, plan.finalName); !back.ok()) {
      swap.kind = Swap::Kind::kCannotSwapBack;
      swap.error = back.error;
      return swap;
    }
    return linkFound(swap, plan.newName);
  }
  swap.old = old.check;
  const bool held = old.held;
  if (old.stands()) {
    swap.kind = Swap::Kind::kSwapped;
    if (!plan.keepOld) swap.oldNameLeft = !removeName(plan.newName).ok();
    return swap;
  }
  // The server's save goes back under its name; the new file keeps its own.
  if (const FileResult back = exchangeNames(plan.newName, plan.finalName); !back.ok()) {
    swap.kind = Swap::Kind::kCannotSwapBack;
    swap.error = back.error;
    return swap;
  }
  swap.kind = held ? Swap::Kind::kOldHeld : Swap::Kind::kOldChanged;
  return swap;
}

}  // namespace

Swap swapIntoPlace(const SwapPlan& plan) {
  Swap swap;
  if (isLink(plan.finalName)) return linkFound(swap, plan.finalName);
  if (isLink(plan.newName)) return linkFound(swap, plan.newName);
  swap.old = checkFileUnchanged(plan.finalName, *plan.old, CheckDepth::kBytes);
  if (swap.old.change != FileChange::kUnchanged) {
    swap.kind = Swap::Kind::kOldMoved;
    return swap;
  }
  if (!sameFileUnchanged(identifyFile(plan.newName), plan.certified)) {
    swap.kind = Swap::Kind::kNewMoved;
    return swap;
  }
  swap.access = accessOf(plan.finalName);
  if (swap.access.known) swap.given = giveAccess(plan.newName, swap.access);
  const FileResult exchanged = exchangeNames(plan.newName, plan.finalName);
  if (exchanged.ok()) return checkExchanged(plan, swap);
  if (!exchangeUnsupported(exchanged.error)) {
    swap.kind = Swap::Kind::kFailed;
    swap.error = exchanged.error;
  } else if (const FileResult replaced = replaceName(plan.newName, plan.finalName);
             !replaced.ok()) {
    swap.kind = Swap::Kind::kFailed;
    swap.error = replaced.error;
  } else if (!namesFile(plan.finalName, plan.certified)) {
    // Swapped for a link after the last look: the old file has gone.
    swap.kind = Swap::Kind::kLinkLeft;
    swap.link = plan.newName;
  } else {
    swap.kind = Swap::Kind::kRenamedOver;
  }
  return swap;
}

}  // namespace qrv
