// Frames a second of the software renderer: 1000 static and 300 moving 64x64 sprites with
// transparent edges on a 1920x1080 frame.
#include <algorithm>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/stage/director.h"
#include "platform/stage/image.h"
#include "platform/stage/renderer.h"
#include "platform/stage/scene.h"
#include "platform/stage/sprite.h"
#include "platform/stage/texture2d.h"

namespace {

using namespace stage;

// A round blob: opaque inside, transparent corners, a soft rim.
RefPtr<Texture2D> makeBlob(int side)
{
    // The colour ramps with position, x * 4 and y * 4, reaching 252 at the far edge of a 64-pixel
    // blob. Blue is fixed at 200.
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Distance from the centre, scaled so the inscribed circle's edge is 1. Alpha is (1 -
            // d) * 4, clamped, so the blob is opaque within three quarters of the radius. For
            // example, d = 0.875 gives 127, and the corners are fully transparent.
            const float distance = std::hypot(float(x) - side / 2.0f, float(y) - side / 2.0f) / (side / 2.0f);
            const auto alpha = std::uint8_t(std::clamp((1.0f - distance) * 4.0f, 0.0f, 1.0f) * 255.0f);
            pixels.insert(pixels.end(), {std::uint8_t(x * 4), std::uint8_t(y * 4), 200, alpha});
        }
    }
    RefPtr<Image> image = makeRef<Image>();
    image->initWithRawData(std::move(pixels), side, side);
    RefPtr<Texture2D> texture = makeRef<Texture2D>();
    texture->initWithImage(image.get());
    return texture;
}

void BM_RenderMovingAndStaticSprites(benchmark::State& state)
{
    Director* director = Director::getInstance();
    director->reset();
    director->setOpenGLView(GLView::createWithRect("bench", Rect(0, 0, 1920, 1080), 1.0f, "headless"));
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Texture2D> blob = makeBlob(64);
    for (int index = 0; index < 1000; ++index) {
        Sprite* sprite = Sprite::createWithTexture(blob.get());
        // The 1000 static sprites are scattered by index * 37 % 1920 and index * 53 % 1080 and
        // never move.
        sprite->setPosition(float(index * 37 % 1920), float(index * 53 % 1080));
        scene->addChild(sprite);
    }
    std::vector<Sprite*> moving;
    for (int index = 0; index < 300; ++index) {
        Sprite* sprite = Sprite::createWithTexture(blob.get());
        sprite->setColor(Color3B{255, 200, 120});
        // Moving sprites are drawn at z 1, above the static ones. They are tinted through
        // setColor.
        scene->addChild(sprite, 1);
        moving.push_back(sprite);
    }
    float time = 0;
    for (auto _ : state) {
        time += 1.0f / 60;
        for (std::size_t index = 0; index < moving.size(); ++index) {
            const float phase = time + float(index) * 0.1f;
            // Each sprite traces a looping curve around the frame's centre, 800 wide and 450 high.
            // Its phase is offset by index * 0.1 so the sprites spread out.
            moving[index]->setPosition(960 + 800 * std::sin(phase * 0.7f),
                                       540 + 450 * std::cos(phase * 1.1f));
            moving[index]->setRotation(float(index % 4) * 15 * phase);  // a quarter of them stay upright
        }
        // The position updates above are inside the timed loop too, so each iteration costs one
        // frame of updates plus one render.
        const Canvas& frame = director->getRenderer().renderScene(scene.get(), Size(1920, 1080));
        benchmark::DoNotOptimize(frame.getPixels());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    director->reset();
}
BENCHMARK(BM_RenderMovingAndStaticSprites)->Unit(benchmark::kMillisecond);

}  // namespace
