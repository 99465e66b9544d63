// Cost of one headless frame and of one touch on screens of growing size.
#include <benchmark/benchmark.h>

#include "platform/stage/actions.h"
#include "platform/stage/event_dispatcher.h"
#include "platform/stage/input.h"
#include "platform/stage/layer.h"
#include "platform/stage/scene.h"
#include "platform/stage/test_driver.h"

namespace {

using namespace stage;

// n nodes under one layer, each with a 0.1 s timer and a looping fade, and a touch listener
// that declines every touch.
Scene* buildScreen(int nodes)
{
    Scene* scene = Scene::create();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    for (int index = 0; index < nodes; ++index) {
        Node* node = Node::create();
        node->setContentSize(Size(10, 10));
        layer->addChild(node, index % 7);
        node->schedule([](float) {}, 0.1f, "tick");
        node->runAction(
            RepeatForever::create(Sequence::create({FadeOut::create(0.5f), FadeIn::create(0.5f)})));
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [](Touch*, Event*) { return false; };
        node->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    }
    return scene;
}

void BM_Frame(benchmark::State& state)
{
    TestDriver driver;
    driver.runScene(buildScreen(int(state.range(0))));
    for (auto _ : state)
        driver.advanceFrames(1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Frame)->Arg(100)->Arg(1000)->Arg(5000);

void BM_Tap(benchmark::State& state)
{
    TestDriver driver;
    driver.runScene(buildScreen(int(state.range(0))));
    for (auto _ : state)
        driver.tapAt(Vec2(5, 5));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Tap)->Arg(100)->Arg(1000)->Arg(5000);

}  // namespace
