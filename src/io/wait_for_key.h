// The wait that ends every run, after its prompt: reads one key press from
// the console itself (not standard input), without echo and without Enter,
// and discards it. With no console it returns at once. One implementation per
// platform: wait_for_key-posix.cc and wait_for_key-win32.cc.
#pragma once

namespace qrv {

void waitForKey();

}  // namespace qrv
