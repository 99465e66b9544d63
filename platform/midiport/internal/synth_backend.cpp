// Implemented: the built-in synthesizer as one output device that always opens.
// Missing: input (a synthesizer has none).

#include "platform/midiport/internal/backend.h"
#include "platform/midiport/synthesizer.h"

namespace midiport {

namespace {

// The name carries "GS", as the system synthesizer's does on Windows: the device understands
// a reset and need not be reopened to fall silent.
constexpr const char* kSynthName = "Built-in GS Synthesizer";

class SynthPort final : public OutputPort {
public:
    SynthPort()
        : m_synth(SynthOptions::fromEnvironment())
    {
    }
    void send(std::span<const std::uint8_t> bytes) override { m_synth.send(bytes); }
    void reset() override { m_synth.reset(); }

private:
    Synthesizer m_synth;
};

class SynthBackend final : public Backend {
public:
    std::string name() const override { return "synth"; }

    std::vector<std::string> inputNames() override { return {}; }
    OpenResult<InputPort> openInput(std::size_t /*index*/, InputSink /*sink*/) override
    {
        return MMSYSERR_BADDEVICEID;
    }

    std::vector<std::string> outputNames() override { return {kSynthName}; }
    OpenResult<OutputPort> openOutput(std::size_t index) override
    {
        if (index != 0) {
            return MMSYSERR_BADDEVICEID;
        }
        return std::make_unique<SynthPort>();
    }
};

}  // namespace

std::unique_ptr<Backend> makeSynthBackend()
{
    return std::make_unique<SynthBackend>();
}

}  // namespace midiport
