// qzpack: converts between plain program text and scrambled program files.
//
//   qzpack pack SRC [-o DEST]      plain text -> scrambled program file
//   qzpack unpack SRC [-o DEST]    scrambled program file -> plain text
//
// The destination is written to a temporary file next to it and renamed into
// place, so a failure never leaves a half-written destination behind.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "program/bounded_read.h"
#include "program/scramble.h"

namespace qz {
namespace {

// A program file must be shorter than this many bytes.
constexpr std::size_t PROGRAM_LENGTH_LIMIT = 65535;

constexpr std::string_view USAGE = "usage: qzpack pack|unpack SRC [-o DEST]";

constexpr std::string_view HELP =
    "usage: qzpack pack SRC [-o DEST]      plain text -> scrambled program file\n"
    "       qzpack unpack SRC [-o DEST]    scrambled program file -> plain text\n"
    "\n"
    "pack turns LF-only line ends into CR LF before scrambling.\n"
    "Without -o, DEST is SRC with its extension replaced by .QZX (pack) or .qzl (unpack).\n";

enum class Command { PACK, UNPACK };

struct Options {
  Command command = Command::PACK;
  std::string source;
  std::optional<std::string> destination;
};

// Thrown for failures that are reported as a single "qzpack: ..." line.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string in_quotes(std::string_view path) {
  return "'" + std::string(path) + "'";
}

std::string errno_text(int error) {
  return std::strerror(error);
}

// Result of reading the command line: either options to run, or an exit.
struct Parsed {
  std::optional<Options> options;
  int exit_status = 0;
};

Parsed usage_error(std::string_view reason) {
  std::cerr << "qzpack: " << reason << " (" << USAGE << ")\n";
  return Parsed{std::nullopt, 1};
}

bool is_help(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

Parsed help() {
  std::cout << HELP;
  return Parsed{std::nullopt, 0};
}

Parsed parse_arguments(std::span<char* const> args) {
  if (args.empty()) return usage_error("missing command");
  if (is_help(args[0])) return help();

  Options options;
  const std::string_view command(args[0]);
  if (command == "pack") {
    options.command = Command::PACK;
  } else if (command == "unpack") {
    options.command = Command::UNPACK;
  } else {
    return usage_error("unknown command " + in_quotes(command));
  }

  std::optional<std::string> source;
  bool options_ended = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg(args[i]);
    if (!options_ended && is_help(arg)) {
      return help();
    } else if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && arg == "-o") {
      if (i + 1 >= args.size()) return usage_error("-o needs a destination");
      if (options.destination) return usage_error("-o given more than once");
      options.destination = std::string(args[++i]);
    } else if (!options_ended && arg.size() > 1 && arg.front() == '-') {
      return usage_error("unknown option " + in_quotes(arg));
    } else if (!source) {
      source = std::string(arg);
    } else {
      return usage_error("unexpected argument " + in_quotes(arg));
    }
  }
  if (!source) return usage_error("missing SRC");
  if (source->empty()) return usage_error("SRC is empty");
  if (options.destination && options.destination->empty()) {
    return usage_error("DEST is empty");
  }
  options.source = *source;
  return Parsed{options, 0};
}

// SRC with the extension of its last path component replaced (or, if it has
// none, `extension` appended).
std::string default_destination(const std::string& source, Command command) {
  std::filesystem::path path(source);
  path.replace_extension(command == Command::PACK ? ".QZX" : ".qzl");
  return path.string();
}

// The source, read with a bound: a device or pipe named as the source may never end.
std::vector<uint8_t> read_file(const std::string& path) {
  std::string text;
  int error = 0;
  switch (read_bounded(path, PROGRAM_LENGTH_LIMIT - 1, text, error)) {
    case BoundedRead::Read:
      break;
    case BoundedRead::TooLarge:
      throw Failure(in_quotes(path) + " is too long to be a program: more than " +
                    std::to_string(PROGRAM_LENGTH_LIMIT - 1) + " bytes");
    case BoundedRead::Failed:
      throw Failure("cannot read " + in_quotes(path) + ": " + errno_text(error));
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

void check_length(const std::string& path, std::size_t length) {
  if (length >= PROGRAM_LENGTH_LIMIT) {
    throw Failure(in_quotes(path) + " is too long to be a program: " + std::to_string(length) +
                  " bytes (at most " + std::to_string(PROGRAM_LENGTH_LIMIT - 1) + ")");
  }
}

bool write_all(int fd, std::span<const uint8_t> data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data = data.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// The path of the temporary file while it exists, for the signal handler to remove it
// (a plain buffer: the handler may touch nothing else).
char g_temporary[4096] = {};

void remove_temporary_and_reraise(int sig) {
  if (g_temporary[0] != 0) ::unlink(g_temporary);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void guard_temporary(const std::string& path) {
  if (path.size() >= sizeof g_temporary) return;
  std::memcpy(g_temporary, path.c_str(), path.size() + 1);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = remove_temporary_and_reraise;
    sigemptyset(&act.sa_mask);
    ::sigaction(sig, &act, nullptr);
  }
}

void release_temporary() {
  g_temporary[0] = 0;
}

// The file a destination names: a symbolic link is followed (to its target, which may not
// exist yet), so that the link stays a link and its target gets the new contents.
std::string resolve_destination(const std::string& destination) {
  std::filesystem::path path(destination);
  for (int depth = 0; depth < 40; ++depth) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::is_symlink(status)) return path.string();
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) throw Failure("cannot write " + in_quotes(destination) + ": " + ec.message());
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  throw Failure("cannot write " + in_quotes(destination) + ": " + errno_text(ELOOP));
}

// Creates a new, uniquely named file in the directory of `destination`.
// Returns the descriptor and fills `temp_path`.
int create_temporary(const std::string& destination, std::string& temp_path) {
  const std::filesystem::path dest(destination);
  const std::filesystem::path dir = dest.parent_path();
  const std::string base = "." + dest.filename().string() + ".qzpack-" + std::to_string(::getpid());
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = dir / (base + "-" + std::to_string(attempt));
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp_path = candidate.string();
      guard_temporary(temp_path);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  throw Failure("cannot write " + in_quotes(destination) + ": " + errno_text(errno));
}

// Replaces the destination's contents as one step: a temporary file beside it, renamed over
// it. Only regular files are replaced; a device, a directory or anything else that is not a
// plain file is left as it is.
void write_file_atomically(const std::string& named, std::span<const uint8_t> data) {
  const std::string destination = resolve_destination(named);
  struct stat existing {};
  const bool exists = ::stat(destination.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    throw Failure("cannot write " + in_quotes(named) + ": not a regular file");
  }
  std::string temp_path;
  const int fd = create_temporary(destination, temp_path);
  int error = 0;

  // An existing destination keeps its permissions; a new one gets the
  // default ones (0666 less the umask, as applied by open).
  if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0) error = errno;
  if (error == 0 && !write_all(fd, data)) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temp_path.c_str(), destination.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp_path.c_str());
  release_temporary();
  if (error != 0) throw Failure("cannot write " + in_quotes(named) + ": " + errno_text(error));
}

void run(const Options& options) {
  std::vector<uint8_t> data = read_file(options.source);
  if (options.command == Command::PACK) {
    data = to_crlf(data);
    check_length(options.source, data.size());
    scramble_text(data);
  } else {
    check_length(options.source, data.size());
    unscramble_text(data);
  }
  std::string destination;
  if (options.destination) {
    destination = *options.destination;
  } else {
    // Refuse to replace the source silently when it already carries the
    // extension of the output.
    destination = default_destination(options.source, options.command);
    if (destination == options.source) {
      throw Failure("cannot write " + in_quotes(destination) +
                    ": it is the source file (choose a destination with -o)");
    }
  }
  write_file_atomically(destination, data);
}

}  // namespace
}  // namespace qz

int main(int argc, char** argv) {
  const std::span<char* const> args(argv, static_cast<std::size_t>(argc));
  const qz::Parsed parsed = qz::parse_arguments(args.empty() ? args : args.subspan(1));
  if (!parsed.options) return parsed.exit_status;
  try {
    qz::run(*parsed.options);
  } catch (const std::exception& error) {
    std::cerr << "qzpack: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
