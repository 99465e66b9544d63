// The game's host: once a child is chosen, language, region, child and token go into
// GameManager, the previous child's downloads stop, and the child's song library is asked
// for; its answer fills GVSingle and shows the home page.
#pragma once

#include <string>

#include "platform/stage/http_client.h"
#include "platform/stage/http_response.h"
#include "shell/base_implement.h"

// The song-library request's tag.
inline const std::string kTagChildMusicList = "getChildMusicList";

class Implement : public BaseImplement {
public:
    void onTeacherLogin(std::string, int) override { }
    // A child index outside KVPLoginManager's children changes nothing: the loading layer is
    // hidden and the choice is logged.
    void onChildSelected(std::string token) override;
    void onLogout() override { }

    // The song library's answer: other tags, statuses and unparsable bodies are dropped
    // (the loading layer's time-out reports them); a non-zero code shows its message dialog.
    void onMusicList(stage::HttpClient* client, stage::HttpResponse* response);
};
