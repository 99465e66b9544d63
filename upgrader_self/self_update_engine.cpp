/*
 * Adapts the shared update engine for the install-only program: its options get their own program
 * word and no offer wait, step installs edition by edition until none remain, and control then
 * returns to KV_Upgrader unless an install reached the target version.
 */
#include "upgrader_self/self_update_engine.h"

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

UpdateEngine::Stage SelfUpdateEngine::step()
{
    if (!versions_->buildUpdateList(VersionManager::Waiting::Every)) {
        reportStateNotWritten();
        return Stage::End;
    }
    collectPackages();
    if (!packages_.empty()) {
        return Stage::OfferInstall;
    }
    // The front edition yielded no packages, so it is dropped; the next one opens until the list
    // is empty.
    editions_.erase(editions_.begin());
    if (!editions_.empty()) {
        return Stage::OpenNextEdition;
    }
    startUpdater();
    return Stage::End;
}

UpdateEngine::Stage SelfUpdateEngine::afterInstall()
{
    if (versions_->installedVersion() == versions_->targetVersion()) {
        return Stage::ReportSuccess;
    }
    startUpdater();
    return Stage::End;
}

void SelfUpdateEngine::startUpdater()
{
    startProgram("KV_Upgrader.exe", {argument_});
}

int runSelfUpdateEngine(const std::string& argument, UpdateEngineOptions options)
{
    SelfUpdateEngine engine(std::move(options));
    return engine.run(argument);
}
