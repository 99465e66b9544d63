// The stand-in's lasting state as state.json in the data folder holds it: accounts, children
// with their pictures' keys and course reviews, and the next id; and a child and a review as
// the answers carry them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/password_hash.h"

// A course package of a child ("KVPK-BT-JR" junior, "KVPK-BT-SR" senior).
struct CoursePackage {
    int grade = 1;
    int book = 1;
    int lesson = 1;
    int courseIndex = 1;
};

struct LessonReview {
    int book = 1;
    int lesson = 1;
    int courseReview = 0;
    int songReview = 0;
    int videoReview = 0;
};

struct ChildProfile {
    std::string id;
    std::string parentId;
    std::string sex = "1";
    std::string realName;
    std::string ico;  // picture key: pictures/<ico>.png in the data folder
    std::string birthday;
    std::string gradeName;
    std::string level = "1";
    std::string state = "1";
    int age = 6;
    int grade = 0;
    int book = 1;
    int lesson = 1;
    int courseIndex = 1;
    std::array<double, 6> rates{0.5, 0.5, 0.5, 0.5, 0.5, 0.5};  // rhythm ... errorCorrection
    std::optional<CoursePackage> junior;
    std::optional<CoursePackage> senior;
    std::vector<LessonReview> reviews;
};

struct Account {
    std::string id;
    int region = 0;
    std::string phone;
    std::string mail;
    PasswordHash password;  // of the wire form: lower-case hex MD5 of the typed password
};

struct StoreState {
    long nextId = 1;
    std::vector<Account> accounts;
    std::vector<ChildProfile> children;
};

// Members that are missing or of another type keep their defaults. Throws std::runtime_error
// when the text is no JSON object.
StoreState readStoreState(std::string_view text);
std::string storeStateText(const StoreState& state);

// A child as the child-list answer carries it (the members parseChildList reads).
std::string childJson(const ChildProfile& child);
// A lesson's review as the review answer carries it.
std::string reviewJson(const LessonReview& review);
