/*
 * Shows a message box: the title and message are always logged, then passed on when a view with a
 * back end exists.
 */
#include "platform/stage/message_box.h"

#include "platform/stage/director.h"
#include "platform/stage/log.h"

namespace stage {

void MessageBox(const std::string& message, const std::string& title)
{
    log("%s: %s", title.c_str(), message.c_str());
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view && view->getBackend())
        view->getBackend()->showMessageBox(title, message);
}

}  // namespace stage
