// libFuzzer target over the backups' names: the input is a clock's stamp on
// its first line and a folder's names on the others. Each name is read as a
// plain pattern reads it, and must be a backup (made again, byte for byte,
// from its place) exactly when the pattern says so, and a leftover exactly
// when it is one with the scratch ending; the newest of the names must be one
// not stamped after the clock, later than every other such, whatever their
// order.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "stage/names.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// The grammar of stage/names.h, written as a pattern: the reference.
std::optional<qrv::BackupPlace> plainPlace(const std::string& name) {
  static const std::regex kBackup(
      R"(Qrvdata\.sds\.([0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2})(_([2-9]|[1-9][0-9]))?\.bak)");
  std::smatch match;
  if (!std::regex_match(name, match, kBackup)) return std::nullopt;
  return qrv::BackupPlace{.stamp = match[1].str(),
                          .n = match[3].matched ? std::stoi(match[3].str()) : 1};
}

std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> names = linesOf(data, size);
  const std::string now = names.front();
  names.erase(names.begin());
  const std::string scratch = qrv::newFileNameFor("");
  std::optional<qrv::BackupPlace> best;
  for (const std::string& name : names) {
    const std::optional<qrv::BackupPlace> place = qrv::backupPlace(name);
    const std::optional<qrv::BackupPlace> plain = plainPlace(name);
    check(place.has_value() == plain.has_value(), "a backup exactly when the pattern says so");
    const bool leftover = name.size() > scratch.size() && name.ends_with(scratch) &&
                          plainPlace(name.substr(0, name.size() - scratch.size())).has_value();
    check(qrv::isLeftoverCopy(name) == leftover, "a leftover exactly when it is one");
    if (!place) continue;
    check(place->stamp == plain->stamp && place->n == plain->n, "the place the pattern reads");
    check(qrv::backupName(place->stamp, place->n) == name, "the name made again from its place");
    if (place->stamp <= now && (!best || qrv::isLaterBackup(*place, *best))) best = place;
  }
  const std::string newest = qrv::newestBackupOf(names, now);
  check(newest.empty() == !best.has_value(), "a newest exactly when one is not after the clock");
  if (best) {
    const std::optional<qrv::BackupPlace> chosen = qrv::backupPlace(newest);
    check(chosen && chosen->stamp == best->stamp && chosen->n == best->n, "the latest one");
  }
  std::reverse(names.begin(), names.end());
  check(qrv::newestBackupOf(names, now) == newest, "whatever the order of the names");
  return 0;
}
