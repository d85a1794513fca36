// The speaker's tone on the host's audio device, for the interactive front ends. Without a
// device (or without the SDL2 library, which is loaded only when the device is opened)
// every call is accepted and nothing sounds.
#pragma once

#include <memory>

namespace qz {

class AudioOut {
 public:
  AudioOut();
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Opens the default audio device; false when there is none (the tones are then silent).
  // Opening again after success does nothing.
  bool open();
  // The tone to sound from now on, in Hz; 0 for silence. The first tone opens the device
  // when open() was not called, so that runs without sound never load the library.
  void tone(double hz);
  // Silences and releases the device.
  void close();
  bool is_open() const;

 private:
  struct Device;
  std::unique_ptr<Device> device_;
  bool tried_ = false;  // open() has been tried
};

}  // namespace qz
