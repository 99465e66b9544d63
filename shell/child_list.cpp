#include "shell/child_list.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "shell/json_helpers.h"

namespace {

// Server numbers can be anything: the course arithmetic runs in 64 bits and is clamped.
std::int32_t clampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Grade 0, and the first lessons of grade 1 book 1, open the first three lessons at once.
std::int32_t unlockedLesson(std::int32_t grade, std::int32_t book, std::int32_t lesson) {
    if (grade == 0 || (grade == 1 && book == 1 && lesson < 3)) {
        return 3;
    }
    return lesson;
}

std::int32_t unlockedBook(std::int32_t grade, std::int32_t book, std::int32_t booksPerGrade) {
    return clampToInt32(std::max<std::int64_t>(1, std::int64_t{book} + std::int64_t{booksPerGrade} * (std::int64_t{grade} - 1)));
}

struct CoursePackage {
    std::int32_t unlockedBook;
    std::int32_t unlockedLesson;
    std::int32_t grade;
    std::int32_t courseIndex;
};

CoursePackage readPackage(const JsonDocument& package, std::int32_t booksPerGrade) {
    const std::int32_t book = jsonGetInt(package, "book");
    const std::int32_t lesson = jsonGetInt(package, "lesson");
    const std::int32_t grade = jsonGetInt(package, "grade");
    const std::int32_t courseIndex = jsonGetInt(package, "courseIndex");
    return {unlockedBook(grade, book, booksPerGrade), unlockedLesson(grade, book, lesson), grade, courseIndex};
}

// Narrowed to float within its range: a larger double has no float value.
float rate(const JsonDocument& child, const std::string& name) {
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(jsonGetDouble(child, name), -kFloatMax, kFloatMax));
}

ChildRecord readChild(const JsonDocument& child) {
    ChildRecord record;
    record.id = jsonGetString(child, "_id");
    record.sex = jsonGetString(child, "sex");
    record.realName = jsonGetString(child, "realName");
    record.ico = jsonGetString(child, "ico");
    record.birthday = jsonGetString(child, "birthday");
    record.parentId = jsonGetString(child, "parentId");
    record.guardianIcon = jsonGetInt(child, "guardianIcon");
    record.state = jsonGetString(child, "state");
    record.online = jsonGetInt(child, "online");
    record.age = jsonGetInt(child, "age");
    record.gradeName = jsonGetString(child, "gradeName");
    record.courseIndex = jsonGetInt(child, "courseIndex");
    record.grade = jsonGetInt(child, "grade");
    const std::int32_t book = jsonGetInt(child, "book");
    const std::int32_t lesson = jsonGetInt(child, "lesson");
    record.level = jsonGetString(child, "level");
    record.rhythm = rate(child, "rhythm");
    record.synchronization = rate(child, "synchronization");
    record.expression = rate(child, "expression");
    record.accuracy = rate(child, "accuracy");
    record.combo = rate(child, "combo");
    record.errorCorrection = rate(child, "errorCorrection");
    record.alreadyFriend = jsonGetInt(child, "alreadyFriend");

    record.unlockedBook = unlockedBook(record.grade, book, 4);
    record.unlockedLesson = unlockedLesson(record.grade, book, lesson);

    const JsonDocument progress = jsonGetObject(child, "progress");
    if (const JsonDocument junior = jsonGetObject(progress, "KVPK-BT-JR"); junior.isParsed()) {
        const CoursePackage package = readPackage(junior, 4);
        record.jrUnlockedBook = package.unlockedBook;
        record.jrUnlockedLesson = package.unlockedLesson;
        record.jrGrade = package.grade;
        record.jrCourseIndex = package.courseIndex;
        record.packageFlags |= kJuniorPackageFlag;
    }
    if (const JsonDocument senior = jsonGetObject(progress, "KVPK-BT-SR"); senior.isParsed()) {
        const CoursePackage package = readPackage(senior, 2);
        record.srUnlockedBook = package.unlockedBook;
        record.srUnlockedLesson = package.unlockedLesson;
        record.srGrade = package.grade;
        record.srCourseIndex = package.courseIndex;
        record.packageFlags |= kSeniorPackageFlag;
    }

    const JsonDocument rankingList = jsonGetObject(child, "rankingList");
    record.win = jsonGetInt(rankingList, "win");
    record.odds = rate(rankingList, "odds");
    record.ranking = jsonGetInt(rankingList, "ranking");
    return record;
}

}  // namespace

std::vector<ChildRecord> parseChildList(const std::string& answerBody) {
    const JsonDocument answer = parseJson(answerBody);
    const JsonDocument returnData = jsonGetObject(answer, "returnData");
    std::vector<ChildRecord> children;
    for (const std::string& item : jsonGetArrayItems(returnData, "data")) {
        const JsonDocument child = parseJson(item);
        if (child.isParsed() && child.document.IsObject()) {
            children.push_back(readChild(child));
        }
    }
    return children;
}
