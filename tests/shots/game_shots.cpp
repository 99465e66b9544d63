// The falling-notes game mid-song: notes of both hands falling into their lanes, some keys lit,
// the score and the time running; and its pause panel.
#include <gtest/gtest.h>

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
void take(const std::string& name) {
    for (const std::string& picture : shots::take(name)) std::cout << "  " << name << " placeholder: " << picture << "\n";
}

class GameShots : public ::testing::TestWithParam<int> {};

TEST_P(GameShots, MidSongWithNotesFalling) {
    const int language = GetParam();
    stage::TestDriver driver;
    shots::useBuildResources();
    GameManager::getInstance()->setLanguage(language);
    const std::string suffix = language != 0 ? "_en" : "";
    {
        GameLayer* game = GameLayer::create(shots::demoSong("march", "Toy March"));
        ASSERT_NE(game, nullptr);
        auto* scene = stage::Scene::create();
        scene->addChild(game);
        driver.runScene(scene);
        driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
        driver.advanceSeconds(4.3);  // a few notes played by nobody: missed, the rest falling
        take("game/falling_notes" + suffix);
        driver.pressKey(stage::EventKeyboard::KeyCode::KEY_ENTER);
        driver.advanceFrames(1);
        take("game/falling_notes_paused" + suffix);
    }
    driver.runScene(stage::Scene::create());
    GameManager::getInstance()->setLanguage(0);
}

INSTANTIATE_TEST_SUITE_P(Languages, GameShots, ::testing::Values(0, 1));

}  // namespace
