// The console texts that the programs write in the same words: the counts,
// and what a moved Qrvdata.sds made of the run. Each program's other texts
// are its own (run/messages.h, setcount/messages.h). A "{name}" stands for a
// number written there in plain decimal (io/console.h). The texts are the
// programs' interface: tests compare them byte for byte.
#pragma once

namespace qrv::stagetext {

// Another run holds the folder (stage/input.h: holdThisFolder); said
// before anything is read.
inline constexpr char kFolderInUse[] =
    "Fatal:  Another program holds this folder, most likely a second qrvclean,\n"
    "        qrvsetcount, qrvreplace or qrvrestore. Nothing was read or written. Wait for\n"
    "        it to end, then run this again.\n";
// Windows: Qrvdata.lock is there but cannot be opened as the lock.
inline constexpr char kLockInTheWay[] =
    "Fatal:  Qrvdata.lock in this folder cannot be opened as the lock that keeps a\n"
    "        second run out (it is a folder, a link, or a file with something in it).\n"
    "        Nothing was read or written. Move it away, then run this again.\n";

// The autosave folder, said just before, is held by another program, or
// (Windows) a name in the way of its lock.
inline constexpr char kAutosaveFolderHeld[] =
    "Fatal:  Another program holds the autosave folder, most likely a run in another\n"
    "        database folder that shares it. Nothing was changed. Wait for it to end,\n"
    "        then run this again.\n";
inline constexpr char kAutosaveLockInTheWay[] =
    "Fatal:  Qrvdata.lock in the autosave folder cannot be opened as the lock that\n"
    "        keeps a second run out (it is a folder, a link, or a file with something in\n"
    "        it). Nothing was changed. Move it away, then run this again.\n";

// ..\saves or ..\saves\Auto Save is a link: the folder it reaches is not
// the one beside the database folder.
inline constexpr char kAutosaveFolderIsALink[] =
    "Fatal:  The autosave folder, or the saves folder that holds it, is a link (a\n"
    "        symbolic link or a junction). Links are never followed, so nothing was\n"
    "        changed. Put the folder itself there in place of the link, then run this\n"
    "        again.\n";

// The autosave folder's scratch name holds neither the clean nor the bytes
// of the newest backup there: perhaps a save a run could not put back.
inline constexpr char kAutosaveLeftoverNotOurs[] =
    "Fatal:  The autosave folder's Qrvdata.sds.tmp is there, and it is neither the\n"
    "        cleaned database nor a backup there: it may be a save of the server's that\n"
    "        an earlier run could not put back. Nothing was changed. Rename it to\n"
    "        Qrvdata.sds yourself if it is that save (see the guide), or move it away;\n"
    "        then run this again.\n";

// The check for a writer (the server holding the file open to save into it)
// could not be made; said before anything changes. The file's name follows,
// then the reason.
inline constexpr char kWriterNotChecked[] =
    "Info:   Couldn't check whether another program (the server?) has open to write ";
inline constexpr char kWriterNotCheckedNotOwner[] =
    "\n"
    "        This user does not own it: only its owner or an administrator can ask. Make\n"
    "        sure the server is stopped, or run this as the file's owner or as an\n"
    "        administrator.\n";
inline constexpr char kWriterNotCheckedNoLeases[] =
    "\n"
    "        Its disk cannot tell (it keeps no leases). Make sure the server is stopped.\n";

// A name this run had checked, found a link (looked at, never followed)
// after a step: another program moved the file away and put a link to it
// in its place. The name follows, then kBecameLinkEnd.
inline constexpr char kBecameLink[] =
    "Fatal:  Another program moved a file this run had checked away, and put a link\n"
    "        (a symbolic link or a junction) in its place: ";
inline constexpr char kBecameLinkEnd[] =
    "\n"
    "        Links are never followed, and that step was undone. Find that program, let\n"
    "        it end, then run this again.\n";

// The header's count of a database, then the count of its tags.
inline constexpr char kHeaderCount[] = "Info:   Database object count: {count}\n";
inline constexpr char kFileCount[] = "Info:   File object count: {count}\n";

// Qrvdata.sds written, cut or replaced by another program while a run used
// it, then what that left of Qrvdata.out; or held open by one for writing.
inline constexpr char kInputChanged[] =
    "Fatal:  Qrvdata.sds changed while it was being cleaned: another program (the\n"
    "        server?) wrote to it. Stop the server, then run qrvclean again.\n";
inline constexpr char kInputCutShort[] =
    "Fatal:  Qrvdata.sds was cut short while it was being cleaned: another program (the\n"
    "        server?) rewrote it. Stop the server, then run qrvclean again.\n";
inline constexpr char kInputReplaced[] =
    "Fatal:  Qrvdata.sds was replaced while it was being cleaned: another program (the\n"
    "        server?) saved a new one. Stop the server, then run qrvclean again.\n";
// The check that Qrvdata.sds is as it was loaded failed itself; the
// system's reason follows, then kReasonEnd.
inline constexpr char kCannotCheckInput[] =
    "Fatal:  Couldn't check that Qrvdata.sds did not change while it was being cleaned: ";
inline constexpr char kOutputUntouched[] = "        Qrvdata.out was left as it was.\n";
inline constexpr char kNoOutputLeft[] = "        There is no Qrvdata.out now.\n";
inline constexpr char kInputInUse[] =
    "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?).\n"
    "        Nothing was read or written. Stop the server, then run this again.\n";

// Why a sealed file (its new file "{new}", its final name "{final}") could
// not be made, each with the system's reason after it, then a full stop and
// a line end; then what that left.
inline constexpr char kLeftoverInTheWay[] =
    "Fatal:  {new}, left by an earlier run or put there by another program, is in\n"
    "        the way and cannot be removed. Remove or rename it yourself (if it is a folder or\n"
    "        read-only, see its properties), then run this again. The system says: ";
inline constexpr char kCannotCreate[] = "Fatal:  Couldn't create {new}: ";
inline constexpr char kCannotRemoveOld[] = "Fatal:  Couldn't remove the old {final}: ";
inline constexpr char kCannotWrite[] = "Fatal:  Couldn't write {new}: ";
inline constexpr char kCannotFlush[] = "Fatal:  Couldn't flush {new} to the disk: ";
inline constexpr char kCannotReadBack[] = "Fatal:  Couldn't read back {new}: ";
inline constexpr char kCannotRename[] = "Fatal:  Couldn't rename {new} to {final}: ";
inline constexpr char kCannotOpenOutput[] = "Fatal:  Couldn't open Qrvdata.out: ";
inline constexpr char kCannotReadOutput[] = "Fatal:  Couldn't read Qrvdata.out: ";
// Opened, but the system would not say what it is.
inline constexpr char kCannotLookAtOutput[] = "Fatal:  Couldn't look at Qrvdata.out: ";
inline constexpr char kReasonEnd[] = ".\n";
// After a reason that says another program holds the file.
inline constexpr char kHeldByAnother[] =
    "        Another program (a virus scanner, an indexer, an editor?) has the file open.\n"
    "        Close it, or wait a moment, then run this again.\n";
// Not the system's: the bytes read back were not the bytes written.
inline constexpr char kReadBackDiffers[] =
    "Fatal:  {new} read back other than it was written: the disk, or its\n"
    "        connection, is failing. Check the disk, then run this again.\n";
// Not the system's: another program removed or replaced the new file, or
// wrote the old one under the final name, while it was made.
inline constexpr char kNewFileLost[] =
    "Fatal:  Another program removed or replaced {new} while it was being\n"
    "        written; that name is left as it is. Find that program (this one, run again\n"
    "        in another window?), let it end, then run this again.\n";
// A link (looked at, never followed) found in place of the new file just as
// it took the final name, or in place of the old file under the final name.
inline constexpr char kNewBecameLink[] =
    "Fatal:  Another program put a link (a symbolic link or a junction) in place of\n"
    "        {new} as it took its final name. Links are never followed:\n"
    "        that link is removed. Find that program, let it end, then run this again.\n";
inline constexpr char kOldBecameLink[] =
    "Fatal:  Another program put a link (a symbolic link or a junction) in place of\n"
    "        {final} while its replacement was being written. Links are\n"
    "        never followed: it is left as it is. Find that program, let it end, then\n"
    "        run this again.\n";
inline constexpr char kOldChanged[] =
    "Fatal:  Another program (the server?) wrote {final}, or holds it open to\n"
    "        write, while its replacement was being written. It is left as it is. Stop\n"
    "        that program, then run this again.\n";
// Another file took the final name just after the new file did.
inline constexpr char kFinalSavedOver[] =
    "Fatal:  Another program (the server?) saved {final} again just as its\n"
    "        replacement took that name. Its save is left as it is, and {new},\n"
    "        if it is there, is the file as it was before. Stop that program, then run\n"
    "        this again.\n";
// {what}: the content, as kTheClean or kTheCopy.
inline constexpr char kTheClean[] = "the cleaned database";
inline constexpr char kTheCopy[] = "the copy";
// Moving the database folder alone would leave the autosave folder behind:
// room is made on the disk, not by moving the server's files.
inline constexpr char kNoRoom[] =
    "Fatal:  Not enough room for {final}: the disk has {free} bytes free here,\n"
    "        and {what} needs {needed}. Free room on that disk: move other\n"
    "        files off it, or delete them; the server's folders stay where they\n"
    "        are. Then run this again.\n";

// What qrvsetcount and qrvreplace say alike as they load Qrvdata.sds, clean
// it again and compare Qrvdata.out with that clean.
inline constexpr char kOutputNotAFileNothingChanged[] =
    "Fatal:  Qrvdata.out is not a regular file (a folder, pipe or device, or a link to one).\n"
    "        Nothing was changed.\n";
inline constexpr char kNoMemoryForInputNothingChanged[] =
    "Fatal:  Not enough memory to hold Qrvdata.sds. Nothing was changed.\n";
inline constexpr char kInputRead[] = "Info:   Qrvdata.sds read.\n";
inline constexpr char kInputCountMismatch[] =
    "Fatal:  Qrvdata.sds cannot be cleaned: it holds {found} objects, but its header\n"
    "        says {header}, so qrvclean would refuse it, and Qrvdata.out is not made\n"
    "        from it. Nothing was changed.\n";
inline constexpr char kInputUnaccounted[] =
    "Fatal:  Qrvdata.sds cannot be cleaned: {unaccounted} of its objects are of kinds\n"
    "        that qrvclean does not know, so it would refuse it, and Qrvdata.out is not\n"
    "        made from it. Nothing was changed.\n";
inline constexpr char kCleaningAgain[] =
    "Info:   Cleaning it again in memory, to check Qrvdata.out against it...\n";
inline constexpr char kNoMemoryForClean[] =
    "Fatal:  Not enough memory to clean Qrvdata.sds again. Nothing was changed.\n";
inline constexpr char kOutputUnreadable[] =
    "Fatal:  Couldn't read Qrvdata.out! Nothing was changed.\n";

}  // namespace qrv::stagetext
