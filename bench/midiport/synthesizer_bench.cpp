// The built-in synthesizer rendering 16 sustained voices by hand, one period per call.
// "realtime_x" is seconds of audio made per second of rendering (above 1 keeps up).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/midiport/synthesizer.h"

namespace {

void renderSixteenVoices(benchmark::State& state)
{
    midiport::SynthOptions options;
    options.output = midiport::AudioOutput::Manual;
    midiport::Synthesizer synth(options);
    constexpr int kVoices = 16;
    const std::uint8_t organ[] = {0xC0, 19};  // a sustained sound: voices do not die away
    synth.send(organ);
    for (int voice = 0; voice < kVoices; ++voice) {
        const std::uint8_t noteOn[] = {0x90, static_cast<std::uint8_t>(48 + voice), 100};
        synth.send(noteOn);
    }
    std::vector<float> period(static_cast<std::size_t>(synth.periodFrames()) * 2);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        synth.render(period);
        benchmark::DoNotOptimize(period.data());
    }
    const std::chrono::duration<double> rendering = std::chrono::steady_clock::now() - start;
    const double audioSeconds =
        static_cast<double>(state.iterations()) * synth.periodFrames() / synth.sampleRate();
    state.counters["voices"] = synth.activeVoices();
    state.counters["realtime_x"] = audioSeconds / rendering.count();
}
BENCHMARK(renderSixteenVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
