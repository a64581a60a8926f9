// Every console text of a qrvsetcount run that is its own (the shared ones
// are in stage/messages.h), in the order an operator sees them, in the
// cleaner's conventions: lines start with "Info:   " or "Fatal:  ",
// continuation lines with eight spaces, and a "{name}" stands for a number
// written there in plain decimal (io/console.h). The texts are the program's
// interface: tests compare them byte for byte.
#pragma once

namespace qrv::setcounttext {

// The banner, then an empty line.
inline constexpr char kBanner[] =
    "========================================================================\n"
    "qrvsetcount\n"
    "                      Database Object Count Setter\n"
    "Checks Qrvdata.out against Qrvdata.sds and sets its header object count.\n"
    "========================================================================\n"
    "\n";

// Looking at Qrvdata.out by name, before anything is opened.
inline constexpr char kMissing[] =
    "Fatal:  Qrvdata.out is missing. Run qrvclean in this folder first.\n";
inline constexpr char kUnknown[] =
    "Fatal:  Qrvdata.out cannot be looked at, so it cannot be known to be safe to change.\n"
    "        Nothing was changed.\n";
inline constexpr char kIsTheInput[] =
    "Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked), and the\n"
    "        database must never change. Nothing was changed; remove Qrvdata.out and\n"
    "        run qrvclean again.\n";

// Loading Qrvdata.sds and checking it as the cleaner does.
inline constexpr char kCannotReadInput[] =
    "Fatal:  Couldn't read Qrvdata.sds! Qrvdata.out can only be checked against it.\n"
    "        Nothing was changed.\n";

// Cleaning it again and comparing Qrvdata.out with the clean.
inline constexpr char kOutputShorter[] =
    "Fatal:  Qrvdata.out is too short to be the cleaned Qrvdata.sds: it has\n"
    "        {length} bytes, where the cleaned database has {expected}. It was cut\n"
    "        short, or made from another database. Nothing was changed; run qrvclean\n"
    "        again.\n";
inline constexpr char kOutputLonger[] =
    "Fatal:  Qrvdata.out is too long to be the cleaned Qrvdata.sds, which has\n"
    "        {expected} bytes: it was made from another database. Nothing was\n"
    "        changed; run qrvclean again.\n";
inline constexpr char kOutputDiffers[] =
    "Fatal:  Qrvdata.out is not the cleaned Qrvdata.sds: the two differ at byte\n"
    "        {offset} (counted from 0). It was made from another database, or has\n"
    "        been changed since. Nothing was changed; run qrvclean again.\n";
inline constexpr char kOutputCertified[] =
    "Info:   Qrvdata.out is the cleaned Qrvdata.sds, with {count} objects; its header\n"
    "        says {header}.\n";

// Setting the count. When none agrees with itself, the header's bytes before
// the count begin a tag that the right count would complete: one text for
// each place the tag can begin.
inline constexpr char kNoCountAgreesPairs234[] =
    "Fatal:  No object count can be right in this header: hex pairs 2,3,4 are \"?AV\", and\n"
    "        the right count would have \"t\" in hex pair 5: written there, it would\n"
    "        change the number of objects, and any other count is wrong.\n"
    "        Nothing was changed.\n";
inline constexpr char kNoCountAgreesPairs34[] =
    "Fatal:  No object count can be right in this header: hex pairs 3,4 are \"?A\", and\n"
    "        the right count would have \"Vt\" in hex pairs 5,6: written there, it would\n"
    "        change the number of objects, and any other count is wrong.\n"
    "        Nothing was changed.\n";
inline constexpr char kNoCountAgreesPair4[] =
    "Fatal:  No object count can be right in this header: hex pair 4 is \"?\", and the\n"
    "        right count would have \"AVt\" in hex pairs 5,6,7: written there, it would\n"
    "        change the number of objects, and any other count is wrong.\n"
    "        Nothing was changed.\n";
inline constexpr char kAlreadyRight[] =
    "Info:   The header already holds the right count. Nothing was changed.\n";
inline constexpr char kWriting[] =
    "Info:   Writing {count} into the header (hex pairs 5,6,7,8)...\n";
// After a full disk or a used-up quota; then after any other cause.
inline constexpr char kNotWritten[] =
    "Fatal:  Couldn't write the new Qrvdata.out! It is left as it was, without its\n"
    "        count; make room on the disk and run qrvsetcount again.\n";
inline constexpr char kNotWrittenOtherCause[] =
    "Fatal:  Couldn't write the new Qrvdata.out! It is left as it was, without its\n"
    "        count. Mend what the line above says, then run qrvsetcount again.\n";
inline constexpr char kChanged[] = "Info:   Object count changed from {old} to {new}.\n";

// Both good endings.
inline constexpr char kDone[] =
    "Info:   Done!\n"
    "        Next, run qrvreplace in this folder: it backs up Qrvdata.sds and the\n"
    "        autosave, then puts Qrvdata.out in their place. Only if your server's\n"
    "        folders are laid out otherwise, do that by hand: see \"By hand\" in the\n"
    "        guide, README.txt.\n";

}  // namespace qrv::setcounttext
