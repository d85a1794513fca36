// Real-mode x86 code that a program supplies, run in emulation (never natively) over the
// machine's 1 MiB of memory and its I/O ports. The routine's software interrupts reach the
// machine's own BIOS and DOS services (x86_services.h); a far return ends the call.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "machine/x86_services.h"

struct x86emu_s;

namespace qz {

class Machine;

// The routine's stack: SS = D000h and SP = 0, so that its pushes go down from D000:FFFE and,
// whatever SP becomes, stay within D0000h-DFFFFh. Nothing of the interpreter lives there:
// its data segment is 01000h-10FFFh, the DOS blocks (program texts among them) are
// 11000h-9FFFFh and video memory is A0000h-BFFFFh.
inline constexpr uint16_t X86_STACK_SEG = 0xD000;
// The far return address the routine is given: a HLT in the ROM at F000:FF00. Reaching it
// ends the call.
inline constexpr uint16_t X86_RETURN_OFFSET = 0xFF00;
// Instructions run between two looks at the outside (Ctrl-C, a stop, the display).
inline constexpr uint64_t X86_BATCH_INSTRUCTIONS = 1u << 16;
// The emulated processor's speed on the virtual clock: 10 instructions a microsecond, so
// that a routine that polls the clock sees it move.
inline constexpr uint64_t X86_INSTRUCTIONS_PER_MICROSECOND = 10;

enum class X86Result : uint8_t {
  Returned,  // the routine made its far return
  Faulted,   // a processor fault (division by zero, an unknown instruction) ended it
};

class X86Cpu {
 public:
  // Called after each batch with the number of instructions it ran; it may end the run
  // (by throwing RunEnded, as Machine::dos_exit does).
  using BatchHook = std::function<void(uint64_t instructions)>;

  explicit X86Cpu(Machine& m);
  ~X86Cpu();
  X86Cpu(const X86Cpu&) = delete;
  X86Cpu& operator=(const X86Cpu&) = delete;

  // Before a call: AX, BX, CX, DX, SI, DI and BP as the routine finds them (all 0 unless
  // set). After it: every register as the routine left it.
  X86Registers& registers() { return regs_; }

  // Calls the code at segment:offset with CS = DS = ES = segment and the stack above, and
  // runs it until it returns far (or faults). Between batches it checks for Ctrl-C and a
  // stop asked from outside, lets the front end show the screen and moves the virtual
  // clock on; `after_batch` is called after every batch, the last one included. A run ended
  // meanwhile (Ctrl-C, a stop, the routine ending the process) unwinds from here with RunEnded.
  X86Result call_far(uint16_t segment, uint16_t offset, const BatchHook& after_batch = {});

  // Instructions run by this processor so far.
  uint64_t instructions() const;

 private:
  friend struct X86Hooks;

  // The registers from the emulator into regs_, and those a service may change back.
  void from_emulator();
  void to_emulator();
  void account_time(uint64_t instructions);
  // Between batches: the tick count, a stop asked from outside, the display, Ctrl-C.
  void look_outside();
  void wait_for_tick();

  Machine& m_;
  x86emu_s* emu_ = nullptr;
  X86Registers regs_;
  X86ServiceState services_;
  // What a hook called from inside the emulator left to be done once it has returned:
  // an exception to rethrow (exceptions never pass through the emulator's frames) or a
  // fault that ends the routine.
  std::exception_ptr pending_;
  bool faulted_ = false;
  uint64_t clock_remainder_ = 0;  // instructions not yet turned into clock time
};

}  // namespace qz
