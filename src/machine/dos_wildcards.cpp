#include "machine/dos_wildcards.h"

#include <cctype>

namespace qz {
namespace {

struct Parts {
  std::string_view base, ext;
  bool has_dot = false;
};

// A name splits at its last "." into name and extension.
Parts split(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

bool same(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Greedy matching with one point to come back to (the last "*"), so that no pattern takes
// more than time proportional to its length times the name's.
bool match_part(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], text[t]))) {
      ++p, ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  // What is left of the pattern may match nothing: "*", and "?" at the end of the text.
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

std::string apply_part(std::string_view pattern, std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      if (i < text.size()) out.append(text.substr(i));
      break;
    }
    if (pattern[i] == '?') {
      if (i < text.size()) out += text[i];
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

bool dos_has_wildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*") return true;
  const Parts p = split(pattern), n = split(name);
  if (!p.has_dot) return !n.has_dot && match_part(p.base, n.base);
  return match_part(p.base, n.base) && match_part(p.ext, n.ext);
}

std::string dos_wildcard_apply(std::string_view pattern, std::string_view name) {
  const Parts p = split(pattern), n = split(name);
  std::string out = apply_part(p.base, n.base);
  if (p.has_dot) {
    const std::string ext = apply_part(p.ext, n.ext);
    if (!ext.empty()) out += '.' + ext;
  }
  return out;
}

}  // namespace qz
