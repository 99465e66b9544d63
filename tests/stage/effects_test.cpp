// Particle systems and armatures read from our own files, run on the manual clock and drawn.
#include <gtest/gtest.h>

#include <fstream>

#include "drawing_fixture.h"
#include "platform/stage/armature.h"
#include "platform/stage/log.h"
#include "platform/stage/particle_system.h"
#include "platform/stage/sprite.h"
#include "platform/stage/sprite_frame_cache.h"
#include "stage_fixture.h"

using namespace stage;

namespace {

// Opaque colours. Empty parts of the rendered frame read as kBlack in these tests.
const Color4B kBlack{0, 0, 0, 255};
const Color4B kRed{255, 0, 0, 255};
const Color4B kGreen{0, 255, 0, 255};
const Color4B kBlue{0, 0, 255, 255};
const Color4B kWhite{255, 255, 255, 255};

class EffectsTest : public DrawingTest {
protected:
    // Steps the director by fixed amounts without drawing; render() is a separate call.
    void tick(int frames, float dt = 1.0f / 60)
    {
        for (int frame = 0; frame < frames; ++frame)
            director->tick(dt);
    }
    std::string writeText(const std::string& name, const std::string& text) const
    {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
    // A column of red particles rising from its place at 50 points a second for one second.
    std::string risingRedParticles(const std::string& name, const std::string& extra)
    {
        writePicture("dot.png", 4, 4, kWhite, kWhite);
        return writeText(name,
                         R"({"texture": "dot.png", "maxParticles": 100, "emissionRate": 60, "life": [1, 0],
        "angle": [90, 0], "speed": [50, 0], "startSize": [6, 0], "endSize": [6, 0],
        "startColor": [1, 0, 0, 1], "endColor": [1, 0, 0, 1])" +
                             extra + "}");
    }
};

TEST_F(StageTest, ParticleSystemRunsForItsDurationAndRestartsOnReset)
{
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    ParticleSystemQuad* endless = ParticleSystemQuad::create("res/animation/none.plist");
    ASSERT_NE(endless, nullptr);
    ParticleSystemQuad* burst = ParticleSystemQuad::create("res/animation/none.plist");
    // 42 ticked frames are enough for the 0.5 s burst and the 0.1 s system to finish, while
    // endless, with no duration set, keeps going.
    burst->setDuration(0.5f);
    ParticleSystemQuad* once = ParticleSystemQuad::create("res/animation/none.plist");
    once->setDuration(0.1f);
    once->setAutoRemoveOnFinish(true);
    scene->addChild(endless);
    scene->addChild(burst);
    scene->addChild(once);
    tickFrames(2);
    EXPECT_TRUE(burst->isActive());

    tickFrames(40);
    EXPECT_TRUE(endless->isActive());
    EXPECT_FALSE(burst->isActive());
    EXPECT_EQ(scene->getChildrenCount(), 2u);  // the auto-removed one is gone

    burst->resetSystem();
    EXPECT_TRUE(burst->isActive());
    // Each resetSystem raises the count by one and makes the system active again.
    EXPECT_EQ(burst->getResetCount(), 1);
    endless->stopSystem();
    EXPECT_FALSE(endless->isActive());
}

TEST_F(EffectsTest, ParticlesRiseFromTheSystemAndDieAfterTheyStop)
{
    ParticleSystemQuad* system = ParticleSystemQuad::create(risingRedParticles("rise.plist", ""));
    ASSERT_NE(system, nullptr);
    system->setPosition(100, 20);
    scene->addChild(system);
    tick(30);  // half a second: particles from y 20 up to about 45
    // At 60 a second, 30 frames emit about 30 particles, none of them old enough to die yet.
    EXPECT_GT(system->getParticleCount(), 20u);
    render();
    EXPECT_GT(pixelAt(100, 30).r, 200);
    EXPECT_GT(pixelAt(100, 42).r, 200);
    // Particles are 6 points wide and centred on x 100, so x 110 stays clear; y 60 is above the
    // highest particle, at about 45.
    EXPECT_TRUE(isNear(pixelAt(100, 60), kBlack));
    EXPECT_TRUE(isNear(pixelAt(110, 30), kBlack));

    system->stopSystem();
    // 62 frames, just over a second, lets the last particles emitted before the stop outlive their
    // one-second life.
    tick(62);
    EXPECT_EQ(system->getParticleCount(), 0u);
    render();
    EXPECT_TRUE(isNear(pixelAt(100, 30), kBlack));
    system->resetSystem();
    // resetSystem starts emitting again after a stop.
    tick(10);
    EXPECT_GT(system->getParticleCount(), 5u);
}

TEST_F(EffectsTest, AdditiveParticlesLightUpWhatIsBehindAndFreeParticlesStayWhereTheyWereEmitted)
{
    // A blue backdrop filling the whole 200x100 window, anchored at its corner.
    Sprite* blue = Sprite::create(writePicture("blue.png", 200, 100, kBlue, kBlue));
    blue->setAnchorPoint(Vec2::ZERO);
    scene->addChild(blue);
    ParticleSystemQuad* glow =
        ParticleSystemQuad::create(risingRedParticles("glow.plist", R"(, "blend": "add")"));
    ParticleSystemQuad* plain =
        ParticleSystemQuad::create(risingRedParticles("plain.plist", R"(, "positionType": "grouped")"));
    glow->setPosition(50, 20);
    plain->setPosition(150, 20);
    scene->addChild(glow);
    scene->addChild(plain);
    tick(30);
    // Moving the systems: the free one's particles stay, the grouped one's go along.
    glow->setPosition(50, 70);
    plain->setPosition(150, 60);
    render();
    // Glow moved up by 50, but its free particles stay near y 20..45. At (50, 30) they are summed
    // with the blue behind, giving high red and high blue.
    const Color4B added = pixelAt(50, 30);
    EXPECT_GT(added.r, 200);
    EXPECT_GT(added.b, 200);
    // The grouped particles moved up 40 with their system: one that was at y 30 is now at 70, and
    // y 30 shows only the blue backdrop.
    EXPECT_TRUE(isNear(pixelAt(150, 70), kRed, 8));
    EXPECT_TRUE(isNear(pixelAt(150, 30), kBlue, 8));
}

TEST_F(EffectsTest, ParticleFilesWithFaultsGiveSystemsWithoutParticlesAndSayWhy)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"life": [0, 0]})", "\"life\" must be positive"},
        {R"({"startColor": [1, 2, 0, 1]})", "\"startColor\" must hold four values in 0..1"},
        {R"({"blend": "screen"})", "\"blend\" has no choice \"screen\""},
        {"[1, 2]", "must be one JSON object"},
    };
    std::vector<std::string> lines;
    // setLogSink returns the sink it replaces, which is put back after the loop so later tests log
    // normally.
    const auto previous = setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        lines.clear();
        // Every faulty file still yields a system; it just never emits, and the last logged line
        // names the fault.
        ParticleSystemQuad* system = ParticleSystemQuad::create(writeText("bad.plist", c.text));
        ASSERT_NE(system, nullptr);
        scene->addChild(system);
        tick(10);
        EXPECT_EQ(system->getParticleCount(), 0u);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.message), std::string::npos) << lines.back();
    }
    setLogSink(previous);
}

TEST_F(EffectsTest, ArmatureBonesFollowTheirKeyFramesAndFrameSequencesSwapPictures)
{
    writePicture("parts.png", 20, 10, kRed, kRed);
    // The right half of the sheet green: write it as two pictures side by side.
    std::vector<std::uint8_t> pixels;
    // The left ten columns are red and the right ten green, written RGBA row by row.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x)
            pixels.insert(pixels.end(),
                          {std::uint8_t(x < 10 ? 255 : 0), std::uint8_t(x < 10 ? 0 : 255), 0, 255});
    }
    RefPtr<Image> sheet = makeRef<Image>();
    ASSERT_TRUE(sheet->initWithRawData(std::move(pixels), 20, 10));
    ASSERT_TRUE(sheet->saveToFile((folder / "Cat0.png").string(), true));
    // Two 10x10 frames cut from the sheet by pixel rectangle.
    writeText("Cat0.plist",
              R"({"texture": "Cat0.png", "frames": {"red.png": {"x": 0, "y": 0, "width": 10, "height": 10},
                                                              "green.png": {"x": 10, "y": 0, "width": 10, "height": 10}}})");
    // The paw sits 30 points right of the body and is drawn above it. The walk lasts 10 frames at
    // 10 a second, moving the body from x 0 to 20 and showing the green frame on the paw from
    // frame 5.
    writeText("Cat.ExportJson", R"({"armature": "Cat", "frameRate": 10,
      "bones": [{"name": "body", "display": "red.png"},
                {"name": "paw", "parent": "body", "display": "red.png", "x": 30, "z": 1}],
      "animations": [{"name": "walk", "duration": 10, "loop": true, "tracks": {
          "body": [{"frame": 0, "x": 0}, {"frame": 10, "x": 20}],
          "paw": [{"frame": 5, "display": "green.png"}]}}]})");
    ArmatureDataManager::getInstance()->addArmatureFileInfo((folder / "Cat0.png").string(),
                                                            (folder / "Cat0.plist").string(),
                                                            (folder / "Cat.ExportJson").string());
    Armature* cat = Armature::create("Cat");
    ASSERT_NE(cat, nullptr);
    ASSERT_TRUE(cat->hasArmatureData());
    cat->setPosition(50, 50);
    scene->addChild(cat);
    cat->getAnimation()->playWithIndex(0);
    EXPECT_EQ(cat->getAnimation()->getCurrentMovementID(), "walk");
    render();
    // At frame 0 the body covers about 45..55 and the paw about 75..85, leaving x 62 empty.
    EXPECT_TRUE(isNear(pixelAt(50, 50), kRed));
    EXPECT_TRUE(isNear(pixelAt(80, 50), kRed));
    EXPECT_TRUE(isNear(pixelAt(62, 50), kBlack));

    tick(6, 0.1f);  // frame 6: the body 12 points along, the paw green
    render();
    // The body is now at 62 (50 + 12) and the paw at 92 (62 + 30), so x 50 lies outside both.
    EXPECT_TRUE(isNear(pixelAt(62, 50), kRed));
    EXPECT_TRUE(isNear(pixelAt(92, 50), kGreen));
    EXPECT_TRUE(isNear(pixelAt(50, 50), kBlack));

    tick(5, 0.1f);  // past the end: the walk starts again
    EXPECT_TRUE(cat->getAnimation()->isPlaying());
    // Eleven ticks of 0.1 s reach frame 11, one past the end of the 10-frame walk, so the loop has
    // wrapped back to near its start.
    EXPECT_LT(cat->getAnimation()->getCurrentFrame(), 2);

    // An unknown name still gives an armature, just one without data.
    Armature* unknown = Armature::create("Dog");
    ASSERT_NE(unknown, nullptr);
    EXPECT_FALSE(unknown->hasArmatureData());
    // Both caches are singletons; clearing them keeps Cat's data out of later tests.
    ArmatureDataManager::destroyInstance();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
}

}  // namespace
