// The two notifications that show and hide the loading layer. Both the game's notice names
// and the account pages' names carry them, so they live here once and each includes them.
#pragma once

#include <string>

// Posted before a server request: the running scene's loading layer shows.
inline const std::string kNoticeCreateLoadingLayer = "createLoadingLayer";
// Posted once an answer is handled or a game screen has loaded: the loading layer hides.
inline const std::string kNoticeRemoveLoadingLayer = "removeLoadingLayer";
