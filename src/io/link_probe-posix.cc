#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "io/file_error.h"
#include "io/link_probe.h"
#include "io/new_file.h"

namespace qrv {
namespace {

// Whether a file made in `folder` takes a second name; true when no probe
// can be made or the link fails for another reason than links themselves.
// Two names in one folder are on one volume: EXDEV there says nothing of
// links, and cannot tell either.
bool linkWorksIn(const std::string& folder, const LinkProbeNames& names) {
  const std::string probe = folder + "/" + names.file;
  const std::string second = folder + "/" + names.link;
  unlink(second.c_str());
  unlink(probe.c_str());
  const NewFile made = createOwnerOnlyFile(probe.c_str());
  if (!isOpen(made.file)) return true;
  closeFile(made.file);
  const bool linked = link(probe.c_str(), second.c_str()) == 0;
  const bool refused = !linked && errno != EXDEV && linkUnsupported(errno);
  unlink(second.c_str());
  unlink(probe.c_str());
  return !refused;
}

}  // namespace

bool keepsHardLinks(const char* folder, const LinkProbeNames& probe) {
  // The kernel's numbers for the FAT family and for exFAT.
  constexpr unsigned long kFat = 0x4d44;
  constexpr unsigned long kExFat = 0x2011bab0;
  struct statfs system {};
  if (statfs(folder, &system) != 0) return true;
  const auto type = static_cast<unsigned long>(system.f_type);
  if (type == kFat || type == kExFat) return false;
  return linkWorksIn(folder[0] == '\0' ? std::string(".") : std::string(folder), probe);
}

}  // namespace qrv
