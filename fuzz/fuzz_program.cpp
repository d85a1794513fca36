// Fuzz target: a program text and a key script run headless under a statement budget.
// Input: the program, then optionally a zero byte and a key script. Each input runs twice,
// with and without decoded lines: both runs must leave the same screen and BIOS data and
// run the same number of statements.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless_front_end.h"
#include "host/key_script.h"
#include "machine/dos_files.h"
#include "machine/machine.h"
#include "run_from_memory.h"
#include "startup/startup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Programs write record, data and printer files: keep them out of the way (each run
  // makes a directory of its own in here).
  char dir[] = "/tmp/qz-fuzz-XXXXXX";
  if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) std::abort();
  return 0;
}

// What a run leaves behind that both ways of running lines must agree on.
struct Outcome {
  std::vector<uint8_t> memory;  // the BIOS data area and the video memory
  uint64_t micros = 0;          // the virtual clock: one step per statement run
};

// A directory of its own for one run, so that what one run leaves (files a program made,
// directories, a changed current directory) cannot change what the next one sees. The
// program's names stay inside its drives, so nothing lands outside it.
class RunDirectory {
 public:
  RunDirectory() {
    if (::mkdtemp(path_) == nullptr) std::abort();
  }
  ~RunDirectory() { std::filesystem::remove_all(path_); }
  const char* path() const { return path_; }

 private:
  char path_[32] = "run-XXXXXX";
};

Outcome run_once(std::string_view program, const std::vector<qz::ScriptKey>& keys,
                 bool decoded_lines) {
  RunDirectory directory;
  qz::Machine m(qz::ClockMode::Virtual);
  for (char drive = 'A'; drive <= 'Z'; ++drive) m.names().map_drive(drive, directory.path());
  qz::HeadlessFrontEnd host(m, {keys});
  m.set_front_end(&host);
  m.dos_files().set_printer_path("/dev/null");
  qz::StartOptions options;
  options.decoded_lines = decoded_lines;
  qz_fuzz::run_from_memory(m, program, options);
  m.set_front_end(nullptr);
  Outcome out;
  const uint8_t* mem = m.memory().data();
  out.memory.assign(mem + 0x400, mem + 0x500);
  out.memory.insert(out.memory.end(), mem + 0xA0000, mem + 0xC0000);
  out.micros = m.clock().now_micros();
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view program = input.substr(0, input.find('\0'));
  std::string_view keys_text =
      program.size() < input.size() ? input.substr(program.size() + 1) : std::string_view();
  if (program.empty() || program.size() >= 32000) return 0;

  std::string error;
  auto parsed = qz::parse_key_script(keys_text, error);
  const std::vector<qz::ScriptKey> keys = parsed ? *parsed : std::vector<qz::ScriptKey>{};
  const Outcome decoded = run_once(program, keys, true);
  const Outcome general = run_once(program, keys, false);
  if (decoded.micros != general.micros || decoded.memory != general.memory) {
    std::fprintf(stderr, "decoded lines ran otherwise than the general path (%llu / %llu us)\n",
                 static_cast<unsigned long long>(decoded.micros),
                 static_cast<unsigned long long>(general.micros));
    std::abort();
  }
  return 0;
}
