// An X server of a test's own (Xvfb, 800x600 unless asked) for the length of one test. Xvfb picks a free
// display number itself, so test runs beside each other never share a server; DISPLAY names
// it while the object lives and is put back afterwards.
//   PrivateXServer server;
//   if (!server.isInstalled()) GTEST_SKIP() << "Xvfb is not installed";
//   ASSERT_TRUE(server.isRunning());
#pragma once

#include <sys/types.h>

#include <string>

class PrivateXServer {
public:
    // screen: Xvfb's "WIDTHxHEIGHTxDEPTH".
    explicit PrivateXServer(const std::string& screen = "800x600x24");
    ~PrivateXServer();  // ends Xvfb, waiting for it with a limit
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool isInstalled() const { return installed_; }
    bool isRunning() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":<number>"

private:
    bool installed_ = false;
    pid_t pid_ = -1;
    std::string display_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};
