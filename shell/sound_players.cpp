/*
 * Both players pass the path to the engine's 2D audio play at volume 1.0; effects never loop.
 */
#include "shell/sound_players.h"

#include "platform/stage/audio_engine.h"

int playEffect(const std::string& path)
{
    return playAudio(path, false);
}

int playAudio(const std::string& path, bool loop)
{
    return stage::AudioEngine::play2d(path, loop, 1.0f);
}
