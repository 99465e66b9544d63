#include "standin/demo_content.h"

#include <png.h>

#include <array>
#include <stdexcept>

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

std::string demoPicturePng(std::size_t index)
{
    static constexpr std::array<std::array<unsigned char, 3>, 5> kColours = {
        {{243, 93, 93}, {93, 160, 243}, {120, 200, 90}, {240, 190, 60}, {170, 110, 220}}};
    // The size the game's picture editor writes, so pages show a stored child as they would
    // show an uploaded picture: a round face in the child's colour on a pale ground.
    constexpr int kSide = 280;
    const auto& colour = kColours[index % kColours.size()];
    const auto inside = [](int x, int y, int cx, int cy, int radius) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius;
    };
    std::vector<unsigned char> pixels(kSide * kSide * 3);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool face = inside(x, y, 140, 150, 100);
            const bool eye = inside(x, y, 105, 130, 12) || inside(x, y, 175, 130, 12);
            const bool smile = inside(x, y, 140, 170, 45) && !inside(x, y, 140, 155, 45) && y > 175;
            for (int c = 0; c < 3; ++c) {
                unsigned char value = static_cast<unsigned char>(255 - (255 - colour[c]) / 4);
                if (face)
                    value = colour[c];
                if (face && (eye || smile))
                    value = 255;
                pixels[(y * kSide + x) * 3 + c] = value;
            }
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot size the demo picture");
    }
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot write the demo picture");
    }
    bytes.resize(size);
    return bytes;
}
