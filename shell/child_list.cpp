/*
 * Turns a child-list answer into ChildRecords. parseChildList parses the answer, reads each item
 * of the "data" array as its own JSON text and passes every object to readChild. readChild copies
 * the plain members, works out the unlocked book and lesson from grade, book and lesson, and fills
 * the ranking members. The course packages come from the "progress" object through the
 * kCoursePackages table, whose member pointers let one readPackage write either package's fields
 * and set that package's bit in packageFlags. Book arithmetic runs in 64 bits and is clamped back
 * to int32, and rates are clamped to float range.
 */
#include "shell/child_list.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "shell/json_helpers.h"

namespace {

// Server numbers can be anything: the course arithmetic runs in 64 bits and is clamped.
std::int32_t clampToInt32(std::int64_t value)
{
    // Any 64-bit value lands in range: values below INT32_MIN become INT32_MIN and values above
    // INT32_MAX become INT32_MAX.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Grade 0, and the first lessons of grade 1 book 1, open the first three lessons at once.
std::int32_t unlockedLesson(std::int32_t grade, std::int32_t book, std::int32_t lesson)
{
    // Grade 1, book 1, lesson 2 gives 3. Grade 1, book 2, lesson 2 keeps 2. Any lesson in grade 0
    // gives 3.
    if (grade == 0 || (grade == 1 && book == 1 && lesson < 3)) {
        return 3;
    }
    return lesson;
}

// Counts books across grades, never below 1. With 4 books per grade, grade 2 book 3 gives 3 + 4 *
// 1 = 7. Grade 0 book 1 gives 1 - 4 = -3, which is raised to 1. The int32 product cannot overflow
// 64 bits.
std::int32_t unlockedBook(std::int32_t grade, std::int32_t book, std::int32_t booksPerGrade)
{
    return clampToInt32(std::max<std::int64_t>(
        1, std::int64_t{book} + std::int64_t{booksPerGrade} * (std::int64_t{grade} - 1)));
}

// Where a course package's progress object goes in the record.
struct CoursePackage {
    // The member name inside "progress" that holds this package's object.
    const char* name;  // member of "progress"
    std::int32_t booksPerGrade;
    // The bit of ChildRecord::packageFlags that readPackage sets once the package is read.
    std::int32_t flag;
    // Member pointers into ChildRecord, so that one reader fills the junior or the senior fields.
    std::int32_t ChildRecord::*unlockedBook;
    std::int32_t ChildRecord::*unlockedLesson;
    std::int32_t ChildRecord::*grade;
    std::int32_t ChildRecord::*courseIndex;
};

// Read in this order, and each entry writes only its own fields and flag.
constexpr CoursePackage kCoursePackages[] = {
    {"KVPK-BT-JR", 4, kJuniorPackageFlag, &ChildRecord::jrUnlockedBook, &ChildRecord::jrUnlockedLesson,
     &ChildRecord::jrGrade, &ChildRecord::jrCourseIndex},
    {"KVPK-BT-SR", 2, kSeniorPackageFlag, &ChildRecord::srUnlockedBook, &ChildRecord::srUnlockedLesson,
     &ChildRecord::srGrade, &ChildRecord::srCourseIndex},
};

// An absent package object returns at once. That package's fields then keep their record defaults
// (senior 1, junior 0) and its flag stays clear.
void readPackage(const JsonDocument& progress, const CoursePackage& package, ChildRecord& record)
{
    const JsonDocument found = jsonGetObject(progress, package.name);
    if (!found.isParsed()) {
        return;
    }
    const std::int32_t book = jsonGetInt(found, "book");
    const std::int32_t lesson = jsonGetInt(found, "lesson");
    const std::int32_t grade = jsonGetInt(found, "grade");
    record.*package.unlockedBook = unlockedBook(grade, book, package.booksPerGrade);
    record.*package.unlockedLesson = unlockedLesson(grade, book, lesson);
    record.*package.grade = grade;
    record.*package.courseIndex = jsonGetInt(found, "courseIndex");
    record.packageFlags |= package.flag;
}

// Narrowed to float within its range: a larger double has no float value.
float rate(const JsonDocument& child, const std::string& name)
{
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    // A double outside float range would make the cast undefined, so it is clamped to plus or
    // minus float max first.
    return static_cast<float>(std::clamp(jsonGetDouble(child, name), -kFloatMax, kFloatMax));
}

ChildRecord readChild(const JsonDocument& child)
{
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

    // The top-level progress counts 4 books per grade, as the junior package does.
    record.unlockedBook = unlockedBook(record.grade, book, 4);
    record.unlockedLesson = unlockedLesson(record.grade, book, lesson);

    // A child without "progress" or a package object keeps that package's defaults, because
    // readPackage checks the found object.
    const JsonDocument progress = jsonGetObject(child, "progress");
    for (const CoursePackage& package : kCoursePackages) {
        readPackage(progress, package, record);
    }

    // The ranking members come from the nested object, not from the child itself.
    const JsonDocument rankingList = jsonGetObject(child, "rankingList");
    record.win = jsonGetInt(rankingList, "win");
    record.odds = rate(rankingList, "odds");
    record.ranking = jsonGetInt(rankingList, "ranking");
    return record;
}

}  // namespace

std::vector<ChildRecord> parseChildList(const std::string& answerBody)
{
    const JsonDocument answer = parseJson(answerBody);
    const JsonDocument returnData = jsonGetObject(answer, "returnData");
    std::vector<ChildRecord> children;
    for (const std::string& item : jsonGetArrayItems(returnData, "data")) {
        // Each array item arrives as JSON text and is parsed again on its own. An item that does
        // not parse, or is not an object, is skipped rather than ending the list.
        const JsonDocument child = parseJson(item);
        if (child.isParsed() && child.document.IsObject()) {
            children.push_back(readChild(child));
        }
    }
    return children;
}
