// Picture files and the screen stash of G: with the x modifier.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "graphics_support.h"
#include "machine/dos_memory.h"
#include "machine/dos_names.h"

namespace qz {
namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own empty directory, mapped as drive d, so the G: file names
// below read and write real files there.
class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two test processes running at once from sharing, and then removing, the
    // same directory.
    dir = fs::temp_directory_path() / ("qz-pictures-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // Removes the directory and every file a test left in it, so the next test starts with none.
  void TearDown() override { fs::remove_all(dir); }
  // Reads the whole file byte for byte in binary mode, so the test can check sizes and offsets
  // exactly.
  std::vector<uint8_t> file(const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Only names that begin with d: reach the test directory, so each test must call this before it
  // saves or loads.
  void map(test::GraphicsRig& rig) { rig.machine->names().map_drive('d', dir.string()); }
  fs::path dir;
};

// One row per video mode: the file size the save must produce and how many screen bytes it holds.
struct SizeCase {
  int16_t mode;
  size_t size;
  size_t data;
};

// Each size is 7 header bytes, the screen data, one 1Ah byte and 120 filler bytes; for mode 3 that
// is 7 + 4096 + 1 + 120 = 4224.
TEST_F(PictureTest, SizesAndHeader) {
  const SizeCase cases[] = {
      {4, 16512, 16384}, {19, 16512, 16384}, {3, 4224, 4096}, {1, 2176, 2048}};
  for (const SizeCase& c : cases) {
    test::GraphicsRig rig(c.mode);
    map(rig);
    // The byte at offset i holds i * 7 cut to 8 bits, so a byte that lands at the wrong offset
    // shows up with the wrong value.
    for (uint16_t i = 0; i < 0x4000; ++i) rig.machine->memory().write8(TEXT_SEG, i, uint8_t(i * 7));
    // The x and s modifiers save the screen; the words after the blank are not part of the name,
    // because the file is called pic1.
    rig.g("d:pic1 more text", true, true);
    EXPECT_FALSE(rig.in.error);
    const std::vector<uint8_t> bytes = file("pic1");
    ASSERT_EQ(bytes.size(), c.size) << c.mode;
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 7);
    // The header is the same seven bytes in every mode, even though the amount of data differs.
    EXPECT_EQ(header, (std::vector<uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40}));
    for (size_t i = 0; i < c.data; ++i)
      ASSERT_EQ(bytes[7 + i], uint8_t(i * 7)) << c.mode << " " << i;
    EXPECT_EQ(bytes[7 + c.data], 0x1A);
    // The filler repeats the start of the last piece of 1024 bytes.
    for (size_t i = 0; i < 120; ++i) {
      // With 16384 data bytes the filler starts with the value of data byte 15360, which is 16384
      // - 1024.
      ASSERT_EQ(bytes[8 + c.data + i], uint8_t((c.data - 1024 + i) * 7)) << c.mode << " " << i;
    }
  }
}

// Saves a drawing, changes the screen, then loads it with x and no s, and expects the 16 KB at
// B8000h to match what was saved.
TEST_F(PictureTest, SaveAndLoad) {
  test::GraphicsRig rig(4);
  map(rig);
  rig.g("c 2 g 10,10 b 50,40");
  rig.g("d:art.pic", true, true);
  const std::vector<uint8_t> drawn(rig.machine->memory().data() + 0xB8000,
                                   rig.machine->memory().data() + 0xBC000);
  rig.g("e g 0,0 c 1 b 5,5");
  // The name has leading blanks and upper case, but the test expects it to find the file saved as
  // art.pic.
  rig.g("  d:ART.PIC", true, false);
  EXPECT_FALSE(rig.in.error);
  const std::vector<uint8_t> loaded(rig.machine->memory().data() + 0xB8000,
                                    rig.machine->memory().data() + 0xBC000);
  EXPECT_EQ(loaded, drawn);
}

// The file has seven header bytes but only 1500 data bytes, so the load should fill offsets 0 to
// 1499 and stop there.
TEST_F(PictureTest, ShortFileLoadsWhatItHas) {
  std::ofstream(dir / "short", std::ios::binary) << std::string(7, '\0') << std::string(1500, 'x');
  test::GraphicsRig rig(4);
  map(rig);
  // Marks offset 1500 so the test can show the load wrote nothing past the end of the file.
  rig.machine->memory().write8(TEXT_SEG, 1500, 0x55);
  rig.g("d:short", true, false);
  EXPECT_FALSE(rig.in.error);
  EXPECT_EQ(rig.peek(TEXT_SEG, 0), 'x');
  EXPECT_EQ(rig.peek(TEXT_SEG, 1499), 'x');
  EXPECT_EQ(rig.peek(TEXT_SEG, 1500), 0x55);
}

// A load of a file that does not exist, and a save into a directory that does not exist, must both
// set the error flag.
TEST_F(PictureTest, MissingFileIsAnOpenError) {
  test::GraphicsRig rig(4);
  map(rig);
  rig.g("d:nothing", true, false);
  EXPECT_TRUE(rig.in.error);
  rig.g("d:nodir/x", true, true);
  EXPECT_TRUE(rig.in.error);
}

// An empty name with x and s stashes the screen; a name of only blanks with x restores it. Each
// mode checks the screen bytes, the attribute, the cursor, the window and the saved fields.
TEST(Stash, BringsBackPictureAndTextWindow) {
  for (int16_t mode : {3, 4, 13, 16, 17, 19}) {
    test::GraphicsRig rig(mode);
    ScreenState& s = rig.in.screen;
    // Modes 13 and up are read through GRAPHICS_SEG; lower modes through TEXT_SEG.
    const uint16_t seg = mode >= 13 ? GRAPHICS_SEG : TEXT_SEG;
    Memory& mem = rig.machine->memory();
    for (uint16_t i = 0; i < 4000; ++i) mem.write8(seg, i, uint8_t(i));
    s.attribute = 0x1E;
    s.cursor_col = 5, s.cursor_row = 6;
    s.win_left = 2, s.win_right = 30, s.win_top = 3, s.win_bottom = 20;
    s.saved = {1, 2, 3, 4, 5, 6};
    rig.g("", true, true);
    EXPECT_FALSE(rig.in.error);
    // Wipes the screen and resets the state, so each value checked below can only come back from
    // the stash.
    for (uint16_t i = 0; i < 4000; ++i) mem.write8(seg, i, 0);
    s.attribute = 7;
    s.cursor_col = s.cursor_row = 0;
    s.win_left = 0, s.win_right = 39;
    s.saved = {};
    rig.g(" ", true, false);
    EXPECT_FALSE(rig.in.error);
    EXPECT_EQ(mem.read8(seg, 1234), uint8_t(1234)) << mode;
    EXPECT_EQ(s.attribute, 0x1E);
    EXPECT_EQ(s.cursor_col, 5);
    EXPECT_EQ(s.win_left, 2);
    EXPECT_EQ(s.win_right, 30);
    EXPECT_EQ(s.saved.bottom, 4);
    EXPECT_EQ(s.saved.row, 6);
    // The cursor is checked on BIOS video page 0 as well as in ScreenState, so the restore must
    // move the hardware cursor too.
    const CursorInfo cursor = rig.machine->video().get_cursor(0);
    EXPECT_EQ(cursor.col, 5);
    EXPECT_EQ(cursor.row, 6);
  }
}

// A restore does not use the stash up, so the same picture can be brought back more than once.
TEST(Stash, RestoreCanBeRepeated) {
  test::GraphicsRig rig(19);
  rig.g("c 4 b 10,10");
  rig.g("", true, true);
  for (int i = 0; i < 2; ++i) {
    rig.g("e");
    // Offset 100 * 320 + 160 is the dot (160, 100) in the 320-byte rows of mode 19. The drawing
    // left colour 4 there, and each restore must put it back.
    rig.machine->memory().write8(GRAPHICS_SEG, uint16_t(100 * 320 + 160), 0);
    rig.g("", true, false);
    EXPECT_EQ(rig.dot(160, 100), 4);
  }
}

// A restore before any stash is not an error and leaves the attribute, the window and the text
// unchanged.
TEST(Stash, NothingToRestoreBeforeAStash) {
  test::GraphicsRig rig(3);
  rig.in.screen.attribute = 0x17;
  rig.machine->memory().write8(TEXT_SEG, 0, 'q');
  rig.g("", true, false);
  EXPECT_FALSE(rig.in.error);
  EXPECT_EQ(rig.in.screen.attribute, 0x17);
  EXPECT_EQ(rig.in.screen.win_right, 79);
  EXPECT_EQ(rig.peek(TEXT_SEG, 0), 'q');
}

TEST(Stash, PlanesAndTextKeptApart) {
  // A stash in a text mode is still there after one in a planar mode.
  test::GraphicsRig rig(3);
  rig.machine->memory().write8(TEXT_SEG, 0, 'A');
  rig.g("", true, true);
  change_video_mode(rig.in, 19);
  // This second stash is taken in mode 19, yet the restore back in mode 3 must still find the text
  // stash.
  rig.g("", true, true);
  change_video_mode(rig.in, 3);
  rig.g("", true, false);
  EXPECT_EQ(rig.peek(TEXT_SEG, 0), 'A');
}

// The four planes are filled with different patterns, i * (p + 3), so a plane restored into the
// wrong place would show wrong values.
TEST(Stash, KeepsEachPlane) {
  for (int16_t mode : {13, 16, 18}) {
    test::GraphicsRig rig(mode);
    for (int p = 0; p < 4; ++p) {
      auto plane = rig.machine->video().vga().plane(p);
      for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * (p + 3));
    }
    rig.g("", true, true);
    for (int p = 0; p < 4; ++p) std::ranges::fill(rig.machine->video().vga().plane(p), 0);
    rig.g("", true, false);
    // Only the first 8192 bytes of each plane are kept in mode 13, and 28672 (7000h) in modes 16
    // and 18; the bytes past that must stay zero.
    const uint32_t kept = mode == 13 ? 8192 : 28672;
    for (int p = 0; p < 4; ++p) {
      const auto plane = rig.machine->video().vga().plane(p);
      for (uint32_t i = 0; i < 0x10000; ++i) {
        ASSERT_EQ(plane[i], i < kept ? uint8_t(i * (p + 3)) : 0)
            << mode << " plane " << p << " " << i;
      }
    }
  }
}

TEST(Stash, PlanarRestoreLeavesAllPlanesEnabled) {
  test::GraphicsRig rig(16);
  rig.g("", true, true);
  rig.g("", true, false);
  // Index 2 at port 3C4h selects the VGA map mask; 0Fh means all four planes accept writes after
  // the restore.
  rig.machine->port_out(0x3C4, 2);
  EXPECT_EQ(rig.machine->port_in(0x3C5), 0x0F);
}

TEST(Stash, NoRoomIsAnMspaceError) {
  test::GraphicsRig rig(19);
  // Takes 0x400-paragraph (16 KB) blocks until alloc_block returns 0, so no DOS memory is left for
  // the stash.
  while (rig.machine->dos_memory().alloc_block(0x400) != 0) {
  }
  rig.g("", true, true);
  EXPECT_TRUE(rig.in.error);
}

// Mode 0 still stashes without setting the error flag.
TEST(Stash, WorksInEveryModeWithoutModeError) {
  test::GraphicsRig rig(0);
  rig.g("", true, true);
  EXPECT_FALSE(rig.in.error);
}

}  // namespace
}  // namespace qz
