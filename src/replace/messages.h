// Every console text of a qrvreplace run that is its own (the shared ones
// are in stage/messages.h; the autosave folder's, in autosave_messages.h;
// another hand's, in hand_messages.h), in the order an operator sees them, in the
// cleaner's conventions: lines start with "Info:   " or "Fatal:  ",
// continuation lines with eight spaces, and a "{name}" stands for a number
// written there in plain decimal (io/console.h). A text that ends without a
// line end is followed by a file's name or path as it is, then by the text
// after it. The texts are the program's interface: tests compare them byte
// for byte.
#pragma once

namespace qrv::replacetext {

// The banner, then an empty line.
inline constexpr char kBanner[] =
    "========================================================================\n"
    "qrvreplace\n"
    "                          Database Replacer\n"
    "Backs up Qrvdata.sds and the autosave, then puts Qrvdata.out in their place.\n"
    "========================================================================\n"
    "\n";

// After a line that says how a file moved, before any change.
inline constexpr char kNothingChanged[] = "        Nothing was changed.\n";

// Looking at Qrvdata.out by name, before anything is opened.
inline constexpr char kOutputUnknown[] =
    "Fatal:  Qrvdata.out cannot be looked at, so it cannot be checked.\n"
    "        Nothing was changed.\n";
inline constexpr char kOutputIsTheInput[] =
    "Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked). Nothing was\n"
    "        changed; remove Qrvdata.out, then run qrvclean and qrvsetcount again.\n";

// A link is looked at, never followed: through one a backup or the last
// rename would reach another file.
inline constexpr char kInputIsALink[] =
    "Fatal:  Qrvdata.sds is a link (a symbolic link or a junction), not the database\n"
    "        itself. Nothing was changed. Put the database file itself here in its place,\n"
    "        then run this again.\n";
inline constexpr char kOutputIsALink[] =
    "Fatal:  Qrvdata.out is a link (a symbolic link or a junction), not a file of its\n"
    "        own. Nothing was changed; remove it, then run qrvclean and qrvsetcount again.\n";

// No Qrvdata.out: an earlier run may have put it in place already.
inline constexpr char kNoOutputNoBackup[] =
    "Fatal:  Qrvdata.out is missing. Run qrvclean, then qrvsetcount, in this folder first.\n"
    "        Nothing was changed.\n";
inline constexpr char kLookingAtBackup[] =
    "Info:   There is no Qrvdata.out. Checking whether an earlier run put it in place,\n"
    "        against the newest backup, ";
inline constexpr char kLookingAtBackupEnd[] = "...\n";
// Qrvdata.out is the old database itself: an earlier run stopped right after
// it put the cleaned database in place.
inline constexpr char kLookingAtOldOutput[] =
    "Info:   Qrvdata.out is the old database, as its newest backup is. Checking whether\n"
    "        an earlier run put the cleaned database in place, against that backup,\n"
    "        ";
inline constexpr char kOldDatabaseRemoved[] =
    "Info:   Qrvdata.out, the old database that run left under that name, is removed:\n"
    "        its backup holds it.\n";
inline constexpr char kBackupNotLoaded[] =
    "Fatal:  Couldn't read that backup, so Qrvdata.out is missing and nothing says that\n"
    "        Qrvdata.sds is already cleaned. Run qrvclean, then qrvsetcount, in this\n"
    "        folder first. Nothing was changed.\n";
inline constexpr char kNotReplacedYet[] =
    "Fatal:  Qrvdata.out is missing, and Qrvdata.sds is not that backup, cleaned and\n"
    "        with its count set. Run qrvclean, then qrvsetcount, in this folder first.\n"
    "        Nothing was changed.\n";
inline constexpr char kAlreadyReplaced[] =
    "Info:   Qrvdata.sds is that backup, cleaned and with its count set: an earlier run\n"
    "        put it in place. Only what is missing is done now.\n";

// Loading Qrvdata.sds and checking it as the cleaner does.
inline constexpr char kCannotReadInput[] =
    "Fatal:  Couldn't read Qrvdata.sds! Nothing was changed.\n";
inline constexpr char kBackupLoaded[] = "Info:   The backup read.\n";

// Cleaning it again and comparing Qrvdata.out with the clean.
inline constexpr char kCleaningBackupAgain[] =
    "Info:   Cleaning it again in memory, to check Qrvdata.sds against it...\n";
inline constexpr char kOutputShorter[] =
    "Fatal:  Qrvdata.out is too short to be the cleaned Qrvdata.sds: it has\n"
    "        {length} bytes, where the cleaned database has {expected}. It was cut\n"
    "        short, or made from another database. Nothing was changed; run qrvclean\n"
    "        and qrvsetcount again.\n";
inline constexpr char kOutputLonger[] =
    "Fatal:  Qrvdata.out is too long to be the cleaned Qrvdata.sds, which has\n"
    "        {expected} bytes: it was made from another database. Nothing was\n"
    "        changed; run qrvclean and qrvsetcount again.\n";
inline constexpr char kOutputDiffers[] =
    "Fatal:  Qrvdata.out is not the cleaned Qrvdata.sds: the two differ at byte\n"
    "        {offset} (counted from 0). It was made from another database, or has\n"
    "        been changed since. Nothing was changed; run qrvclean and qrvsetcount\n"
    "        again.\n";
inline constexpr char kWithoutCount[] =
    "Fatal:  Qrvdata.out is the cleaned Qrvdata.sds, but its count is not set: its\n"
    "        header says {header} objects, and it holds {count}. Run qrvsetcount first,\n"
    "        then this again. Nothing was changed.\n";
inline constexpr char kNoCountAgrees[] =
    "Fatal:  No object count can be right in the header of the cleaned Qrvdata.sds:\n"
    "        run qrvsetcount first, which says why. Nothing was changed.\n";
inline constexpr char kOutputCertified[] =
    "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with its count: {count} objects.\n";

// The room the cleaned database and the copied backups need, before any
// change.
inline constexpr char kNoRoom[] =
    "Fatal:  Not enough room in the autosave folder: its disk has\n"
    "        {free} bytes free, and the cleaned database needs {needed} there.\n"
    "        Make room on it, then run this again. Nothing was changed.\n"
    "        The autosave folder is\n"
    "        ";
// The same where that disk keeps no second name for a file (FAT, exFAT), so
// that the old autosave's backup, and the database's too when it is on that
// disk, are copies.
inline constexpr char kNoRoomWithCopies[] =
    "Fatal:  Not enough room in the autosave folder: its disk has\n"
    "        {free} bytes free, and the cleaned database and the copied backups need\n"
    "        {needed} there: that disk keeps no second name for a file. Make room on it,\n"
    "        then run this again. Nothing was changed.\n"
    "        The autosave folder is\n"
    "        ";
inline constexpr char kNoRoomDatabase[] = "\n        and the database folder\n        ";
// The database folder's disk keeps no second name for a file: the backup of
// Qrvdata.sds is a copy.
inline constexpr char kNoRoomForBackup[] =
    "Fatal:  Not enough room in the database folder: its disk has\n"
    "        {free} bytes free, and the copied backup of Qrvdata.sds needs {needed}\n"
    "        there: that disk keeps no second name for a file. Make room on it, then\n"
    "        run this again. Nothing was changed.\n"
    "        The database folder is\n"
    "        ";
inline constexpr char kNoRoomEnd[] = "\n";

// The steps. A name follows each text, then its end; the autosave's paths
// stand on lines of their own.
inline constexpr char kBackedUpLinked[] = "Info:   Qrvdata.sds backed up as ";
inline constexpr char kBackedUpLinkedEnd[] = " (a link).\n";
inline constexpr char kBackedUpCopied[] = "Info:   Qrvdata.sds copied and checked as ";
inline constexpr char kBackedUpCopiedEnd[] = ".\n";
inline constexpr char kAlreadyBackedUp[] = "Info:   Qrvdata.sds is already backed up as ";
inline constexpr char kAlreadyBackedUpEnd[] = ".\n";
inline constexpr char kOwnerNotGiven[] =
    "Info:   Qrvdata.out could not be given the owner of the old Qrvdata.sds: the new\n"
    "        Qrvdata.sds belongs to the user that ran this. If the server runs as another\n"
    "        user, give it the file before you start it.\n";
inline constexpr char kModeNotGiven[] =
    "Info:   Qrvdata.out could not be given the permissions of the old Qrvdata.sds.\n";
inline constexpr char kReadOnly[] =
    "Info:   The old Qrvdata.sds was read-only, so the new one is read-only too.\n"
    "        If the server must save into it, clear that first (see its properties).\n";
inline constexpr char kReplaced[] =
    "Info:   Qrvdata.out renamed to Qrvdata.sds, replacing the old one.\n";

// The end of a run that finished: what it made and found, then either that
// the server may start or what is left to do first.
inline constexpr char kDone[] =
    "Info:   Done! Qrvdata.sds is the cleaned database, with {count} objects.\n";
inline constexpr char kDoneBackup[] = "        The old Qrvdata.sds is kept as ";
inline constexpr char kDoneAutosaveBackup[] = "        The old autosave is kept as\n        ";
inline constexpr char kDoneBackupEnd[] = "\n";
inline constexpr char kDoneAutosaveClean[] =
    "        The autosave folder's Qrvdata.sds is the cleaned database too.\n";
inline constexpr char kDoneNoAutosave[] =
    "        Nothing was copied to an autosave folder (see above).\n";
inline constexpr char kDoneAutosaveSavedSince[] =
    "        The autosave folder's Qrvdata.sds is the server's own later save (see above).\n";
// The way back, while it is one: the backups named above.
inline constexpr char kDoneWayBack[] =
    "        To go back to the old database before the server saves, run qrvrestore.\n";
inline constexpr char kDoneStart[] = "        You can start your server now.\n";
inline constexpr char kDoneLeftToDo[] = "        Left to do before you start your server:\n";
inline constexpr char kDoneCheckNewerAutosave[] =
    "        - The old autosave was newer than the old Qrvdata.sds: if the server saved its\n"
    "          latest world there, go back and clean that one instead (see the guide).\n";
inline constexpr char kDoneCopyByHand[] =
    "        - If the server keeps an autosave, copy Qrvdata.sds into its folder by hand\n"
    "          (see the guide, \"By hand\").\n";

// What a failure after the first change leaves, then its error line.
inline constexpr char kStateNotReplaced[] =
    "        Qrvdata.sds was not replaced, and Qrvdata.out is still there.\n";
inline constexpr char kStateReplaced[] =
    "        Qrvdata.sds is already the cleaned database: Qrvdata.out became it.\n";
inline constexpr char kStateBackup[] = "        Kept: ";
inline constexpr char kStateBackupEnd[] = "\n";
inline constexpr char kStateBackupWritten[] =
    ", but it is Qrvdata.sds itself under a second name,\n"
    "        and the server wrote into both: it no longer holds the old database.\n";
inline constexpr char kStateAutosaveOld[] =
    "        The autosave folder's Qrvdata.sds is as it was.\n";
inline constexpr char kStateAutosaveClean[] =
    "        The autosave folder's Qrvdata.sds is the cleaned database.\n";
inline constexpr char kStateAutosaveServers[] =
    "        The autosave folder's Qrvdata.sds is left to the server (see above).\n";
inline constexpr char kStateAgain[] =
    "        Run this again once the cause is mended: it finishes the job.\n";

// Why a step stopped; each is followed by the file's name, then the
// system's reason.
inline constexpr char kCannotLink[] = "Fatal:  Couldn't back up Qrvdata.sds as ";
inline constexpr char kNameAndReason[] = ": ";
inline constexpr char kNoFreeName[] =
    "Fatal:  Every backup name of this second is taken, the last ";
inline constexpr char kNoFreeNameEnd[] = ". Run this again.\n";
inline constexpr char kBackupNotTheFile[] =
    "Fatal:  The backup is not the file as it was checked: another program (the server?)\n"
    "        wrote it meanwhile. Stop the server, then run qrvclean again. The backup is ";
inline constexpr char kBackupNotTheFileEnd[] = "\n";
// The last rename as an exchange: the old Qrvdata.sds is under Qrvdata.out
// until it is checked.
inline constexpr char kOldDatabaseLeft[] =
    "Info:   Couldn't remove Qrvdata.out, which holds the old database now (so does\n"
    "        its backup). Remove Qrvdata.out yourself before the next cleaning.\n";
inline constexpr char kInputHeldAtSwap[] =
    "Fatal:  Qrvdata.sds is open in another program that may write to it (the server?),\n"
    "        so it is not replaced. Stop the server, then run this again.\n";
inline constexpr char kCannotSwapBack[] =
    "Fatal:  Couldn't put the server's new Qrvdata.sds back under its name: it is\n"
    "        Qrvdata.out now, and Qrvdata.sds is the cleaned database. Stop the server,\n"
    "        rename Qrvdata.out to Qrvdata.sds yourself, then run qrvclean again.\n";
inline constexpr char kCannotReplace[] = "Fatal:  Couldn't rename Qrvdata.out to Qrvdata.sds: ";
inline constexpr char kOutputChanged[] =
    "Fatal:  Qrvdata.out changed after it was checked: another program wrote, replaced or\n"
    "        removed it. Run qrvclean and qrvsetcount again, then this.\n";

}  // namespace qrv::replacetext
