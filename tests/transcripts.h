// The console texts a run must show, written out here and not taken from
// the program, so that a changed message fails the tests.
#pragma once

#include <cstdint>
#include <string>

namespace qrv::test {

// The console transcript of a run, from the banner to the prompt, given the
// lines that follow the banner's empty line.
inline std::string transcript(const std::string& body) {
  // Written out here, not taken from the program, so a changed banner fails.
  return "========================================================================\n"
         "Veltrana\n"
         "                       Database Cleaner\n"
         "Written by Quillmarrow                               Compiled: 8/30/2003\n"
         "Version 1 Beta\n"
         "                      In Defense of the Federation,    \n"
         "                                               by any means nessasary...\n"
         "========================================================================\n"
         "\n" +
         body + "\nPress any key to exit...";
}

inline constexpr char kLoaded[] =
    "Info:   Database opened.\n"
    "Info:   Reading database into the buffer...\n";

inline std::string censusPassed(int32_t count) {
  const std::string n = std::to_string(count);
  return std::string(kLoaded) + "Info:   Database object count: " + n +
         "\n"
         "Info:   Now counting objects manually, to be sure value is correct...\n"
         "Info:   File object count: " +
         n +
         "\n"
         "Info:   Objects found match the database object count.\n"
         "Info:   Sorting objects, this may take a few minutes.\n"
         "        Please wait.\n"
         "Info:   Finished object sorting.\n";
}

inline constexpr char kCleaningStarted[] =
    "Info:   Database clean is in progress...\n"
    "        This may take a few minutes, please wait...\n";

inline std::string cleanedTo(int32_t count, int32_t newCount) {
  return censusPassed(count) + kCleaningStarted +
         "Info:   Getting new object count...\n"
         "Info:   New object count is: " +
         std::to_string(newCount) +
         "\n"
         "Info:   Done!\n"
         "        You must edit the database object count manually.\n"
         "        (The object count is hex pairs 5,6,7,8 -- pairs read in reverse)\n"
         "\n"
         "        The filtered database is named Qrvdata.out and must be copied to your\n"
         "        ..\\saves\\Auto Save\\ directory as well.  Backup your old database and\n"
         "        rename the new database to Qrvdata.sds, and start up your server.\n";
}

inline constexpr char kCannotLoad[] =
    "Fatal:  Couldn't open file!\n"
    "Fatal:  Error (-1) encountered. Shutting down.\n";

inline constexpr char kCannotReadBack[] =
    "Fatal:  Couldn't open file!\n"
    "Fatal:  Error (-6) encountered. Shutting down.\n";

}  // namespace qrv::test
