// The falling-notes game mid-song: notes of both hands falling into their lanes, a player who
// hits every note but one (keys lit, score and combo bars filling), the time running; its
// pause panel; and a hit frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

#include "platform/midiport/virtual_device.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"
#include "play/game_layer.h"
#include "shell/game_manager.h"
#include "tests/shots/shot.h"

namespace {

// The game's pictures come from the art as it grows: missing ones are listed, not failed.
void take(const std::string& name)
{
    for (const std::string& picture : shots::take(name))
        std::cout << "  " << name << " placeholder: " << picture << "\n";
}

// The falling-notes game on the demo march, running as the only screen; null when it cannot start.
GameLayer* showMarch(stage::TestDriver& driver)
{
    GameLayer* game = GameLayer::create(shots::demoSong("march", "Toy March"));
    if (game != nullptr) {
        auto* scene = stage::Scene::create();
        scene->addChild(game);
        driver.runScene(scene);
    }
    return game;
}

class GameShots : public ::testing::TestWithParam<int> { };

TEST_P(GameShots, MidSongWithNotesFalling)
{
    const int language = GetParam();
    stage::TestDriver driver;
    shots::useBuildResources();
    GameManager::getInstance()->setLanguage(language);
    const std::string suffix = language != 0 ? "_en" : "";
    {
        midiport::VirtualInput keyboard("Shot Keyboard");
        GameLayer* game = showMarch(driver);
        ASSERT_NE(game, nullptr);
        driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
        driver.advanceFrames(1);
        struct Key {
            std::int64_t time;
            bool down;
            int pitch;
        };
        std::vector<Key> keys;
        int index = 0;
        for (const auto& note : game->waitingNotes()) {
            if (index++ == 3)  // the fourth note goes unplayed: missed
                continue;
            keys.push_back({note->getStartTick(), true, note->getPitch()});
            keys.push_back({note->getEndTick() - 1, false, note->getPitch()});
        }
        std::stable_sort(keys.begin(), keys.end(),
                         [](const Key& a, const Key& b) { return a.time < b.time; });
        std::size_t next = 0;
        for (int frame = 0; game->now() < 4'300'000; ++frame) {
            ASSERT_LT(frame, 60 * 60) << "the song did not run";
            const std::int64_t now = game->now() + 16666;
            for (; next < keys.size() && keys[next].time <= now; ++next) {
                keyboard.inject({static_cast<std::uint8_t>(keys[next].down ? 0x90 : 0x80),
                                 static_cast<std::uint8_t>(keys[next].pitch),
                                 static_cast<std::uint8_t>(keys[next].down ? 90 : 0)},
                                0);
            }
            keyboard.flush();
            driver.advanceFrames(1);
        }
        take("game/falling_notes" + suffix);
        driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
        driver.advanceFrames(1);
        take("game/falling_notes_paused" + suffix);
    }
    driver.runScene(stage::Scene::create());
    GameManager::getInstance()->setLanguage(0);
}

INSTANTIATE_TEST_SUITE_P(Languages, GameShots, ::testing::Values(0, 1));

// The first long note pressed on time and held: its flash at the key line and the sparks over
// the key, a few frames apart.
TEST(GameShots, HitOfALongNoteFrameByFrame)
{
    stage::TestDriver driver;
    shots::useBuildResources();
    {
        midiport::VirtualInput keyboard("Shot Keyboard");
        GameLayer* game = showMarch(driver);
        ASSERT_NE(game, nullptr);
        const auto isLong = [](const auto& note) { return note->isLong(); };
        const auto longNote = std::find_if(game->waitingNotes().begin(), game->waitingNotes().end(), isLong);
        ASSERT_NE(longNote, game->waitingNotes().end());
        const std::int64_t start = (*longNote)->getStartTick();
        const auto pitch = static_cast<std::uint8_t>((*longNote)->getPitch());
        driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
        for (int frame = 0; game->now() + 16666 < start; ++frame) {
            ASSERT_LT(frame, 60 * 60) << "the song did not reach its first long note";
            driver.advanceFrames(1);
        }
        keyboard.inject({0x90, pitch, 90}, 0);
        keyboard.flush();
        int frame = 0;
        for (const int shot : {1, 8, 18, 30}) {
            driver.advanceFrames(shot - frame);
            frame = shot;
            take("game/hit_frame" + std::to_string(shot));
        }
    }
    driver.runScene(stage::Scene::create());
}

}  // namespace
