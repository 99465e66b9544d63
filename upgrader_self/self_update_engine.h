// SelfUpdateEngine: the install-only engine KV_UpgraderSelf.exe. KV_Upgrader hands over to it
// when a package replaces KV_Upgrader itself; it installs the packages that are downloaded and
// verified, never downloads, and then starts KV_Upgrader again or, at the target version, has
// the launcher start the main program.
#pragma once

#include "upgrader/update_engine.h"

class SelfUpdateEngine : public UpdateEngine {
public:
    // The log's program word becomes "KV_UpgraderSelf"; the install offer's reply is read at once.
    explicit SelfUpdateEngine(UpdateEngineOptions options);

private:
    // Every listed version counts as waiting; with no package left the edition is done and
    // KV_Upgrader starts, otherwise the install is offered.
    Stage step() override;
    // At the target version the success is reported, otherwise KV_Upgrader starts.
    Stage afterInstall() override;
    bool logsNetworkFailures() const override { return false; }

    // Starts install folder + "KV_Upgrader.exe" with the engine argument.
    void startUpdater();
};

// The install-only engine's entry after the argument is built. Returns the exit code.
int runSelfUpdateEngine(const std::string& argument, UpdateEngineOptions options);
