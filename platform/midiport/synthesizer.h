// The built-in General MIDI synthesizer (FluidSynth with a small Debian soundfont), the output
// device that is always there. Without sound hardware it renders to nothing or to a WAV file at
// real-time pace, so opening it never fails; tests and benchmarks can also render by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace midiport {

enum class AudioOutput {
    Device,  // the machine's sound device through the synthesizer's own drivers; Null if none opens
    Null,    // rendered at real-time pace and discarded
    File,    // rendered at real-time pace into a 16-bit stereo WAV file
    Manual,  // rendered only by render(), on the caller's thread
};

struct SynthOptions {
    std::filesystem::path soundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    AudioOutput output = AudioOutput::Device;
    std::string deviceDrivers = "pulseaudio,alsa";  // tried in order for AudioOutput::Device
    std::filesystem::path file;                     // for AudioOutput::File
    int sampleRate = 44100;
    int periodFrames = 512;
    int polyphony = 128;

    // The defaults, overridden by KV_SYNTH_SOUNDFONT and KV_SYNTH_AUDIO ("device", "null",
    // "file:<path>", or a comma list of device drivers to try).
    static SynthOptions fromEnvironment();
};

class Synthesizer {
public:
    // Never fails: a sound device that does not open falls back to Null, and a missing or broken
    // soundfont leaves the synthesizer silent; both are logged once.
    explicit Synthesizer(const SynthOptions& options);
    ~Synthesizer();
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    // Sound
    // Plays one channel message (2 or 3 bytes); other messages are ignored. Under Null and File
    // output it takes effect at the start of the next period rendered.
    void send(std::span<const std::uint8_t> bytes);
    void reset();  // all notes off and controllers reset on every channel

    // Rendering
    // Renders frames of interleaved stereo into `samples` (size = 2 x frames). Only for Manual.
    void render(std::span<float> samples);
    std::int64_t framesRendered() const;
    int activeVoices() const;  // sounding voices; a note may use more than one

    // State
    AudioOutput output() const;  // after any fallback
    bool hasSoundFont() const;
    int sampleRate() const;
    int periodFrames() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace midiport
