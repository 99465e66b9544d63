/*
 * Runs the course page: it lists the lessons or songs of the selected book and keeps the child's
 * progress from the server in reviews_. On entering, the page posts a findReview request; the
 * answer fills reviews_ in the same shape as books_ and marks the list. Choosing a lesson posts a
 * saveReview request, and that answer marks the lesson locally and then opens its video or
 * course-ware. On the song tab a choice only expands the song item, which records its own start.
 * mode_, set from the tab, decides which items showSongs makes, which review field a lesson row
 * shows and which type a request carries.
 */
#include "menus/gv_course_music_layer.h"

#include "menus/gv_course_music_item.h"
#include "menus/gv_show_message_layer.h"
#include "platform/stage/log.h"
#include "platform/stage/notification_center.h"
#include "shell/app_names.h"
#include "shell/game_manager.h"
#include "shell/json_helpers.h"
#include "shell/loading_notices.h"
#include "shell/server_answer.h"

namespace {

const std::string kTagCourseMessage = "courseMessage";
const std::string kTagSaveCourse = "saveCourse";

// The member of object by name, when it is of that kind; null otherwise.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject()) {
        return nullptr;
    }
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() ? &found->value : nullptr;
}

// A review value: an absent or non-integer member counts as not seen.
int reviewValue(const rapidjson::Value& entry, const char* name)
{
    const rapidjson::Value* value = member(entry, name);
    return value != nullptr && value->IsInt() ? value->GetInt() : 0;
}

void removeLoadingLayer()
{
    stage::NotificationCenter::getInstance()->postNotification(kNoticeRemoveLoadingLayer);
}

}  // namespace

GVCourseMusicLayer* GVCourseMusicLayer::create(bool startOnLevelTab)
{
    return stage::createObject<GVCourseMusicLayer>(startOnLevelTab);
}

bool GVCourseMusicLayer::init(bool startOnLevelTab)
{
    if (!Layer::init()) {
        return false;
    }
    startOnLevelTab_ = startOnLevelTab;
    const std::string layout = languageLayoutFile("csb/GVCourseMusicLayer");
    if (!buildPage(layout, true)) {
        return false;
    }
    courseTitle_ = seekByName("Sprite_title_course");
    musicTitle_ = seekByName("Sprite_title_music");
    if (courseTitle_ == nullptr || musicTitle_ == nullptr) {
        return false;
    }
    openFirstTab(getTab(startOnLevelTab_ ? kLevelTab : kInitiationTab));
    return true;
}

void GVCourseMusicLayer::onEnterTransitionDidFinish()
{
    SongListPage::onEnterTransitionDidFinish();
    const ChildRecord child = GameManager::getInstance()->getChild();
    // Until this answer comes, reviews_ is empty and showProgress leaves every row at its initial
    // Unfinished text.
    GameManager::getInstance()->postJson(
        kAppFindReview, {{"tokenId", child.token}, {"childId", child.id}}, this,
        [this](stage::HttpClient* client, stage::HttpResponse* response) {
            onServerAnswer(client, response);
        },
        kTagCourseMessage);
}

void GVCourseMusicLayer::applyTab(int tag)
{
    courseTitle_->setVisible(tag != kLevelTab);
    musicTitle_->setVisible(tag == kLevelTab);
    // Tab tags are one above the mode. Mode 2 lists songs; modes 0 and 1 list lessons, and mode 1
    // opens videos while the other lesson mode opens course-ware.
    mode_ = tag - 1;
    // books_ is reloaded on each tab switch, and readReviews sizes reviews_ from it.
    books_ = GVSingle::getInstance()->getTeachBooks();
}

void GVCourseMusicLayer::showSongs()
{
    getSongList()->removeAllItems();
    // The old items are gone, so a pointer to the expanded one would dangle.
    expandedItem_ = nullptr;
    const ChildRecord child = GameManager::getInstance()->getChild();
    stage::log("%lu", static_cast<unsigned long>(songs_.size()));
    stage::log("%d----%d", child.unlockedBook, child.unlockedBook);
    const std::size_t count = visibleSongCount();
    // Song rows get wider spacing than lesson lines.
    getSongList()->setItemsMargin(mode_ == 2 ? 20 : 5);
    for (std::size_t index = 0; index < count; ++index) {
        stage::ui::Widget* item = nullptr;
        if (mode_ == 2) {
            // The song is copied, so setting practice to 3 changes only the item's record, not
            // songs_.
            SongRecord song = songs_[index];
            song.practice = 3;
            item = GVCourseMusicItem::create(song);
            stage::log("%s", song.midiPath.c_str());
        } else {
            // A lesson row needs only its 1-based number: list position 0 becomes lesson 1.
            SongRecord lesson;
            lesson.lesson = static_cast<std::int32_t>(index) + 1;
            item = GVCourseItem::create(lesson);
        }
        if (item != nullptr) {
            getSongList()->pushBackCustomItem(item);
        }
    }
    // The new rows are marked from the reviews_ already held, so switching tabs after the server
    // has answered shows progress without a new request.
    showProgress();
}

void GVCourseMusicLayer::onSongChosen(long index)
{
    // The index is kept for openLesson, which runs only when the saveCourse answer arrives.
    lessonIndex_ = static_cast<int>(index);
    if (mode_ == 2) {
        toggleSongItem(index);
        return;
    }
    stage::NotificationCenter::getInstance()->postNotification(kNoticeCreateLoadingLayer);
    const ChildRecord child = GameManager::getInstance()->getChild();
    // The server's numbers are 1-based. With the first book selected and the third row chosen,
    // book is "1" and lesson is "3". Type is "1" in mode 0 and "2" in mode 1.
    GameManager::getInstance()->postJson(
        kAppSaveReview,
        {{"tokenId", child.token},
         {"childId", child.id},
         {"type", mode_ == 0 ? "1" : "2"},
         {"book", std::to_string(getBookIndex() + 1)},
         {"lesson", std::to_string(index + 1)}},
        this,
        [this](stage::HttpClient* client, stage::HttpResponse* response) {
            onServerAnswer(client, response);
        },
        kTagSaveCourse);
}

void GVCourseMusicLayer::onServerAnswer(stage::HttpClient*, stage::HttpResponse* response)
{
    // A page on its way out takes no answer: it would act on a screen that is going.
    if (response == nullptr || isLeaving() || !isRunning()) {
        return;
    }
    const ServerAnswer answer = readServerAnswer(response);
    // The checks run in this order: status, then an expired sign-in (which goes to login), then
    // the common shape and code. Only after all three does the tag decide what happens.
    if (answer.status != 200) {
        removeLoadingLayer();
        return;
    }
    const std::vector<char>& body = response->getResponseData();
    stage::log("start=%s", std::string(body.begin(), body.end()).c_str());
    stage::log("result");
    if (answer.isSignInExpired()) {
        GameManager::getInstance()->backToLogin();
        return;
    }
    if (!answer.hasCommonShape() || answer.code != 0) {
        removeLoadingLayer();
        return;
    }
    if (answer.tag == kTagCourseMessage) {
        removeLoadingLayer();
        readReviews(answer.document.document);
        showProgress();
    } else if (answer.tag == kTagSaveCourse) {
        openLesson();
        // After saveCourse the loading layer goes half a second after the lesson opens, not at
        // once as for the other tags.
        scheduleOnce([](float) { removeLoadingLayer(); }, 0.5f, "removeLoading");
    } else {
        removeLoadingLayer();
    }
}

void GVCourseMusicLayer::readReviews(const rapidjson::Value& answer)
{
    // A null value stands in for any missing level of returnData.data.teach. A partial answer
    // therefore still yields a full reviews_, with every review at zero.
    static const rapidjson::Value none;
    const rapidjson::Value* returnData = member(answer, "returnData");
    const rapidjson::Value* data = returnData != nullptr ? member(*returnData, "data") : nullptr;
    const rapidjson::Value* teach = data != nullptr ? member(*data, "teach") : nullptr;
    const rapidjson::Value& books = teach != nullptr && teach->IsArray() ? *teach : none;
    // reviews_ takes the shape of books_, one vector per book and one entry per song, whatever
    // sizes the server's arrays have.
    reviews_.clear();
    for (std::size_t book = 0; book < books_.size(); ++book) {
        const bool hasBook =
            books.IsArray() && book < books.Size() && books[static_cast<rapidjson::SizeType>(book)].IsArray();
        std::vector<CourseSongReview> reviews;
        for (std::size_t index = 0; index < books_[book].size(); ++index) {
            CourseSongReview review;
            review.song = books_[book][index];
            const rapidjson::Value& entries = hasBook ? books[static_cast<rapidjson::SizeType>(book)] : none;
            // Entries pair with songs by position and count only when their book and lesson match
            // the song's. If teach[0][1] says book 1, lesson 2 but books_[0][1] is book 1, lesson
            // 3, that song stays unseen.
            if (hasBook && index < entries.Size()) {
                const rapidjson::Value& entry = entries[static_cast<rapidjson::SizeType>(index)];
                if (jsonGetInt(entry, "book") == review.song.book &&
                    jsonGetInt(entry, "lesson") == review.song.lesson) {
                    review.courseReview = reviewValue(entry, "courseReview");
                    review.songReview = reviewValue(entry, "songReview");
                    review.videoReview = reviewValue(entry, "videoReview");
                }
            }
            reviews.push_back(review);
        }
        reviews_.push_back(std::move(reviews));
    }
}

void GVCourseMusicLayer::openLesson()
{
    const auto book = static_cast<std::size_t>(getBookIndex());
    const auto lesson = static_cast<std::size_t>(lessonIndex_);
    // The bounds check is needed because reviews_ is empty until the progress answer has come. The
    // local mark is made before opening, so the row already shows finished.
    if (book < reviews_.size() && lesson < reviews_[book].size()) {
        (mode_ == 1 ? reviews_[book][lesson].videoReview : reviews_[book][lesson].courseReview) = 1;
    }
    showProgress();
    GameManager* state = GameManager::getInstance();
    // Book and lesson are passed 1-based, as in the request.
    const bool opened = mode_ == 1 ? state->openVideo(getBookIndex() + 1, lessonIndex_ + 1)
                                   : state->launchCourseWare(getBookIndex() + 1, lessonIndex_ + 1);
    // The lesson stays recorded: the child has chosen it, only this computer cannot show it.
    if (!opened) {
        // Language 0 is Chinese, the same test the list items use.
        const bool chinese = state->getLanguage() == 0;
        if (mode_ == 1) {
            GVshowMessageLayer::show(chinese ? "视频无法打开" : "The video cannot be opened");
        } else {
            GVshowMessageLayer::show(chinese ? "课件无法打开" : "The lesson cannot be opened");
        }
    }
}

void GVCourseMusicLayer::showProgress()
{
    const auto book = static_cast<std::size_t>(getBookIndex());
    // There is nothing to mark before the progress answer has filled reviews_, or when the
    // selected book has no reviews.
    if (reviews_.empty() || book >= reviews_.size()) {
        return;
    }
    const std::vector<CourseSongReview>& reviews = reviews_[book];
    // The loop is bounded by both songs_ and the book's reviews. A row is marked only when its
    // list item is one of the two item kinds.
    for (std::size_t index = 0; index < songs_.size() && index < reviews.size(); ++index) {
        const CourseSongReview& review = reviews[index];
        stage::log("___%d", review.courseReview);
        stage::ui::Widget* item = getSongList()->getItem(index);
        if (auto* lesson = dynamic_cast<GVCourseItem*>(item)) {
            // Lesson rows show course-ware progress in mode 0 and video progress otherwise; song
            // rows show songReview.
            lesson->setFinished((mode_ == 0 ? review.courseReview : review.videoReview) != 0);
        } else if (auto* song = dynamic_cast<GVCourseMusicItem*>(item)) {
            song->setFinished(review.songReview != 0);
        }
    }
}
