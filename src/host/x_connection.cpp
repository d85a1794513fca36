#include "host/x_connection.h"

#if __has_include(<SDL2/SDL_syswm.h>) && __has_include(<X11/Xlib.h>)

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>

namespace qz {
namespace {

template <typename F>
F find(const char* library, const char* name) {
  // Both libraries are loaded already when a window is open on X: nothing new is loaded.
  void* lib = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return nullptr;
  F f = reinterpret_cast<F>(dlsym(lib, name));
  dlclose(lib);  // still loaded: the library that opened it holds it
  return f;
}

}  // namespace

int XConnectionWatch::on_io_error(_XDisplay*) {
  // Xlib's default prints a line and ends the process; returning hands the loss on to the
  // connection's own handler (libX11 1.7 and later), which records it.
  return 0;
}

void XConnectionWatch::on_lost(_XDisplay*, void* self) {
  // Returning from here leaves the connection marked broken: Xlib's calls on it fail from
  // now on instead of ending the process.
  if (self) static_cast<XConnectionWatch*>(self)->lost_.store(true, std::memory_order_relaxed);
}

bool XConnectionWatch::watch(SDL_Window* window) {
  using GetWmInfo = SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*);
  using ConnectionNumber = int (*)(Display*);
  const auto get_wm_info = find<GetWmInfo>("libSDL2-2.0.so.0", "SDL_GetWindowWMInfo");
  if (!get_wm_info) return false;
  SDL_SysWMinfo info;
  std::memset(&info, 0, sizeof info);
  SDL_VERSION(&info.version);
  if (!get_wm_info(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) {
    return false;
  }
  set_io_handler_ = find<SetIoHandler>("libX11.so.6", "XSetIOErrorHandler");
  set_exit_handler_ = find<SetExitHandler>("libX11.so.6", "XSetIOErrorExitHandler");
  pending_ = find<int (*)(Display*)>("libX11.so.6", "XPending");
  const auto connection_number = find<ConnectionNumber>("libX11.so.6", "XConnectionNumber");
  if (!set_io_handler_ || !set_exit_handler_ || !pending_ || !connection_number) {
    return false;  // libX11 before 1.7
  }
  display_ = info.info.x11.display;
  fd_ = connection_number(display_);
  set_exit_handler_(display_, on_lost, this);
  previous_io_handler_ = set_io_handler_(on_io_error);
  return true;
}

bool XConnectionWatch::check() {
  if (display_ && !lost()) pending_(display_);
  return lost();
}

void XConnectionWatch::release(bool closed) {
  if (!display_) return;
  if (lost()) {
    // A broken connection keeps handlers that return (without this object), so that a
    // later call on it still fails rather than ending the process.
    if (!closed) set_exit_handler_(display_, on_lost, nullptr);
  } else {
    set_io_handler_(previous_io_handler_);
    if (!closed) set_exit_handler_(display_, nullptr, nullptr);  // Xlib's default again
  }
  display_ = nullptr;
}

}  // namespace qz

#else

namespace qz {

bool XConnectionWatch::watch(SDL_Window*) {
  return false;
}

bool XConnectionWatch::check() {
  return false;
}

void XConnectionWatch::release(bool) {}

}  // namespace qz

#endif
