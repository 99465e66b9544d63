/*
 * Builds the song list's rows from their layouts and sets their texts in the interface language,
 * where language 0 means Chinese. Each init fails when its layout lacks a child it needs, so the
 * text and button pointers are non-null on a made item. Both book buttons go through
 * initWithLayout and differ only in their layout file.
 */
#include "menus/gv_list_items.h"

#include "platform/stage/cs_loader.h"
#include "shell/game_manager.h"
#include "shell/text_convert.h"
#include "shell/text_format.h"

namespace {

bool isChinese()
{
    return GameManager::getInstance()->getLanguage() == 0;
}

}  // namespace

GVCourseItem* GVCourseItem::create(const SongRecord& song)
{
    return stage::createObject<GVCourseItem>(song);
}

bool GVCourseItem::init(const SongRecord& song)
{
    if (!Widget::init()) {
        return false;
    }
    song_ = song;
    // The lesson row's layout file is the same for every language, unlike the pages', which go
    // through languageLayoutFile.
    stage::Node* root = stage::CSLoader::createNode("csb/item/GVCourseItem.csb");
    stage::Node* panel = root != nullptr ? root->getChildByName("Panel_main") : nullptr;
    number_ = panel != nullptr ? dynamic_cast<stage::ui::Text*>(panel->getChildByName("Text_num")) : nullptr;
    progress_ =
        panel != nullptr ? dynamic_cast<stage::ui::Text*>(panel->getChildByName("Text_progress")) : nullptr;
    if (number_ == nullptr || progress_ == nullptr) {
        return false;
    }
    setContentSize(stage::Size(828, 73));
    addChild(root);
    // Lesson 3 shows as "Lesson 3", or as the Chinese form with 3.
    number_->setString(formatText(isChinese() ? "第%d课" : "Lesson %d", song_.lesson));
    setFinished(false);
    setTouchEnabled(true);
    return true;
}

void GVCourseItem::setFinished(bool finished)
{
    progress_->setString(finishedText(finished));
}

GVCourseMusicBookItem* GVCourseMusicBookItem::create()
{
    return stage::createObject<GVCourseMusicBookItem>();
}

bool GVCourseMusicBookItem::initWithLayout(const std::string& layout)
{
    if (!Widget::init()) {
        return false;
    }
    stage::Node* root = stage::CSLoader::createNode(layout);
    stage::Node* panel = root != nullptr ? root->getChildByName("Panel_main") : nullptr;
    book_ =
        panel != nullptr ? dynamic_cast<stage::ui::Button*>(panel->getChildByName("Button_book")) : nullptr;
    if (book_ == nullptr) {
        return false;
    }
    addChild(root);
    placeTitle();
    setContentSize(stage::Size(270, 82));
    setTouchEnabled(true);
    return true;
}

void GVCourseMusicBookItem::setTitle(const std::string& title)
{
    book_->setTitleText(ansiToUtf8(title));
    placeTitle();  // a new title is centred again
}

void GVCourseMusicBookItem::placeTitle()
{
    // A button without a title label is left as it is.
    if (stage::Label* title = book_->getTitleRenderer()) {
        title->setPosition(kTitlePosition);
    }
}

void GVCourseMusicBookItem::setSelected(bool selected)
{
    selected_ = selected;
    // The flag, highlight and colour change together, so isSelected matches what is shown.
    book_->setHighlighted(selected);
    book_->setTitleColor(selected ? kSelectedColour : kPlainColour);
}

GVselectMusicBookItem* GVselectMusicBookItem::create()
{
    return stage::createObject<GVselectMusicBookItem>();
}

std::string bookTitle(int number)
{
    // bookTitle(2) gives "Book2" in English, with no space, and the Chinese form otherwise.
    return formatText(isChinese() ? "第%d册" : "Book%d", number);
}

std::string finishedText(bool finished)
{
    if (isChinese()) {
        return finished ? "已完成" : "未完成";
    }
    return finished ? "Finished" : "Unfinished";
}
