// What qrvreplace alone says of another hand in its folders: a link that
// took Qrvdata.sds's name, and a check for a writer it could not make (the
// lines it shares with qrvrestore are in stage/messages.h). Each line here
// has its row in the operator's guide.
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

}  // namespace qrv::replacetext
