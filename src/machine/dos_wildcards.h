// DOS's 8.3 names and its wildcards. A DOS name is a base of 1 to 8 characters and an
// optional extension of 1 to 3 after one ".". A name a program gives is cut to that shape
// as DOS cut it ("background.pic" is "backgrou.pic"); a name holding a character DOS
// forbids (blanks, control characters and " * + , / : ; < = > ? [ \ ] |, the wildcards
// where a name is no pattern) or a second "." is no name at all. Letter case is kept, and
// names compare without regard to it.
//
// A wildcard pattern is matched as DOS matched it, in the 11-character form of a directory
// entry (the base padded to 8, the extension to 3): "?" takes any character there, the
// padding included, and "*" fills the rest of its part with "?" ("a*b.txt" is "a???????.txt",
// so it matches every A*.TXT).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qz {

// One component of a program's name cut to 8.3: nullopt when DOS refuses it. "." and ".."
// stay as they are. With `pattern`, "*" and "?" are allowed.
std::optional<std::string> dos_cut_name(std::string_view component, bool pattern = false);
// A host file's name is a DOS name exactly as it is (no cut, no forbidden character): only
// such names are seen through the drives.
bool is_dos_name(std::string_view host_name);

// The name matches the pattern (both components, any letter case). A name that is no DOS
// name matches nothing; "." and ".." are matched as the directory entries DOS lists. The
// pattern "*" alone matches every name.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);
// The name a wildcard pattern makes of a name (COPY and REN): each "?" of the pattern's
// 11-character form takes the name's character at its place, other characters stand for
// themselves; blanks are left out.
std::string dos_wildcard_apply(std::string_view pattern, std::string_view name);
bool dos_has_wildcards(std::string_view name);

}  // namespace qz
