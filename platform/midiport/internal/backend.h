// The interface every MIDI back end implements: its device names and its open ports. The
// device system numbers the devices of all back ends in order and owns handles and callbacks.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/midiport/midiport.h"

namespace midiport {

// Where an open input port hands each captured message (called on the port's driver thread).
// A port that knows the capture time passes it; otherwise the device system stamps it.
using InputSink =
    std::function<void(std::span<const std::uint8_t> bytes, std::optional<std::chrono::milliseconds> stamp)>;

class InputPort {
public:
    virtual ~InputPort() = default;  // stops the driver thread: the sink is never called after it
};

class OutputPort {
public:
    virtual ~OutputPort() = default;
    virtual void send(std::span<const std::uint8_t> bytes) = 0;
    virtual void reset() = 0;  // all notes off and controllers reset on every channel
};

template <typename Port> using OpenResult = std::variant<std::unique_ptr<Port>, MMRESULT>;

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::string name() const = 0;

    // Input
    virtual std::vector<std::string> inputNames() = 0;
    virtual OpenResult<InputPort> openInput(std::size_t index, InputSink sink) = 0;

    // Output
    virtual std::vector<std::string> outputNames() = 0;
    virtual OpenResult<OutputPort> openOutput(std::size_t index) = 0;
};

// Factories of the back ends, chosen by name ("virtual", "synth", "alsa").
std::unique_ptr<Backend> makeVirtualBackend();
std::unique_ptr<Backend> makeSynthBackend();
std::unique_ptr<Backend> makeAlsaBackend();

// The channel-message length of a status byte: 1 to 3, or 0 for no short message
// (a data byte, or a system-exclusive start or end).
int shortMessageLength(std::uint8_t status);

}  // namespace midiport
