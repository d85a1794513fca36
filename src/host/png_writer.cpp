#include "host/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "host/display_image.h"

namespace qz {

bool write_png(const std::string& path, const DisplayImage& image, std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = "cannot write the PNG file '" + path + "': the picture is empty";
    return false;
  }
  std::vector<uint8_t> rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (uint32_t p : image.pixels) {
    rgb.push_back(red_of(p));
    rgb.push_back(green_of(p));
    rgb.push_back(blue_of(p));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGB;
  // The simplified interface reports through the image record, never by a long jump out of
  // our code, and removes a file it could not finish.
  if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = "cannot write the PNG file '" + path + "': " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace qz
