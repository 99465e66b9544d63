// Application server paths and base addresses, for the host callbacks, the application
// requests, the menus and both games. Paths begin with "/" and are appended to a base.
// Paths without a comment are declared for completeness and requested by nobody.
#pragma once

#include <string>

// Application server base addresses of regions 0, 1 and 2: region 0 "https://host:port",
// region 1 "http://host:port", region 2 "http://host:port/piano"; never a trailing "/".
// Deployment settings, read on first use (see shell/deployment_settings.h).
const std::string& kAppBaseChina();
const std::string& kAppBaseAus();
const std::string& kAppBaseMy();
// Base address of a LAN test server; a deployment setting as well.
const std::string& kAppBaseLan();

inline const std::string kAppLogin = "/kovaro-app/app/login";
inline const std::string kAppLoginOut = "/kovaro-app/app/loginOut";
inline const std::string kAppListSelectChildren = "/kovaro-app/app/listSelectChildren";
inline const std::string kAppSelectChild = "/kovaro-app/app/selectChild";
inline const std::string kAppListFriends = "/kovaro-app/app/listFriends";
inline const std::string kAppListFriendRequest = "/kovaro-app/app/listFriendRequest";
inline const std::string kAppRecommendFriends = "/kovaro-app/app/recommendFriends";
inline const std::string kAppSendFriendRequest = "/kovaro-app/app/sendFriendRequest";
inline const std::string kAppAgreeFriend = "/kovaro-app/app/agreeFriend";
inline const std::string kAppDeleteFriend = "/kovaro-app/app/deleteFriend";
inline const std::string kAppSearchPlayer = "/kovaro-app/app/searchPlayer";
inline const std::string kAppSendPKRequest = "/kovaro-app/app/sendPKRequest";
inline const std::string kAppAcceptPK = "/kovaro-app/app/acceptPK";
inline const std::string kAppAcceptPKStatus = "/kovaro-app/app/acceptPKStatus";
inline const std::string kAppRefusePKRequest = "/kovaro-app/app/refusePKRequest";
inline const std::string kAppCancelPKRequest = "/kovaro-app/app/cancelPKRequest";
inline const std::string kAppReceivePKResults = "/kovaro-app/app/receivePKResults";
inline const std::string kAppGetPushMessage = "/kovaro-app/app/getPushMessage";
inline const std::string kAppValidateTimeOut = "/kovaro-app/app/validateTimeOut";
// A lesson's video page.
inline const std::string kAppViewVideo = "/kovaro-app/app/viewVideo";
inline const std::string kAppSaveBravesStars = "/kovaro-app/app/saveBravesStars";
inline const std::string kAppBravesDataStars = "/kovaro-app/app/bravesDataStars";
inline const std::string kAppBravesStars = "/kovaro-app/app/bravesStars";
inline const std::string kAppSaveGameData = "/kovaro-app/app/saveGameData";
inline const std::string kAppGameData = "/kovaro-app/app/gameData";
inline const std::string kAppFindFriend = "/kovaro-app/app/findFriend";
inline const std::string kAppMusicMeasureLevel = "/kovaro-app/app/musicMeasureLevel";
// The chosen child's song library.
inline const std::string kAppMusicLibrary = "/kovaro-app/app/musicLibrary";
// A song's download address.
inline const std::string kAppDownloadSources = "/kovaro-app/app/downloadSources";
// Read a course review.
inline const std::string kAppFindReview = "/kovaro-app/app/findReview";
// Save a course review before a course song starts.
inline const std::string kAppSaveReview = "/kovaro-app/app/saveReview";
inline const std::string kAppFindRanking = "/kovaro-app/app/findRanking";
inline const std::string kAppFindSchoolRanking = "/kovaro-app/app/findSchoolRanking";
inline const std::string kAppMatchPkGetMatchPKSongid = "/kovaro-app/matchPk/getMatchPKSongid";
inline const std::string kAppMatchPkGetInviteeSongid = "/kovaro-app/matchPk/getInviteeSongid";
inline const std::string kAppMatchPkAcessMatchPK = "/kovaro-app/matchPk/acessMatchPK";
inline const std::string kAppMatchPkRefuseMatchPK = "/kovaro-app/matchPk/refuseMatchPK";
inline const std::string kAppMatchPkBeginMatchPK = "/kovaro-app/matchPk/beginMatchPK";
inline const std::string kAppCancelPk = "/kovaro-app/app/cancelPk";
