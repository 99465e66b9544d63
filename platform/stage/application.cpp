/*
 * Keeps the most recently constructed Application in a file-level pointer, cleared only when that
 * object is destroyed; run() launches it, then enters the director's loop.
 */
#include "platform/stage/application.h"

#include "platform/stage/director.h"

namespace stage {
namespace {
Application* current = nullptr;
}  // namespace

Application* Application::getInstance()
{
    return current;
}

Application::Application()
{
    current = this;
}

Application::~Application()
{
    if (current == this)
        current = nullptr;
}

int Application::run()
{
    if (!applicationDidFinishLaunching())
        return 1;
    return Director::getInstance()->mainLoop();
}

}  // namespace stage
