// Cost of mixing one second of stereo output at 44.1 kHz with four sounds playing, in blocks of
// the size the SDL2 output asks for: an accompaniment, a click track, and two sounds whose rates
// differ from the output's.
#include "platform/stage/internal/audio_mixer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

std::shared_ptr<const stage::PcmBuffer> tone(int rate, int channels, double seconds)
{
    stage::PcmBuffer pcm{rate, channels, {}};
    const auto samples = static_cast<size_t>(rate * seconds) * static_cast<size_t>(channels);
    pcm.samples.reserve(samples);
    for (size_t index = 0; index < samples; ++index)
        pcm.samples.push_back(static_cast<int16_t>(8000.0 * std::sin(0.01 * static_cast<double>(index))));
    return std::make_shared<const stage::PcmBuffer>(std::move(pcm));
}

void mixOneSecondOfFourStreams(benchmark::State& state)
{
    constexpr int kRate = 44100;
    constexpr int kBlock = 1024;
    stage::AudioMixer mixer(kRate);
    mixer.add(1, tone(44100, 2, 5.0), stage::Looping::Forever, 1.0f);
    mixer.add(2, tone(44100, 1, 5.0), stage::Looping::Forever, 0.5f);
    mixer.add(3, tone(48000, 2, 5.0), stage::Looping::Forever, 0.8f);
    mixer.add(4, tone(22050, 2, 5.0), stage::Looping::Forever, 0.3f);
    std::vector<float> block(2 * kBlock);
    for (auto _ : state) {
        for (int done = 0; done < kRate; done += kBlock) {
            mixer.mix(block.data(), std::min(kBlock, kRate - done));
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.SetLabel("one iteration = 1 s of stereo output");
}
BENCHMARK(mixOneSecondOfFourStreams)->Unit(benchmark::kMicrosecond);

}  // namespace
