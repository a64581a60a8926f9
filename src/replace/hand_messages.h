// What qrvreplace alone says of another hand in its folders: a link that
// took Qrvdata.sds's name, and a save that did (the lines it shares with
// qrvrestore, a check for a writer it could not make among them, are in
// stage/messages.h). Each line here has its row in the operator's guide.
#pragma once

namespace qrv::replacetext {

// The same, found only after Qrvdata.out was renamed over Qrvdata.sds on a
// disk that cannot swap two names: that rename cannot be given back.
inline constexpr char kLinkLeft[] =
    "Fatal:  A link (a symbolic link or a junction) is Qrvdata.sds now: another program\n"
    "        put it in place of Qrvdata.out just before that was renamed to Qrvdata.sds,\n"
    "        on a disk that cannot swap two names. The cleaned database is where the link\n"
    "        leads. Find that program and let it end. Then delete the link, rename the\n"
    "        backup below to Qrvdata.sds, and run qrvclean, qrvsetcount and this again.\n";

// After "Kept: " and a backup linked by name that another program saved
// under the file's name between its check and the link.
inline constexpr char kStateBackupNotTheOld[] =
    ", but another program (the server?) saved it after\n"
    "        it was checked: it holds that save, not the old file.\n";

// In place of the state of Qrvdata.sds after a failure: another file (a
// save by a rename) took its name just after the clean did.
inline constexpr char kStateSavedOver[] =
    "        Qrvdata.sds is the file saved under its name just after the cleaned database\n"
    "        took it: that save is left as it is, and the cleaned database is gone.\n";
inline constexpr char kStateOldUnderOutput[] =
    "        Qrvdata.out is the file that was Qrvdata.sds just before: look at it before\n"
    "        you remove it.\n";

}  // namespace qrv::replacetext
