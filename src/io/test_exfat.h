// A real exFAT file system served through FUSE, as Linux serves a removable
// disk of that kind, for tests: an image in a scratch file, attached to a
// loop device and mounted at a folder it makes. Where this machine cannot
// (not root, no FUSE, the tools missing: tools/install-test-deps.sh --exfat
// installs them, no loop device) it is not mounted, and `why` says so.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace qrv::iotest {

// Runs a shell command, the system folders on its path too (mkfs.exfat and
// losetup live there): true when it succeeds. `firstLine` takes the first
// line it printed.
inline bool runCommand(const std::string& command, std::string* firstLine = nullptr) {
  const std::string line = "PATH=\"$PATH:/usr/sbin:/sbin\" " + command + " 2>/dev/null";
  FILE* const out = popen(line.c_str(), "r");
  if (out == nullptr) return false;
  char first[512] = {};
  const bool got = std::fgets(first, sizeof first, out) != nullptr;
  while (std::fgetc(out) != EOF) {
  }
  const int status = pclose(out);
  if (firstLine != nullptr) {
    *firstLine = got ? std::string(first, std::strcspn(first, "\n")) : std::string();
  }
  return status == 0;
}

class ExFatMount {
 public:
  // Mounts an image of `size` (as truncate takes it) at `folder`, which it
  // makes; the image lies beside it.
  explicit ExFatMount(const std::string& folder, const char* size = "8M") : path_(folder) {
    if (geteuid() != 0) {
      why_ = "mounting a file system needs root";
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "no /dev/fuse here";
      return;
    }
    for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup", "umount"}) {
      if (!runCommand(std::string("command -v ") + tool)) {
        why_ = std::string(tool) + " is missing: tools/install-test-deps.sh --exfat installs it";
        return;
      }
    }
    const std::string image = folder + ".image";
    if (mkdir(folder.c_str(), 0755) != 0 ||
        !runCommand("truncate -s " + std::string(size) + " '" + image + "' && mkfs.exfat '" +
                    image + "' >/dev/null")) {
      why_ = "cannot make an exFAT image here";
      return;
    }
    if (!runCommand("losetup -f --show '" + image + "'", &device_) || device_.empty()) {
      device_.clear();
      why_ = "no loop device can be had here";
      return;
    }
    if (!runCommand("mount.exfat-fuse " + device_ + " '" + folder + "' >/dev/null")) {
      why_ = "mounting exFAT through FUSE is not permitted here";
      return;
    }
    mounted_ = true;
  }
  ~ExFatMount() {
    if (mounted_) runCommand("umount '" + path_ + "'");
    if (!device_.empty()) runCommand("losetup -d " + device_);
  }
  ExFatMount(const ExFatMount&) = delete;
  ExFatMount& operator=(const ExFatMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string device_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace qrv::iotest
