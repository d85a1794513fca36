#include "host/audio_out.h"

// The SDL library is loaded only when a front end opens the audio device, so that a run
// that needs no sound (and every start) does not pay for loading it; its headers are all
// the build needs.
#if __has_include(<SDL2/SDL.h>)
#define QZ_AUDIO_SDL2 1
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#endif

namespace qz {

#ifdef QZ_AUDIO_SDL2

namespace {

constexpr int RATE = 44'100;
constexpr int16_t LEVEL = 3'000;  // a square wave is loud: keep it well below full scale

// The few library functions used, looked up once; nullptr when the library is missing.
struct SdlApi {
  decltype(&SDL_SetHint) set_hint = nullptr;
  decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
  decltype(&SDL_QuitSubSystem) quit_subsystem = nullptr;
  decltype(&SDL_OpenAudioDevice) open_audio_device = nullptr;
  decltype(&SDL_PauseAudioDevice) pause_audio_device = nullptr;
  decltype(&SDL_CloseAudioDevice) close_audio_device = nullptr;
};

template <typename F>
bool find_symbol(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

const SdlApi* sdl_api() {
  static const SdlApi* api = []() -> const SdlApi* {
    // The library stays loaded to the end of the process once found.
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static SdlApi a;
    bool ok = find_symbol(lib, "SDL_SetHint", a.set_hint) &&
              find_symbol(lib, "SDL_InitSubSystem", a.init_subsystem) &&
              find_symbol(lib, "SDL_QuitSubSystem", a.quit_subsystem) &&
              find_symbol(lib, "SDL_OpenAudioDevice", a.open_audio_device) &&
              find_symbol(lib, "SDL_PauseAudioDevice", a.pause_audio_device) &&
              find_symbol(lib, "SDL_CloseAudioDevice", a.close_audio_device);
    return ok ? &a : nullptr;
  }();
  return api;
}

// Sound libraries complain on standard error when there is no device, which would land in
// the middle of the terminal's screen: standard error is muted while the device opens.
class MutedStderr {
 public:
  MutedStderr() : saved_(::dup(STDERR_FILENO)) {
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~MutedStderr() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  MutedStderr(const MutedStderr&) = delete;
  MutedStderr& operator=(const MutedStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

// The device plays a square wave at the frequency last set. The library fills the device's
// buffer from its own audio thread; the only thing shared with it is the frequency, an
// atomic.
struct AudioOut::Device {
  const SdlApi* api = nullptr;
  SDL_AudioDeviceID id = 0;
  std::atomic<double> hz{0};
  double phase = 0;  // in cycles; touched by the audio thread only

  static void fill(void* user, Uint8* stream, int bytes) {
    auto* d = static_cast<Device*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int count = bytes / int(sizeof(int16_t));
    const double hz = d->hz.load(std::memory_order_relaxed);
    if (hz <= 0 || hz >= RATE / 2) {
      for (int i = 0; i < count; ++i) out[i] = 0;
      d->phase = 0;
      return;
    }
    const double step = hz / RATE;
    for (int i = 0; i < count; ++i) {
      out[i] = d->phase < 0.5 ? LEVEL : int16_t(-LEVEL);
      d->phase += step;
      if (d->phase >= 1) d->phase -= 1;
    }
  }
};

AudioOut::AudioOut() = default;
AudioOut::~AudioOut() {
  close();
}

bool AudioOut::open() {
  if (device_) return true;
  tried_ = true;
  MutedStderr muted;
  const SdlApi* api = sdl_api();
  if (!api) return false;
  // The front end handles the signals itself.
  api->set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (api->init_subsystem(SDL_INIT_AUDIO) != 0) return false;
  auto device = std::make_unique<Device>();
  device->api = api;
  SDL_AudioSpec want{};
  want.freq = RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // about 12 ms: tones start and stop close to when asked
  want.callback = &Device::fill;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  device->id = api->open_audio_device(nullptr, 0, &want, &have, 0);
  if (device->id == 0) {
    api->quit_subsystem(SDL_INIT_AUDIO);
    return false;
  }
  api->pause_audio_device(device->id, 0);
  device_ = std::move(device);
  return true;
}

void AudioOut::tone(double hz) {
  if (!device_ && !tried_ && hz > 0) open();
  if (device_) device_->hz.store(hz, std::memory_order_relaxed);
}

void AudioOut::close() {
  if (!device_) return;
  const SdlApi* api = device_->api;
  api->close_audio_device(device_->id);  // waits for the audio thread to leave `fill`
  device_.reset();
  api->quit_subsystem(SDL_INIT_AUDIO);
}

bool AudioOut::is_open() const {
  return device_ != nullptr;
}

#else  // built without the audio headers: always silent

struct AudioOut::Device {};
AudioOut::AudioOut() = default;
AudioOut::~AudioOut() = default;
bool AudioOut::open() {
  tried_ = true;
  return false;
}
void AudioOut::tone(double) {}
void AudioOut::close() {}
bool AudioOut::is_open() const {
  return false;
}

#endif

}  // namespace qz
