#include "machine/x86_cpu.h"

// Built with the emulator library; x86_cpu_absent.cpp stands in for builds without it.
#ifdef QZ_HAVE_X86EMU

#include <new>
#include <utility>

#include "machine/bios_clock.h"
#include "machine/front_end.h"
#include "machine/machine.h"

// The emulator's header defines short macros (u8, R_AX, ...): it comes after ours.
#include <x86emu.h>

namespace qz {
namespace {

constexpr uint8_t HLT = 0xF4;
constexpr uint32_t INITIAL_FLAGS = 0x0202;  // interrupts enabled, and the bit always set

int access_bytes(unsigned type) {
  switch (type & 0xFF) {
    case X86EMU_MEMIO_16:
      return 2;
    case X86EMU_MEMIO_32:
      return 4;
    default:
      return 1;
  }
}

// A linear address as a segment and an offset below 16: the accessors then wrap at 1 MiB
// as the address bus does, never inside a segment.
uint16_t segment_of(u32 linear) {
  return uint16_t(linear >> 4);
}
uint16_t offset_of(u32 linear) {
  return uint16_t(linear & 0xF);
}

}  // namespace

// The emulator's callbacks. They are called from the emulator's C frames, which no
// exception may cross: whatever they throw (RunEnded above all) is kept, the emulator is
// stopped, and call_far rethrows it once the emulator has returned.
struct X86Hooks {
  static X86Cpu& cpu(x86emu_t* e) { return *static_cast<X86Cpu*>(e->_private); }

  static void keep_exception(x86emu_t* e) {
    cpu(e).pending_ = std::current_exception();
    x86emu_stop(e);
  }

  // Every memory access and port access of the routine.
  static unsigned memio(x86emu_t* e, u32 addr, u32* val, unsigned type) {
    Machine& m = cpu(e).m_;
    const int bytes = access_bytes(type);
    try {
      switch (type & ~0xFFu) {
        case X86EMU_MEMIO_R:
        case X86EMU_MEMIO_X: {
          const Memory& mem = m.memory();
          const uint16_t seg = segment_of(addr), off = offset_of(addr);
          *val = bytes == 1   ? mem.read8(seg, off)
                 : bytes == 2 ? mem.read16(seg, off)
                              : mem.read32(seg, off);
          break;
        }
        case X86EMU_MEMIO_W: {
          Memory& mem = m.memory();
          const uint16_t seg = segment_of(addr), off = offset_of(addr);
          if (bytes == 1) {
            mem.write8(seg, off, uint8_t(*val));
          } else if (bytes == 2) {
            mem.write16(seg, off, uint16_t(*val));
          } else {
            mem.write32(seg, off, *val);
          }
          break;
        }
        case X86EMU_MEMIO_I: {
          u32 v = 0;
          for (int i = 0; i < bytes; ++i) v |= u32(m.port_in(uint16_t(addr + i))) << (8 * i);
          *val = v;
          break;
        }
        case X86EMU_MEMIO_O:
          for (int i = 0; i < bytes; ++i) m.port_out(uint16_t(addr + i), uint8_t(*val >> (8 * i)));
          break;
        default:
          break;
      }
    } catch (...) {
      keep_exception(e);
    }
    return 0;
  }

  // Software interrupts go to the machine's services; a processor fault ends the routine.
  static int interrupt(x86emu_t* e, u8 number, unsigned type) {
    X86Cpu& c = cpu(e);
    if (type & (INTR_TYPE_FAULT | INTR_MODE_RESTART)) {
      c.faulted_ = true;
      x86emu_stop(e);
      return 1;
    }
    try {
      c.from_emulator();
      serve_x86_interrupt(c.m_, c.regs_, c.services_, number);
      c.to_emulator();
    } catch (...) {
      keep_exception(e);
    }
    return 1;  // handled: the interrupt vector table is never used
  }
};

X86Cpu::X86Cpu(Machine& m) : m_(m) {
  emu_ = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
  if (!emu_) throw std::bad_alloc();
  emu_->_private = this;
  x86emu_set_memio_handler(emu_, &X86Hooks::memio);
  x86emu_set_intr_handler(emu_, &X86Hooks::interrupt);
  m_.memory().load_rom(X86_RETURN_OFFSET, {&HLT, 1});
}

X86Cpu::~X86Cpu() {
  x86emu_done(emu_);
}

uint64_t X86Cpu::instructions() const {
  return emu_->x86.R_TSC;
}

void X86Cpu::from_emulator() {
  const auto& x = emu_->x86;
  regs_.ax = x.R_AX;
  regs_.bx = x.R_BX;
  regs_.cx = x.R_CX;
  regs_.dx = x.R_DX;
  regs_.si = x.R_SI;
  regs_.di = x.R_DI;
  regs_.bp = x.R_BP;
  regs_.sp = x.R_SP;
  regs_.cs = x.R_CS;
  regs_.ds = x.R_DS;
  regs_.es = x.R_ES;
  regs_.ss = x.R_SS;
  regs_.ip = x.R_IP;
  regs_.flags = uint16_t(x.R_FLG);
}

void X86Cpu::to_emulator() {
  auto& x = emu_->x86;
  x.R_AX = regs_.ax;
  x.R_BX = regs_.bx;
  x.R_CX = regs_.cx;
  x.R_DX = regs_.dx;
  x.R_SI = regs_.si;
  x.R_DI = regs_.di;
  x.R_BP = regs_.bp;
  x.R_FLG = (x.R_FLG & ~0xFFFFu) | regs_.flags;
  if (x.R_DS != regs_.ds) x86emu_set_seg_register(emu_, x.R_DS_SEL, regs_.ds);
  if (x.R_ES != regs_.es) x86emu_set_seg_register(emu_, x.R_ES_SEL, regs_.es);
}

X86Result X86Cpu::call_far(uint16_t segment, uint16_t offset, const BatchHook& after) {
  x86emu_t* e = emu_;
  auto& x = e->x86;
  // The far return address on top of the routine's stack.
  Memory& mem = m_.memory();
  mem.write16(X86_STACK_SEG, 0xFFFC, X86_RETURN_OFFSET);
  mem.write16(X86_STACK_SEG, 0xFFFE, ROM_SEG);
  x.R_EAX = regs_.ax;
  x.R_EBX = regs_.bx;
  x.R_ECX = regs_.cx;
  x.R_EDX = regs_.dx;
  x.R_ESI = regs_.si;
  x.R_EDI = regs_.di;
  x.R_EBP = regs_.bp;
  x.R_ESP = 0xFFFC;
  x.R_EIP = offset;
  x.R_EFLG = INITIAL_FLAGS;
  x86emu_set_seg_register(e, x.R_CS_SEL, segment);
  x86emu_set_seg_register(e, x.R_DS_SEL, segment);
  x86emu_set_seg_register(e, x.R_ES_SEL, segment);
  x86emu_set_seg_register(e, x.R_SS_SEL, X86_STACK_SEG);
  x86emu_set_seg_register(e, x.R_FS_SEL, 0);
  x86emu_set_seg_register(e, x.R_GS_SEL, 0);
  services_ = {};
  pending_ = nullptr;
  faulted_ = false;

  for (;;) {
    const uint64_t start = x.R_TSC;
    e->max_instr = start + X86_BATCH_INSTRUCTIONS;
    x86emu_run(e, X86EMU_RUN_MAX_INSTR);
    from_emulator();
    if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
    const uint64_t ran = x.R_TSC - start;
    account_time(ran);
    const bool halted = (x.mode & _MODE_HALTED) != 0;
    const bool returned =
        halted && regs_.cs == ROM_SEG && regs_.ip == uint16_t(X86_RETURN_OFFSET + 1);
    if (faulted_ || returned) {
      if (after) after(ran);
      return faulted_ ? X86Result::Faulted : X86Result::Returned;
    }
    if (halted) wait_for_tick();
    look_outside();
    if (after) after(ran);
  }
}

void X86Cpu::account_time(uint64_t instructions) {
  // The virtual clock moves by the time the instructions took.
  clock_remainder_ += instructions;
  Clock& clock = m_.clock();
  clock.advance_to(clock.now_micros() + clock_remainder_ / X86_INSTRUCTIONS_PER_MICROSECOND);
  clock_remainder_ %= X86_INSTRUCTIONS_PER_MICROSECOND;
}

void X86Cpu::look_outside() {
  m_.bios_clock().read_ticks();  // the tick count in the BIOS data area follows the clock
  if (FrontEnd* fe = m_.front_end()) {
    if (fe->stop_requested()) m_.dos_exit();
    fe->present(m_);
  }
  m_.dos_input_status();  // ends the run on a Ctrl-C
}

void X86Cpu::wait_for_tick() {
  // A HLT elsewhere than the return address waits for the next timer interrupt.
  const uint64_t now = m_.clock().now_micros();
  const uint64_t midnight = now - now % MICROS_PER_DAY;
  const uint64_t tick = micros_to_ticks(now % MICROS_PER_DAY);
  m_.bios_clock().delay_until(midnight + ticks_to_micros(tick + 1));
}

}  // namespace qz

#endif  // QZ_HAVE_X86EMU
