// Starting a program the way the tests and the benchmark run the cleaner:
// without a controlling terminal, so that its wait for a key ends at once.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qrv {

// Starts argv[0] with `argv` in the folder `dir`, in a session of its own,
// its input and output /dev/null, its errors too unless `keepErrors`, and
// returns its process id at once (-1 when no process could be made).
pid_t startDetached(const std::vector<std::string>& argv, const std::string& dir, bool keepErrors);

}  // namespace qrv
