#include "upgrader_self/self_update_engine.h"

#include "platform/os/log.h"

namespace {

UpdateEngineOptions selfOptions(UpdateEngineOptions options)
{
    options.programWord = "KV_UpgraderSelf";
    options.installOfferWait = std::chrono::milliseconds(0);
    return options;
}

}  // namespace

SelfUpdateEngine::SelfUpdateEngine(UpdateEngineOptions options)
    : UpdateEngine(selfOptions(std::move(options)))
{
}

bool SelfUpdateEngine::step()
{
    mVersions->buildUpdateList(VersionManager::Waiting::Every);
    if (!scanPackages()) {
        return offerInstall();
    }
    mEditions.erase(mEditions.begin());
    if (mEditions.empty()) {
        startUpdater();
    } else {
        openEdition();
    }
    return true;
}

bool SelfUpdateEngine::scanPackages()
{
    collectPackages();
    return mPackages.empty();
}

bool SelfUpdateEngine::finishInstall()
{
    if (mVersions->installedVersion() == mVersions->targetVersion()) {
        return reportUpdateSuccess();
    }
    startUpdater();
    return true;
}

void SelfUpdateEngine::startUpdater()
{
    if (!mOptions.startProgram(mInstallFolder + "KV_Upgrader.exe", {mArgument}, mInstallFolder)) {
        os::logLine("install-only engine: KV_Upgrader.exe could not be started");
    }
}

int runSelfUpdateEngine(const std::string& argument, UpdateEngineOptions options)
{
    SelfUpdateEngine engine(std::move(options));
    return runEngine(engine, argument);
}
