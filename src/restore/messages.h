// Every console text of a qrvrestore run that is its own (the shared ones
// are in stage/messages.h), in the order an operator sees them, in the
// house's conventions: lines start with "Info:   " or "Fatal:  ",
// continuation lines with eight spaces, and a "{name}" stands for a number
// written there in plain decimal (io/console.h). A text that ends without a
// line end is followed by a file's name, a path or a time as it is, then by
// the text after it. The texts are the program's interface: tests compare
// them byte for byte.
#pragma once

namespace qrv::restoretext {

// The banner, then an empty line.
inline constexpr char kBanner[] =
    "========================================================================\n"
    "qrvrestore\n"
    "                          Database Restorer\n"
    "Puts back the old Qrvdata.sds and autosave that qrvreplace backed up.\n"
    "========================================================================\n"
    "\n";

inline constexpr char kNothingChanged[] = "        Nothing was changed.\n";

// Links are looked at, never followed: through one, the old database would
// come back somewhere else than its name says.
inline constexpr char kInputIsALink[] =
    "Fatal:  Qrvdata.sds is a link (a symbolic link or a junction), not a database of\n"
    "        its own, so it cannot be checked before it is replaced. Nothing was changed.\n";
inline constexpr char kOutputIsALink[] =
    "Fatal:  Qrvdata.out is a link (a symbolic link or a junction). Going back keeps the\n"
    "        cleaned database under that name. Nothing was changed; move it away, then\n"
    "        run this again.\n";
inline constexpr char kNoBackup[] =
    "Fatal:  There is no backup of Qrvdata.sds in this folder, so there is nothing to go\n"
    "        back to. Nothing was changed.\n";
inline constexpr char kNoBackupOfItsOwn[] =
    "Fatal:  No backup of Qrvdata.sds in this folder is a file of its own: each name of\n"
    "        one is a link (a symbolic link or a junction), a folder or a device, which is\n"
    "        never put back. Nothing was changed. Put the backup itself under its name,\n"
    "        then run this again.\n";

// The newest backup, loaded and cleaned again in memory.
inline constexpr char kNewestBackup[] = "Info:   The newest backup is ";
inline constexpr char kNewestBackupEnd[] = ".\n";
inline constexpr char kBackupLoaded[] = "Info:   The backup read.\n";
inline constexpr char kBackupNotUsable[] =
    "Fatal:  Couldn't read that backup whole, or it cannot be cleaned, so Qrvdata.sds\n"
    "        cannot be checked against it. Nothing was changed.\n";
inline constexpr char kCleaningBackup[] =
    "Info:   Cleaning it again in memory, to check Qrvdata.sds against it...\n";
inline constexpr char kNoMemoryForClean[] =
    "Fatal:  Not enough memory to clean that backup again. Nothing was changed.\n";

// Qrvdata.sds, checked against that backup and its clean.
inline constexpr char kInputNotUsable[] =
    "Fatal:  Couldn't read Qrvdata.sds, so it cannot be checked against that backup.\n"
    "        Nothing was changed.\n";
inline constexpr char kInputIsTheClean[] =
    "Info:   Qrvdata.sds is that backup, cleaned and with its count set: {count} objects.\n";
inline constexpr char kInputIsTheBackup[] =
    "Info:   Qrvdata.sds already holds that backup: an earlier run put it back.\n";
inline constexpr char kInputIsTheBackupItself[] =
    "Info:   Qrvdata.sds is that backup itself under a second name (a hard link): a\n"
    "        copy of its own takes its place, so that a save never reaches the backup.\n";
// Each is followed by a local time, "2026-12-14 15:30:12".
inline constexpr char kInputSavedSince[] =
    "Fatal:  Qrvdata.sds is not the cleaned database of that backup: the server has\n"
    "        saved into it since (it was last written ";
inline constexpr char kInputNotTheClean[] =
    "Fatal:  Qrvdata.sds is neither that backup nor that backup cleaned with its count\n"
    "        set (it was last written ";
inline constexpr char kSavedSinceEnd[] =
    ").\n"
    "        Going back would throw that away, so nothing was changed (see the guide).\n";

inline constexpr char kLeftoverNotOurs[] =
    "Fatal:  Qrvdata.sds.tmp is there, and it is neither that backup nor its clean: it\n"
    "        may be a save of the server's that an earlier run could not put back.\n"
    "        Nothing was changed. Rename it to Qrvdata.sds yourself if it is that save\n"
    "        (see the guide), or move it away; then run this again.\n";

// Qrvdata.out, where the cleaned database goes.
inline constexpr char kOutputThere[] =
    "Fatal:  Qrvdata.out is there, and it is not the cleaned database of that backup.\n"
    "        Going back keeps the cleaned database under that name. Nothing was changed;\n"
    "        move Qrvdata.out away, then run this again.\n";
inline constexpr char kOutputUnknown[] =
    "Fatal:  Qrvdata.out cannot be looked at or read, so it cannot be kept or replaced.\n"
    "        Nothing was changed.\n";

// The autosave folder, before anything is changed.
inline constexpr char kAutosaveFolder[] = "Info:   The autosave folder is\n        ";
inline constexpr char kNoAutosaveFolder[] =
    "Info:   There is no autosave folder, so nothing will be put back there:\n        ";
inline constexpr char kAutosaveNoParent[] =
    "Info:   The database folder has no parent, so it has no ..\\saves\\Auto Save\\ folder\n"
    "        and nothing will be put back there. The database folder is\n"
    "        ";
inline constexpr char kAutosaveIsDatabaseFolder[] =
    "Info:   ..\\saves\\Auto Save\\ is the database folder itself, so nothing will be\n"
    "        put back there:\n"
    "        ";
inline constexpr char kPathEnd[] = "\n";
inline constexpr char kAutosaveBackup[] =
    "Info:   That cleaning's backup of the autosave folder's Qrvdata.sds is\n        ";
inline constexpr char kNoAutosaveBackup[] =
    "Info:   That cleaning made no backup in the autosave folder: it found no\n"
    "        Qrvdata.sds there.\n";
inline constexpr char kAutosaveBackupNotWhole[] =
    "Fatal:  That backup is not a whole database: its header's object count is not the\n"
    "        count of its objects (it was cut short, or it is no server's file). Nothing\n"
    "        was changed.\n";
inline constexpr char kAutosaveIsTheClean[] =
    "Info:   The autosave folder's Qrvdata.sds is the cleaned database.\n";
// Held by its writer: the same words as qrvreplace's.
inline constexpr char kAutosaveInUse[] =
    "Fatal:  The autosave folder's Qrvdata.sds is open in another program that may write to\n"
    "        it (the server?). Nothing was changed. Stop the server, then run this again.\n";
// Qrvdata.sds held by its writer, found once the backup was read.
inline constexpr char kInputInUse[] =
    "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?).\n"
    "        Nothing was changed. Stop the server, then run this again.\n";
// The clean of either folder, whose writer this user may not ask after.
inline constexpr char kCleanWriterNotOwner[] =
    "Fatal:  Couldn't check whether another program (the server?) has Qrvdata.sds open\n"
    "        to write: this user does not own it. A server still running would save into\n"
    "        the cleaned database after it is replaced, and that save would be lost, so\n"
    "        nothing was changed. Stop the server, and run this as the file's owner or as\n"
    "        an administrator.\n";
inline constexpr char kAutosaveCleanWriterNotOwner[] =
    "Fatal:  Couldn't check whether another program (the server?) has the autosave\n"
    "        folder's Qrvdata.sds open to write: this user does not own it. A server still\n"
    "        running would save into the cleaned database after it is replaced, and that\n"
    "        save would be lost, so nothing was changed. Stop the server, and run this as\n"
    "        the file's owner or as an administrator.\n";
inline constexpr char kAutosaveIsTheBackup[] =
    "Info:   The autosave folder's Qrvdata.sds already holds its backup: an earlier run\n"
    "        put it back.\n";
inline constexpr char kAutosaveIsTheBackupItself[] =
    "Info:   The autosave folder's Qrvdata.sds is its backup itself under a second name\n"
    "        (a hard link): a copy of its own takes its place.\n";
inline constexpr char kAutosaveMissing[] = "Info:   The autosave folder has no Qrvdata.sds.\n";
inline constexpr char kAutosaveSavedSince[] =
    "Fatal:  The autosave folder's Qrvdata.sds is not the cleaned database: the server\n"
    "        has saved there since (it was last written ";
inline constexpr char kAutosaveIsALink[] =
    "Fatal:  The autosave folder's Qrvdata.sds, or its backup, is a link (a symbolic\n"
    "        link or a junction), not a file of its own. Nothing was changed.\n";
inline constexpr char kAutosaveNotUsable[] =
    "Fatal:  Couldn't read the autosave folder's Qrvdata.sds or its backup whole (a\n"
    "        folder, a device, no permission, or held by another program), so it cannot\n"
    "        be checked. Nothing was changed.\n";
inline constexpr char kAutosaveIsTheDatabase[] =
    "Fatal:  The autosave folder's Qrvdata.sds is Qrvdata.sds or Qrvdata.out itself\n"
    "        under a second name (a hard link). Nothing was changed.\n";

inline constexpr char kNoRoom[] =
    "Fatal:  Not enough room on the disk of the folder below: it has {free} bytes\n"
    "        free, and going back needs {needed} there. Make room on it, then run this\n"
    "        again. Nothing was changed.\n"
    "        ";

// The steps. A name follows each text, then its end.
inline constexpr char kOutputWritten[] =
    "Info:   The cleaned database written, checked and renamed to Qrvdata.out:\n"
    "        {count} objects.\n";
inline constexpr char kOutputAlready[] =
    "Info:   Qrvdata.out is already the cleaned database, with its count.\n";
inline constexpr char kAutosavePutBack[] =
    "Info:   The autosave's backup copied, checked and renamed to\n        ";
inline constexpr char kAutosaveRemoved[] =
    "Info:   The cleaned database removed from the autosave folder, which had no\n"
    "        Qrvdata.sds before that cleaning:\n"
    "        ";
inline constexpr char kInputPutBack[] =
    "Info:   The backup copied, checked and renamed to Qrvdata.sds.\n";

// The end of a run that finished.
inline constexpr char kDone[] =
    "Info:   Done! Qrvdata.sds is the old database again. Its backup stays as\n"
    "        ";
inline constexpr char kDoneAutosave[] =
    "        The autosave folder's Qrvdata.sds is the old autosave again, and its backup\n"
    "        stays as\n"
    "        ";
inline constexpr char kDoneAutosaveMissing[] =
    "        The autosave folder has no Qrvdata.sds, as before that cleaning.\n";
inline constexpr char kDoneNoAutosave[] =
    "        Nothing was put back in an autosave folder (see above).\n";
inline constexpr char kDoneOutput[] =
    "        The cleaned database is Qrvdata.out: run qrvreplace to put it back.\n"
    "        You can start your server now.\n";

// What a failure after the first change leaves, then its error line.
inline constexpr char kStateInputClean[] = "        Qrvdata.sds is still the cleaned database.\n";
inline constexpr char kStateInputOld[] = "        Qrvdata.sds is the old database again.\n";
// A save that took the name just after the backup's copy did.
inline constexpr char kStateInputSaved[] =
    "        Qrvdata.sds is the file saved under its name at the last moment.\n";
inline constexpr char kStateOutput[] = "        Qrvdata.out holds the cleaned database.\n";
inline constexpr char kStateAutosaveClean[] =
    "        The autosave folder's Qrvdata.sds is still the cleaned database.\n";
inline constexpr char kStateAutosaveOld[] =
    "        The autosave folder's Qrvdata.sds is the old autosave again.\n";
inline constexpr char kStateAutosaveGone[] =
    "        The autosave folder's Qrvdata.sds is gone, as before that cleaning.\n";
inline constexpr char kStateAutosaveSaved[] =
    "        The autosave folder's Qrvdata.sds is the file saved under its name at the\n"
    "        last moment.\n";
inline constexpr char kStateBackups[] = "        The backups are as they were.\n";
inline constexpr char kStateAgain[] =
    "        Run this again once the cause is mended: it finishes the job.\n";

// Why a step stopped.
inline constexpr char kBackupChanged[] =
    "Fatal:  A backup changed while it was read: another program wrote, replaced or\n"
    "        removed it. Backups must stay as they are: find that program, then run\n"
    "        this again.\n";
inline constexpr char kInputChanged[] =
    "Fatal:  Qrvdata.sds changed while this ran: the server is running, or saved at\n"
    "        the last moment. It is left as it is. Stop the server, then run this again.\n";
inline constexpr char kAutosaveChanged[] =
    "Fatal:  The autosave folder's Qrvdata.sds changed while this ran: the server is\n"
    "        running, or saved at the last moment. It is left as it is. Stop the server,\n"
    "        then run this again.\n";
inline constexpr char kCannotRemoveAutosave[] =
    "Fatal:  Couldn't move the cleaned database away from the autosave folder: ";
// Followed by the final name, then kNameAndReason and the system's reason.
inline constexpr char kCannotSwap[] =
    "Fatal:  Couldn't put the backup's copy in place of\n"
    "        ";
inline constexpr char kNameAndReason[] = ": ";
inline constexpr char kCopyMoved[] =
    "Fatal:  The backup's copy changed after it was checked: another program wrote,\n"
    "        replaced or removed it. Find that program, then run this again.\n";
// After stagetext::kBecameLink and the final name, on a disk that cannot
// swap two names: the link took that name as the copy was renamed.
inline constexpr char kLinkLeftEnd[] =
    "\n"
    "        It took that name as the backup's copy was renamed to it, on a disk that\n"
    "        cannot swap two names: the copy is where the link leads. Find that program,\n"
    "        let it end, put the copy there in place of the link, then run this again.\n";
inline constexpr char kCannotPutBack[] =
    "Fatal:  Couldn't swap the server's new file back under its name: it is\n        ";
inline constexpr char kCannotPutBackEnd[] =
    "\n        now. Stop the server and rename it back yourself (see the guide).\n";

}  // namespace qrv::restoretext
