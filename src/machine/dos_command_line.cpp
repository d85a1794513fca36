#include "machine/dos_command_line.h"

#include <cctype>

namespace qz {
namespace {

bool is_delimiter(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=';
}

// Characters that end the command word: "dir/w", "cd..", "cd\" and "echo." are commands
// with their parameters written against them.
bool ends_command_word(char c) {
  return is_delimiter(c) || c == '/' || c == '\\' || c == '.' || c == '+' || c == '"' || c == ':';
}

// The word at `i` after blanks, for a redirection: up to a blank or another redirection.
std::string redirection_target(std::string_view line, std::size_t& i) {
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::string word;
  while (i < line.size() && !is_delimiter(line[i]) && line[i] != '<' && line[i] != '>' &&
         line[i] != '|') {
    word += line[i++];
  }
  return word;
}

void split_words(std::string_view tail, std::vector<std::string>& words) {
  std::size_t i = 0;
  while (i < tail.size()) {
    if (is_delimiter(tail[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < tail.size() && !is_delimiter(tail[end])) ++end;
    std::string_view word = tail.substr(i, end - i);
    i = end;
    if (word[0] != '/') {
      words.emplace_back(word);
      continue;
    }
    // Switches: "/w/p" is two.
    while (!word.empty()) {
      std::size_t next = word.find('/', 1);
      words.emplace_back(word.substr(0, next));
      word = next == std::string_view::npos ? std::string_view() : word.substr(next);
    }
  }
}

}  // namespace

DosCommand parse_dos_command(std::string_view line) {
  DosCommand c;
  std::string rest;
  for (std::size_t i = 0; i < line.size();) {
    const char ch = line[i];
    if (ch == '>') {
      c.append = i + 1 < line.size() && line[i + 1] == '>';
      i += c.append ? 2 : 1;
      c.output = redirection_target(line, i);
    } else if (ch == '<') {
      ++i;
      redirection_target(line, i);  // input: the built-in commands read none
    } else {
      if (ch == '|') c.piped = true;
      rest += ch;
      ++i;
    }
  }

  std::size_t i = 0;
  while (i < rest.size() && (is_delimiter(rest[i]) || rest[i] == '@')) ++i;
  const std::size_t start = i;
  // A drive letter and a colon alone change the current drive.
  if (i + 1 < rest.size() && std::isalpha(static_cast<unsigned char>(rest[i])) &&
      rest[i + 1] == ':' && rest.find_first_not_of(" \t", i + 2) == std::string::npos) {
    c.name = {char(std::tolower(static_cast<unsigned char>(rest[i]))), ':'};
    return c;
  }
  while (i < rest.size() && !ends_command_word(rest[i])) ++i;
  for (std::size_t k = start; k < i; ++k) {
    c.name += char(std::tolower(static_cast<unsigned char>(rest[k])));
  }
  c.tail = rest.substr(i);
  split_words(c.tail, c.words);
  return c;
}

}  // namespace qz
