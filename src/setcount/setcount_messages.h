// Every console text of a qrvsetcount run that the cleaner does not write
// too, in the order an operator sees them, in the cleaner's conventions:
// lines start with "Info:   " or "Fatal:  ", continuation lines with eight
// spaces, and a "{name}" stands for a number written there in plain decimal
// (run/console.h). The error lines of codes -1 and -6 and the prompt are the
// cleaner's own (run/messages.h). The texts are the program's interface:
// tests compare them byte for byte.
#pragma once

namespace qrv::setmsg {

// The banner, then an empty line.
inline constexpr char kBanner[] =
    "========================================================================\n"
    "qrvsetcount\n"
    "                      Database Object Count Setter\n"
    "Sets the header object count of Qrvdata.out to the objects it holds.\n"
    "========================================================================\n"
    "\n";

// Looking at Qrvdata.out before it is opened.
inline constexpr char kMissing[] =
    "Fatal:  Qrvdata.out is missing. Run qrvclean in this folder first.\n";
inline constexpr char kNotAFile[] =
    "Fatal:  Qrvdata.out is not a regular file (a folder, pipe or device, or a link to one).\n"
    "        Nothing was changed.\n";
inline constexpr char kUnknown[] =
    "Fatal:  Qrvdata.out cannot be looked at, so it cannot be known to be safe to change.\n"
    "        Nothing was changed.\n";
inline constexpr char kIsTheInput[] =
    "Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked), and the\n"
    "        database must never change. Nothing was changed; remove Qrvdata.out and\n"
    "        run qrvclean again.\n";
inline constexpr char kError5[] = "Fatal:  Error (-5) encountered. Shutting down.\n";

// Loading it.
inline constexpr char kCannotRead[] = "Fatal:  Couldn't read Qrvdata.out!\n";
inline constexpr char kNoMemory[] = "Fatal:  Not enough memory to hold Qrvdata.out.\n";
inline constexpr char kLoaded[] = "Info:   Qrvdata.out read.\n";
inline constexpr char kTooShort[] =
    "Fatal:  Qrvdata.out is {length} bytes long, too short to hold the 8-byte header.\n"
    "        Nothing was changed.\n";
inline constexpr char kError2[] = "Fatal:  Error (-2) encountered. Shutting down.\n";

// Counting.
inline constexpr char kHeaderCount[] = "Info:   Database object count: {count}\n";
inline constexpr char kFileCount[] = "Info:   File object count: {count}\n";
inline constexpr char kAlreadyRight[] =
    "Info:   The header already holds the right count. Nothing was changed.\n";

// Writing the count.
inline constexpr char kWriting[] =
    "Info:   Writing {count} into the header (hex pairs 5,6,7,8)...\n";
inline constexpr char kCannotOpenForUpdate[] =
    "Fatal:  Couldn't open Qrvdata.out for writing! Nothing was changed.\n";
inline constexpr char kCannotWrite[] =
    "Fatal:  Couldn't write the object count into Qrvdata.out!\n"
    "        Its header cannot be trusted; run qrvclean again.\n";
inline constexpr char kNotReadBack[] =
    "Fatal:  Qrvdata.out could not be read back, or does not hold the count written!\n"
    "        Its header cannot be trusted; run qrvclean again.\n";
inline constexpr char kChanged[] = "Info:   Object count changed from {old} to {new}.\n";

// Both good endings.
inline constexpr char kDone[] =
    "Info:   Done!\n"
    "        Back up your old database, copy Qrvdata.out to your ..\\saves\\Auto Save\\\n"
    "        directory, rename it to Qrvdata.sds, and start up your server.\n";

}  // namespace qrv::setmsg
