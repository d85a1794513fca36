// Screenshots of the window: the display picture saved as a new PNG file, never over an
// existing one.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace qz {

struct DisplayImage;

// Saves `image` in the folder `dir` as qz-screenshot-YYYYMMDD-HHMMSS.png (the local time
// `when`), or, when that name is taken, with -2, -3, ... before the extension. Gives the
// path of the new file, or nothing with the reason in `error` (no file is left behind).
std::optional<std::string> save_screenshot(const DisplayImage& image, const std::string& dir,
                                           std::time_t when, std::string& error);

}  // namespace qz
