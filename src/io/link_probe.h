// Whether a folder's file system keeps a second name for a file, asked once
// before a backup is made: where it keeps none a backup is a copy and needs
// its room. One implementation per platform: link_probe-posix.cc and
// link_probe-win32.cc.
#pragma once

namespace qrv {

// False where the file system of `folder` keeps no second name for a file.
// POSIX: a file system known to keep none (FAT, exFAT) is not tried; any
// other is asked by trying, as one that a user-space driver serves (FUSE)
// names only itself: a probe file made in the folder, linked and removed
// again ("qrvlinkprobe.tmp", linked as "qrvlinkprobe.link.tmp"; leftovers of
// either go first). A link refused as links are (EPERM, EMLINK, EOPNOTSUPP)
// means none. Windows: by the file system's name alone. True when it cannot
// tell: no probe can be made, or the link fails otherwise.
bool keepsHardLinks(const char* folder);

}  // namespace qrv
