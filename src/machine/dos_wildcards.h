// DOS's wildcards in file names: "*" and "?" in the last component of a name.
#pragma once

#include <string>
#include <string_view>

namespace qz {

// DOS's wildcard match of one name against a pattern, without regard to case: "*" matches
// any run of characters within the name or within the extension, "?" one character (or
// none at their end). A
// pattern without a "." matches names without an extension, except that "*" alone matches
// every name.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);
// The name a wildcard pattern makes of a name (COPY and REN): "?" takes the character at
// its place, "*" the rest of the name or extension, other characters stand for themselves.
std::string dos_wildcard_apply(std::string_view pattern, std::string_view name);
bool dos_has_wildcards(std::string_view name);

}  // namespace qz
