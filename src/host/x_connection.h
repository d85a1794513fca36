// The X connection under a window. When the connection to the X server breaks (the server
// went away), Xlib's default is to print a line and end the process with status 1, so a
// run would lose its outputs. libX11 1.7 and later let a program take that over: handlers
// for the loss that return, after which Xlib's calls on the connection just fail. The watch
// installs such handlers and records the loss; the window front end then treats the window
// as closed and asks nothing more of it. With an older libX11, or a window that is not on
// X, nothing is watched and Xlib's default stays.
//
// Only the connection watched gets a handler of its own: the library keeps a second
// connection, for waking its event wait from another thread and closed with the video,
// whose loss would still end the process. So while the connection is watched, the window
// front end waits on the connection's descriptor itself and never has the library woken
// that way, and it closes the video only after the run's outputs are written, and only
// when the server is still there.
#pragma once

#include <atomic>

struct SDL_Window;
struct _XDisplay;  // Xlib's Display

namespace qz {

class XConnectionWatch {
 public:
  XConnectionWatch() = default;
  ~XConnectionWatch() { release(false); }
  XConnectionWatch(const XConnectionWatch&) = delete;
  XConnectionWatch& operator=(const XConnectionWatch&) = delete;

  // Starts watching the X connection of `window`; false when it cannot be watched.
  bool watch(SDL_Window* window);
  // Reads what the server sent, which finds a server that went away; true when the
  // connection is lost.
  bool check();
  // Ends the watch; `closed`: the connection has been closed meanwhile.
  void release(bool closed);
  // The connection's descriptor while it is watched, else -1: readable when the server
  // sent something (or went away).
  int fd() const { return display_ ? fd_ : -1; }
  // The connection broke: nothing more may be asked of the window or its video.
  bool lost() const { return lost_.load(std::memory_order_relaxed); }

 private:
  using IoHandler = int (*)(_XDisplay*);
  using ExitHandler = void (*)(_XDisplay*, void*);
  using SetIoHandler = IoHandler (*)(IoHandler);
  using SetExitHandler = void (*)(_XDisplay*, ExitHandler, void*);

  static int on_io_error(_XDisplay*);
  static void on_lost(_XDisplay*, void* self);

  _XDisplay* display_ = nullptr;  // the connection watched
  int fd_ = -1;
  SetIoHandler set_io_handler_ = nullptr;
  SetExitHandler set_exit_handler_ = nullptr;
  int (*pending_)(_XDisplay*) = nullptr;  // XPending
  IoHandler previous_io_handler_ = nullptr;
  std::atomic<bool> lost_{false};
};

}  // namespace qz
