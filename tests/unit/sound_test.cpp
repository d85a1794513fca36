// The speaker model behind ports 42h, 43h and 61h, and what the machine tells the front end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/audio_out.h"
#include "machine/bios_clock.h"
#include "machine/bios_keyboard.h"
#include "machine/front_end.h"
#include "machine/machine.h"
#include "machine/ports.h"
#include "machine/speaker.h"

namespace qz {
namespace {

void program_channel2(Machine& m, uint16_t count) {
  m.port_out(0x43, 0xB6);
  m.port_out(0x42, uint8_t(count));
  m.port_out(0x42, uint8_t(count >> 8));
}

TEST(Speaker, SoundsOnlyWithBothGateBits) {
  Machine m;
  program_channel2(m, 1000);
  EXPECT_EQ(m.ports().speaker().frequency(), 0);
  m.port_out(0x61, 0x01);
  EXPECT_EQ(m.ports().speaker().frequency(), 0);
  m.port_out(0x61, 0x03);
  EXPECT_NEAR(m.ports().speaker().frequency(), 1193.182, 0.001);
  m.port_out(0x61, 0x02);
  EXPECT_EQ(m.ports().speaker().frequency(), 0);
}

TEST(Speaker, NewCountChangesTheTone) {
  Machine m;
  m.port_out(0x61, 0x4F);  // other bits of port 61h do not matter
  program_channel2(m, 2000);
  EXPECT_NEAR(m.ports().speaker().frequency(), 596.591, 0.001);
  // After a control word the counter waits for its full count: silent in between.
  m.port_out(0x43, 0xB6);
  EXPECT_EQ(m.ports().speaker().frequency(), 0);
  m.port_out(0x42, 0xE8);
  EXPECT_EQ(m.ports().speaker().frequency(), 0);
  m.port_out(0x42, 0x03);
  EXPECT_NEAR(m.ports().speaker().frequency(), 1193.182, 0.001);
  EXPECT_EQ(m.port_in(0x61), 0x4F);
}

TEST(Speaker, CountZeroIsTheLongestPeriod) {
  Machine m;
  program_channel2(m, 0);
  m.port_out(0x61, 3);
  EXPECT_NEAR(m.ports().speaker().frequency(), 1193182.0 / 65536, 0.001);
}

TEST(Speaker, SingleByteAccessAndOtherChannels) {
  Speaker s;
  s.write(0x61, 3);
  s.write(0x43, 0x96);  // channel 2, low byte only, mode 3
  s.write(0x42, 100);
  EXPECT_NEAR(s.frequency(), 11931.82, 0.01);
  s.write(0x43, 0x36);  // channel 0: no effect on the speaker
  EXPECT_NEAR(s.frequency(), 11931.82, 0.01);
  s.write(0x43, 0xB0);  // channel 2, mode 0 (one shot): no tone
  s.write(0x42, 0x10);
  s.write(0x42, 0x00);
  EXPECT_EQ(s.frequency(), 0);
}

class ToneHost : public FrontEnd {
 public:
  void poll(Machine&) override {}
  WaitResult wait(Machine&, std::optional<uint64_t>, bool) override {
    return WaitResult::NoMoreKeys;
  }
  void speaker(Machine&, double hz) override { tones.push_back(hz); }
  std::vector<double> tones;
};

struct ToneRecord final : ToneLog {
  struct Change {
    uint64_t time_us;
    double hz;
  };
  std::vector<Change> changes;
  void tone_changed(uint64_t time_us, double hz) override { changes.push_back({time_us, hz}); }
};

TEST(Speaker, FrontEndHearsEveryChangeAndTheLogKeepsTimes) {
  Machine m;
  ToneHost host;
  m.set_front_end(&host);
  ToneRecord record;
  m.ports().speaker().start_log(&record);
  program_channel2(m, 1000);
  uint64_t t0 = m.clock().now_micros();
  m.port_out(0x61, 3);
  m.port_out(0x61, 3);  // no change, no news
  m.clock().advance_to(t0 + 110'000);
  m.port_out(0x61, 0);
  ASSERT_EQ(host.tones.size(), 2u);
  EXPECT_NEAR(host.tones[0], 1193.182, 0.001);
  EXPECT_EQ(host.tones[1], 0);
  const auto& log = record.changes;
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].time_us, t0);
  EXPECT_NEAR(log[0].hz, 1193.182, 0.001);
  EXPECT_EQ(log[1].time_us, t0 + 110'000);
  EXPECT_EQ(log[1].hz, 0);
  m.set_front_end(nullptr);
}

TEST(Speaker, PortsAliasOnTenAddressBits) {
  Machine m;
  m.port_out(0x443, 0xB6);
  m.port_out(0x442, 0xE8);
  m.port_out(0x442, 0x03);
  m.port_out(0x461, 3);
  EXPECT_NEAR(m.ports().speaker().frequency(), 1193.182, 0.001);
}

TEST(Machine, DelayUntilKeepsTypedKeys) {
  Machine m;
  m.keyboard().push(0x1E61);
  uint64_t t0 = m.clock().now_micros();
  m.bios_clock().delay_until(t0 + 55'000);
  EXPECT_EQ(m.clock().now_micros(), t0 + 55'000);
  EXPECT_TRUE(m.keyboard().peek().has_value());
}

TEST(AudioOut, WithoutADeviceEverythingIsSilentlyAccepted) {
  // The library's stand-in device is used when the library is present; otherwise opening
  // fails quietly. Either way every call is harmless.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioOut audio;
  EXPECT_FALSE(audio.is_open());
  audio.tone(0);  // silence does not open the device
  EXPECT_FALSE(audio.is_open());
  bool opened = audio.open();
  EXPECT_EQ(audio.is_open(), opened);
  audio.tone(1193.18);
  audio.tone(0);
  audio.close();
  EXPECT_FALSE(audio.is_open());
  audio.tone(440);  // closed for good: not opened again
  EXPECT_FALSE(audio.is_open());
  audio.close();

  // The first tone opens the device by itself.
  AudioOut lazy;
  lazy.tone(440);
  EXPECT_EQ(lazy.is_open(), opened);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace qz
