// Notification names, MIDI track names and message tags shared by the shell, the account
// pages, the menus and the games, so that a sender and its receiver use the same text.
// Names without a comment are declared for completeness and read by nobody.
#pragma once

#include <string>

#include "shell/loading_notices.h"

// Observed by the falling-notes game; nobody posts it.
inline const std::string kNoticeGameState = "gameState";
inline const std::string kNoticeCreateSelectModel = "CreateSelectModel";
inline const std::string kNoticeRemoveSelectModel = "RemoveSelectModel";
inline const std::string kNoticeCreateSelectMusic = "CreateSelectMusic";
inline const std::string kNoticeRemoveSelectMusic = "RemoveSelectMusic";
inline const std::string kNoticeCreateSelectPlay = "CreateSelectPlay";
inline const std::string kNoticeRemoveSelectPlay = "RemoveSelectPlay";
inline const std::string kNoticeBackFirstLayer = "BackFirstLayer";
inline const std::string kNoticeListenMidiInfo = "ListenMidiInfo";
// Resource folder of the mobile build.
inline const std::string kNoticeMobileResourceFolder = "/data/data/org.cocos.KoVaPiano/files/res/";
inline const std::string kNoticeListenIndex = "listenIndex";

// Track names of a song's MIDI file: the notes and the fingering of each hand.
inline const std::string kTrackPiano1L = "piano1L";
inline const std::string kTrackPiano1R = "piano1R";
inline const std::string kTrackPiano1LF = "piano1LF";
inline const std::string kTrackPiano1RF = "piano1RF";

inline const std::string kNoticeEmpty;
inline const std::string kNoticeLoadingEnd = "loadingEnd";
inline const std::string kNoticeNoticeId = "noticeId";
inline const std::string kNoticeNowDeviceType = "nowDeviceType";
inline const std::string kNoticeRefreshA1 = "refresh_A1";
inline const std::string kNoticeRefreshStart = "refresh_start";

// Address of the LAN test peer ("host:55560"); a deployment setting read on first use.
const std::string& kNoticeLanAddress();

inline const std::string kNoticePcnt = "PCNT";
inline const std::string kNoticeGanf = "GANF";
inline const std::string kNoticeAinf = "AINF";
inline const std::string kNoticeDrct = "DRCT";
inline const std::string kNoticeNote = "NOTE";
inline const std::string kNoticeGame = "GAME";

// Observed by the staff game; nobody posts them.
inline const std::string kNoticeGameInfo = "GAMEINFO";
inline const std::string kNoticeGameEndInfo = "GAMEENDINFO";
