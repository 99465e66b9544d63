/*
 * Drives screen tests against the shared Director. The constructor resets it, installs a headless
 * view and routes log lines into logLines_, and the destructor resets it again and puts the
 * earlier log sink back. Gestures find a node by path in the running scene, take its centre in
 * world coordinates and feed touch, mouse or key events through the input functions. Time only
 * moves through advanceFrames, which ticks the director with a fixed step. Drivers alive at the
 * same time must end in reverse order of creation for each saved log sink to be restored
 * correctly.
 */
#include "platform/stage/test_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/stage/director.h"
#include "platform/stage/gl_view.h"
#include "platform/stage/input.h"
#include "platform/stage/node.h"
#include "platform/stage/scene.h"

namespace stage {
namespace {

// Every gesture uses this id, so a tap or drag always begins and ends its own touch.
constexpr int kDriverTouchId = 1;

void printVisible(const Node* node, int depth, std::string& text)
{
    // A hidden node hides its whole subtree; a transparent one is still listed along with its
    // children.
    if (!node->isVisible())
        return;
    // Depth 2 indents four spaces.
    text.append(std::size_t(depth) * 2, ' ');
    text += node->getDescription();
    if (node->getDisplayedOpacity() == 0)
        text += " (transparent)";
    text += '\n';
    for (const Node* child : node->getChildren())
        printVisible(child, depth + 1, text);
}

}  // namespace

TestDriver::TestDriver(const Size& designSize)
    : director_(Director::getInstance())
{
    // The sink captures this, which is why the driver cannot be copied; the destructor restores
    // the sink returned here.
    previousSink_ = setLogSink([this](const std::string& line) { logLines_.push_back(line); });
    director_->reset();
    // When no view can be made, the director is left without one and the driver carries on.
    GLView* view = GLView::createWithRect("test", Rect(Vec2::ZERO, designSize), 1.0f, "headless");
    if (view) {
        view->setDesignResolutionSize(designSize.width, designSize.height, ResolutionPolicy::SHOW_ALL);
        director_->setOpenGLView(view);
    }
}

TestDriver::~TestDriver()
{
    director_->reset();
    setLogSink(previousSink_);
}

void TestDriver::runScene(Scene* scene)
{
    // runWithScene only starts the first scene; later ones go through replaceScene.
    if (director_->getRunningScene()) {
        director_->replaceScene(scene);
    } else {
        director_->runWithScene(scene);
    }
    advanceFrames(1);
}

Scene* TestDriver::getRunningScene() const
{
    return director_->getRunningScene();
}

Node* TestDriver::find(const std::string& path) const
{
    Scene* scene = director_->getRunningScene();
    return scene ? scene->findByPath(path) : nullptr;
}

Vec2 TestDriver::centreOf(const Node* node)
{
    const Size& size = node->getContentSize();
    // Half the content size is the centre in the node's own space, and convertToWorldSpace carries
    // it through the node and its parents.
    return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

bool TestDriver::tap(const std::string& path)
{
    return tap(find(path));
}

bool TestDriver::tap(const Node* node)
{
    if (!node)
        return false;
    tapAt(centreOf(node));
    return true;
}

void TestDriver::tapAt(const Vec2& point)
{
    input::touchBegan(kDriverTouchId, point);
    input::touchEnded(kDriverTouchId, point);
}

bool TestDriver::drag(const std::string& path, const Vec2& offset, int steps)
{
    const Node* node = find(path);
    if (!node)
        return false;
    const Vec2 start = centreOf(node);
    input::touchBegan(kDriverTouchId, start);
    // Example: steps 4 with offset (100, 0) moves to +25, +50, +75 and +100 before ending at +100;
    // steps of 0 or less move once, straight to the end.
    const int count = std::max(steps, 1);
    for (int step = 1; step <= count; ++step)
        input::touchMoved(kDriverTouchId, start + offset * (float(step) / float(count)));
    input::touchEnded(kDriverTouchId, start + offset);
    return true;
}

bool TestDriver::click(const std::string& path)
{
    const Node* node = find(path);
    if (!node)
        return false;
    const Vec2 point = centreOf(node);
    input::mouseDown(point, EventMouse::MouseButton::BUTTON_LEFT);
    input::mouseUp(point, EventMouse::MouseButton::BUTTON_LEFT);
    return true;
}

bool TestDriver::scroll(const std::string& path, float scrollY)
{
    const Node* node = find(path);
    if (!node)
        return false;
    input::mouseScroll(centreOf(node), 0, scrollY);
    return true;
}

void TestDriver::pressKey(EventKeyboard::KeyCode code)
{
    keyDown(code);
    keyUp(code);
}

void TestDriver::keyDown(EventKeyboard::KeyCode code)
{
    input::keyPressed(code);
}

void TestDriver::keyUp(EventKeyboard::KeyCode code)
{
    input::keyReleased(code);
}

void TestDriver::typeText(const std::string& text)
{
    input::textInput(text);
}

void TestDriver::advanceFrames(int frames, float dt)
{
    // A count of zero or less ticks nothing.
    for (int frame = 0; frame < frames; ++frame)
        director_->tick(dt);
}

void TestDriver::advanceSeconds(double seconds)
{
    // Example: 0.5 s rounds to 30 frames, 0.01 s to 1 (0.6), and 0.008 s to 0 (0.48), which ticks
    // nothing.
    advanceFrames(int(std::lround(seconds * 60)));
}

std::string TestDriver::visibleTree() const
{
    Scene* scene = director_->getRunningScene();
    // Empty text when no scene is running.
    return scene ? visibleTree(scene) : "";
}

std::string TestDriver::visibleTree(const Node* root)
{
    std::string text;
    if (root)
        printVisible(root, 0, text);
    return text;
}

}  // namespace stage
