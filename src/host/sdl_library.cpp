/*
 * Loads the shared library once, looks up each listed function by its SDL_ name into a static
 * SdlApi, and sets two hints before handing it out. MutedStderr keeps a copy of standard error and
 * points it at /dev/null until destroyed.
 */
#include "host/sdl_library.h"

#ifdef QZ_HAVE_SDL2

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace qz {
namespace {

template <typename F>
bool find_symbol(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

const SdlApi* load() {
  void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  static SdlApi api;
  bool ok = true;
// ok is and-ed after the lookup, so every function is looked up even after one fails.
#define QZ_SDL_FIND(name) ok = find_symbol(lib, "SDL_" #name, api.name) && ok;
  QZ_SDL_FUNCTIONS(QZ_SDL_FIND)
#undef QZ_SDL_FIND
  if (!ok) return nullptr;
  api.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A lesson left waiting for an answer should not keep the screen saver away.
  api.SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  return &api;
}

}  // namespace

const SdlApi* sdl_api() {
  // A function-local static: load runs once, and a failed load is not retried.
  static const SdlApi* api = load();
  return api;
}

MutedStderr::MutedStderr() : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Standard error is redirected only when a copy was saved, so the destructor can always put it
  // back.
  if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  if (null >= 0) ::close(null);
}

MutedStderr::~MutedStderr() {
  if (saved_ < 0) return;
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

}  // namespace qz

#endif
