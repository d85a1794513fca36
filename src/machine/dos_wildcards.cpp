/*
 * Checks and cuts DOS names to 8.3, and matches and applies wildcard patterns by comparing names
 * in the 11-character form of a directory entry. In that form the base is padded to 8 and the
 * extension to 3 with blanks, and "*" becomes "?" for the rest of its part, so matching is a
 * position-by-position test in which "?" takes any character and case is ignored. Matching first
 * refuses any name that is not already its own 8.3 cut.
 */
#include "machine/dos_wildcards.h"

#include <array>
#include <cctype>

namespace qz {
namespace {

constexpr std::size_t BASE_LENGTH = 8, EXTENSION_LENGTH = 3;
constexpr std::size_t ENTRY_LENGTH = BASE_LENGTH + EXTENSION_LENGTH;

// Characters no DOS name holds (the wildcards aside, which a pattern may hold).
bool forbidden(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case ' ':
    case '"':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case '\\':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

// A name in the 11-character form of a directory entry, blanks padding each part.
using EntryForm = std::array<char, ENTRY_LENGTH>;

EntryForm entry_form(std::string_view name) {
  EntryForm out;
  out.fill(' ');
  // "." and ".." keep their dots instead of being split at the dot into an empty base.
  if (name == "." || name == "..") {
    for (std::size_t i = 0; i < name.size(); ++i) out[i] = '.';
    return out;
  }
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  // "*" fills the rest of its part with "?".
  const auto fill = [&](std::string_view part, std::size_t at, std::size_t length) {
    for (std::size_t i = 0; i < length && i < part.size(); ++i) {
      if (part[i] == '*') {
        // "AB*" as a base fills positions 2 to 7 with "?"; whatever follows the "*" in that part
        // is dropped.
        for (std::size_t k = i; k < length; ++k) out[at + k] = '?';
        return;
      }
      out[at + i] = part[i];
    }
  };
  fill(base, 0, BASE_LENGTH);
  fill(ext, BASE_LENGTH, EXTENSION_LENGTH);
  return out;
}

bool same(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

}  // namespace

std::optional<std::string> dos_cut_name(std::string_view c, bool pattern) {
  if (c == "." || c == "..") return std::string(c);
  for (char ch : c) {
    const auto u = static_cast<unsigned char>(ch);
    if (forbidden(u) || (!pattern && (ch == '*' || ch == '?'))) return std::nullopt;
  }
  const std::size_t dot = c.find('.');
  const std::string_view base = c.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : c.substr(dot + 1);
  // An empty base (".TXT") or a second dot is refused; otherwise "LONGFILENAME.TEXT" cuts to
  // "LONGFILE.TEX".
  if (base.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
  std::string out(base.substr(0, BASE_LENGTH));
  if (!ext.empty()) {
    out += '.';
    out.append(ext.substr(0, EXTENSION_LENGTH));
  }
  return out;
}

bool is_dos_name(std::string_view name) {
  if (name == "." || name == "..") return false;
  const auto cut = dos_cut_name(name);
  return cut && *cut == name;
}

bool dos_has_wildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  if (name != "." && name != ".." && !is_dos_name(name)) return false;
  // Needed because "*" in entry form leaves the extension blank, which would fail against "A.TXT".
  if (pattern == "*") return true;
  const auto cut = dos_cut_name(pattern, true);
  if (!cut) return false;
  const EntryForm p = entry_form(*cut), n = entry_form(name);
  for (std::size_t i = 0; i < ENTRY_LENGTH; ++i) {
    // Blank padding compares as a character, so the pattern "A?" does not match "ABC": position 2
    // is a blank against "C".
    if (p[i] != '?' && !same(p[i], n[i])) return false;
  }
  return true;
}

std::string dos_wildcard_apply(std::string_view pattern, std::string_view name) {
  const auto cut = dos_cut_name(pattern, true);
  const EntryForm p = entry_form(cut ? *cut : std::string(pattern)), n = entry_form(name);
  std::string base, ext;
  for (std::size_t i = 0; i < ENTRY_LENGTH; ++i) {
    // "*.BAK" applied to "REPORT.TXT" takes "REPORT" from the name and "BAK" from the pattern,
    // giving "REPORT.BAK"; blanks are dropped.
    const char c = p[i] == '?' ? n[i] : p[i];
    if (c == ' ') continue;
    (i < BASE_LENGTH ? base : ext) += c;
  }
  return ext.empty() ? base : base + '.' + ext;
}

}  // namespace qz
