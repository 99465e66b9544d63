/*
 * Shows one course song row that records a game start on the server before it opens the game, and
 * opens it only from the server's answer. startGame guards with starting_, shows the loading layer
 * and posts the record with a tag that names the game. onSaveReviewAnswer reads that tag back to
 * choose which game to open. Once a running item has read the answer, the loading layer stays up
 * if a game opens and is removed on every other path.
 */
#include "menus/gv_course_music_item.h"

#include "menus/gv_list_items.h"
#include "platform/stage/log.h"
#include "platform/stage/notification_center.h"
#include "shell/app_names.h"
#include "shell/game_manager.h"
#include "shell/loading_notices.h"
#include "shell/server_answer.h"
#include "shell/sound_players.h"

namespace {

const std::string kTagSaveCourseAndDiff = "saveCourseAndDiff";
const std::string kTagSaveCourseAndEasy = "saveCourseAndEasy";

}  // namespace

GVCourseMusicItem* GVCourseMusicItem::create(const SongRecord& song)
{
    return stage::createObject<GVCourseMusicItem>(song);
}

bool GVCourseMusicItem::init(const SongRecord& song)
{
    // The layout is chosen by interface language. init fails when the completion text is missing,
    // so setFinished can use completion_ without a check once init has succeeded.
    const std::string layout = languageLayoutFile("csb/item/GVCourseMusicItem");
    if (!initItem(song, layout)) {
        return false;
    }
    completion_ = dynamic_cast<stage::ui::Text*>(getTopPanel()->getChildByName("comepelete"));
    if (completion_ == nullptr) {
        return false;
    }
    setFinished(false);
    return true;
}

void GVCourseMusicItem::setFinished(bool finished)
{
    completion_->setString(finishedText(finished));
}

void GVCourseMusicItem::startGame(Game game)
{
    if (starting_) {
        return;
    }
    starting_ = true;
    stage::NotificationCenter::getInstance()->postNotification(kNoticeCreateLoadingLayer);
    GameManager* state = GameManager::getInstance();
    const ChildRecord child = state->getChild();
    // Type 4 marks a song start. Book and lesson come from the song record itself, unlike the
    // layer's lesson rows, which send their list position.
    state->postJson(
        kAppSaveReview,
        {{"tokenId", child.token},
         {"childId", child.id},
         {"type", "4"},
         {"book", std::to_string(getSong().book)},
         {"lesson", std::to_string(getSong().lesson)}},
        this,
        [this](stage::HttpClient* client, stage::HttpResponse* response) {
            onSaveReviewAnswer(client, response);
        },
        game == Game::Staff ? kTagSaveCourseAndDiff : kTagSaveCourseAndEasy);
    if (game == Game::FallingNotes) {
        playEffect("res/audio/Buttonclick.mp3");
    }
}

void GVCourseMusicItem::onSaveReviewAnswer(stage::HttpClient*, stage::HttpResponse* response)
{
    if (response == nullptr) {
        return;
    }
    stage::NotificationCenter* notices = stage::NotificationCenter::getInstance();
    // This is cleared before the running check, so a later press can start again once this answer
    // is in.
    starting_ = false;
    // The list this item belongs to has gone (or is going): the answer changes nothing.
    if (!isRunning()) {
        return;
    }
    const ServerAnswer answer = readServerAnswer(response);
    if (answer.status == 200) {
        const std::vector<char>& body = response->getResponseData();
        stage::log("start=%s", std::string(body.begin(), body.end()).c_str());
    }
    if (!answer.hasCommonShape() || answer.code != 0) {
        notices->postNotification(kNoticeRemoveLoadingLayer);
        if (answer.isSignInExpired()) {
            GameManager::getInstance()->backToLogin();
        }
        return;
    }
    // A tag that names neither game is ignored, and only the loading layer goes.
    if (answer.tag == kTagSaveCourseAndEasy || answer.tag == kTagSaveCourseAndDiff) {
        // When the game opens, starting_ stays true and the loading layer is kept. If the game
        // fails to open, starting_ is cleared so the song can be tried again.
        starting_ = openGame(answer.tag == kTagSaveCourseAndEasy ? Game::FallingNotes : Game::Staff);
        if (starting_) {
            return;
        }
    }
    notices->postNotification(kNoticeRemoveLoadingLayer);
}
