// One child of the signed-in account: identity, course progress (also per course package)
// and ability rates. A plain value; parseChildList (shell/child_list.h) fills it.
#pragma once

#include <cstdint>
#include <string>

#include "shell/song_record.h"

struct ChildRecord {
    std::string id;
    std::string token;  // set when this child is chosen
    std::string sex;
    std::string realName;
    std::string ico;  // picture reference
    std::string birthday;
    std::string parentId;
    std::int32_t age = 1;
    std::string level;
    std::int32_t online = 0;
    std::string gradeName;
    std::int32_t courseIndex = 1;
    std::int32_t grade = 1;
    std::int32_t unlockedBook = 1;
    std::int32_t unlockedLesson = 1;
    std::int32_t guardianIcon = 0;

    // Ability rates.
    float rhythm = 1.0f;
    float synchronization = 1.0f;
    float expression = 1.0f;
    float accuracy = 1.0f;
    float combo = 1.0f;
    float errorCorrection = 1.0f;

    float spareRate = 1.0f;
    std::int32_t spareNumber = 1;
    std::string spareText1 = "0";
    std::string spareText2 = "0";
    std::int32_t alreadyFriend = 1;

    // From the member object "rankingList".
    std::int32_t win = 1;
    float odds = 1.0f;
    std::int32_t ranking = 1;

    std::string state;
    std::int32_t spareNumber2 = 0;
    std::int32_t packageFlags = 0;  // bit 0: junior course package present; bit 1: senior one
    SongRecord song;

    // Senior course package ("KVPK-BT-SR").
    std::int32_t srUnlockedBook = 1;
    std::int32_t srUnlockedLesson = 1;
    std::int32_t srGrade = 1;
    std::int32_t srCourseIndex = 1;
    std::int32_t srReserved = 100;

    // Junior course package ("KVPK-BT-JR").
    std::int32_t jrUnlockedBook = 0;
    std::int32_t jrUnlockedLesson = 0;
    std::int32_t jrGrade = 0;
    std::int32_t jrCourseIndex = 0;
    std::int32_t jrReserved = 100;

    std::string spareText3;
};

// Bits of ChildRecord::packageFlags.
inline constexpr std::int32_t kJuniorPackageFlag = 1;
inline constexpr std::int32_t kSeniorPackageFlag = 2;
