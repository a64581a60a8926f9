// Preloaded into the program by tests: makes malloc fail for one request
// size (QRV_FAIL_MALLOC_SIZE), so that a run's answer to memory it cannot
// have can be tested for allocations too small to fail any other way.
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(size_t size);

extern "C" void* malloc(size_t size) {
  static const size_t failing = [] {
    const char* value = std::getenv("QRV_FAIL_MALLOC_SIZE");
    return value != nullptr ? static_cast<size_t>(std::strtoull(value, nullptr, 10)) : 0;
  }();
  if (failing != 0 && size == failing) return nullptr;
  return __libc_malloc(size);
}
