// The road of a keyboard message: injected on a virtual input, carried by the driver thread into
// the MIDI input queue, and drained on the main thread as the game's poll does.

#include <benchmark/benchmark.h>

#include "music/midi_input.h"
#include "platform/midiport/virtual_device.h"

namespace {

// Takes `count` messages, waiting for them as the game's frames would.
void drain(MidiInput& input, int count)
{
    for (int taken = 0; taken < count;) {
        while (input.queueLength() > 0) {
            benchmark::DoNotOptimize(input.popMessage());
            ++taken;
        }
    }
}

void injectToDrain(benchmark::State& state)
{
    const auto burst = static_cast<int>(state.range(0));
    midiport::VirtualInput keyboard("Bench Keyboard");
    const auto input = MidiInput::open(0);
    if (!input) {
        state.SkipWithError("the virtual input did not open");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i) {
            keyboard.inject({0x90, static_cast<std::uint8_t>(i % 128), 100}, static_cast<std::uint32_t>(i));
        }
        drain(*input, burst);
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(injectToDrain)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
