#include <windows.h>

#include "io/link_probe.h"
#include "io/platform-win32.h"

namespace qrv {

bool keepsHardLinks(const char* folder, const LinkProbeNames&) {
  wchar_t root[MAX_PATH + 1] = {};
  wchar_t system[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(win32::pathOf(folder).c_str(), root, MAX_PATH + 1) ||
      !GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1)) {
    return true;
  }
  return !win32::fatFamily(system);
}

}  // namespace qrv
