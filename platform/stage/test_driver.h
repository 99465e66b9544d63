// The test driver of screen tests: a fresh director with a headless window, then the user's
// hands on the manual clock: find a node by path, tap it, press keys, type text, advance
// frames, and print the visible tree. Make one per test; it resets the director when done.
#pragma once

#include <string>
#include <vector>

#include "platform/stage/event.h"
#include "platform/stage/geometry.h"
#include "platform/stage/log.h"

namespace stage {

class Director;
class Node;
class Scene;

class TestDriver {
public:
    // A 1920x1080 window with that design resolution, shown whole; log lines are collected.
    explicit TestDriver(const Size& designSize = Size(1920, 1080));
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    // Scene
    // Runs (or replaces with) scene and advances one frame so that it is the running scene.
    void runScene(Scene* scene);
    Scene* getRunningScene() const;

    // Finding. path: names separated by "/", searched from the running scene; each part is a
    // child's name or, failing that, a name anywhere below ("Panel/notebook/login").
    Node* find(const std::string& path) const;
    // The node's centre in world points.
    static Vec2 centreOf(const Node* node);

    // Hands. Each returns false (and does nothing) when the path finds no node.
    bool tap(const std::string& path);  // touch began and ended at the node's centre
    bool tap(const Node* node);
    void tapAt(const Vec2& point);
    // Touch began at the node's centre, moved by offset in steps, ended there.
    bool drag(const std::string& path, const Vec2& offset, int steps = 4);
    // Left mouse button down and up at the node's centre (also touch 0, as a real click is).
    bool click(const std::string& path);
    bool scroll(const std::string& path, float scrollY);
    void pressKey(EventKeyboard::KeyCode code);  // pressed, then released
    void keyDown(EventKeyboard::KeyCode code);
    void keyUp(EventKeyboard::KeyCode code);
    void typeText(const std::string& text);

    // Time
    void advanceFrames(int frames, float dt = 1.0f / 60);
    // Whole frames of 1/60 s, rounded to the nearest frame.
    void advanceSeconds(double seconds);

    // Looking
    // One line per visible node, indented two spaces per level, with getDescription() and
    // " (transparent)" when its displayed opacity is 0.
    std::string visibleTree() const;
    static std::string visibleTree(const Node* root);
    const std::vector<std::string>& logLines() const { return logLines_; }
    void clearLog() { logLines_.clear(); }

private:
    Director* director_;
    std::vector<std::string> logLines_;
    LogSink previousSink_;
};

}  // namespace stage
