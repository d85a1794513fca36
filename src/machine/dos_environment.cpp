/*
 * Gives DOS's date service the host's local calendar date and looks up host environment variables,
 * with nullopt for a variable that is not set.
 */
#include "machine/dos_environment.h"

#include <cstdlib>
#include <ctime>

namespace qz {

DosDate dos_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted; the weekday keeps tm_wday's
  // numbering, with 0 for Sunday.
  return {uint16_t(local.tm_year + 1900), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday),
          uint8_t(local.tm_wday)};
}

std::optional<std::string> dos_getenv(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace qz
