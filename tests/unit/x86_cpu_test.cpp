#include "machine/x86_cpu.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless_front_end.h"
#include "machine/bios_keyboard.h"
#include "machine/dos_environment.h"
#include "machine/dos_files.h"
#include "machine/machine.h"

namespace qz {
namespace {

constexpr uint16_t CODE_SEG = 0x2000;

// A machine and a processor over it; code is placed at CODE_SEG:0000.
struct Cpu {
  Machine m{ClockMode::Virtual};
  X86Cpu cpu{m};

  void load(const std::vector<uint8_t>& code, uint16_t at = 0) {
    for (std::size_t i = 0; i < code.size(); ++i) {
      m.memory().write8(CODE_SEG, uint16_t(at + i), code[i]);
    }
  }
  X86Result run(const std::vector<uint8_t>& code) {
    load(code);
    return cpu.call_far(CODE_SEG, 0);
  }
  const X86Registers& regs() { return cpu.registers(); }
  std::string row(int r) {
    std::string s;
    for (int c = 0; c < m.video().columns(); ++c) s += char(m.video().cell(0, r, c).first);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

TEST(X86Cpu, WritesThroughDsAndReturnsFar) {
  Cpu c;
  // xor bx,bx; mov al,'A'; mov [bx],al; retf: 'A' at the start of its own segment.
  EXPECT_EQ(c.run({0x31, 0xDB, 0xB0, 0x41, 0x88, 0x07, 0xCB}), X86Result::Returned);
  EXPECT_EQ(c.m.memory().read8(CODE_SEG, 0), 'A');
  EXPECT_EQ(c.regs().cs, ROM_SEG);
  EXPECT_EQ(c.regs().ss, X86_STACK_SEG);
  EXPECT_EQ(c.regs().sp, 0);  // the return address was taken off the stack
  EXPECT_EQ(c.regs().ds, CODE_SEG);
  EXPECT_EQ(c.regs().es, CODE_SEG);
}

TEST(X86Cpu, NearCallsUseTheRoutinesStack) {
  Cpu c;
  // call +1; retf; (the called part:) push ax; mov ax,7; pop bx; ret
  EXPECT_EQ(c.run({0xE8, 0x01, 0x00, 0xCB, 0x50, 0xB8, 0x07, 0x00, 0x5B, 0xC3}),
            X86Result::Returned);
  EXPECT_EQ(c.regs().ax, 7);
  EXPECT_EQ(c.regs().sp, 0);
  EXPECT_EQ(c.m.memory().read16(X86_STACK_SEG, 0xFFFC), X86_RETURN_OFFSET);
}

TEST(X86Cpu, StartsWithTheRegistersGiven) {
  Cpu c;
  c.cpu.registers().ax = 40;
  c.cpu.registers().bx = 2;
  EXPECT_EQ(c.run({0x01, 0xD8, 0xCB}), X86Result::Returned);  // add ax,bx; retf
  EXPECT_EQ(c.regs().ax, 42);
}

TEST(X86Cpu, PortsReachTheMachine) {
  Cpu c;
  // mov dx,300h; mov al,5Ah; out dx,al; mov al,0; in al,dx; mov ah,al; mov al,34h; inc dx;
  // out dx,al; mov al,3; out 61h,al; retf
  EXPECT_EQ(c.run({0xBA, 0x00, 0x03, 0xB0, 0x5A, 0xEE, 0xB0, 0x00, 0xEC, 0x88,
                   0xC4, 0xB0, 0x34, 0x42, 0xEE, 0xB0, 0x03, 0xE6, 0x61, 0xCB}),
            X86Result::Returned);
  EXPECT_EQ(c.regs().ah(), 0x5A);  // read back from port 300h
  EXPECT_EQ(c.m.port_in(0x300), 0x5A);
  EXPECT_EQ(c.m.port_in(0x301), 0x34);
  EXPECT_EQ(c.m.port_in(0x61), 3);
}

TEST(X86Cpu, WordPortsAreTwoBytePorts) {
  Cpu c;
  // mov dx,310h; mov ax,1234h; out dx,ax; xor ax,ax; in ax,dx; retf
  EXPECT_EQ(c.run({0xBA, 0x10, 0x03, 0xB8, 0x34, 0x12, 0xEF, 0x31, 0xC0, 0xED, 0xCB}),
            X86Result::Returned);
  EXPECT_EQ(c.m.port_in(0x310), 0x34);
  EXPECT_EQ(c.m.port_in(0x311), 0x12);
  EXPECT_EQ(c.regs().ax, 0x1234);
}

TEST(X86Cpu, AFaultEndsTheRoutine) {
  Cpu c;
  // xor ax,ax; div al (by zero); mov bl,7; retf
  EXPECT_EQ(c.run({0x31, 0xC0, 0xF6, 0xF0, 0xB3, 0x07, 0xCB}), X86Result::Faulted);
  EXPECT_EQ(c.regs().bx, 0);
}

TEST(X86Cpu, HaltWaitsForTheNextTick) {
  Cpu c;
  const uint32_t ticks = c.m.clock().ticks();
  EXPECT_EQ(c.run({0xF4, 0xCB}), X86Result::Returned);  // hlt; retf
  EXPECT_EQ(c.m.clock().ticks(), ticks + 1);
}

TEST(X86Cpu, InstructionsMoveTheVirtualClock) {
  Cpu c;
  const uint64_t before = c.m.clock().now_micros();
  // mov cx,0; loop $ (65536 times); retf
  EXPECT_EQ(c.run({0xB9, 0x00, 0x00, 0xE2, 0xFE, 0xCB}), X86Result::Returned);
  EXPECT_GE(c.cpu.instructions(), 65536u);
  EXPECT_EQ(c.m.clock().now_micros() - before,
            c.cpu.instructions() / X86_INSTRUCTIONS_PER_MICROSECOND);
}

// --- the interrupt services ------------------------------------------------------------

struct ServiceCase {
  const char* name;
  std::vector<uint8_t> code;
  std::function<void(Cpu&)> before;
  std::function<void(Cpu&)> check;
};

void no_setup(Cpu&) {}

const std::vector<ServiceCase>& service_cases() {
  static const std::vector<ServiceCase> cases = {
      {"10h 0Eh teletype",
       // mov ax,0E48h; int 10h; mov al,'i'; int 10h; retf
       {0xB8, 0x48, 0x0E, 0xCD, 0x10, 0xB0, 0x69, 0xCD, 0x10, 0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_EQ(c.row(0), "Hi");
         EXPECT_EQ(c.m.video().get_cursor(0).col, 2);
       }},
      {"10h 02h and 03h cursor",
       // mov ah,2; mov bh,0; mov dx,0A05h; int 10h; mov ah,3; xor dx,dx; int 10h; retf
       {0xB4, 0x02, 0xB7, 0x00, 0xBA, 0x05, 0x0A, 0xCD, 0x10, 0xB4, 0x03, 0x31, 0xD2, 0xCD, 0x10,
        0xCB},
       no_setup,
       [](Cpu& c) { EXPECT_EQ(c.regs().dx, 0x0A05); }},
      {"10h 09h and 08h character and attribute",
       // mov ax,0941h; mov bx,001Eh; mov cx,3; int 10h; mov ah,8; int 10h; retf
       {0xB8, 0x41, 0x09, 0xBB, 0x1E, 0x00, 0xB9, 0x03, 0x00, 0xCD, 0x10, 0xB4, 0x08, 0xCD, 0x10,
        0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_EQ(c.row(0), "AAA");
         EXPECT_EQ(c.m.video().cell(0, 0, 2).second, 0x1E);
         EXPECT_EQ(c.regs().ax, 0x1E41);
       }},
      {"10h 0Ah character keeps the attribute",
       // mov ax,0A42h; mov bx,0; mov cx,2; int 10h; retf
       {0xB8, 0x42, 0x0A, 0xBB, 0x00, 0x00, 0xB9, 0x02, 0x00, 0xCD, 0x10, 0xCB},
       [](Cpu& c) { c.m.video().write_char(0, 'x', 0x4F, 1); },
       [](Cpu& c) {
         EXPECT_EQ(c.row(0), "BB");
         EXPECT_EQ(c.m.video().cell(0, 0, 0).second, 0x4F);
         EXPECT_EQ(c.m.video().cell(0, 0, 1).second, 0x07);
       }},
      {"10h 06h scroll clears the window",
       // mov ax,0600h; mov bh,7; xor cx,cx; mov dx,184Fh; int 10h; retf
       {0xB8, 0x00, 0x06, 0xB7, 0x07, 0x31, 0xC9, 0xBA, 0x4F, 0x18, 0xCD, 0x10, 0xCB},
       [](Cpu& c) { c.m.video().write_char(0, 'x', 0x07, 1); },
       [](Cpu& c) { EXPECT_EQ(c.row(0), ""); }},
      {"10h 0Fh video mode",
       {0xB4, 0x0F, 0xCD, 0x10, 0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_EQ(c.regs().al(), 3);
         EXPECT_EQ(c.regs().ah(), 80);
         EXPECT_EQ(c.regs().bh(), 0);
       }},
      {"10h 00h mode, 0Ch and 0Dh dots",
       // mov ax,13h; int 10h; mov ax,0C05h; mov bh,0; mov cx,10; mov dx,20; int 10h;
       // mov ah,0Dh; mov al,0; int 10h; retf
       {0xB8, 0x13, 0x00, 0xCD, 0x10, 0xB8, 0x05, 0x0C, 0xB7, 0x00, 0xB9, 0x0A, 0x00,
        0xBA, 0x14, 0x00, 0xCD, 0x10, 0xB4, 0x0D, 0xB0, 0x00, 0xCD, 0x10, 0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_EQ(c.m.video().mode(), 0x13);
         EXPECT_EQ(c.regs().al(), 5);
         EXPECT_EQ(c.m.memory().read8(GRAPHICS_SEG, 20 * 320 + 10), 5);
       }},
      {"11h equipment",
       {0xCD, 0x11, 0xCB},
       no_setup,
       [](Cpu& c) { EXPECT_EQ(c.regs().ax, 0x0021); }},
      {"12h memory size",
       {0xCD, 0x12, 0xCB},
       no_setup,
       [](Cpu& c) { EXPECT_EQ(c.regs().ax, 640); }},
      {"16h 00h reads a key",
       {0xB4, 0x00, 0xCD, 0x16, 0xCB},
       [](Cpu& c) { c.m.keyboard().push(0x1E61); },
       [](Cpu& c) {
         EXPECT_EQ(c.regs().ax, 0x1E61);
         EXPECT_FALSE(c.m.keyboard().key_waiting());
       }},
      {"16h 01h sees a key and leaves it",
       {0xB4, 0x01, 0xCD, 0x16, 0xCB},
       [](Cpu& c) { c.m.keyboard().push(0x1E61); },
       [](Cpu& c) {
         EXPECT_EQ(c.regs().ax, 0x1E61);
         EXPECT_EQ(c.regs().flags & X86Registers::ZERO, 0);
         EXPECT_TRUE(c.m.keyboard().key_waiting());
       }},
      {"16h 01h without a key",
       {0xB4, 0x01, 0xCD, 0x16, 0xCB},
       no_setup,
       [](Cpu& c) { EXPECT_NE(c.regs().flags & X86Registers::ZERO, 0); }},
      {"1Ah 00h tick count",
       {0xB4, 0x00, 0xCD, 0x1A, 0xCB},
       no_setup,
       [](Cpu& c) {
         const uint32_t ticks = uint32_t(c.regs().cx) << 16 | c.regs().dx;
         EXPECT_EQ(ticks, c.m.clock().ticks());
         EXPECT_EQ(c.m.memory().read32(BIOS_DATA_SEG, bda::TICKS), ticks);
       }},
      {"1Ah 02h time of day in BCD",
       {0xB4, 0x02, 0xCD, 0x1A, 0xCB},
       no_setup,
       [](Cpu& c) { EXPECT_EQ(c.regs().cx, 0x1200); }},  // the virtual clock starts at noon
      {"1Ah 04h date in BCD",
       {0xB4, 0x04, 0xCD, 0x1A, 0xCB},
       no_setup,
       [](Cpu& c) {
         const DosDate d = dos_date();
         EXPECT_EQ(c.regs().cl(), (d.year % 100 / 10) << 4 | d.year % 10);
         EXPECT_EQ(c.regs().dl(), (d.day / 10) << 4 | d.day % 10);
       }},
      {"21h 02h character output",
       {0xB4, 0x02, 0xB2, 0x5A, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) { EXPECT_EQ(c.row(0), "Z"); }},
      {"21h 02h tab to the next multiple of 8",
       // mov ah,2; mov dl,9; int 21h; mov dl,'t'; int 21h; retf
       {0xB4, 0x02, 0xB2, 0x09, 0xCD, 0x21, 0xB2, 0x74, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) { EXPECT_EQ(c.row(0), "        t"); }},
      {"21h 09h string output",
       // mov dx,8; mov ah,9; int 21h; retf; "Hi$"
       {0xBA, 0x08, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xCB, 'H', 'i', '$', 'x'},
       no_setup,
       [](Cpu& c) { EXPECT_EQ(c.row(0), "Hi"); }},
      {"21h 01h key with echo",
       {0xB4, 0x01, 0xCD, 0x21, 0xCB},
       [](Cpu& c) { c.m.keyboard().push(0x1071); },
       [](Cpu& c) {
         EXPECT_EQ(c.regs().al(), 'q');
         EXPECT_EQ(c.row(0), "q");
       }},
      {"21h 08h extended key: 0, then its scan code",
       // mov ah,8; int 21h; mov bl,al; int 21h; retf
       {0xB4, 0x08, 0xCD, 0x21, 0x88, 0xC3, 0xCD, 0x21, 0xCB},
       [](Cpu& c) { c.m.keyboard().push(0x3B00); },  // F1
       [](Cpu& c) {
         EXPECT_EQ(c.regs().bl(), 0);
         EXPECT_EQ(c.regs().al(), 0x3B);
       }},
      {"21h 0Ah buffered input",
       // mov dx,20h; mov ah,0Ah; int 21h; retf
       {0xBA, 0x20, 0x00, 0xB4, 0x0A, 0xCD, 0x21, 0xCB},
       [](Cpu& c) {
         c.m.memory().write8(CODE_SEG, 0x20, 10);
         for (uint16_t key : {0x1E61, 0x3062, 0x0E08, 0x2E63, 0x1C0D}) c.m.keyboard().push(key);
       },
       [](Cpu& c) {
         const Memory& mem = c.m.memory();
         EXPECT_EQ(mem.read8(CODE_SEG, 0x21), 2);
         EXPECT_EQ(mem.read8(CODE_SEG, 0x22), 'a');
         EXPECT_EQ(mem.read8(CODE_SEG, 0x23), 'c');
         EXPECT_EQ(mem.read8(CODE_SEG, 0x24), '\r');
         EXPECT_EQ(c.row(0), "ac");
       }},
      {"21h 0Bh input status, a key waiting",
       {0xB4, 0x0B, 0xCD, 0x21, 0xCB},
       [](Cpu& c) { c.m.keyboard().push(0x1E61); },
       [](Cpu& c) { EXPECT_EQ(c.regs().al(), 0xFF); }},
      {"21h 0Bh input status, none",
       {0xB4, 0x0B, 0xB0, 0x55, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) { EXPECT_EQ(c.regs().al(), 0); }},
      {"21h 06h direct input without a key",
       {0xB4, 0x06, 0xB2, 0xFF, 0xB0, 0x55, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_EQ(c.regs().al(), 0);
         EXPECT_NE(c.regs().flags & X86Registers::ZERO, 0);
       }},
      {"21h 2Ah date",
       {0xB4, 0x2A, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) {
         const DosDate d = dos_date();
         EXPECT_EQ(c.regs().cx, d.year);
         EXPECT_EQ(c.regs().dh(), d.month);
         EXPECT_EQ(c.regs().dl(), d.day);
         EXPECT_EQ(c.regs().al(), d.weekday);
       }},
      {"21h 2Ch time",
       {0xB4, 0x2C, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_EQ(c.regs().ch(), 12);
         EXPECT_EQ(c.regs().cl(), 0);
       }},
      {"21h 30h version",
       {0xB4, 0x30, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_EQ(c.regs().al(), DOS_VERSION_MAJOR);
         EXPECT_EQ(c.regs().ah(), DOS_VERSION_MINOR);
       }},
      {"21h 25h and 35h interrupt vectors",
       // mov ax,2560h; mov dx,1234h; int 21h; mov ax,3560h; int 21h; retf
       {0xB8, 0x60, 0x25, 0xBA, 0x34, 0x12, 0xCD, 0x21, 0xB8, 0x60, 0x35, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_EQ(c.regs().bx, 0x1234);
         EXPECT_EQ(c.regs().es, CODE_SEG);
         EXPECT_EQ(c.m.memory().read16(0, 0x60 * 4 + 2), CODE_SEG);
       }},
      {"other interrupts are ignored",
       {0xB8, 0x34, 0x12, 0xCD, 0x33, 0xCD, 0x13, 0xCB},
       no_setup,
       [](Cpu& c) { EXPECT_EQ(c.regs().ax, 0x1234); }},
  };
  return cases;
}

TEST(X86Cpu, InterruptServices) {
  for (const ServiceCase& sc : service_cases()) {
    SCOPED_TRACE(sc.name);
    Cpu c;
    sc.before(c);
    EXPECT_EQ(c.run(sc.code), X86Result::Returned);
    sc.check(c);
  }
}

// --- DOS's file services -----------------------------------------------------------------

// A zero-terminated text at CODE_SEG:off, where a routine finds its names and data.
void put(Cpu& c, uint16_t off, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    c.m.memory().write8(CODE_SEG, uint16_t(off + i), uint8_t(text[i]));
  }
  c.m.memory().write8(CODE_SEG, uint16_t(off + text.size()), 0);
}

std::string text_at(Cpu& c, uint16_t off, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += char(c.m.memory().read8(CODE_SEG, uint16_t(off + i)));
  return s;
}

void make_file(const std::string& name, std::string_view content) {
  std::ofstream(name, std::ios::binary) << content;
}

std::string file_text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool carry(Cpu& c) {
  return (c.regs().flags & X86Registers::CARRY) != 0;
}

// Each routine runs in a fresh working directory (unit/main.cpp), which is drive C.
const std::vector<ServiceCase>& file_service_cases() {
  static const std::vector<ServiceCase> cases = {
      {"3Ch create, 40h write, 3Eh close: the first handle is 5",
       // mov ah,3Ch; xor cx,cx; mov dx,40h; int 21h; mov bx,ax; mov ah,40h; mov cx,5;
       // mov dx,50h; int 21h; mov ah,3Eh; int 21h; retf
       {0xB4, 0x3C, 0x31, 0xC9, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0x89, 0xC3, 0xB4, 0x40,
        0xB9, 0x05, 0x00, 0xBA, 0x50, 0x00, 0xCD, 0x21, 0xB4, 0x3E, 0xCD, 0x21, 0xCB},
       [](Cpu& c) {
         put(c, 0x40, "New.Txt");
         put(c, 0x50, "hello");
       },
       [](Cpu& c) {
         EXPECT_EQ(c.regs().bx, 5);
         EXPECT_FALSE(carry(c));
         EXPECT_EQ(file_text("New.Txt"), "hello");
       }},
      {"3Ch cuts a long name to 8.3",
       {0xB4, 0x3C, 0x31, 0xC9, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0x89, 0xC3, 0xB4, 0x40,
        0xB9, 0x05, 0x00, 0xBA, 0x50, 0x00, 0xCD, 0x21, 0xB4, 0x3E, 0xCD, 0x21, 0xCB},
       [](Cpu& c) {
         put(c, 0x40, "background.picture");
         put(c, 0x50, "12345");
       },
       [](Cpu& c) {
         EXPECT_FALSE(carry(c));
         EXPECT_EQ(file_text("backgrou.pic"), "12345");
         EXPECT_FALSE(std::filesystem::exists("background.picture"));
       }},
      {"3Dh open, 42h seek, 3Fh read, 42h to the end",
       // mov ax,3D00h; mov dx,40h; int 21h; mov bx,ax; mov ax,4200h; xor cx,cx; mov dx,2;
       // int 21h; mov ah,3Fh; mov cx,10; mov dx,60h; int 21h; mov si,ax; mov ax,4202h;
       // xor cx,cx; xor dx,dx; int 21h; mov di,ax; mov ah,3Eh; int 21h; retf
       {0xB8, 0x00, 0x3D, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0x89, 0xC3, 0xB8, 0x00,
        0x42, 0x31, 0xC9, 0xBA, 0x02, 0x00, 0xCD, 0x21, 0xB4, 0x3F, 0xB9, 0x0A,
        0x00, 0xBA, 0x60, 0x00, 0xCD, 0x21, 0x89, 0xC6, 0xB8, 0x02, 0x42, 0x31,
        0xC9, 0x31, 0xD2, 0xCD, 0x21, 0x89, 0xC7, 0xB4, 0x3E, 0xCD, 0x21, 0xCB},
       [](Cpu& c) {
         make_file("data.txt", "abcdef");
         put(c, 0x40, "DATA.TXT");
       },
       [](Cpu& c) {
         EXPECT_FALSE(carry(c));
         EXPECT_EQ(c.regs().bx, 5);
         EXPECT_EQ(c.regs().si, 4);  // "cdef": the rest of the file
         EXPECT_EQ(text_at(c, 0x60, 4), "cdef");
         EXPECT_EQ(c.regs().di, 6);  // the end is at the file's size
       }},
      {"3Dh a missing file: carry and 2",
       {0xB8, 0x02, 0x3D, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) { put(c, 0x40, "NONE.TXT"); },
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 2);
       }},
      {"3Dh a missing directory: carry and 3",
       {0xB8, 0x02, 0x3D, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) { put(c, 0x40, "NODIR\\X.TXT"); },
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 3);
       }},
      {"3Dh a name DOS forbids opens nothing",
       {0xB8, 0x02, 0x3D, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) {
         make_file("a|b.txt", "x");  // the host may have it; DOS could not name it
         put(c, 0x40, "a|b.txt");
       },
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 3);
       }},
      {"3Dh a directory: carry and 5",
       {0xB8, 0x02, 0x3D, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) {
         std::filesystem::create_directory("sub");
         put(c, 0x40, "SUB");
       },
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 5);
       }},
      {"3Dh a name without its end within 128 bytes: carry and 3",
       {0xB8, 0x02, 0x3D, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) { put(c, 0x40, std::string(300, 'A')); },
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 3);
       }},
      {"3Eh a handle not open: carry and 6",
       {0xB4, 0x3E, 0xBB, 0x0F, 0x00, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 6);
       }},
      {"3Fh a handle beyond the table: carry and 6",
       {0xB4, 0x3F, 0xBB, 0x13, 0x00, 0xB9, 0x04, 0x00, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 6);
       }},
      {"40h to handle 1 writes on the screen",
       {0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0x02, 0x00, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) { put(c, 0x40, "Hi"); },
       [](Cpu& c) {
         EXPECT_FALSE(carry(c));
         EXPECT_EQ(c.regs().ax, 2);
         EXPECT_EQ(c.row(0), "Hi");
       }},
      {"40h to handle 4 writes to the printer",
       {0xB4, 0x40, 0xBB, 0x04, 0x00, 0xB9, 0x03, 0x00, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) { put(c, 0x40, "P\r\n"); },
       [](Cpu& c) {
         EXPECT_FALSE(carry(c));
         c.m.dos_files().printer_flush();
         EXPECT_EQ(file_text("printer.txt"), "P\r\n");
       }},
      {"41h delete, 56h rename (cut to 8.3), 41h of a missing file: 2",
       // mov ah,41h; mov dx,40h; int 21h; mov ah,56h; mov dx,50h; mov di,60h; int 21h;
       // mov ah,41h; mov dx,40h; int 21h; retf
       {0xB4, 0x41, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xB4, 0x56, 0xBA, 0x50, 0x00, 0xBF,
        0x60, 0x00, 0xCD, 0x21, 0xB4, 0x41, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) {
         make_file("gone.txt", "g");
         make_file("old.txt", "o");
         put(c, 0x40, "GONE.TXT");
         put(c, 0x50, "old.txt");
         put(c, 0x60, "verylongname.text");
       },
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 2);
         EXPECT_FALSE(std::filesystem::exists("gone.txt"));
         EXPECT_FALSE(std::filesystem::exists("old.txt"));
         EXPECT_EQ(file_text("verylong.tex"), "o");
       }},
      {"43h attributes of a directory and a file",
       // mov ax,4300h; mov dx,40h; int 21h; mov si,cx; mov ax,4300h; mov dx,50h; int 21h; retf
       {0xB8, 0x00, 0x43, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0x89, 0xCE, 0xB8, 0x00, 0x43, 0xBA, 0x50,
        0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) {
         std::filesystem::create_directory("sub");
         make_file("a.txt", "a");
         put(c, 0x40, "SUB");
         put(c, 0x50, "A.TXT");
       },
       [](Cpu& c) {
         EXPECT_FALSE(carry(c));
         EXPECT_EQ(c.regs().si, 0x10);
         EXPECT_EQ(c.regs().cx, 0x20);
       }},
      {"3Bh change directory, 47h current directory",
       // mov ah,3Bh; mov dx,40h; int 21h; mov ah,47h; xor dl,dl; mov si,60h; int 21h; retf
       {0xB4, 0x3B, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xB4, 0x47, 0x30, 0xD2, 0xBE, 0x60, 0x00, 0xCD,
        0x21, 0xCB},
       [](Cpu& c) {
         std::filesystem::create_directories("sub/deeper");
         put(c, 0x40, "sub\\deeper");
         put(c, 0x60, "xxxxxxxxxxxxxxxx");
       },
       [](Cpu& c) {
         EXPECT_FALSE(carry(c));
         EXPECT_EQ(text_at(c, 0x60, 11), std::string("SUB\\DEEPER\0", 11));
       }},
      {"1Ah DTA, 4Eh and 4Fh find the matches, then 18; 2Fh gives the DTA",
       // mov ah,1Ah; mov dx,80h; int 21h; mov ah,4Eh; xor cx,cx; mov dx,40h; int 21h;
       // mov si,[9Ah]; mov ah,4Fh; int 21h; mov ah,4Fh; int 21h; mov di,ax; mov ah,2Fh;
       // int 21h; retf
       {0xB4, 0x1A, 0xBA, 0x80, 0x00, 0xCD, 0x21, 0xB4, 0x4E, 0x31, 0xC9, 0xBA,
        0x40, 0x00, 0xCD, 0x21, 0x8B, 0x36, 0x9A, 0x00, 0xB4, 0x4F, 0xCD, 0x21,
        0xB4, 0x4F, 0xCD, 0x21, 0x89, 0xC7, 0xB4, 0x2F, 0xCD, 0x21, 0xCB},
       [](Cpu& c) {
         make_file("a.txt", "12345");
         make_file("bb.txt", "12");
         make_file("c.dat", "");
         make_file("longname.text", "");              // no DOS name: never found
         std::filesystem::create_directory("d.txt");  // a directory: not asked for
         put(c, 0x40, "*.TXT");
       },
       [](Cpu& c) {
         EXPECT_EQ(c.regs().si, 5);  // the size of A.TXT, the first found
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().di, 18);
         EXPECT_EQ(text_at(c, 0x80 + 30, 7), std::string("BB.TXT\0", 7));
         EXPECT_EQ(c.m.memory().read8(CODE_SEG, 0x80 + 21), 0x20);
         EXPECT_EQ(c.regs().es, CODE_SEG);
         EXPECT_EQ(c.regs().bx, 0x80);
       }},
      {"4Eh without a match: carry and 18",
       {0xB4, 0x4E, 0xB9, 0x10, 0x00, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) { put(c, 0x40, "*.NOT"); },
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 18);
       }},
      {"4Eh in a missing directory: carry and 3",
       {0xB4, 0x4E, 0xB9, 0x10, 0x00, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) { put(c, 0x40, "NODIR\\*.*"); },
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 3);
       }},
      {"4Eh with the directory attribute finds a directory",
       {0xB4, 0x4E, 0xB9, 0x10, 0x00, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB},
       [](Cpu& c) {
         std::filesystem::create_directory("lessons");
         put(c, 0x40, "LESS*");
       },
       [](Cpu& c) {
         EXPECT_FALSE(carry(c));
         EXPECT_EQ(c.m.memory().read8(X86_STACK_SEG, 0x80 + 21), 0x10);  // the default DTA
         EXPECT_EQ(c.m.memory().read8(X86_STACK_SEG, 0x80 + 30), 'L');
       }},
      {"a function DOS does not serve here: carry and 1",
       {0xB4, 0x62, 0xCD, 0x21, 0xCB},
       no_setup,
       [](Cpu& c) {
         EXPECT_TRUE(carry(c));
         EXPECT_EQ(c.regs().ax, 1);
       }},
  };
  return cases;
}

TEST(X86Cpu, DosFileServices) {
  for (const ServiceCase& sc : file_service_cases()) {
    SCOPED_TRACE(sc.name);
    // Each case in a directory of its own, so that the files of one are not in another.
    const auto dir =
        std::filesystem::current_path() / ("case" + std::to_string(&sc - &file_service_cases()[0]));
    std::filesystem::create_directory(dir);
    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
      Cpu c;
      sc.before(c);
      EXPECT_EQ(c.run(sc.code), X86Result::Returned);
      sc.check(c);
    }
    std::filesystem::current_path(back);
  }
}

TEST(X86Cpu, HandlesAreSharedWithTheMachinesFiles) {
  Cpu c;
  make_file("shared.txt", "from the interpreter");
  const int h = c.m.dos_files().open("shared.txt", 0);
  ASSERT_EQ(h, 5);
  c.cpu.registers().bx = uint16_t(h);
  // mov ah,3Fh; mov cx,4; mov dx,40h; int 21h; retf
  EXPECT_EQ(c.run({0xB4, 0x3F, 0xB9, 0x04, 0x00, 0xBA, 0x40, 0x00, 0xCD, 0x21, 0xCB}),
            X86Result::Returned);
  EXPECT_EQ(text_at(c, 0x40, 4), "from");
  // A standard handle closed is given out again, lowest first.
  EXPECT_TRUE(c.m.dos_files().close(3));
  EXPECT_EQ(c.m.dos_files().open("shared.txt", 0), 3);
}

// --- the interrupt vector table ----------------------------------------------------------

TEST(X86Cpu, AnInterruptOfTheRoutinesOwnReachesItsHandler) {
  Cpu c;
  // mov ax,2560h; mov dx,0Dh; int 21h; xor ax,ax; int 60h; retf;
  // (at 0Dh:) mov ax,1234h; iret
  EXPECT_EQ(c.run({0xB8, 0x60, 0x25, 0xBA, 0x0D, 0x00, 0xCD, 0x21, 0x31, 0xC0, 0xCD, 0x60, 0xCB,
                   0xB8, 0x34, 0x12, 0xCF}),
            X86Result::Returned);
  EXPECT_EQ(c.regs().ax, 0x1234);
}

TEST(X86Cpu, AHandlerOfDosPassesCallsOnThroughTheVectorItFound) {
  Cpu c;
  // mov ax,3521h; int 21h; mov [70h],bx; mov [72h],es; mov ax,2521h; mov dx,1Ah; int 21h;
  // mov ah,30h; int 21h; retf;
  // (at 1Ah:) inc word cs:[74h]; jmp far cs:[70h]
  EXPECT_EQ(c.run({0xB8, 0x21, 0x35, 0xCD, 0x21, 0x89, 0x1E, 0x70, 0x00, 0x8C, 0x06, 0x72,
                   0x00, 0xB8, 0x21, 0x25, 0xBA, 0x1A, 0x00, 0xCD, 0x21, 0xB4, 0x30, 0xCD,
                   0x21, 0xCB, 0x2E, 0xFF, 0x06, 0x74, 0x00, 0x2E, 0xFF, 0x2E, 0x70, 0x00}),
            X86Result::Returned);
  EXPECT_EQ(c.m.memory().read16(CODE_SEG, 0x74), 1);  // the handler ran once
  EXPECT_EQ(c.regs().al(), DOS_VERSION_MAJOR);        // and DOS answered the call
}

TEST(X86Cpu, ServicesThatEndTheRun) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;
    std::vector<uint16_t> keys;
  };
  const Case cases[] = {
      {"21h 4Ch", {0xB8, 0x00, 0x4C, 0xCD, 0x21, 0xCB}, {}},
      {"21h 00h", {0xB4, 0x00, 0xCD, 0x21, 0xCB}, {}},
      {"20h", {0xCD, 0x20, 0xCB}, {}},
      {"21h 01h reads Ctrl-C", {0xB4, 0x01, 0xCD, 0x21, 0xCB}, {0x2E03}},
      {"21h 02h with a Ctrl-C waiting", {0xB4, 0x02, 0xB2, 0x41, 0xCD, 0x21, 0xCB}, {0x2E03}},
      {"21h 0Ch flushes the keys, then waits for one",
       {0xB8, 0x01, 0x0C, 0xCD, 0x21, 0xCB},
       {0x1E61}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Cpu c;
    for (uint16_t key : k.keys) c.m.keyboard().push(key);
    EXPECT_THROW(c.run(k.code), RunEnded);
    EXPECT_EQ(c.row(0), "");  // nothing was written
  }
}

TEST(X86Cpu, BiosKeyReadGivesCtrlCAsAKey) {
  Cpu c;
  c.m.keyboard().push(0x2E03);
  EXPECT_EQ(c.run({0xB4, 0x00, 0xCD, 0x16, 0xCB}), X86Result::Returned);
  EXPECT_EQ(c.regs().ax, 0x2E03);
}

// --- endless routines ------------------------------------------------------------------

const std::vector<uint8_t> ENDLESS = {0xEB, 0xFE};  // jmp $

TEST(X86Cpu, CtrlCEndsAnEndlessLoop) {
  Cpu c;
  std::string error;
  HeadlessFrontEnd host(c.m, HeadlessOptions{*parse_key_script("{wait 3}{Ctrl-C}", error)});
  c.m.set_front_end(&host);
  const uint32_t ticks = c.m.clock().ticks();
  EXPECT_THROW(c.run(ENDLESS), RunEnded);
  EXPECT_EQ(c.m.clock().ticks(), ticks + 3);   // ended when the key came
  EXPECT_FALSE(c.m.keyboard().key_waiting());  // DOS took the Ctrl-C
  c.m.set_front_end(nullptr);
}

TEST(X86Cpu, AStopFromOutsideEndsAnEndlessLoop) {
  Cpu c;
  volatile std::sig_atomic_t stop = 1;
  HeadlessFrontEnd host(c.m, HeadlessOptions{{}, &stop});
  c.m.set_front_end(&host);
  EXPECT_THROW(c.run(ENDLESS), RunEnded);
  EXPECT_EQ(c.cpu.instructions(), X86_BATCH_INSTRUCTIONS);  // after one batch
  c.m.set_front_end(nullptr);
}

TEST(X86Cpu, TheBatchHookCanEndTheRun) {
  Cpu c;
  c.load(ENDLESS);
  uint64_t seen = 0;
  auto budget = [&](uint64_t instructions) {
    seen += instructions;
    if (seen >= 5 * X86_BATCH_INSTRUCTIONS) c.m.dos_exit();
  };
  EXPECT_THROW(c.cpu.call_far(CODE_SEG, 0, budget), RunEnded);
  EXPECT_EQ(seen, 5 * X86_BATCH_INSTRUCTIONS);
  EXPECT_EQ(c.cpu.instructions(), seen);
}

TEST(X86Cpu, TheBatchHookSeesTheLastBatch) {
  Cpu c;
  c.load({0x90, 0x90, 0xCB});  // nop; nop; retf
  uint64_t seen = 0;
  EXPECT_EQ(c.cpu.call_far(CODE_SEG, 0, [&](uint64_t n) { seen += n; }), X86Result::Returned);
  EXPECT_EQ(seen, c.cpu.instructions());
  EXPECT_GE(seen, 3u);
}

}  // namespace
}  // namespace qz
