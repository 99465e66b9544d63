/*
 * Wraps one MIDI input device. open() opens it with a driver callback bound to the new object,
 * then starts it. That callback decodes each short message and appends it to the queue under
 * m_lock, and queueLength and popMessage read the same queue under the same lock. Long, error and
 * overflow messages are logged and dropped.
 */
#include "music/midi_input.h"

#include "music/internal/midi_device_list.h"
#include "music/midi_error.h"
#include "platform/stage/log.h"

namespace {

void logDropped(MidiErrorCode code)
{
    stage::log("MIDI input dropped a message: MidiError %d", static_cast<int>(code));
}

}  // namespace

std::vector<MidiDeviceInfo> MidiInput::deviceList()
{
    return readMidiDeviceList(&midiport::midiInGetNumDevs, &midiport::midiInGetDevCaps);
}

std::unique_ptr<MidiInput> MidiInput::open(int n)
{
    auto device = takeMidiDevice(deviceList(), n);
    if (!device) {
        return nullptr;
    }
    auto input = std::make_unique<MidiInput>(Key{}, std::move(*device));
    // The callback keeps this raw pointer; the object lives on the heap, so returning the
    // unique_ptr does not move it.
    MidiInput* port = input.get();
    midiport::MMRESULT result =
        midiport::midiInOpen(input->m_handle, static_cast<unsigned>(n),
                             [port](midiport::HMIDIIN, unsigned message, std::uint32_t param1,
                                    std::uint32_t) { port->onDriverMessage(message, param1); });
    if (result == midiport::MMSYSERR_NOERROR) {
        result = midiport::midiInStart(input->m_handle);
        if (result != midiport::MMSYSERR_NOERROR) {
            // If the device opened but did not start, it is closed here, and result keeps the
            // start error for the report below.
            midiport::midiInClose(input->m_handle);
        }
    }
    checkMidiResult(result);
    if (result != midiport::MMSYSERR_NOERROR) {
        // A null handle makes the destructor skip stop, reset and close when input is destroyed on
        // return.
        input->m_handle = midiport::HMIDIIN::Null;
        return nullptr;
    }
    return input;
}

MidiInput::MidiInput(Key, MidiDeviceInfo device)
    : m_id(device.id)
    , m_name(std::move(device.name))
{
}

MidiInput::~MidiInput()
{
    if (m_handle == midiport::HMIDIIN::Null) {
        return;
    }
    checkMidiResult(midiport::midiInStop(m_handle));
    checkMidiResult(midiport::midiInReset(m_handle));
    checkMidiResult(midiport::midiInClose(m_handle));
}

int MidiInput::queueLength() const
{
    const std::lock_guard lock(m_lock);
    return static_cast<int>(m_queue.size());
}

MidiEvent MidiInput::popMessage()
{
    const std::lock_guard lock(m_lock);
    if (m_queue.empty()) {
        throw MidiError(MidiErrorCode::InputQueueEmpty);
    }
    MidiEvent event = std::move(m_queue.front());
    m_queue.pop_front();
    return event;
}

void MidiInput::onDriverMessage(unsigned message, std::uint32_t param1)
{
    switch (message) {
    case midiport::MIM_DATA:
        try {
            // The status is in the low byte, then the two data bytes: param1 0x00403C90 gives
            // 0x90, 0x3C, 0x40.
            MidiEvent event = MidiEvent::fromShortMessage(static_cast<std::uint8_t>(param1 & 0xFF),
                                                          static_cast<std::uint8_t>((param1 >> 8) & 0xFF),
                                                          static_cast<std::uint8_t>((param1 >> 16) & 0xFF));
            const std::lock_guard lock(m_lock);
            m_queue.push_back(std::move(event));
        } catch (const MidiError& error) {
            // A MidiError from decoding drops only that message and does not leave the driver
            // callback.
            logDropped(error.code());
        }
        break;
    case midiport::MIM_LONGDATA:
    case midiport::MIM_ERROR:
    case midiport::MIM_LONGERROR:
    case midiport::MIM_MOREDATA:
        logDropped(MidiErrorCode::InputLongMessage);
        break;
    default:  // MIM_OPEN, MIM_CLOSE
        break;
    }
}
