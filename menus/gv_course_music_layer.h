// The course: the child's books, and beside them the lessons of the chosen book (initiation
// and teach tabs: opening a lesson records it and shows its course-ware page or its video)
// or its songs (level tab). The child's progress comes from the server when the page shows.
#pragma once

#include <vector>

#include <rapidjson/document.h>

#include "menus/song_list_page.h"
#include "platform/stage/http_client.h"
#include "platform/stage/http_response.h"

// One song of a book with the child's progress in it.
struct CourseSongReview {
    SongRecord song;
    int courseReview = 0;  // non-zero: the lesson's course-ware has been seen
    int songReview = 0;    // non-zero: the song has been played
    int videoReview = 0;   // non-zero: the lesson's video has been seen
};

class GVCourseMusicLayer : public SongListPage {
public:
    // Starts on the level tab when startOnLevelTab, else on the initiation tab. Autoreleased;
    // null when the layout is missing.
    static GVCourseMusicLayer* create(bool startOnLevelTab);
    bool init(bool startOnLevelTab);
    std::string getDescription() const override { return describeAs("GVCourseMusicLayer"); }

    // Asks the server for the child's progress.
    void onEnterTransitionDidFinish() override;
    void onServerAnswer(stage::HttpClient* client, stage::HttpResponse* response);
    // Marks the shown lessons or songs of the selected book by the reviews.
    void showProgress();

    const std::vector<std::vector<CourseSongReview>>& getReviews() const { return reviews_; }
    int getLessonIndex() const { return lessonIndex_; }

protected:
    void applyTab(int tag) override;
    bool showsBooks() const override { return true; }
    void showSongs() override;
    void onSongChosen(long index) override;
    GVCourseMusicBookItem* makeBookItem() const override { return GVCourseMusicBookItem::create(); }

private:
    void readReviews(const rapidjson::Value& answer);
    // After a lesson was recorded: marked, then its course-ware or video opens.
    void openLesson();

    stage::Node* courseTitle_ = nullptr;
    stage::Node* musicTitle_ = nullptr;
    std::vector<std::vector<CourseSongReview>> reviews_;
    int lessonIndex_ = 0;
    bool startOnLevelTab_ = false;
};
