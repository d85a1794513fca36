// The window front end: the emulated display drawn in a window of its own (SDL 2), keys
// typed into it, the speaker on the audio device, F12 for a screenshot.
#pragma once

#include <memory>
#include <string>

#include "machine/front_end.h"

namespace qz {

// Whether the environment names a display a window could be opened on ($DISPLAY or
// $WAYLAND_DISPLAY set).
bool display_named();

// A front end in a new window titled "qz — " and the lesson's name, or nullptr with the
// reason in `error` (no display, no SDL library). The window shows the display from the
// machine's first wait or poll on.
std::unique_ptr<FrontEnd> make_window_front_end(const std::string& lesson_name, std::string& error);

}  // namespace qz
