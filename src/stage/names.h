// The database files, in the current folder: the server's database, only
// ever read, and its clean beside it.
#pragma once

namespace qrv {

inline constexpr char kInputFileName[] = "Qrvdata.sds";
inline constexpr char kOutputFileName[] = "Qrvdata.out";
// What holds the folder for one run on Windows (io/folder_lock.h: lockThisFolder),
// there only while a run is.
inline constexpr char kLockFileName[] = "Qrvdata.lock";

}  // namespace qrv
