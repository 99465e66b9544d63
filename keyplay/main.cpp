// KV_Keyplay: runs the game when the update chain started it with "UpdateSuccess"; otherwise
// hands over to the launcher and ends.
#include "keyplay/app_delegate.h"
#include "keyplay/program_start.h"
#include "keyplay/screen_registration.h"
#include "platform/os/memory_policy.h"
#include "platform/os/program_path.h"

int main(int argc, char** argv)
{
    os::keepFreedMemoryForReuse();
    return startKeyplay(os::firstArgument(argc, argv), os::installFolder(), [] {
        registerGameScreens(screenMakers());
        AppDelegate app;
        return app.run();
    });
}
