#include "host/audio_out.h"

#include "host/sdl_library.h"
#include "host/square_wave.h"

#ifdef QZ_HAVE_SDL2
#include <atomic>
#include <cstdint>
#include <span>
#endif

namespace qz {

#ifdef QZ_HAVE_SDL2

namespace {

constexpr int RATE = 44'100;

}  // namespace

// The device plays a square wave at the frequency last set. The library fills the device's
// buffer from its own audio thread; the only thing shared with it is the frequency, an
// atomic.
struct AudioOut::Device {
  const SdlApi* api = nullptr;
  SDL_AudioDeviceID id = 0;
  std::atomic<double> hz{0};
  SquareWave wave{RATE};  // touched by the audio thread only

  static void fill(void* user, Uint8* stream, int bytes) {
    auto* d = static_cast<Device*>(user);
    const auto count = std::size_t(bytes) / sizeof(int16_t);
    d->wave.fill(d->hz.load(std::memory_order_relaxed),
                 std::span(reinterpret_cast<int16_t*>(stream), count));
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
  if (api->InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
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
  device->id = api->OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device->id == 0) {
    api->QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  api->PauseAudioDevice(device->id, 0);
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
  api->CloseAudioDevice(device_->id);  // waits for the audio thread to leave `fill`
  device_.reset();
  api->QuitSubSystem(SDL_INIT_AUDIO);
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
