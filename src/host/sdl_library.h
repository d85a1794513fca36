// The SDL 2 library, loaded when a front end first needs it (for the audio device or a
// window), so that runs without sound or window never pay for loading it and qz starts on
// machines where it is missing. Only its headers are needed to build.
#pragma once

#if __has_include(<SDL2/SDL.h>)
#define QZ_HAVE_SDL2 1
#include <SDL2/SDL.h>

namespace qz {

// The library functions qz uses, each named as in SDL without its prefix.
#define QZ_SDL_FUNCTIONS(X) \
  X(SetHint)                \
  X(GetError)               \
  X(InitSubSystem)          \
  X(GetCurrentVideoDriver)  \
  X(QuitSubSystem)          \
  X(OpenAudioDevice)        \
  X(PauseAudioDevice)       \
  X(CloseAudioDevice)       \
  X(GetNumVideoDisplays)    \
  X(GetDisplayUsableBounds) \
  X(CreateWindow)           \
  X(DestroyWindow)          \
  X(HideWindow)             \
  X(ShowWindow)             \
  X(GetWindowFlags)         \
  X(SetWindowFullscreen)    \
  X(SetWindowMinimumSize)   \
  X(CreateRenderer)         \
  X(DestroyRenderer)        \
  X(GetRendererInfo)        \
  X(GetRendererOutputSize)  \
  X(SetRenderDrawColor)     \
  X(SetRenderTarget)        \
  X(RenderClear)            \
  X(RenderFillRect)         \
  X(RenderCopy)             \
  X(RenderPresent)          \
  X(CreateTexture)          \
  X(DestroyTexture)         \
  X(UpdateTexture)          \
  X(PollEvent)              \
  X(WaitEventTimeout)       \
  X(PushEvent)              \
  X(RegisterEvents)         \
  X(StartTextInput)         \
  X(StopTextInput)

struct SdlApi {
#define QZ_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
  QZ_SDL_FUNCTIONS(QZ_SDL_MEMBER)
#undef QZ_SDL_MEMBER
};

// The library's functions, or nullptr when the library (or one of the functions) is
// missing. Loaded once; the library then stays loaded. The library's own signal handlers
// are turned off before any of its parts starts: qz handles its signals itself.
const SdlApi* sdl_api();

// Standard error muted for as long as the object lives: the library and the system
// libraries under it complain there when there is no display or no sound device, which
// would land in the middle of the terminal's screen or among qz's own messages.
class MutedStderr {
 public:
  MutedStderr();
  ~MutedStderr();
  MutedStderr(const MutedStderr&) = delete;
  MutedStderr& operator=(const MutedStderr&) = delete;

 private:
  int saved_;
};

}  // namespace qz

#endif
