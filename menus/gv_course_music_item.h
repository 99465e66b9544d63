// A song of the course list's level tab. Before a game starts, the start is recorded on the
// application server; the game opens once the server has answered.
#pragma once

#include "menus/song_item.h"
#include "platform/stage/http_client.h"
#include "platform/stage/http_response.h"

class GVCourseMusicItem : public SongItem {
public:
    static GVCourseMusicItem* create(const SongRecord& song);
    bool init(const SongRecord& song);
    std::string getDescription() const override { return describeAs("GVCourseMusicItem"); }

    // "Finished" or "Unfinished" in the interface language.
    void setFinished(bool finished);
    const std::string& getCompletionText() const { return completion_->getString(); }

    void onSaveReviewAnswer(stage::HttpClient* client, stage::HttpResponse* response);

protected:
    const std::string& neededFile() const override { return getSong().slowPath; }
    void startGame(Game game) override;
    const char* progressLogFormat() const override { return "--------------------%f"; }
    void onListenCancelled() override { showListening(); }

private:
    stage::ui::Text* completion_ = nullptr;
    // A record request is on its way: further presses start nothing.
    bool starting_ = false;
};
