// Writing a display picture as a PNG file (8-bit RGB; the picture has no transparency).
#pragma once

#include <string>

namespace qz {

struct DisplayImage;

// False, with a one-line message in `error`, when the file cannot be written; no file is left
// behind then.
bool write_png(const std::string& path, const DisplayImage& image, std::string& error);

}  // namespace qz
