// Reading programs without running them (qz --check): what would fail at run time and can
// be seen in the text. Lines are read as the dispatcher reads them (the same line fetch, the
// same letters, modifiers and label rules), so that what is reported is what a run meets:
// - a line's statement: an unknown statement letter, a missing colon or a blank before it;
//   a tab or a lone carriage return or line feed that ends a line early and loses the
//   character after it; a line too long for the LineBuffer;
// - expressions (conditions, C:, D:, K:, M x:, W:, X:, J:#, and the #( ) escapes of T:):
//   parentheses and quotes that do not close, "(" without an expression, a built-in
//   function name that does not exist (a name followed by "(" that no D: line makes an
//   array), and in C: a missing "=" or value and text after the value that is ignored;
//   variable names cut at 6 characters are named where they cause one of these;
// - labels: J:, U:, E: and L: to labels that no line defines (for U:, and for J:, which
//   may run inside a use, unless a module file of that name is found), a label defined
//   twice, labels whose first 8 letters and digits are the same, and references of 6
//   characters that find more than one label (such a reference also finds a label that
//   begins with it); L: to a program file that is not found; J:* to an anonymous label
//   that no line sets.
// Free text is not looked into: T: text apart from its escapes, M: patterns, R: remarks,
// the commands of T s:, G:, S:, N:, P:, F: and V:.
//
// Module and link files are looked for as a run looks for them (the drives of the machine
// and QZPATH), and also in the checked file's own folder; a plain source of the file
// (NAME.txt or NAME.qzl) counts as the file, so a course can be checked before it is packed.
// The files found are read for their labels and arrays; only the files named are reported
// on. E: with a label may return to any caller, so its label is looked for in every file
// read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qz {

class Machine;

struct CheckFinding {
  std::string file;   // as the user named it
  uint32_t line = 0;  // 1-based line of the file; 0 for the file as a whole
  std::string message;
};

// Checks the program files `files` (named as the user gives them: a name ending in .QZX is
// scrambled, .txt and .qzl plain text, any other decided by its content; with `plain` every
// one is plain text). The findings come in the order of the files, by line.
std::vector<CheckFinding> check_programs(Machine& m, const std::vector<std::string>& files,
                                         bool plain);

}  // namespace qz
