// Implemented: FluidSynth with one soundfont; output through FluidSynth's own device drivers
// (tried in order), or our own real-time render thread that discards or writes a WAV file, or
// rendering by hand; channel messages; reset.
// Missing: system-exclusive messages (the game sends none), reverb and chorus settings.

#include "platform/midiport/synthesizer.h"

#include <fluidsynth.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/midiport/internal/log.h"
#include "platform/midiport/internal/wav_writer.h"

namespace midiport {

namespace {

// Drops FluidSynth's info and debug chatter; panic, error and warning lines (levels at or below
// FLUID_WARN) go to the shared log with a prefix.
void logFromSynth(int level, const char* message, void* /*data*/)
{
    if (level <= FLUID_WARN) {
        logLine(std::string("synthesizer: ") + message);
    }
}

void routeSynthLog()
{
    // Log functions are process-wide in FluidSynth, so they are installed once however many
    // synthesizers are built; installing one at every level replaces the library's default
    // printing at all of them.
    static std::once_flag routed;
    std::call_once(routed, [] {
        for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, logFromSynth, nullptr);
        }
    });
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct DriverDeleter {
    void operator()(fluid_audio_driver_t* driver) const { delete_fluid_audio_driver(driver); }
};

// Splits a comma list and skips empty items, so "pulseaudio,,alsa," yields pulseaudio and alsa.
std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::istringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');) {
        if (!item.empty()) {
            items.push_back(item);
        }
    }
    return items;
}

}  // namespace

SynthOptions SynthOptions::fromEnvironment()
{
    SynthOptions options;
    // An empty KV_SYNTH_SOUNDFONT counts as unset and keeps the default path.
    if (const char* soundFont = std::getenv("KV_SYNTH_SOUNDFONT");
        soundFont != nullptr && *soundFont != '\0') {
        options.soundFont = soundFont;
    }
    const char* audio = std::getenv("KV_SYNTH_AUDIO");
    // Unset, empty or "device" keeps Device with the default driver list; "file:/tmp/out.wav"
    // gives File with path /tmp/out.wav; any other text is taken as the driver list to try.
    const std::string choice = audio != nullptr ? audio : "";
    if (choice == "null") {
        options.output = AudioOutput::Null;
    } else if (choice.starts_with("file:")) {
        options.output = AudioOutput::File;
        options.file = choice.substr(5);
    } else if (!choice.empty() && choice != "device") {
        options.deviceDrivers = choice;
    }
    return options;
}

struct Synthesizer::Impl {
    explicit Impl(const SynthOptions& chosen)
        : options(chosen)
        , output(chosen.output)
    {
        routeSynthLog();
        // Settings are filled before new_fluid_synth and before any audio driver is created, since
        // both read them when they are made.
        settings.reset(new_fluid_settings());
        fluid_settings_setnum(settings.get(), "synth.sample-rate", options.sampleRate);
        fluid_settings_setint(settings.get(), "synth.polyphony", options.polyphony);
        fluid_settings_setint(settings.get(), "audio.period-size", options.periodFrames);
        synth.reset(new_fluid_synth(settings.get()));
        // The file check comes first, so a missing path is reported by the log line below without
        // asking FluidSynth to load it.
        soundFontLoaded = std::filesystem::is_regular_file(options.soundFont) &&
            fluid_synth_sfload(synth.get(), options.soundFont.c_str(), 1) != FLUID_FAILED;
        if (!soundFontLoaded) {
            logLine("soundfont " + options.soundFont.string() + " did not load: the synthesizer is silent");
        }
        // Each fallback below rewrites output, so a failed device or an unwritable file ends in
        // Null; the render thread starts for Null and File only, and Manual starts nothing and
        // waits for render().
        if (output == AudioOutput::Device) {
            openDevice();
        }
        if (output == AudioOutput::File) {
            wav.emplace(options.file, options.sampleRate);
            if (!wav->isOpen()) {
                logLine("cannot write " + options.file.string() + ": the synthesizer renders to nothing");
                wav.reset();
                output = AudioOutput::Null;
            }
        }
        if (output == AudioOutput::Null || output == AudioOutput::File) {
            renderer = std::jthread([this](std::stop_token stop) { renderInRealTime(stop); });
        }
    }

    ~Impl()
    {
        // The render thread is joined first so no period is being rendered or written during
        // teardown; the driver then goes ahead of the synth and settings it renders from.
        if (renderer.joinable()) {
            renderer.request_stop();
            renderer.join();
        }
        driver.reset();
    }

    void openDevice()
    {
        for (const auto& name : splitList(options.deviceDrivers)) {
            std::error_code error;
            // The error_code overload turns a failed check into "absent" instead of an exception.
            if (name == "alsa" && !std::filesystem::exists("/dev/snd", error)) {
                continue;  // no sound card: spares ALSA's own complaints on standard error
            }
            fluid_settings_setstr(settings.get(), "audio.driver", name.c_str());
            // A driver that fails yields null and the next name is tried; the first that opens is
            // kept.
            driver.reset(new_fluid_audio_driver(settings.get(), synth.get()));
            if (driver) {
                return;
            }
        }
        logLine("no sound device opened (tried " + options.deviceDrivers +
                "): the synthesizer renders to nothing");
        output = AudioOutput::Null;
    }

    // One period at a time under the lock that send() takes, so a message lands exactly at the
    // start of the next period.
    void renderInRealTime(const std::stop_token& stop)
    {
        // Interleaved stereo, two floats per frame.
        std::vector<float> period(static_cast<std::size_t>(options.periodFrames) * 2);
        const auto start = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            {
                const std::lock_guard lock(mutex);
                renderLocked(period);
            }
            if (wav) {
                wav->write(period);
            }
            // Deadlines come from the total frame count since start rather than summed sleeps, so
            // a late wake-up is made up on the next period: at 44100 Hz with 512-frame periods,
            // after two periods frames is 1024 and the deadline is 1024 * 1000000 / 44100 = 23219
            // microseconds after start.
            const auto due = start + std::chrono::microseconds(frames * 1000000 / options.sampleRate);
            std::this_thread::sleep_until(due);
        }
    }

    void renderLocked(std::span<float> samples)
    {
        // A span of 2n floats is n frames; left samples go to even indexes and right to odd ones
        // through the offset 0 and 1, stride 2 arguments.
        const auto count = static_cast<int>(samples.size() / 2);
        fluid_synth_write_float(synth.get(), count, samples.data(), 0, 2, samples.data(), 1, 2);
        // Counts only frames rendered here, by the render thread or render(); a FluidSynth audio
        // driver renders without passing through this.
        frames += count;
    }

    const SynthOptions options;
    AudioOutput output;
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth;
    std::unique_ptr<fluid_audio_driver_t, DriverDeleter> driver;
    bool soundFontLoaded = false;
    // Engaged only for File output whose file opened.
    std::optional<WavWriter> wav;
    mutable std::mutex mutex;  // guards frames and orders messages against periods
    std::int64_t frames = 0;
    std::jthread renderer;  // last: stopped before the members it uses go
};

Synthesizer::Synthesizer(const SynthOptions& options)
    : m_impl(std::make_unique<Impl>(options))
{
}

Synthesizer::~Synthesizer() = default;

void Synthesizer::send(std::span<const std::uint8_t> bytes)
{
    // Fewer than two bytes, a data byte in the status position, or any system message (0xF0 and
    // above) is dropped without effect.
    if (bytes.size() < 2 || bytes[0] < 0x80 || bytes[0] >= 0xF0) {
        return;
    }
    const int channel = bytes[0] & 0x0F;
    const int data1 = bytes[1] & 0x7F;
    // Two-byte messages such as program change and channel pressure leave data2 at 0.
    const int data2 = bytes.size() > 2 ? bytes[2] & 0x7F : 0;
    fluid_synth_t* synth = m_impl->synth.get();
    // Taken after decoding, so under Null and File the message waits for the period being rendered
    // to finish.
    const std::lock_guard lock(m_impl->mutex);
    switch (bytes[0] >> 4) {
    case 0x8:
        fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x9:
        fluid_synth_noteon(synth, channel, data1, data2);  // velocity 0 is a note off
        break;
    case 0xA:
        fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB:
        fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xC:
        fluid_synth_program_change(synth, channel, data1);
        break;
    case 0xD:
        fluid_synth_channel_pressure(synth, channel, data1);
        break;
    default:  // 0xE: pitch bend, 14 bits
        // data1 holds the low seven bits and data2 the high seven: 0x00, 0x40 gives 0x40 << 7 =
        // 8192, the centre.
        fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    }
}

void Synthesizer::reset()
{
    const std::lock_guard lock(m_impl->mutex);
    // Controller 121 is the MIDI Reset All Controllers message, sent after all notes off on each
    // of the 16 channels.
    constexpr int kResetAllControllers = 121;
    for (int channel = 0; channel < 16; ++channel) {
        fluid_synth_all_notes_off(m_impl->synth.get(), channel);
        fluid_synth_cc(m_impl->synth.get(), channel, kResetAllControllers, 0);
    }
}

void Synthesizer::render(std::span<float> samples)
{
    // Under every other output a thread or audio driver already pulls samples from the synth, so
    // calls here leave samples untouched.
    if (m_impl->output != AudioOutput::Manual) {
        return;
    }
    const std::lock_guard lock(m_impl->mutex);
    m_impl->renderLocked(samples);
}

std::int64_t Synthesizer::framesRendered() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->frames;
}

int Synthesizer::activeVoices() const
{
    const std::lock_guard lock(m_impl->mutex);
    return fluid_synth_get_active_voice_count(m_impl->synth.get());
}

AudioOutput Synthesizer::output() const
{
    // Read without the lock: output only changes while the constructor runs.
    return m_impl->output;
}
bool Synthesizer::hasSoundFont() const
{
    return m_impl->soundFontLoaded;
}
int Synthesizer::sampleRate() const
{
    return m_impl->options.sampleRate;
}
int Synthesizer::periodFrames() const
{
    return m_impl->options.periodFrames;
}

}  // namespace midiport
