// The device system behind the winmm-like calls: numbers the devices of the back ends in
// order, hands out handles, and turns captured bytes into callback messages with timestamps.

#include "platform/midiport/midiport.h"

#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>
#include <variant>

#include "platform/midiport/internal/backend.h"
#include "platform/midiport/internal/log.h"

namespace midiport {

// Used both to check outgoing short messages and to check captured ones before they reach the
// game's callback.
int shortMessageLength(std::uint8_t status)
{
    if (status < 0x80 || status == 0xF0 || status == 0xF7) {
        return 0;
    }
    if (status < 0xF0) {
        const int kind = status >> 4;
        // Program change (0xC0 to 0xCF) and channel pressure (0xD0 to 0xDF) carry one data byte;
        // the other channel messages, note on 0x90 among them, carry two.
        return (kind == 0xC || kind == 0xD) ? 2 : 3;
    }
    // Time code quarter frame and song select take one data byte and song position 0xF2 two; every
    // other system byte, timing clock 0xF8 among them, stands alone.
    if (status == 0xF1 || status == 0xF3) {
        return 2;
    }
    return status == 0xF2 ? 3 : 1;
}

namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t packBytes(std::span<const std::uint8_t> bytes, std::size_t count)
{
    // Bytes are packed first byte lowest, as winmm short messages are: note on 90 3C 64 becomes
    // 0x00643C90; at most three bytes count.
    std::uint32_t packed = 0;
    for (std::size_t i = 0; i < count && i < bytes.size() && i < 3; ++i) {
        packed |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    return packed;
}

// The link between an open input port's driver thread and the game's callback. Delivery and
// start/stop take the same lock, so stopping waits for a callback in progress.
class InputChannel {
public:
    InputChannel(HMIDIIN handle, MidiInProc callback)
        : m_handle(handle)
        , m_callback(std::move(callback))
    {
    }

    void deliver(std::span<const std::uint8_t> bytes, std::optional<std::chrono::milliseconds> stamp)
    {
        const std::lock_guard lock(m_mutex);
        // Messages before a start or after a stop are dropped; an empty message has no status byte
        // to read.
        if (!m_started || bytes.empty()) {
            return;
        }
        // Without a port stamp the time is milliseconds since the last start; the callback gets it
        // cut to 32 bits.
        const auto time =
            stamp.value_or(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_startTime));
        const auto param2 = static_cast<std::uint32_t>(time.count());
        const std::uint8_t status = bytes[0];
        // A system-exclusive message is only announced: its bytes are not passed on and the first
        // parameter is 0.
        if (status == 0xF0) {
            call(MIM_LONGDATA, 0, param2);
            return;
        }
        const auto length = static_cast<std::size_t>(shortMessageLength(status));
        // A status with no short length, or fewer bytes than the status needs, is reported as
        // MIM_ERROR with the bytes there are.
        if (length == 0 || bytes.size() < length) {
            call(MIM_ERROR, packBytes(bytes, 3), param2);
            return;
        }
        call(MIM_DATA, packBytes(bytes, length), param2);
    }

    void notify(unsigned message)
    {
        const std::lock_guard lock(m_mutex);
        call(message, 0, 0);
    }

    void setStarted(bool started)
    {
        const std::lock_guard lock(m_mutex);
        // Only a start from stopped resets the time base; a second start keeps counting from the
        // first.
        if (started && !m_started) {
            m_startTime = Clock::now();
        }
        m_started = started;
    }

private:
    void call(unsigned message, std::uint32_t param1, std::uint32_t param2)
    {
        // Exceptions from the game's callback end here, so none reaches a driver thread or the
        // device system.
        try {
            m_callback(m_handle, message, param1, param2);
        } catch (const std::exception& error) {
            logLine(std::string("input callback failed and the message was dropped: ") + error.what());
        } catch (...) {
            logLine("input callback failed and the message was dropped");
        }
    }

    std::mutex m_mutex;
    bool m_started = false;
    Clock::time_point m_startTime;
    const HMIDIIN m_handle;
    const MidiInProc m_callback;
};

// The port's sink closure holds the channel too, so it lives until the port is destroyed even
// after this entry is gone.
struct OpenInput {
    std::string key;
    std::shared_ptr<InputChannel> channel;
    std::unique_ptr<InputPort> port;
};

struct OpenOutput {
    std::string key;
    std::unique_ptr<OutputPort> port;
};

struct Device {
    Backend* backend;
    std::size_t index;
    std::string name;
};

std::vector<std::unique_ptr<Backend>> makeBackends()
{
    // KV_MIDI_BACKENDS names the back ends, comma separated, in the order their devices are
    // numbered; empty names, as from a trailing comma, are skipped without a log line.
    const char* chosen = std::getenv("KV_MIDI_BACKENDS");
    std::istringstream names(chosen != nullptr ? chosen : "virtual,synth,alsa");
    std::vector<std::unique_ptr<Backend>> backends;
    for (std::string name; std::getline(names, name, ',');) {
        if (name == "virtual") {
            backends.push_back(makeVirtualBackend());
        } else if (name == "synth") {
            backends.push_back(makeSynthBackend());
        } else if (name == "alsa") {
            backends.push_back(makeAlsaBackend());
        } else if (!name.empty()) {
            logLine("unknown MIDI back end \"" + name + "\" in KV_MIDI_BACKENDS, skipped");
        }
    }
    return backends;
}

// The process-wide device table, as winmm has one per process.
class DeviceSystem {
public:
    static DeviceSystem& instance()
    {
        static DeviceSystem system;
        return system;
    }

    std::vector<Device> inputs()
    {
        const std::lock_guard lock(m_mutex);
        // The back ends are asked for their names on every call, so the numbering follows the
        // devices present now.
        return list(&Backend::inputNames);
    }

    std::vector<Device> outputs()
    {
        const std::lock_guard lock(m_mutex);
        return list(&Backend::outputNames);
    }

    MMRESULT openInput(HMIDIIN& handle, unsigned deviceId, MidiInProc callback)
    {
        std::unique_lock lock(m_mutex);
        // deviceId counts across all back ends: with two virtual inputs and the synthesizer
        // listing none, device 2 is the first ALSA input.
        auto free = freeDevice(&Backend::inputNames, deviceId);
        if (const auto* failure = std::get_if<MMRESULT>(&free)) {
            return *failure;
        }
        auto& [device, key] = std::get<FreeDevice>(free);
        // The handle number is taken before the open so the channel can carry it; a failed open
        // leaves that number unused.
        const auto newHandle = static_cast<HMIDIIN>(m_nextHandle++);
        auto channel = std::make_shared<InputChannel>(newHandle, std::move(callback));
        // The sink reaches the channel directly, so delivery on the driver thread never takes the
        // table lock.
        auto opened = device.backend->openInput(
            device.index,
            [channel](std::span<const std::uint8_t> bytes, std::optional<std::chrono::milliseconds> stamp) {
                channel->deliver(bytes, stamp);
            });
        if (const auto* failure = std::get_if<MMRESULT>(&opened)) {
            return *failure;
        }
        // Marked allocated only after the back end has opened it, so a failed open leaves the
        // device free.
        m_allocated.insert(key);
        m_inputs.emplace(
            static_cast<std::uint32_t>(newHandle),
            OpenInput{std::move(key), channel, std::move(std::get<std::unique_ptr<InputPort>>(opened))});
        // Unlocked before MIM_OPEN, so other threads can list, open and close devices while the
        // callback runs.
        lock.unlock();
        handle = newHandle;
        channel->notify(MIM_OPEN);
        return MMSYSERR_NOERROR;
    }

    MMRESULT setInputStarted(HMIDIIN handle, bool started)
    {
        std::shared_ptr<InputChannel> channel;
        {
            const std::lock_guard lock(m_mutex);
            const auto found = m_inputs.find(static_cast<std::uint32_t>(handle));
            if (found == m_inputs.end()) {
                return MMSYSERR_INVALHANDLE;
            }
            // Copied out so setStarted, which may wait for a callback in progress, runs without
            // holding the table lock.
            channel = found->second.channel;
        }
        channel->setStarted(started);
        return MMSYSERR_NOERROR;
    }

    MMRESULT closeInput(HMIDIIN handle)
    {
        std::optional<OpenInput> closing;
        {
            const std::lock_guard lock(m_mutex);
            const auto found = m_inputs.find(static_cast<std::uint32_t>(handle));
            if (found == m_inputs.end()) {
                return MMSYSERR_INVALHANDLE;
            }
            // The entry and its key leave the table under the lock; the port is destroyed outside
            // it.
            closing = std::move(found->second);
            m_inputs.erase(found);
            m_allocated.erase(closing->key);
        }
        // Stopped first, so anything the port captures while shutting down is dropped.
        closing->channel->setStarted(false);
        closing->port.reset();  // joins the driver thread
        // Sent once the driver thread has ended, so it is the last call the game gets for this
        // handle.
        closing->channel->notify(MIM_CLOSE);
        return MMSYSERR_NOERROR;
    }

    MMRESULT openOutput(HMIDIOUT& handle, unsigned deviceId)
    {
        const std::lock_guard lock(m_mutex);
        auto free = freeDevice(&Backend::outputNames, deviceId);
        if (const auto* failure = std::get_if<MMRESULT>(&free)) {
            return *failure;
        }
        auto& [device, key] = std::get<FreeDevice>(free);
        auto opened = device.backend->openOutput(device.index);
        if (const auto* failure = std::get_if<MMRESULT>(&opened)) {
            return *failure;
        }
        m_allocated.insert(key);
        handle = static_cast<HMIDIOUT>(m_nextHandle++);
        m_outputs.emplace(
            static_cast<std::uint32_t>(handle),
            OpenOutput{std::move(key), std::move(std::get<std::unique_ptr<OutputPort>>(opened))});
        return MMSYSERR_NOERROR;
    }

    // Sends under the table lock, so a port is never closed in the middle of a send.
    template <typename Action> MMRESULT withOutput(HMIDIOUT handle, Action action)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_outputs.find(static_cast<std::uint32_t>(handle));
        if (found == m_outputs.end()) {
            return MMSYSERR_INVALHANDLE;
        }
        // The action runs under the lock, so sends to different outputs are also serialised.
        action(*found->second.port);
        return MMSYSERR_NOERROR;
    }

    MMRESULT closeOutput(HMIDIOUT handle)
    {
        std::unique_ptr<OutputPort> port;
        {
            const std::lock_guard lock(m_mutex);
            const auto found = m_outputs.find(static_cast<std::uint32_t>(handle));
            if (found == m_outputs.end()) {
                return MMSYSERR_INVALHANDLE;
            }
            // Moved out so the port's destructor, which for ALSA sends a reset, runs after the
            // lock is released.
            port = std::move(found->second.port);
            m_allocated.erase(found->second.key);
            m_outputs.erase(found);
        }
        return MMSYSERR_NOERROR;
    }

private:
    DeviceSystem()
        : m_backends(makeBackends())
    {
    }

    using DeviceNames = std::vector<std::string> (Backend::*)();

    struct FreeDevice {
        Device device;
        std::string key;  // its entry in m_allocated
    };

    // The device deviceId of a list when it exists and no port has it open.
    std::variant<FreeDevice, MMRESULT> freeDevice(DeviceNames names, unsigned deviceId)
    {
        auto devices = list(names);
        if (deviceId >= devices.size()) {
            return MMSYSERR_BADDEVICEID;
        }
        Device& device = devices[deviceId];
        // Ports are known by back end and name, not number, so a device stays marked open when the
        // numbering shifts; the synthesizer's key is "synth/Built-in GS Synthesizer".
        std::string key = device.backend->name() + "/" + device.name;
        if (m_allocated.contains(key)) {
            return MMSYSERR_ALLOCATED;
        }
        return FreeDevice{std::move(device), std::move(key)};
    }

    std::vector<Device> list(DeviceNames names)
    {
        std::vector<Device> devices;
        for (const auto& backend : m_backends) {
            // Each back end's names follow the previous back end's, so a device's number is the
            // count before its back end plus its own index.
            auto found = ((*backend).*names)();
            for (std::size_t i = 0; i < found.size(); ++i) {
                devices.push_back(Device{backend.get(), i, std::move(found[i])});
            }
        }
        return devices;
    }

    std::mutex m_mutex;  // guards everything below; never held while an input callback runs
    const std::vector<std::unique_ptr<Backend>> m_backends;
    std::map<std::uint32_t, OpenInput> m_inputs;
    std::map<std::uint32_t, OpenOutput> m_outputs;
    std::set<std::string> m_allocated;  // "backend/device name" of every open port
    std::uint32_t m_nextHandle = 1;
};

template <typename Caps> MMRESULT readCaps(const std::vector<Device>& devices, unsigned deviceId, Caps& caps)
{
    if (deviceId >= devices.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    caps.name = devices[deviceId].name;
    return MMSYSERR_NOERROR;
}

}  // namespace

unsigned midiInGetNumDevs()
{
    return static_cast<unsigned>(DeviceSystem::instance().inputs().size());
}

MMRESULT midiInGetDevCaps(unsigned deviceId, MidiInCaps& caps)
{
    return readCaps(DeviceSystem::instance().inputs(), deviceId, caps);
}

unsigned midiOutGetNumDevs()
{
    return static_cast<unsigned>(DeviceSystem::instance().outputs().size());
}

MMRESULT midiOutGetDevCaps(unsigned deviceId, MidiOutCaps& caps)
{
    return readCaps(DeviceSystem::instance().outputs(), deviceId, caps);
}

MMRESULT midiInOpen(HMIDIIN& handle, unsigned deviceId, MidiInProc callback)
{
    if (!callback) {
        return MMSYSERR_INVALPARAM;
    }
    return DeviceSystem::instance().openInput(handle, deviceId, std::move(callback));
}

MMRESULT midiInStart(HMIDIIN handle)
{
    return DeviceSystem::instance().setInputStarted(handle, true);
}

MMRESULT midiInStop(HMIDIIN handle)
{
    return DeviceSystem::instance().setInputStarted(handle, false);
}

MMRESULT midiInReset(HMIDIIN handle)
{
    // Here a reset only stops the input, just as midiInStop does.
    return DeviceSystem::instance().setInputStarted(handle, false);
}

MMRESULT midiInClose(HMIDIIN handle)
{
    return DeviceSystem::instance().closeInput(handle);
}

MMRESULT midiOutOpen(HMIDIOUT& handle, unsigned deviceId)
{
    return DeviceSystem::instance().openOutput(handle, deviceId);
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, std::uint32_t message)
{
    // The status is the lowest byte and its length picks how many bytes go out: 0x00643C90 sends
    // 90 3C 64, 0x00003CC0 sends C0 3C.
    const auto status = static_cast<std::uint8_t>(message & 0xFF);
    const int length = shortMessageLength(status);
    if (length == 0) {
        // Data and system-exclusive status bytes are refused before the handle is looked up.
        return MMSYSERR_INVALPARAM;
    }
    const std::uint8_t bytes[3] = {status, static_cast<std::uint8_t>((message >> 8) & 0xFF),
                                   static_cast<std::uint8_t>((message >> 16) & 0xFF)};
    return DeviceSystem::instance().withOutput(handle, [&](OutputPort& port) {
        port.send(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length)));
    });
}

MMRESULT midiOutReset(HMIDIOUT handle)
{
    // What a reset sends is up to the back end; ALSA sends all notes off and reset all controllers
    // on 16 channels.
    return DeviceSystem::instance().withOutput(handle, [](OutputPort& port) { port.reset(); });
}

MMRESULT midiOutClose(HMIDIOUT handle)
{
    return DeviceSystem::instance().closeOutput(handle);
}

}  // namespace midiport
