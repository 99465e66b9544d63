// A song started from the menus as the running program starts it: the song library's record,
// free play's song item and the game's own screen registry. The child plays both hands, so the
// hands' tracks are the song's play tracks and the MIDI mode's voice choice mutes or keeps them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "keyplay/screen_registration.h"
#include "menus/gv_select_music_layer.h"
#include "platform/os/program_path.h"
#include "play/game_layer.h"
#include "shell/game_manager.h"
#include "shell/gv_scene.h"
#include "shell/gv_single.h"
#include "shell/json_helpers.h"
#include "shell/song_library.h"
#include "tests/play/game_fixture.h"

namespace {

namespace fs = std::filesystem;
using Key = stage::EventKeyboard::KeyCode;

// No synthesizer or hardware: device 0 is the test's virtual device.
[[maybe_unused]] const bool kOnlyVirtualMidi = [] { return setenv("KV_MIDI_BACKENDS", "virtual", 1) == 0; }();

class SongStartTest : public GameScreenTest {
protected:
    // The demo march as the song library lists it, its files where a download would have put
    // them, and free play showing it.
    void SetUp() override
    {
        GameManager* state = GameManager::getInstance();
        state->setInstallFolder(home.path());
        const fs::path folder = fs::path(home.path()) / "res/Song/teach/book1";
        fs::create_directories(folder);
        for (const char* suffix : {".mid", ".kova", ".mp3", "t.mp3", "slow.mp3", "slowt.mp3"})
            fs::copy_file(std::string(KV_STANDIN_SONGS) + "/march" + suffix,
                          folder / (std::string("March1x1") + suffix));
        ChildRecord child;
        child.unlockedBook = 1;
        child.unlockedLesson = 1;
        state->setChild(child);
        const JsonDocument library = parseJson(
            R"([[[{"type": "teach", "book": 1, "lesson": 1, "songId": "teach-1-1", "midName": "March1x1.mid",
                   "songName": "Toy March", "starLevel": 1, "downloadUrl": "songs/march.zip"}]]])");
        ASSERT_EQ(readSongLibrary(library.document, *state, *GVSingle::getInstance()), 1u);
        registerGameScreens(screenMakers());
        auto* scene = GVScene::create();
        page_ = GVSelectMusicLayer::create();
        scene->addChild(page_);
        driver.runScene(scene);
    }
    void TearDown() override { GameManager::getInstance()->setInstallFolder(os::installFolder()); }

    // The falling-notes game started from the song's item.
    GameLayer* startFallingNotes()
    {
        stage::Node* item = page_->getSongList()->getItem(0);
        if (!item || !driver.tap(item) || !driver.tap(item->seekByName("Button_easy")))
            return nullptr;
        driver.advanceFrames(1);
        for (stage::Node* child : driver.getRunningScene()->getChildren()) {
            if (auto* game = dynamic_cast<GameLayer*>(child))
                return game;
        }
        return nullptr;
    }

    GVSelectMusicLayer* page_ = nullptr;
};

TEST_F(SongStartTest, TheGameFromTheMenusPlaysBothHandsAndItsVoiceChoiceMutesThem)
{
    GameLayer* game = startFallingNotes();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->songRecord().hand, "All");
    EXPECT_TRUE(game->song()->isPlayTrackSelected("piano1L"));
    EXPECT_TRUE(game->song()->isPlayTrackSelected("piano1R"));

    // MIDI mode with both hands played by the game, so that everything could sound.
    driver.pressKey(Key::KEY_ENTER);
    driver.pressKey(Key::KEY_ENTER);
    ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_changeMidi"));
    driver.pressKey(Key::KEY_ENTER);
    ASSERT_TRUE(driver.tap("Panel_button/Button_leftAuto"));
    ASSERT_TRUE(driver.tap("Panel_button/Button_rightAuto"));
    struct Case {
        const char* what;
        bool hands;
        bool accompaniment;
    };
    const std::vector<Case> cases = {
        {"all tracks", true, true},
        {"only the hands", true, false},
        {"all but the hands", false, true},
    };
    for (std::size_t voice = 0; voice < cases.size(); ++voice) {
        SCOPED_TRACE(cases[voice].what);
        if (voice > 0) {
            driver.pressKey(Key::KEY_ENTER);
            ASSERT_TRUE(driver.tap("Panel_midiAndAudio/Button_muteObbligato"));
            driver.pressKey(Key::KEY_ENTER);
        }
        const std::size_t seen = output.sent().size();
        driver.advanceSeconds(2);
        const std::vector<std::vector<std::uint8_t>> sent = output.sent();
        bool hands = false;
        bool accompaniment = false;
        for (std::size_t index = seen; index < sent.size(); ++index) {
            const std::vector<std::uint8_t>& message = sent[index];
            if ((message[0] & 0xF0) != 0x90 || message[2] == 0)
                continue;
            const int channel = message[0] & 0x0F;
            hands = hands || channel == 0 || channel == 1;
            accompaniment = accompaniment || channel == 2;
        }
        EXPECT_EQ(hands, cases[voice].hands);
        EXPECT_EQ(accompaniment, cases[voice].accompaniment);
    }
}

}  // namespace
