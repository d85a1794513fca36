// Fuzz target: a program run while random bytes are written into the BIOS data area and the
// interpreter's data segment between its statements, as a program's own pokes could write
// them. Whatever is written, the run must neither crash, read or write outside memory, nor
// hang (the statement budget ends it).
// Input: the program, a zero byte, then pokes of four bytes each: a selector (odd: the BIOS
// data area, even: the data segment), the offset (low, high) and the value. One poke goes in
// before each statement until they are used up.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/headless_front_end.h"
#include "machine/dos_files.h"
#include "machine/machine.h"
#include "run_from_memory.h"
#include "startup/startup.h"

namespace {

struct Pokes {
  std::string_view bytes;
};

bool poke(void* context, qz::Machine& m) {
  auto& pokes = *static_cast<Pokes*>(context);
  if (pokes.bytes.size() < 4) return false;
  const auto b = reinterpret_cast<const uint8_t*>(pokes.bytes.data());
  const uint16_t offset = uint16_t(b[1] | (b[2] << 8));
  if (b[0] & 1) {
    m.memory().write8(qz::BIOS_DATA_SEG, uint8_t(offset), b[3]);
  } else {
    m.memory().write8(qz::DATA_SEG, offset, b[3]);
  }
  pokes.bytes.remove_prefix(4);
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/qz-fuzz-XXXXXX";
  if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view program = input.substr(0, input.find('\0'));
  if (program.empty() || program.size() >= 32000) return 0;
  Pokes pokes{program.size() < input.size() ? input.substr(program.size() + 1) : ""};

  qz::Machine m(qz::ClockMode::Virtual);
  qz::HeadlessFrontEnd front_end(m, {});
  m.set_front_end(&front_end);
  m.dos_files().set_printer_path("/dev/null");
  qz::StartOptions options;
  options.run.statement_hook = poke;
  options.run.statement_hook_context = &pokes;
  qz_fuzz::run_from_memory(m, program, options);
  m.set_front_end(nullptr);
  return 0;
}
