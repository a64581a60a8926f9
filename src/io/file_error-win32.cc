/*
 * Turns GetLastError numbers into one line of text for the console and into yes-or-no classes. The
 * classes compare the number alone, except the heldByAnotherProgram that takes a name: it also
 * reads the attributes found under that name at the moment of the call.
 */
#include <windows.h>

#include "io/file_error.h"
#include "io/platform-win32.h"

namespace qrv {

std::string fileErrorText(int error) {
  // FormatMessageA allocates the buffer and stores its address here, hence the cast of a char** to
  // char* below; LocalFree releases it once the text is copied.
  char* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // US English where the system has it, so that a guide in English matches.
  DWORD n = FormatMessageA(flags, nullptr, static_cast<DWORD>(error),
                           MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                           reinterpret_cast<char*>(&text), 0, nullptr);
  // Language 0 lets the system go through its own order of languages.
  if (n == 0) {
    n = FormatMessageA(flags, nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&text),
                       0, nullptr);
  }
  // With no text from either call, 1295 becomes "error 1295".
  std::string words = n > 0 ? std::string(text, n) : "error " + std::to_string(error);
  if (text != nullptr) LocalFree(text);
  // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
  // is denied".
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  // The system's text is in the ANSI code page; the console shows its own.
  const UINT console = GetConsoleOutputCP();
  // Without a console the code page is 0, and the text stays ANSI.
  if (console != 0 && console != GetACP()) {
    // The conversion goes through UTF-16, and each half is called twice: first without a buffer
    // for the length, then to fill it.
    const int wide =
        MultiByteToWideChar(CP_ACP, 0, words.data(), static_cast<int>(words.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, words.data(), static_cast<int>(words.size()), w.data(), wide);
    const int narrow =
        WideCharToMultiByte(console, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<size_t>(narrow), '\0');
    WideCharToMultiByte(console, 0, w.data(), wide, converted.data(), narrow, nullptr, nullptr);
    // A length of 0 means a failed conversion or empty text; the ANSI words are then kept.
    if (narrow > 0) words = converted;
  }
  return words;
}

bool diskIsFull(int error) {
  // ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
  constexpr int kDiskQuotaExceeded = 1295;
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == kDiskQuotaExceeded;
}

bool heldByAnotherProgram(int error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool heldByAnotherProgram(int error, const char* name) {
  if (heldByAnotherProgram(error)) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = GetFileAttributesW(win32::pathOf(name).c_str());
  // A read-only file or a folder explains the denial by itself, so either gives false, as does a
  // name whose attributes cannot be read.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

bool nameTaken(int error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

bool exchangeUnsupported(int error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_INVALID_PARAMETER;
}

bool linkUnsupported(int error) {
  return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_NOT_SAME_DEVICE || error == ERROR_TOO_MANY_LINKS;
}

}  // namespace qrv
