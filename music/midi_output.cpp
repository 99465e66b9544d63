#include "music/midi_output.h"

#include "platform/os/text_encoding.h"

std::vector<MidiDeviceInfo> MidiOutput::deviceList() {
    std::vector<MidiDeviceInfo> devices;
    const unsigned count = midiport::midiOutGetNumDevs();
    for (unsigned id = 0; id < count; ++id) {
        midiport::MidiOutCaps caps;
        const midiport::MMRESULT result = midiport::midiOutGetDevCaps(id, caps);
        checkMidiResult(result);
        if (result != midiport::MMSYSERR_NOERROR) {
            break;  // the list shrank while it was read
        }
        devices.push_back(MidiDeviceInfo{static_cast<int>(id), os::utf8ToWide(caps.name)});
    }
    return devices;
}

std::unique_ptr<MidiOutput> MidiOutput::open(int n) {
    auto devices = deviceList();
    if (n < 0 || static_cast<std::size_t>(n) >= devices.size()) {
        checkMidiResult(midiport::MMSYSERR_BADDEVICEID);
        return nullptr;
    }
    auto output = std::make_unique<MidiOutput>(Key{}, std::move(devices[static_cast<std::size_t>(n)]));
    const midiport::MMRESULT result = midiport::midiOutOpen(output->m_handle, static_cast<unsigned>(n));
    checkMidiResult(result);
    if (result != midiport::MMSYSERR_NOERROR) {
        output->m_handle = midiport::HMIDIOUT::Null;
        return nullptr;
    }
    return output;
}

MidiOutput::MidiOutput(Key, MidiDeviceInfo device) : m_id(device.id), m_name(std::move(device.name)) {}

MidiOutput::~MidiOutput() {
    if (m_handle == midiport::HMIDIOUT::Null) {
        return;
    }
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

bool MidiOutput::send(const MidiEvent& event) {
    const auto kind = static_cast<int>(event.kind());
    if (kind < static_cast<int>(MidiEventKind::NoteOff) ||
        kind > static_cast<int>(MidiEventKind::PitchBend)) {
        return false;
    }
    const std::uint32_t message = event.m_status | static_cast<std::uint32_t>(event.m_data1) << 8 |
                                  static_cast<std::uint32_t>(event.m_data2) << 16;
    checkMidiResult(midiport::midiOutShortMsg(m_handle, message));
    return true;
}
