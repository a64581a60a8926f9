// What qrvreplace says of the autosave folder (..\saves\Auto Save\ beside
// the database folder): what stands there, found before any change, then
// each step there and why one stopped, in the order an operator sees them
// and in the conventions of messages.h.
#pragma once

namespace qrv::replacetext {

// Before anything is changed.
inline constexpr char kAutosaveFolder[] = "Info:   The autosave folder is\n        ";
inline constexpr char kAutosaveFolderEnd[] = "\n";
inline constexpr char kNoAutosaveFolder[] =
    "Info:   There is no autosave folder, so nothing will be copied there:\n        ";
inline constexpr char kNoAutosaveFolderEnd[] = "\n";
inline constexpr char kAutosaveNoParent[] =
    "Info:   The database folder has no parent, so it has no ..\\saves\\Auto Save\\ folder\n"
    "        and nothing will be copied there. The database folder is\n"
    "        ";
inline constexpr char kAutosaveNoParentEnd[] = "\n";
inline constexpr char kAutosaveIsDatabaseFolder[] =
    "Info:   ..\\saves\\Auto Save\\ is the database folder itself, so nothing will be\n"
    "        copied there:\n"
    "        ";
inline constexpr char kAutosaveIsDatabaseFolderEnd[] = "\n";
inline constexpr char kAutosaveNotAFile[] =
    "Fatal:  The autosave folder's Qrvdata.sds is not a regular file (a folder, pipe or\n"
    "        device, or a link to one). Move it away, then run this again. Nothing was\n"
    "        changed.\n";
inline constexpr char kAutosaveIsALink[] =
    "Fatal:  The autosave folder's Qrvdata.sds is a link (a symbolic link or a\n"
    "        junction), not a file of its own. Nothing was changed. Put the autosave file\n"
    "        itself there in its place, then run this again.\n";
inline constexpr char kAutosaveIsTheDatabase[] =
    "Fatal:  The autosave folder's Qrvdata.sds is Qrvdata.sds or Qrvdata.out itself\n"
    "        under a second name (a hard link), so a save into one would change both.\n"
    "        Nothing was changed. Put a copy of its own there, then run this again.\n";
inline constexpr char kAutosaveInUse[] =
    "Fatal:  The autosave folder's Qrvdata.sds is open in another program that may write to\n"
    "        it (the server?). Nothing was changed. Stop the server, then run this again.\n";
inline constexpr char kAutosaveUnreadable[] =
    "Fatal:  Couldn't read the autosave folder's Qrvdata.sds (see its properties), so it\n"
    "        cannot be backed up. Nothing was changed.\n";
// Each "(saved " is followed by a local time, "2026-12-14 15:30:12".
inline constexpr char kAutosaveNewer[] = "Info:   The autosave folder's Qrvdata.sds (saved ";
inline constexpr char kAutosaveNewerThan[] =
    ") is newer than\n"
    "        Qrvdata.sds (saved ";
inline constexpr char kAutosaveNewerEnd[] =
    ") and differs from it. It is kept as its backup.\n"
    "        If the server saved its latest world there, go back to it (see the guide)\n"
    "        and clean that one instead.\n";
// The steps there. A path follows each text, on a line of its own, then its
// end.
inline constexpr char kAutosaveBackedUpLinked[] =
    "Info:   The autosave folder's Qrvdata.sds backed up (a link) as\n        ";
inline constexpr char kAutosaveBackedUpCopied[] =
    "Info:   The autosave folder's Qrvdata.sds copied and checked as\n        ";
inline constexpr char kAutosaveAlreadyBackedUp[] =
    "Info:   The autosave folder's Qrvdata.sds is already backed up as\n        ";
inline constexpr char kAutosaveBackedUpEnd[] = "\n";
inline constexpr char kAutosaveWritten[] =
    "Info:   The cleaned database written there, checked and renamed to\n        ";
inline constexpr char kAutosaveWrittenEnd[] = "\n";
inline constexpr char kAutosaveAlreadyClean[] =
    "Info:   The autosave folder's Qrvdata.sds is already the cleaned database:\n        ";
inline constexpr char kAutosaveAlreadyCleanEnd[] = "\n";
// A run after the last rename: the autosave is neither the clean nor
// missing, so the server ran and saved there since.
inline constexpr char kAutosaveSavedSince[] =
    "Info:   The autosave folder's Qrvdata.sds is not the cleaned database: the server\n"
    "        has saved there since it was put in place. It is left as it is:\n"
    "        ";
inline constexpr char kAutosaveSavedSinceEnd[] = "\n";
inline constexpr char kAutosaveOwnerNotGiven[] =
    "Info:   The autosave folder's new Qrvdata.sds could not be given the owner of the\n"
    "        old one: it belongs to the user that ran this. If the server runs as another\n"
    "        user, give it the file before you start it.\n";
inline constexpr char kAutosaveModeNotGiven[] =
    "Info:   The autosave folder's new Qrvdata.sds could not be given the permissions of\n"
    "        the old one: only its owner may read or write it.\n";
// Why a step stopped: the backup's name follows, then the system's reason
// (messages.h).
inline constexpr char kCannotLinkAutosave[] =
    "Fatal:  Couldn't back up the autosave folder's Qrvdata.sds as ";
// The check itself failed; the system's reason follows, then a full stop.
inline constexpr char kCannotCheckAutosave[] =
    "Fatal:  Couldn't check that the autosave folder's Qrvdata.sds did not change while this\n"
    "        ran: ";
inline constexpr char kAutosaveChanged[] =
    "Fatal:  The autosave folder's Qrvdata.sds changed while this ran: the server is\n"
    "        running. Stop the server, then run this again.\n";

}  // namespace qrv::replacetext
