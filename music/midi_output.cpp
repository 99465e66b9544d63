/*
 * Wraps one MIDI output device: open() opens a listed device, send() packs channel events into
 * short messages, and the destructor silences and closes the device.
 */
#include "music/midi_output.h"

#include "music/internal/midi_device_list.h"

std::vector<MidiDeviceInfo> MidiOutput::deviceList()
{
    return readMidiDeviceList(&midiport::midiOutGetNumDevs, &midiport::midiOutGetDevCaps);
}

std::unique_ptr<MidiOutput> MidiOutput::open(int n)
{
    auto device = takeMidiDevice(deviceList(), n);
    if (!device) {
        return nullptr;
    }
    auto output = std::make_unique<MidiOutput>(Key{}, std::move(*device));
    const midiport::MMRESULT result = midiport::midiOutOpen(output->m_handle, static_cast<unsigned>(n));
    checkMidiResult(result);
    if (result != midiport::MMSYSERR_NOERROR) {
        output->m_handle = midiport::HMIDIOUT::Null;
        return nullptr;
    }
    return output;
}

MidiOutput::MidiOutput(Key, MidiDeviceInfo device)
    : m_id(device.id)
    , m_name(std::move(device.name))
{
}

MidiOutput::~MidiOutput()
{
    if (m_handle == midiport::HMIDIOUT::Null) {
        return;
    }
    // Without "GS" in the name, the device is closed and reopened rather than reset; if reopening
    // fails there is no open handle, so the final close is skipped.
    if (m_name.find(L"GS") == std::wstring::npos) {
        checkMidiResult(midiport::midiOutClose(m_handle));
        const midiport::MMRESULT reopened = midiport::midiOutOpen(m_handle, static_cast<unsigned>(m_id));
        checkMidiResult(reopened);
        if (reopened != midiport::MMSYSERR_NOERROR) {
            return;
        }
    } else {
        checkMidiResult(midiport::midiOutReset(m_handle));
    }
    checkMidiResult(midiport::midiOutClose(m_handle));
}

bool MidiOutput::send(const MidiEvent& event)
{
    const auto kind = static_cast<int>(event.kind());
    // NoteOff to PitchBend is taken as one range of channel kinds; any other kind returns false
    // unsent.
    if (kind < static_cast<int>(MidiEventKind::NoteOff) ||
        kind > static_cast<int>(MidiEventKind::PitchBend)) {
        return false;
    }
    // For example, status 0x90 with data 0x3C and 0x40 packs to 0x00403C90.
    const std::uint32_t message = event.m_status | static_cast<std::uint32_t>(event.m_data1) << 8 |
        static_cast<std::uint32_t>(event.m_data2) << 16;
    checkMidiResult(midiport::midiOutShortMsg(m_handle, message));
    return true;
}
