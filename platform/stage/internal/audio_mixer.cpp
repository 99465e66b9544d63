/*
 * Holds voices in a map under one mutex. The output thread calls mix; the other calls edit voices.
 * A position is derived, not stepped: sourceFrameAt adds (output frame - anchorFrame) * step to
 * anchor, so each change only reanchors. mixedFrames_ counts frames handed out, and changeFrame
 * picks where a change applies. Voices that end are erased in mix and their ids queued for
 * takeFinished.
 */
#include "platform/stage/internal/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace stage {

AudioMixer::AudioMixer(int outputRate)
    : outputRate_(outputRate)
{
}

void AudioMixer::add(int id, std::shared_ptr<const PcmBuffer> sound, Looping looping, float volume)
{
    std::lock_guard lock(mutex_);
    Voice voice;
    // Resampling ratio; a 22050 Hz sound on 44100 Hz output gives 0.5.
    voice.step = static_cast<double>(sound->sampleRate) / outputRate_;
    voice.sound = std::move(sound);
    voice.looping = looping;
    voice.volume = std::clamp(volume, 0.0f, 1.0f);
    // Starts at source frame 0 at changeFrame(), which can precede mixedFrames_, so the first mix
    // may begin partway in. An existing id is replaced.
    voice.anchorFrame = changeFrame();
    voices_[id] = std::move(voice);
}

void AudioMixer::remove(int id)
{
    std::lock_guard lock(mutex_);
    voices_.erase(id);
}

void AudioMixer::removeAll()
{
    std::lock_guard lock(mutex_);
    voices_.clear();
}

bool AudioMixer::has(int id) const
{
    std::lock_guard lock(mutex_);
    return voices_.contains(id);
}

void AudioMixer::setPaused(int id, bool paused)
{
    std::lock_guard lock(mutex_);
    auto found = voices_.find(id);
    if (found == voices_.end() || found->second.paused == paused)
        return;
    Voice& voice = found->second;
    // Reanchoring at the current position before switching freezes a paused voice there, and a
    // resumed one continues from it.
    const int64_t frame = changeFrame();
    voice.reanchor(voice.sourceFrameAt(frame), frame);
    voice.paused = paused;
}

bool AudioMixer::isPaused(int id) const
{
    std::lock_guard lock(mutex_);
    auto found = voices_.find(id);
    return found != voices_.end() && found->second.paused;
}

void AudioMixer::setVolume(int id, float volume)
{
    std::lock_guard lock(mutex_);
    if (auto found = voices_.find(id); found != voices_.end())
        found->second.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::volume(int id) const
{
    std::lock_guard lock(mutex_);
    auto found = voices_.find(id);
    return found != voices_.end() ? found->second.volume : 0.0f;
}

bool AudioMixer::setPosition(int id, double seconds)
{
    std::lock_guard lock(mutex_);
    auto found = voices_.find(id);
    if (found == voices_.end())
        return false;
    Voice& voice = found->second;
    // The negated test also rejects NaN.
    if (!(seconds >= 0.0) || seconds >= voice.sound->duration())
        return false;
    // Example: 1.5 s in a 44100 Hz sound is source frame 66150.
    voice.reanchor(seconds * voice.sound->sampleRate, changeFrame());
    return true;
}

double AudioMixer::position(int id) const
{
    std::lock_guard lock(mutex_);
    auto found = voices_.find(id);
    if (found == voices_.end())
        return -1.0;
    return found->second.sourceFrameAt(mixedFrames_) / found->second.sound->sampleRate;
}

double AudioMixer::duration(int id) const
{
    std::lock_guard lock(mutex_);
    auto found = voices_.find(id);
    return found != voices_.end() ? found->second.sound->duration() : -1.0;
}

void AudioMixer::mix(float* out, int64_t frameCount)
{
    std::fill(out, out + 2 * frameCount, 0.0f);
    std::lock_guard lock(mutex_);
    for (auto entry = voices_.begin(); entry != voices_.end();) {
        // Paused voices stay untouched; a voice whose mixVoice returns false is erased and queued.
        if (entry->second.paused || mixVoice(entry->second, out, frameCount)) {
            ++entry;
        } else {
            finished_.push_back(entry->first);
            entry = voices_.erase(entry);
        }
    }
    // Advanced after all voices, since mixVoice counts from mixedFrames_.
    mixedFrames_ += frameCount;
    for (int64_t index = 0; index < 2 * frameCount; ++index)
        out[index] = std::clamp(out[index], -1.0f, 1.0f);
}

std::vector<int> AudioMixer::takeFinished()
{
    std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
}

void AudioMixer::markFrame()
{
    std::lock_guard lock(mutex_);
    markedFrame_ = mixedFrames_;
}

int64_t AudioMixer::changeFrame() const
{
    // Example at 48000 Hz: marked 1000 and mixed 5000 gives 4000 ≤ 4800, so the change applies at
    // frame 1000.
    return mixedFrames_ - markedFrame_ <= outputRate_ / 10 ? markedFrame_ : mixedFrames_;
}

bool AudioMixer::mixVoice(Voice& voice, float* out, int64_t frameCount) const
{
    const PcmBuffer& sound = *voice.sound;
    const int64_t length = sound.frameCount();
    const auto end = static_cast<double>(length);
    const int16_t* samples = sound.samples.data();
    const bool stereo = sound.channels == 2;
    const bool loops = voice.looping == Looping::Forever;
    // Maps 16-bit samples to about -1..1 with the volume folded in.
    const float gain = voice.volume / 32768.0f;
    for (int64_t index = 0; index < frameCount; ++index) {
        double frame = voice.sourceFrameAt(mixedFrames_ + index);
        // A one-shot voice stops here, leaving the rest of its share silent. A looping one wraps
        // with fmod; the length check avoids fmod by zero.
        if (frame >= end) {
            if (!loops || length == 0)
                return false;
            voice.reanchor(std::fmod(frame, end), mixedFrames_ + index);
            frame = voice.anchor;
        }
        // Linear interpolation between this frame and the next (the first again when looping).
        const auto current = static_cast<int64_t>(frame);
        const auto fraction = static_cast<float>(frame - static_cast<double>(current));
        // Example: fraction 0.25 between samples 100 and 200 gives 125.
        const int64_t next = current + 1 < length ? current + 1 : (loops ? 0 : current);
        float left = 0.0f;
        float right = 0.0f;
        if (stereo) {
            left = samples[2 * current] + (samples[2 * next] - samples[2 * current]) * fraction;
            right = samples[2 * current + 1] + (samples[2 * next + 1] - samples[2 * current + 1]) * fraction;
        } else {
            left = right = samples[current] + (samples[next] - samples[current]) * fraction;
        }
        out[2 * index] += left * gain;
        out[2 * index + 1] += right * gain;
    }
    // Checks the position after this buffer, so a voice ending exactly on the boundary leaves now,
    // and a looping one is wrapped to keep anchor small.
    const int64_t after = mixedFrames_ + frameCount;
    const double reached = voice.sourceFrameAt(after);
    if (reached < end)
        return true;
    if (!loops || length == 0)
        return false;
    voice.reanchor(std::fmod(reached, end), after);
    return true;
}

}  // namespace stage
