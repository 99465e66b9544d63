// Mixes the playing sounds into interleaved stereo float frames at the output's rate. Positions
// are kept in source frames as double precision, anchored to an output frame where a sound
// started, was paused or was moved, so long plays do not drift from the frames consumed.
#pragma once

#include "platform/stage/internal/pcm_buffer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace stage {

enum class Looping { Once, Forever };

// Safe to call from the main thread and the output's thread at once.
//
// Changes take effect as of the mark, the output frame where the main thread's current frame
// began (markFrame), not as of the frames mixed since: an output thread that pulls between two
// calls of one frame cannot put two sounds started or resumed together out of step. A mark
// older than a tenth of a second (no frames are running) counts as now.
class AudioMixer {
public:
    explicit AudioMixer(int outputRate);

    int outputRate() const { return outputRate_; }

    // Voices
    void add(int id, std::shared_ptr<const PcmBuffer> sound, Looping looping, float volume);
    void remove(int id);
    void removeAll();
    bool has(int id) const;

    void setPaused(int id, bool paused);
    bool isPaused(int id) const;
    void setVolume(int id, float volume);      // Clamps to 0..1.
    float volume(int id) const;                // 0 when the id is not playing
    bool setPosition(int id, double seconds);  // Fails when the id is not playing or outside the sound.
    double position(int id) const;             // seconds; negative when the id is not playing
    double duration(int id) const;             // seconds; negative when the id is not playing

    // Output
    // Adds frameCount stereo frames of every playing voice to out (2 * frameCount floats, written
    // over, clipped to -1..1) and moves the voices on. Sounds that reached their end leave.
    void mix(float* out, int64_t frameCount);
    // Ids of the sounds that ended by themselves since the last call, in the order they ended.
    std::vector<int> takeFinished();
    // Main thread, at the start of each frame's changes.
    void markFrame();

private:
    struct Voice {
        std::shared_ptr<const PcmBuffer> sound;
        Looping looping = Looping::Once;
        float volume = 1.0f;
        bool paused = false;
        double anchor = 0.0;      // source frame at anchorFrame; where a paused voice stands
        int64_t anchorFrame = 0;  // output frame
        double step = 1.0;        // source frames per output frame

        double sourceFrameAt(int64_t outputFrame) const
        {
            if (paused || outputFrame <= anchorFrame)
                return anchor;
            return anchor + static_cast<double>(outputFrame - anchorFrame) * step;
        }
        void reanchor(double frame, int64_t outputFrame)
        {
            anchor = frame;
            anchorFrame = outputFrame;
        }
    };

    // The output frame at which a change made now takes effect.
    int64_t changeFrame() const;
    // Returns false when the voice reached its end.
    bool mixVoice(Voice& voice, float* out, int64_t frameCount) const;

    const int outputRate_;
    mutable std::mutex mutex_;
    std::map<int, Voice> voices_;
    std::vector<int> finished_;
    int64_t mixedFrames_ = 0;
    int64_t markedFrame_ = 0;
};

}  // namespace stage
