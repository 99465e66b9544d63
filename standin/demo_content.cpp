/*
 * Produces the demo accounts and child pictures that a new data folder is seeded with. child fills
 * a ChildProfile with a course position and a chart of six rates derived from the grade and
 * lesson. demoAccounts then groups those children into accounts by region, and demoPicturePng
 * picks a drawn picture by sex and index.
 */
#include "standin/demo_content.h"

#include <array>

#include "standin/drawn_children.h"

namespace {

ChildProfile child(std::string name, std::string sex, int grade, int book, int lesson)
{
    ChildProfile profile;
    profile.realName = std::move(name);
    profile.sex = std::move(sex);
    profile.grade = grade;
    profile.book = book;
    profile.lesson = lesson;
    profile.gradeName = "Grade " + std::to_string(grade);
    profile.birthday = "2016-05-09";
    // The child card's chart reads the number after "LV." as the scale of the six rates.
    const int level = grade + 1;
    profile.level = "LV." + std::to_string(level);
    static constexpr std::array<double, 6> kShape{0.9, 0.6, 0.75, 0.5, 0.85, 0.65};
    // The lesson picks both the strength and a rotation of kShape. For example, grade 0, lesson 1
    // gives level 1 and strength 1800, so rates[0] = kShape[1] * 1800 * 1 = 1080.
    const double strength = 1200.0 + 600.0 * static_cast<double>(lesson % 4);
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        profile.rates[i] = kShape[(i + static_cast<std::size_t>(lesson)) % kShape.size()] * strength * level;
    }
    return profile;
}

}  // namespace

std::vector<DemoAccount> demoAccounts()
{
    // Grade 0; grade 1 book 1 below lesson 3; grade 1 book 1 lesson 5; grade 2 (book 5 unlocked).
    ChildProfile starter = child("Lily", "0", 0, 1, 1);
    ChildProfile early = child("Tom", "1", 1, 1, 2);
    ChildProfile middle = child("Mia", "0", 1, 1, 5);
    ChildProfile senior = child("Leo", "1", 2, 1, 4);
    // This child gets a senior package as well as a junior one, unlike the child below, which gets
    // only a junior package.
    senior.junior = CoursePackage{1, 2, 3, 4};
    senior.senior = CoursePackage{3, 2, 1, 2};
    ChildProfile juniorOnly = child("Ava", "0", 1, 2, 6);
    juniorOnly.junior = CoursePackage{1, 1, 1, 1};
    return {
        {0, "13800138000", "", kDemoPassword, {starter, early, middle}},
        {0, "", "parent@example.com", kDemoPassword, {senior, juniorOnly}},
        {0, "13900139000", "", kDemoPassword, {}},
        {1, "", "aus.parent@example.com", kDemoPassword, {child("Oliver", "1", 1, 1, 3)}},
        {2, "", "my.parent@example.com", kDemoPassword, {child("Aisyah", "0", 1, 1, 1)}},
    };
}

std::string demoPicturePng(std::size_t index, const std::string& sex)
{
    // Any sex other than "0" gets a boy, and index wraps around the variants, so index 7 picks
    // variant 2 of 5.
    const auto& pictures = sex == "0" ? kDrawnGirls : kDrawnBoys;
    return std::string(pictures[index % pictures.size()]);
}
