// Every installed layout file builds a node tree and its timelines with the stage layer's own
// loader, without a single complaint in the log: a key or value the loader does not take would
// otherwise be skipped silently on a screen nobody has opened yet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/stage/cs_loader.h"
#include "platform/stage/log.h"
#include "tests/stage/stage_fixture.h"

namespace {

namespace fs = std::filesystem;

class LayoutLoading : public StageTest { };

TEST_F(LayoutLoading, EveryInstalledLayoutBuildsWithoutLogLines)
{
    std::vector<std::string> lines;
    const auto previous = stage::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    int files = 0;
    for (const char* top : {"res", "passport"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(KV_BUILD_DIR) / top)) {
            if (entry.path().extension() != ".csb") {
                continue;
            }
            ++files;
            const std::string path = entry.path().string();
            EXPECT_NE(stage::CSLoader::createNode(path), nullptr) << path;
            EXPECT_NE(stage::CSLoader::createTimeline(path), nullptr) << path;
        }
    }
    stage::setLogSink(previous);
    EXPECT_GT(files, 40);
    for (const auto& line : lines) {
        ADD_FAILURE() << line;
    }
}

}  // namespace
