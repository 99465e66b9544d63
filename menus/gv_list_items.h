// The small items of the song lists: a lesson line with its progress, and the book buttons
// of the course list and of free play.
#pragma once

#include <string>

#include "platform/stage/ui_button.h"
#include "platform/stage/ui_text.h"
#include "platform/stage/ui_widget.h"
#include "shell/song_record.h"

// A lesson of a course book: "Lesson N" and whether the child has finished it.
class GVCourseItem : public stage::ui::Widget {
public:
    static GVCourseItem* create(const SongRecord& song);
    bool init(const SongRecord& song);
    std::string getDescription() const override { return describeAs("GVCourseItem"); }

    void setFinished(bool finished);
    const std::string& getProgressText() const { return progress_->getString(); }

private:
    SongRecord song_;
    stage::ui::Text* number_ = nullptr;
    stage::ui::Text* progress_ = nullptr;
};

// A book button of the course list; the lists mark the chosen book.
class GVCourseMusicBookItem : public stage::ui::Widget {
public:
    static constexpr stage::Color3B kSelectedColour{24, 126, 0};
    static constexpr stage::Color3B kPlainColour{171, 68, 0};
    // Where the title stands on the button, beside the book's picture.
    static inline const stage::Vec2 kTitlePosition{85, 41};

    static GVCourseMusicBookItem* create();
    bool init() override { return initWithLayout("csb/item/GVCourseMusicBookItem.csb"); }
    std::string getDescription() const override { return describeAs("GVCourseMusicBookItem"); }

    // title in the ANSI code page.
    void setTitle(const std::string& title);
    const std::string& getTitle() const { return book_->getTitleText(); }
    // Flag, highlight and title colour of the chosen book.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

protected:
    bool initWithLayout(const std::string& layout);

private:
    void placeTitle();

    stage::ui::Button* book_ = nullptr;
    bool selected_ = false;
};

// The same button in free play, from its own layout.
class GVselectMusicBookItem : public GVCourseMusicBookItem {
public:
    static GVselectMusicBookItem* create();
    bool init() override { return initWithLayout("csb/item/GVselectMusicBookItem.csb"); }
};

// "Book%d" or "第%d册" with number, in the interface language.
std::string bookTitle(int number);
// "Finished" / "Unfinished" or "已完成" / "未完成", in the interface language.
std::string finishedText(bool finished);
