// The launcher's application: a 700x529 window titled "KV_Launcher" showing the update screen.
#pragma once

#include "platform/stage/application.h"

class AppDelegate : public stage::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
