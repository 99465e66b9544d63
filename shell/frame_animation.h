// Frame animations the screens build by name, and the small process-wide helper object that
// the falling-notes game and the home page switch on and off around their animations.
#pragma once

#include <string>

// Caches under name an animation of the files "<framePrefix>1.png" ... "<framePrefix><count>.png"
// (none when count is below 1), with delayPerUnit seconds a frame and the restore flag.
void createAnimation(const std::string& name, const std::string& framePrefix, int count, float delayPerUnit,
                     bool restoreOriginalFrame);

class AnimationHelper {
public:
    // Makes the helper when there is none and returns it; destroys it and returns null when
    // there is one.
    static AnimationHelper* toggleInstance();

    std::string text;
    int number = 0;
};
