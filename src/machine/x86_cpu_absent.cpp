// The processor of builds without the emulator library (the browser build): a call of
// machine code runs nothing. The routine ends at once as a faulting one would, so the
// program goes on, and the user is told why nothing happened.
#include "machine/x86_cpu.h"

#ifndef QZ_HAVE_X86EMU

#include <cstdio>

#include "machine/front_end.h"
#include "machine/machine.h"

namespace qz {

X86Cpu::X86Cpu(Machine& m) : m_(m) {}

X86Cpu::~X86Cpu() = default;

uint64_t X86Cpu::instructions() const {
  return 0;
}

X86Result X86Cpu::call_far(uint16_t, uint16_t, const BatchHook& after_batch) {
  const char* text = "qz: this build of qz cannot run machine code; the V: routine was skipped";
  if (FrontEnd* fe = m_.front_end()) {
    fe->notice(text);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
  if (after_batch) after_batch(0);
  return X86Result::Faulted;
}

}  // namespace qz

#endif  // !QZ_HAVE_X86EMU
