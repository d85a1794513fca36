// The picture of the display: sizes, pixels of each family of modes in the colours the
// palette and colour registers give, text cells, and the PNG file made from it.
#include "host/display_image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/png_writer.h"
#include "machine/machine.h"

namespace qz {
namespace {

constexpr uint32_t BLACK = rgba(0, 0, 0);
constexpr uint32_t RED = rgba(0xAA, 0, 0);
constexpr uint32_t GREEN = rgba(0, 0xAA, 0);
constexpr uint32_t BLUE = rgba(0, 0, 0xAA);
constexpr uint32_t GREY = rgba(0xAA, 0xAA, 0xAA);
constexpr uint32_t LIGHT_GREEN = rgba(0x55, 0xFF, 0x55);
constexpr uint32_t LIGHT_CYAN = rgba(0x55, 0xFF, 0xFF);
constexpr uint32_t LIGHT_RED = rgba(0xFF, 0x55, 0x55);
constexpr uint32_t YELLOW = rgba(0xFF, 0xFF, 0x55);
constexpr uint32_t WHITE = rgba(0xFF, 0xFF, 0xFF);

DisplayImage render(const Machine& m) {
  DisplayImage image;
  render_display(m, image);
  return image;
}

TEST(DisplayImage, SizeOfEachMode) {
  struct Case {
    uint8_t mode;
    int width, height;
  };
  const Case cases[] = {{0, 320, 400},  {1, 320, 400},  {2, 640, 400},  {3, 640, 400},
                        {7, 640, 400},  {4, 320, 200},  {5, 320, 200},  {6, 640, 200},
                        {13, 320, 200}, {14, 640, 200}, {15, 640, 350}, {16, 640, 350},
                        {17, 640, 480}, {18, 640, 480}, {19, 320, 200}, {9, 640, 200}};
  Machine m;
  DisplayImage image;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    m.video().set_mode(c.mode);
    render_display(m, image);  // the same image again: its storage is reused
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.pixels.size(), std::size_t(c.width * c.height));
    EXPECT_EQ(image.at(c.width - 1, c.height - 1), BLACK);
  }
}

TEST(DisplayImage, GraphicsPixelsInThePalettesColours) {
  // Each case: a mode, a dot drawn at (x, y) in a colour, and the pixel's colour.
  struct Case {
    uint8_t mode;
    uint16_t x, y;
    uint8_t colour;
    uint32_t shown;
  };
  const Case cases[] = {
      {4, 1, 1, 1, LIGHT_CYAN}, {5, 2, 3, 2, LIGHT_RED},       {6, 639, 199, 1, WHITE},
      {13, 5, 6, 4, RED},       {14, 600, 2, 10, LIGHT_GREEN}, {16, 1, 349, 14, YELLOW},
      {18, 320, 240, 1, BLUE},  {17, 9, 9, 1, WHITE},          {15, 3, 3, 1, GREY},
      {15, 3, 3, 5, WHITE},     {19, 10, 10, 2, GREEN},        {19, 11, 10, 40, rgba(0xFF, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Machine m;
    m.video().set_mode(c.mode);
    m.video().write_dot(0, c.x, c.y, c.colour);
    const DisplayImage image = render(m);
    EXPECT_EQ(image.at(c.x, c.y), c.shown);
    EXPECT_EQ(image.at(c.x == 0 ? 1 : c.x - 1, c.y), BLACK);
  }
}

TEST(DisplayImage, PaletteAndColourRegistersChangeTheColours) {
  Machine m;
  m.video().set_mode(18);
  m.video().write_dot(0, 0, 0, 1);
  m.video().write_dot(0, 1, 0, 6);
  EXPECT_EQ(render(m).at(1, 0), rgba(0xAA, 0x55, 0));  // brown
  m.video().set_palette_register(1, 0x04);             // colour 1 shows as red
  EXPECT_EQ(render(m).at(0, 0), RED);
  m.video().set_dac(4, 0, 63, 0);  // and red's colour register turns green
  EXPECT_EQ(render(m).at(0, 0), rgba(0, 0xFF, 0));
  m.video().set_background(1);  // palette register 0: blue
  EXPECT_EQ(render(m).at(5, 5), BLUE);
  // Through the ports: the attribute controller and the colour registers.
  m.port_in(0x3DA);
  m.port_out(0x3C0, 0x26);
  m.port_out(0x3C0, 0x3F);
  EXPECT_EQ(render(m).at(1, 0), WHITE);
  m.port_out(0x3C8, 0x3F);
  for (uint8_t v : {10, 20, 30}) m.port_out(0x3C9, v);
  EXPECT_EQ(render(m).at(1, 0), rgba(40, 81, 121));
  // The colour plane enable leaves planes out.
  m.port_in(0x3DA);
  m.port_out(0x3C0, 0x32);
  m.port_out(0x3C0, 0x0E);
  EXPECT_EQ(render(m).at(0, 0), BLUE);  // colour 1 without plane 0 is colour 0
  // A mode set brings the defaults back.
  m.video().set_mode(18);
  m.video().write_dot(0, 0, 0, 1);
  EXPECT_EQ(render(m).at(0, 0), BLUE);

  // Mode 19 shows the colour registers directly.
  m.video().set_mode(19);
  m.video().write_dot(0, 0, 0, 5);
  m.video().set_dac(5, 63, 63, 0);
  EXPECT_EQ(render(m).at(0, 0), rgba(0xFF, 0xFF, 0));
  // Modes 4 and 5: the palette select and the background's brightness bit.
  m.video().set_mode(4);
  m.video().write_dot(0, 0, 0, 1);
  m.video().select_cga_palette(0);
  EXPECT_EQ(render(m).at(0, 0), LIGHT_GREEN);
  m.video().set_background(0x04);
  EXPECT_EQ(render(m).at(0, 0), GREEN);
  EXPECT_EQ(render(m).at(1, 0), RED);
  m.port_out(0x3D9, 0x30);  // the colour-select register itself: palette 1, bright
  EXPECT_EQ(render(m).at(0, 0), LIGHT_CYAN);
  m.port_out(0x3D8, 0x22);  // the picture turned off
  EXPECT_EQ(render(m).at(0, 0), BLACK);
}

TEST(DisplayImage, TextCellsWithTheirAttributes) {
  Machine m;
  m.video().set_mode(3);
  m.video().set_cursor(0, 0, 0);
  m.video().write_char(0, 0xDB, 0x1E, 1);  // a full block, yellow on blue
  m.video().set_cursor(0, 0, 1);
  m.video().write_char(0, ' ', 0x1E, 1);
  m.video().set_cursor(0, 24, 79);
  m.video().write_char(0, ' ', 0xC7, 1);  // blinking on light red
  m.video().set_cursor(0, 1, 0);
  m.video().write_char(0, '_', 0x07, 1);
  DisplayImage image = render(m);
  EXPECT_EQ(image.at(0, 0), YELLOW);
  EXPECT_EQ(image.at(7, 15), YELLOW);
  EXPECT_EQ(image.at(8, 0), BLUE);
  EXPECT_EQ(image.at(639, 399), RED);  // blinking: the background has 8 colours
  // The underscore's glyph lies in the cell's lower lines, in grey on black.
  int grey = 0;
  for (int y = 16; y < 32; ++y) grey += image.at(3, y) == GREY;
  EXPECT_GT(grey, 0);
  EXPECT_EQ(image.at(3, 16), BLACK);
  // Blinking off (attribute mode control bit 3): sixteen backgrounds.
  m.port_in(0x3DA);
  m.port_out(0x3C0, 0x30);
  m.port_out(0x3C0, 0x00);
  EXPECT_EQ(render(m).at(639, 399), LIGHT_RED);
  // The page shown: page 1 holds its own cells.
  m.video().set_cursor(1, 0, 0);
  m.video().write_char(1, 0xDB, 0x0A, 1);
  EXPECT_EQ(render(m).at(0, 0), YELLOW);
  m.video().set_page(1);
  EXPECT_EQ(render(m).at(0, 0), LIGHT_GREEN);

  // 40 columns: 320 pixels wide.
  m.video().set_mode(1);
  m.video().set_cursor(0, 0, 39);
  m.video().write_char(0, 0xDB, 0x04, 1);
  EXPECT_EQ(render(m).at(319, 0), RED);
  // The monochrome mode: normal, bright, underlined.
  m.video().set_mode(7);
  for (uint8_t col = 0; col < 3; ++col) {
    m.video().set_cursor(0, 0, col);
    const uint8_t attrs[3] = {0x07, 0x0F, 0x01};
    m.video().write_char(0, col == 2 ? ' ' : 0xDB, attrs[col], 1);
  }
  image = render(m);
  EXPECT_EQ(image.at(0, 0), GREY);
  EXPECT_EQ(image.at(8, 0), WHITE);
  EXPECT_EQ(image.at(16, 0), BLACK);
  EXPECT_EQ(image.at(16, 15), GREY);
}

TEST(DisplayImage, PlanarPagesAndCharacters) {
  Machine m;
  m.video().set_mode(16);
  m.video().set_cursor(1, 0, 0);
  m.video().write_char(1, 0xDB, 0x0C, 1);
  EXPECT_EQ(render(m).at(0, 0), BLACK);
  m.video().set_page(1);
  EXPECT_EQ(render(m).at(0, 0), LIGHT_RED);
  EXPECT_EQ(render(m).at(7, 13), LIGHT_RED);
  EXPECT_EQ(render(m).at(7, 14), BLACK);
}

std::string temp_dir() {
  char pattern[] = "/tmp/qz-png-XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? dir : "/tmp";
}

TEST(PngWriter, RoundTrip) {
  Machine m;
  m.video().set_mode(13);
  m.video().write_dot(0, 0, 0, 14);
  m.video().write_dot(0, 319, 199, 9);
  const DisplayImage image = render(m);
  const std::string dir = temp_dir();
  const std::string path = dir + "/screen.png";
  std::string error;
  ASSERT_TRUE(write_png(path, image, error)) << error;

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str())) << png.message;
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) << png.message;
  EXPECT_EQ(png.width, 320u);
  EXPECT_EQ(png.height, 200u);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = bytes.data() + (std::size_t(y) * 320 + std::size_t(x)) * 4;
    return rgba(p[0], p[1], p[2]) | (uint32_t(p[3]) << 24);
  };
  EXPECT_EQ(pixel(0, 0), YELLOW);
  EXPECT_EQ(pixel(319, 199), rgba(0x55, 0x55, 0xFF));
  EXPECT_EQ(pixel(1, 0), BLACK);
  std::remove(path.c_str());
  rmdir(dir.c_str());

  // A file that cannot be written: a message, no file.
  EXPECT_FALSE(write_png("/nonexistent-dir/x.png", image, error));
  EXPECT_NE(error.find("cannot write the PNG file '/nonexistent-dir/x.png'"), std::string::npos);
}

}  // namespace
}  // namespace qz
