/*
 * Tests the emulated PC's parts one by one. Memory covers one-megabyte addressing, ROM that
 * ignores writes, forward copies and a version counter that moves when a watched range is written.
 * Machine's power-on contents, the first-fit RangeAllocator, DOS blocks, the BIOS keyboard ring,
 * the virtual clock and text-mode video are tested next. Each test builds its own Memory, Machine
 * or Clock, so no state passes from one test to the next.
 */
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/bios_clock.h"
#include "machine/bios_keyboard.h"
#include "machine/dos_memory.h"
#include "machine/fonts.h"
#include "machine/range_allocator.h"

namespace qz {
namespace {

TEST(Memory, AddressesWrapAtOneMegabyteAndRomIgnoresWrites) {
  Memory mem;
  // FFFF0 plus 0010 is linear 100000, one past the top of the megabyte, so reading it back at
  // 0000:0000 shows the address is taken modulo one megabyte.
  mem.write8(0xFFFF, 0x0010, 0x5A);  // FFFF:0010 is linear 0 with A20 off
  EXPECT_EQ(mem.read8(0, 0), 0x5A);
  mem.write16(0x1000, 0xFFFF, 0x1234);  // a word at the segment's end wraps in the segment
  // The word is stored low byte first: 0x34 at offset FFFF, and 0x12 at offset 0 of the same
  // segment rather than at linear 20000.
  EXPECT_EQ(mem.read8(0x1000, 0xFFFF), 0x34);
  EXPECT_EQ(mem.read8(0x1000, 0x0000), 0x12);
  // The write is dropped, so the byte reads as the 0 a fresh Memory holds there.
  mem.write8(ROM_SEG, 0x100, 0x77);
  EXPECT_EQ(mem.read8(ROM_SEG, 0x100), 0);
}

TEST(Memory, CopiesMoveForwardByteByByte) {
  // Each case: the source "abcdef" at 2000:0010 (or at the end of its segment), then a copy;
  // what the destination reads afterwards.
  struct Case {
    const char* name;
    uint16_t dst_seg, dst_off, src_seg, src_off;
    std::size_t count;
    const char* expected;
  };
  // Copies run forward one byte at a time. With the destination two bytes after the source, byte
  // 12 gets 'a' and byte 13 gets 'b', then byte 14 copies byte 12, which is already 'a', giving
  // "ababab".
  const Case cases[] = {
      {"apart", 0x3000, 0x0000, 0x2000, 0x0010, 6, "abcdef"},
      {"overlapping, destination first", 0x2000, 0x000E, 0x2000, 0x0010, 6, "abcdef"},
      // The destination after the source: the first bytes repeat, as a string move does.
      {"overlapping, destination after", 0x2000, 0x0012, 0x2000, 0x0010, 6, "ababab"},
      {"source wraps in its segment", 0x3000, 0x0000, 0x2000, 0xFFFE, 4, "abcd"},
      {"destination in ROM", ROM_SEG, 0x0200, 0x2000, 0x0010, 6, "\0\0\0\0\0\0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memory mem;
    const char* source = "abcdef";
    // The offsets are 16-bit, so a source at FFFE puts 'a' and 'b' at FFFE and FFFF and the rest
    // at 0000 onward in the same segment, which the wrapping case reads back.
    for (uint16_t i = 0; i < 6; ++i)
      mem.write8(c.src_seg, uint16_t(c.src_off + i), uint8_t(source[i]));
    mem.copy(c.dst_seg, c.dst_off, c.src_seg, c.src_off, c.count);
    std::string got;
    for (uint16_t i = 0; i < c.count; ++i)
      got += char(mem.read8(c.dst_seg, uint16_t(c.dst_off + i)));
    // Building the string with the count keeps the six zero bytes of the ROM case, which the C
    // string alone would make empty.
    EXPECT_EQ(got, std::string(c.expected, c.count));
  }
}

TEST(Memory, EveryWriteIntoAWatchedRangeMovesTheVersionOn) {
  // The range 2000:0100 to 2000:01FF is watched; each writer writes once, and the version
  // moves on exactly when a byte it wrote lies in the range.
  struct Case {
    const char* name;
    void (*write)(Memory& mem);
    bool moves;
  };
  // The watched range is linear 20100 to 201FF. 2010:0000 is linear 20100; a word at 00FF touches
  // 0100; a double word at 01FE reaches 01FF; and span(0x20000, 0x1000) covers the whole range.
  // Bytes at 00FF and 0200 lie just outside it, and a copy out of the range only reads it.
  const Case cases[] = {
      {"a byte inside", [](Memory& mem) { mem.write8(0x2000, 0x0150, 1); }, true},
      {"a byte at the start", [](Memory& mem) { mem.write8(0x2000, 0x0100, 1); }, true},
      {"a byte at the end", [](Memory& mem) { mem.write8(0x2000, 0x01FF, 1); }, true},
      {"the same byte by another segment", [](Memory& mem) { mem.write8(0x2010, 0x0000, 1); },
       true},
      {"a word across the start", [](Memory& mem) { mem.write16(0x2000, 0x00FF, 0x0101); }, true},
      {"a double word across the end", [](Memory& mem) { mem.write32(0x2000, 0x01FE, 0x01010101); },
       true},
      {"a copy into it", [](Memory& mem) { mem.copy(0x2000, 0x01F0, 0x3000, 0, 32); }, true},
      {"a copy out of it", [](Memory& mem) { mem.copy(0x3000, 0, 0x2000, 0x0100, 32); }, false},
      {"a writable span over it", [](Memory& mem) { (void)mem.span(0x20000, 0x1000); }, true},
      {"a byte before it in the same page", [](Memory& mem) { mem.write8(0x2000, 0x00FF, 1); },
       false},
      {"a byte after it in the same page", [](Memory& mem) { mem.write8(0x2000, 0x0200, 1); },
       false},
      {"a byte elsewhere", [](Memory& mem) { mem.write8(0x5000, 0x0150, 1); }, false},
      {"video memory", [](Memory& mem) { mem.write8(TEXT_SEG, 0x0150, 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memory mem;
    // watch takes a linear start and a length in bytes.
    mem.watch(linear_address(0x2000, 0x0100), 0x100);
    const uint64_t before = mem.watched_version();
    c.write(mem);
    EXPECT_EQ(mem.watched_version() != before, c.moves);
    // Unwatched, the range is plain memory again.
    mem.unwatch(linear_address(0x2000, 0x0100), 0x100);
    const uint64_t after = mem.watched_version();
    c.write(mem);
    EXPECT_EQ(mem.watched_version(), after);
  }
}

// Watches are counted, so a range stays watched until it has been unwatched as many times as it
// was watched.
TEST(Memory, RangesWatchedTwiceStayWatchedUntilUnwatchedTwice) {
  Memory mem;
  const uint32_t start = linear_address(0x2000, 0);
  const uint64_t initial = mem.watched_version();
  mem.watch(start, 16);
  mem.watch(start, 16);
  EXPECT_GT(mem.watched_version(), initial) << "what was learned before the watch is not known";
  mem.unwatch(start, 16);
  uint64_t v = mem.watched_version();
  mem.write8(0x2000, 3, 1);
  // With one watch left, a single write moves the version by exactly one.
  EXPECT_EQ(mem.watched_version(), v + 1);
  mem.unwatch(start, 16);
  v = mem.watched_version();
  mem.write8(0x2000, 3, 1);
  EXPECT_EQ(mem.watched_version(), v);
}

TEST(Machine, FixedAreasAtPowerOn) {
  Machine m;
  EXPECT_EQ(m.memory().read8(ROM_SEG, MODEL_BYTE_OFFSET), MODEL_BYTE);
  // Linear 0410 is the BIOS equipment byte at 0040:0010; bits 4 and 5 hold the display type.
  EXPECT_EQ(m.memory().read8(0, 0x410) & 0x30, 0x20);  // an 80-column colour display
  // Each glyph takes 8 bytes, one per row, so the rows of 'A' (65) start at ROM_GLYPH_OFFSET +
  // 520.
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(m.memory().read8(ROM_SEG, uint16_t(ROM_GLYPH_OFFSET + 'A' * 8 + row)),
              fonts::GLYPHS_8['A'][row]);
  }
  EXPECT_EQ(m.memory().read16(BIOS_DATA_SEG, bda::KBD_START), 0x1E);
  EXPECT_EQ(m.memory().read16(BIOS_DATA_SEG, bda::KBD_END), 0x3E);
}

TEST(RangeAllocator, FirstFitMergesAndMeasuresFreeSpace) {
  // The heap covers 0x100 up to 0x1100, 0x1000 bytes in all. a takes 100 bytes, so b starts at
  // 0x164, and b's 3 bytes become 4, so c starts 104 bytes in.
  RangeAllocator heap(0x100, 0x1100, 2);
  uint32_t a = heap.allocate(100), b = heap.allocate(3), c = heap.allocate(200);
  EXPECT_EQ(a, 0x100u);
  EXPECT_EQ(b, 0x100u + 100);
  EXPECT_EQ(heap.block_size(b), 4u);  // rounded up to the granule
  EXPECT_EQ(c, 0x100u + 104);
  EXPECT_TRUE(heap.release(b));
  EXPECT_FALSE(heap.release(b));   // a second free is refused
  EXPECT_EQ(heap.allocate(2), b);  // first fit reuses the hole
  heap.release(a);
  heap.release(b);
  heap.release(c);
  EXPECT_EQ(heap.total_free(), 0x1000u);
  EXPECT_EQ(heap.largest_free(), 0x1000u);  // neighbours merged back into one range
  // A request one byte larger than the whole range fails, and failure is returned as 0.
  EXPECT_EQ(heap.allocate(0x1001), 0u);
}

TEST(DosBlocks, AllocateFreeAndRefuse) {
  Machine m;
  uint16_t a = m.dos_memory().alloc_block(2048), b = m.dos_memory().alloc_block(4096);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  // b follows a directly, so block addresses and sizes are counted in the same unit.
  EXPECT_EQ(b, a + 2048);
  EXPECT_EQ(m.dos_memory().alloc_block(0x10000), 0);  // larger than the arena
  uint32_t before = m.dos_memory().largest_block();
  EXPECT_TRUE(m.dos_memory().free_block(a));
  EXPECT_FALSE(m.dos_memory().free_block(a));
  // The 100-unit request fits in a's freed hole, so the free range measured before is untouched
  // and the largest block stays the same.
  EXPECT_EQ(m.dos_memory().alloc_block(100), a);
  EXPECT_EQ(m.dos_memory().largest_block(), before);
}

TEST(Keyboard, RingBufferHoldsFifteenKeysAndWraps) {
  Machine m;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(m.keyboard().push(uint16_t(0x1E00 + i)));
  // The pointers span 1E to 3E, 32 bytes or 16 key words. Head equal to tail means empty, so one
  // slot stays unused and only 15 keys fit.
  EXPECT_FALSE(m.keyboard().push(0x2000));  // full: one slot always stays empty
  // Each round reads one key and pushes one, keeping 15 queued while the pointers wrap the 16
  // slots more than twice.
  for (int round = 0; round < 40; ++round) {
    EXPECT_EQ(m.keyboard().read(), uint16_t(0x1E00 + round));
    EXPECT_TRUE(m.keyboard().push(uint16_t(0x1E00 + 15 + round)));
  }
  m.keyboard().clear();
  EXPECT_FALSE(m.keyboard().peek().has_value());
  // The pointers live in the BIOS data area where programs can see them.
  uint16_t head = m.memory().read16(BIOS_DATA_SEG, bda::KBD_HEAD);
  // After clear, head equals tail, the empty state.
  EXPECT_EQ(head, m.memory().read16(BIOS_DATA_SEG, bda::KBD_TAIL));
  EXPECT_GE(head, 0x1E);
  EXPECT_LT(head, 0x3E);
}

TEST(Clock, VirtualClockStartsAtNoonAndMovesOnlyWhenTold) {
  Clock clock(ClockMode::Virtual);
  EXPECT_EQ(clock.now_micros(), VIRTUAL_START_MICROS);
  EXPECT_EQ(clock.ticks(), micros_to_ticks(VIRTUAL_START_MICROS));
  EXPECT_EQ(clock.ticks(), 786520u);  // 12:00:00 is half of the BIOS day
  clock.advance_to(VIRTUAL_START_MICROS + ticks_to_micros(18));
  EXPECT_EQ(clock.ticks(), 786520u + 18);
  clock.advance_to(0);  // never backwards
  EXPECT_EQ(clock.ticks(), 786520u + 18);
  // step_statement moves the virtual clock forward, the only way besides advance_to.
  clock.step_statement();
  EXPECT_GT(clock.now_micros(), VIRTUAL_START_MICROS + ticks_to_micros(18));
}

TEST(Clock, TickConversionsAgree) {
  for (uint64_t t : {0ull, 1ull, 17ull, 18ull, 1000ull, 786520ull, 1573039ull}) {
    EXPECT_EQ(micros_to_ticks(ticks_to_micros(t)), t);
    // Converting back gives the same tick, and one microsecond less falls into the tick before.
    // The list includes 1573039, one below twice the noon count.
    EXPECT_EQ(micros_to_ticks(ticks_to_micros(t) - (t ? 1 : 0)), t ? t - 1 : 0);
  }
  Machine m(ClockMode::Virtual);
  // The BIOS clock and the tick count in the BIOS data area both start at the noon count.
  EXPECT_EQ(m.bios_clock().read_ticks(), 786520u);
  EXPECT_EQ(m.memory().read32(BIOS_DATA_SEG, bda::TICKS), 786520u);
}

TEST(Video, TextModesPagesAndScrolling) {
  Machine m;
  m.video().set_mode(0);
  EXPECT_EQ(m.video().columns(), 40);
  EXPECT_EQ(m.video().rows(), 25);
  // A 40 by 25 page takes 2000 bytes, and pages are 0x800 (2048) bytes apart.
  EXPECT_EQ(m.memory().read16(BIOS_DATA_SEG, bda::PAGE_SIZE), 0x800);
  m.video().set_cursor(1, 2, 3);
  m.video().write_char(1, 'Q', 0x1E, 1);
  // Page 1 starts at 0x800, and row 2, column 3 lies (2*40+3)*2 = 166 bytes into it. The word
  // holds the attribute 0x1E above the character 'Q' (0x51).
  EXPECT_EQ(m.memory().read16(TEXT_SEG, 0x800 + (2 * 40 + 3) * 2), 0x1E51);
  EXPECT_EQ(m.video().cell(0, 2, 3).first, ' ');  // page 0 untouched
  m.video().set_page(1);
  EXPECT_EQ(m.video().cell(m.video().page(), 2, 3), std::make_pair(uint8_t('Q'), uint8_t(0x1E)));

  m.video().set_mode(3);
  EXPECT_EQ(m.video().columns(), 80);
  for (int r = 0; r < 4; ++r) {
    m.video().set_cursor(0, uint8_t(r), 0);
    m.video().write_char(0, uint8_t('a' + r), 7, 1);
  }
  // Rows 0 to 3 hold a, b, c and d. Scrolling up one leaves b, c and d in rows 0 to 2 and a blank
  // row 3 with attribute 0x17. Scrolling down two then puts b in row 2 and blanks rows 0 and 1.
  m.video().scroll(true, 1, 0x17, 0, 0, 3, 79);  // up: row 1 moves to row 0
  EXPECT_EQ(m.video().cell(0, 0, 0).first, 'b');
  EXPECT_EQ(m.video().cell(0, 3, 0), std::make_pair(uint8_t(' '), uint8_t(0x17)));
  m.video().scroll(false, 2, 0x07, 0, 0, 3, 79);  // down two
  EXPECT_EQ(m.video().cell(0, 2, 0).first, 'b');
  EXPECT_EQ(m.video().cell(0, 0, 0).first, ' ');
  m.video().scroll(true, 0, 0x70, 0, 0, 24, 79);  // 0 lines clears the window
  EXPECT_EQ(m.video().cell(0, 2, 0), std::make_pair(uint8_t(' '), uint8_t(0x70)));
}

}  // namespace
}  // namespace qz
