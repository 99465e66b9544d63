// Virtual MIDI devices for tests: a keyboard whose messages a test injects with timestamps, and
// an output that captures what was sent. Each is listed, ahead of every other device, while
// its object lives, so a test can stand in for device 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/midiport/midiport.h"

namespace midiport {

struct VirtualInputState;
struct VirtualOutputState;

class VirtualInput {
public:
    explicit VirtualInput(std::string name);
    ~VirtualInput();
    VirtualInput(const VirtualInput&) = delete;
    VirtualInput& operator=(const VirtualInput&) = delete;

    // Queues one message for the open port's driver thread, stamped timestampMs. Messages
    // injected while the device is not open are dropped, as a keyboard's are when nobody listens.
    void inject(std::vector<std::uint8_t> bytes, std::uint32_t timestampMs);
    // Waits until every injected message has reached the callback or been dropped.
    void flush();

    bool isOpen() const;
    // Makes every later open fail with `result`; MMSYSERR_NOERROR lets opens succeed again.
    void setOpenFailure(MMRESULT result);

private:
    std::shared_ptr<VirtualInputState> m_state;
};

class VirtualOutput {
public:
    explicit VirtualOutput(std::string name);
    ~VirtualOutput();
    VirtualOutput(const VirtualOutput&) = delete;
    VirtualOutput& operator=(const VirtualOutput&) = delete;

    std::vector<std::vector<std::uint8_t>> sent() const;  // every message sent so far, in order
    int resetCount() const;
    int openCount() const;  // opens so far
    bool isOpen() const;
    // Makes every later open fail with `result`; MMSYSERR_NOERROR lets opens succeed again.
    void setOpenFailure(MMRESULT result);

private:
    std::shared_ptr<VirtualOutputState> m_state;
};

}  // namespace midiport
