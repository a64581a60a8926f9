// Whether a folder's file system keeps a second name for a file, asked once
// before a backup is made: where it keeps none a backup is a copy and needs
// its room. One implementation per platform: link_probe-posix.cc and
// link_probe-win32.cc.
#pragma once

namespace qrv {

// The names a probe makes in the folder it asks about: a file, and the
// second name it tries to give it.
struct LinkProbeNames {
  const char* file = nullptr;
  const char* link = nullptr;
};

// False where the file system of `folder` keeps no second name for a file.
// POSIX: a file system known to keep none (FAT, exFAT) is not tried; any
// other is asked by trying, as one that a user-space driver serves (FUSE)
// names only itself: the probe's file made in the folder, linked and both
// names removed again (leftovers of either go first). A link refused as
// links are (EPERM, EMLINK, EOPNOTSUPP) means none. Windows: by the file
// system's name alone, no probe made. True when it cannot tell: no probe
// can be made, or the link fails otherwise.
bool keepsHardLinks(const char* folder, const LinkProbeNames& probe);

}  // namespace qrv
