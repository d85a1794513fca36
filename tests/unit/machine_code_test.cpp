// V: without x: machine code held in a string variable, run in the emulated processor.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include "machine/x86_cpu.h"
#include "test_support.h"

namespace qz {
namespace {

using test::join;
using test::Rig;
using test::screen;

// A routine that never returns (jmp $), built in a string on a paragraph boundary.
const char* const ENDLESS_ROUTINE = "C:c$=chr(235)!!chr(254)";

void run_to_end(Rig& rig) {
  try {
    dispatch_loop(rig.in);
  } catch (const RunEnded&) {
  }
}

TEST(MachineCode, TheStatementBudgetStopsAnEndlessRoutine) {
  Rig rig(join({"DX:c$(4)", ENDLESS_ROUTINE, "V:c$", "T:after"}));
  rig.in.run.statement_budget = 2000;
  const uint64_t start = rig.machine->clock().now_micros();
  run_to_end(rig);
  EXPECT_EQ(screen(rig), "");
  // 100 instructions count as one statement, so the routine ran about 200,000 of them
  // (whole batches), and the virtual clock moved by their time.
  const uint64_t us = rig.machine->clock().now_micros() - start;
  EXPECT_GE(us, 190'000 / X86_INSTRUCTIONS_PER_MICROSECOND);
  EXPECT_LE(us, (200'000 + X86_BATCH_INSTRUCTIONS) / X86_INSTRUCTIONS_PER_MICROSECOND);
}

TEST(MachineCode, AStopFromOutsideEndsAnEndlessRoutine) {
  // The routine raises the stop flag itself (it lies at 0000:0610) and loops:
  // xor ax,ax; mov es,ax; mov byte es:[0610h],1; jmp $
  Rig rig(join({"DX:c$(16)",
                "C:c$=chr(49)!!chr(192)!!chr(142)!!chr(192)!!chr(38)!!chr(198)!!chr(6)!!chr(16)"
                "!!chr(6)!!chr(1)!!chr(235)!!chr(254)",
                "V:c$", "T:after"}));
  auto* flag = reinterpret_cast<volatile std::sig_atomic_t*>(rig.machine->memory().data() + 0x610);
  *flag = 0;
  rig.in.run.stop_flag = flag;
  rig.in.run.statement_budget = 1'000'000;  // a safety net only
  run_to_end(rig);
  EXPECT_EQ(screen(rig), "");
  EXPECT_GT(rig.in.run.statement_budget, 999'000u);  // ended by the stop, after one batch
}

TEST(MachineCode, TheRoutineSeesItsOwnSegment) {
  // The routine stores 'A' + (DS - CS) at the start of its text:
  // mov ax,ds; mov bx,cs; sub ax,bx; add al,41h; xor bx,bx; mov [bx],al; retf
  Rig rig(join({"DX:c$(16)",
                "C:c$=chr(140)!!chr(216)!!chr(140)!!chr(203)!!chr(41)!!chr(216)!!chr(4)!!chr(65)"
                "!!chr(49)!!chr(219)!!chr(136)!!chr(7)!!chr(203)",
                "V:c$", "T:#(asc(c$))"}));
  test::run(rig);
  EXPECT_EQ(screen(rig), "65");  // DS = CS: 'A'
}

}  // namespace
}  // namespace qz
