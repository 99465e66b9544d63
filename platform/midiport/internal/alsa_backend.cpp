// Implemented: ALSA sequencer input and output ports through RtMidi, "Midi Through" hidden;
// no sequencer on the machine means no devices. Inputs pass short messages, timing clock and
// active sensing; system-exclusive messages are ignored, as winmm drops them when no buffer is
// given.
// Missing: hot-plug notices (the lists are taken anew on every call instead).

#include "platform/midiport/internal/alsa_backend.h"

#include <RtMidi.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "platform/midiport/internal/backend.h"
#include "platform/midiport/internal/log.h"

namespace midiport {

bool isHiddenAlsaPort(std::string_view portName)
{
    return portName.find("Midi Through") != std::string_view::npos;
}

namespace {

constexpr const char* kClientName = "KV_Keyplay";

bool hasSequencer()
{
    std::error_code error;
    return std::filesystem::exists("/dev/snd/seq", error);
}

void logRtMidiError(RtMidiError::Type /*type*/, const std::string& text, void* /*data*/)
{
    logLine("ALSA: " + text);
}

struct VisiblePort {
    unsigned number;  // RtMidi's port number
    std::string name;
};

// The ports of a freshly made RtMidi client, hidden ones left out; empty without a sequencer.
template <typename Client> std::vector<VisiblePort> visiblePorts(Client& client)
{
    std::vector<VisiblePort> ports;
    const unsigned count = client.getPortCount();
    for (unsigned number = 0; number < count; ++number) {
        std::string name = client.getPortName(number);
        if (!name.empty() && !isHiddenAlsaPort(name)) {
            ports.push_back(VisiblePort{number, std::move(name)});
        }
    }
    return ports;
}

template <typename Client> std::unique_ptr<Client> makeClient()
{
    if (!hasSequencer()) {
        return nullptr;
    }
    try {
        auto client = std::make_unique<Client>(RtMidi::LINUX_ALSA, kClientName);
        client->setErrorCallback(logRtMidiError, nullptr);
        return client;
    } catch (const RtMidiError& error) {
        logLine("ALSA sequencer unavailable: " + error.getMessage());
        return nullptr;
    }
}

template <typename Client> std::vector<std::string> portNames()
{
    std::vector<std::string> names;
    if (auto client = makeClient<Client>()) {
        for (auto& port : visiblePorts(*client)) {
            names.push_back(std::move(port.name));
        }
    }
    return names;
}

// Opens the visible port `index` of a fresh client; null when it is gone or fails.
template <typename Client> std::unique_ptr<Client> openPort(std::size_t index, MMRESULT& failure)
{
    auto client = makeClient<Client>();
    if (!client) {
        failure = MMSYSERR_NODRIVER;
        return nullptr;
    }
    const auto ports = visiblePorts(*client);
    if (index >= ports.size()) {
        failure = MMSYSERR_BADDEVICEID;
        return nullptr;
    }
    try {
        client->openPort(ports[index].number, kClientName);
    } catch (const RtMidiError& error) {
        logLine("ALSA port " + ports[index].name + " did not open: " + error.getMessage());
        failure = MMSYSERR_ALLOCATED;
        return nullptr;
    }
    if (!client->isPortOpen()) {
        failure = MMSYSERR_ALLOCATED;
        return nullptr;
    }
    return client;
}

class AlsaInputPort final : public InputPort {
public:
    AlsaInputPort(std::unique_ptr<RtMidiIn> client, InputSink sink)
        : m_client(std::move(client))
        , m_sink(std::move(sink))
    {
        m_client->ignoreTypes(true, false, false);
        m_client->setCallback(&AlsaInputPort::onMessage, this);
    }

    ~AlsaInputPort() override
    {
        m_client->closePort();  // joins RtMidi's input thread
        m_client->cancelCallback();
    }

private:
    static void onMessage(double /*deltaSeconds*/, std::vector<unsigned char>* message, void* data)
    {
        try {
            static_cast<AlsaInputPort*>(data)->m_sink(*message, std::nullopt);
        } catch (...) {
            logLine("ALSA input message dropped");
        }
    }

    std::unique_ptr<RtMidiIn> m_client;
    InputSink m_sink;
};

class AlsaOutputPort final : public OutputPort {
public:
    explicit AlsaOutputPort(std::unique_ptr<RtMidiOut> client)
        : m_client(std::move(client))
    {
    }

    // A port closes silent: the synthesizer behind it would otherwise hold its notes.
    ~AlsaOutputPort() override { reset(); }

    void send(std::span<const std::uint8_t> bytes) override
    {
        m_client->sendMessage(bytes.data(), bytes.size());
    }

    void reset() override
    {
        constexpr std::uint8_t kAllNotesOff = 123;
        constexpr std::uint8_t kResetAllControllers = 121;
        for (std::uint8_t channel = 0; channel < 16; ++channel) {
            const auto status = static_cast<std::uint8_t>(0xB0 | channel);
            const std::uint8_t notesOff[3] = {status, kAllNotesOff, 0};
            const std::uint8_t controllers[3] = {status, kResetAllControllers, 0};
            send(notesOff);
            send(controllers);
        }
    }

private:
    std::unique_ptr<RtMidiOut> m_client;
};

class AlsaBackend final : public Backend {
public:
    std::string name() const override { return "alsa"; }

    std::vector<std::string> inputNames() override { return portNames<RtMidiIn>(); }

    OpenResult<InputPort> openInput(std::size_t index, InputSink sink) override
    {
        MMRESULT failure = MMSYSERR_NOERROR;
        auto client = openPort<RtMidiIn>(index, failure);
        if (!client) {
            return failure;
        }
        return std::make_unique<AlsaInputPort>(std::move(client), std::move(sink));
    }

    std::vector<std::string> outputNames() override { return portNames<RtMidiOut>(); }

    OpenResult<OutputPort> openOutput(std::size_t index) override
    {
        MMRESULT failure = MMSYSERR_NOERROR;
        auto client = openPort<RtMidiOut>(index, failure);
        if (!client) {
            return failure;
        }
        return std::make_unique<AlsaOutputPort>(std::move(client));
    }
};

}  // namespace

std::unique_ptr<Backend> makeAlsaBackend()
{
    return std::make_unique<AlsaBackend>();
}

}  // namespace midiport
