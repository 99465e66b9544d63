// Mixes the playing sounds into interleaved stereo float frames at the output's rate. Positions
// are kept in source frames as double precision, anchored where a sound started, was paused or
// was moved, so long plays do not drift from the frames the output consumed.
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
class AudioMixer {
 public:
  explicit AudioMixer(int outputRate);

  int outputRate() const { return outputRate_; }

  // Voices
  void add(int id, std::shared_ptr<const PcmBuffer> sound, Looping looping, float volume);
  void remove(int id);
  void removeAll();
  bool has(int id) const;
  std::vector<int> ids() const;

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

 private:
  struct Voice {
    std::shared_ptr<const PcmBuffer> sound;
    Looping looping = Looping::Once;
    float volume = 1.0f;
    bool paused = false;
    double anchor = 0.0;            // source frame where the voice was last started, paused or moved
    int64_t framesSinceAnchor = 0;  // output frames mixed since then
    double step = 1.0;              // source frames per output frame

    double sourceFrame() const { return anchor + static_cast<double>(framesSinceAnchor) * step; }
    void reanchor(double frame) {
      anchor = frame;
      framesSinceAnchor = 0;
    }
  };

  // Returns false when the voice reached its end.
  static bool mixVoice(Voice& voice, float* out, int64_t frameCount);

  const int outputRate_;
  mutable std::mutex mutex_;
  std::map<int, Voice> voices_;
  std::vector<int> finished_;
};

}  // namespace stage
