/*
 * Checks the wave-out device listing: playbackDeviceNames picks the names of playback-capable
 * entries from PCM listing text, and the device count matches the index range that
 * waveOutGetDevCaps accepts.
 */
#include <gtest/gtest.h>

#include "platform/midiport/wave_out.h"

namespace midiport {
namespace {

TEST(WaveOut, ListsOnlyPlaybackDevicesInKernelOrder)
{
    // Fields are split on " : "; a line without a playback field, like 00-02, or with no fields at
    // all is skipped.
    const char* pcm = "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n"
                      "00-02: ALC892 Alt Analog : ALC892 Alt Analog : capture 1\n"
                      "01-03: HDMI 0 : HDMI 0 : playback 1\n"
                      "garbage without fields\n"
                      "02-00: USB Audio : USB Audio : playback 1 : capture 1";
    const std::vector<std::string> expected = {"ALC892 Analog", "HDMI 0", "USB Audio"};
    EXPECT_EQ(playbackDeviceNames(pcm), expected);
    EXPECT_TRUE(playbackDeviceNames("").empty());
}

TEST(WaveOut, CountAndNamesAgree)
{
    const unsigned count = waveOutGetNumDevs();
    WaveOutCaps caps;
    // Indices run from 0 to count - 1, so count itself is out of range.
    EXPECT_EQ(waveOutGetDevCaps(count, caps), MMSYSERR_BADDEVICEID);
    if (count > 0) {
        EXPECT_EQ(waveOutGetDevCaps(0, caps), MMSYSERR_NOERROR);
        EXPECT_FALSE(caps.name.empty());
    }
}

}  // namespace
}  // namespace midiport
