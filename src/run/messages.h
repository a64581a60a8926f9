// Every console text of a qrvclean run that is its own (the shared ones are
// in stage/messages.h), in the order an operator sees them. Lines
// start with "Info:   " or "Fatal:  "; continuation lines with eight spaces.
// A "{name}" stands for a number the run writes there in plain decimal
// (console.h). The texts are the program's interface: they change byte for
// byte never.
#pragma once

namespace qrv::cleantext {

// The banner, then an empty line.
inline constexpr char kBanner[] =
    "========================================================================\n"
    "Veltrana\n"
    "                       Database Cleaner\n"
    "Written by Quillmarrow                               Compiled: 8/30/2003\n"
    "Version 1 Beta\n"
    "                      In Defense of the Federation,    \n"
    "                                               by any means nessasary...\n"
    "========================================================================\n"
    "\n";

// Loading the database.
inline constexpr char kLoaded[] =
    "Info:   Database opened.\n"
    "Info:   Reading database into the buffer...\n";
// The same words for a database that cannot be loaded (-1) and for a clean
// that could not be written (-6), after the line that says why.
inline constexpr char kInputNotLoaded[] = "Fatal:  Couldn't open file!\n";
inline constexpr char kOutputNotWritten[] = "Fatal:  Couldn't open file!\n";
inline constexpr char kNoMemoryForInput[] = "Fatal:  Not enough memory to hold the database.\n";

// Census stage.
inline constexpr char kCounting[] =
    "Info:   Now counting objects manually, to be sure value is correct...\n";
inline constexpr char kCountMismatch[] =
    "Fatal:  The number of objects found was {found}, but\n"
    "        according to the database, there should be {header} objects.\n"
    "        The object count will have to be changed to {found} before the\n"
    "        database is useable.\n"
    "        (The object count is hex pairs 5,6,7,8 -- pairs read in reverse)\n"
    "\n";
// The error lines of -3 and -4 have always had two spaces before "Shutting":
// unlike the others, they are typed here.
inline constexpr char kError3[] = "Fatal:  Error (-3) encountered.  Shutting down.\n";
inline constexpr char kCountsMatch[] =
    "Info:   Objects found match the database object count.\n"
    "Info:   Sorting objects, this may take a few minutes.\n"
    "        Please wait.\n";
inline constexpr char kUnaccounted[] =
    "Fatal:  {unaccounted} objects unaccounted for during sort process.\n"
    "        This should not have happened.  Please send me a copy of your database \n"
    "        so I can update the program.\n";
inline constexpr char kError4[] = "Fatal:  Error (-4) encountered.  Shutting down.\n";
inline constexpr char kSorted[] = "Info:   Finished object sorting.\n";

// Cleaning stage.
inline constexpr char kCleaning[] =
    "Info:   Database clean is in progress...\n"
    "        This may take a few minutes, please wait...\n";
inline constexpr char kNoMemoryForTables[] = "Fatal:  Not enough memory for the record tables.\n";
inline constexpr char kNoMemoryForTextImage[] = "Fatal:  Not enough memory for the text image.\n";
inline constexpr char kNoMemoryForReadBack[] =
    "Fatal:  Not enough memory to read the filtered database back.\n";
inline constexpr char kOutputIsInput[] =
    "Fatal:  Qrvdata.out is Qrvdata.sds itself (the two names are linked), so writing it\n"
    "        would destroy the database. Nothing was written; remove Qrvdata.out first.\n";
inline constexpr char kOutputNotAFile[] =
    "Fatal:  Qrvdata.out is not a regular file (a folder, pipe or device, or a link to one).\n"
    "        Nothing was written; remove Qrvdata.out first.\n";
inline constexpr char kOutputUnknown[] =
    "Fatal:  Qrvdata.out cannot be looked at, so it cannot be known to be safe to write.\n"
    "        Nothing was written.\n";
inline constexpr char kGettingNewCount[] = "Info:   Getting new object count...\n";
inline constexpr char kNewCount[] = "Info:   New object count is: {count}\n";
inline constexpr char kDone[] =
    "Info:   Done!\n"
    "        You must edit the database object count manually.\n"
    "        (The object count is hex pairs 5,6,7,8 -- pairs read in reverse)\n"
    "\n"
    "        The filtered database is named Qrvdata.out and must be copied to your\n"
    "        ..\\saves\\Auto Save\\ directory as well.  Backup your old database and\n"
    "        rename the new database to Qrvdata.sds, and start up your server.\n";

}  // namespace qrv::cleantext
