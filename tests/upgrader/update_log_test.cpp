/*
 * Checks the text of one update-log line, and that appending to UpdateRecord.dll keeps the text
 * already there. It also checks that appending into a folder that does not exist does not crash.
 */
#include "upgrader/update_log.h"

#include "tests/support/temp_folder/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(UpdateLog, FormatsTheLineWithLocalTime)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::time_t when = 1772892309;  // 2026-03-07 14:05:09 UTC
    EXPECT_EQ(
        formatUpdateLogLine(when, "KV_Upgrader", "1.0.1", "1.0.2", "StartDownload"),
        "2026/03/07 14:05:09     KV_Upgrader   localVersion:1.0.1   UpdateVersion:1.0.2   StartDownload\n");
    // An empty local version still prints its label, followed at once by the separator spaces.
    EXPECT_EQ(
        formatUpdateLogLine(when, "KV_Upgrader", "", "1.0.0", "error = no network"),
        "2026/03/07 14:05:09     KV_Upgrader   localVersion:   UpdateVersion:1.0.0   error = no network\n");
}

TEST(UpdateLog, AppendsAndKeepsEarlierLines)
{
    const TempFolder folder;
    folder.write("UpdateRecord.dll", "earlier\n");
    appendUpdateLog(folder.path(), "KV_Upgrader", "1.0.1", "1.0.2", "StartInstall");
    appendUpdateLog(folder.path(), "KV_UpgraderSelf", "1.0.2", "1.0.2", "EndInstall");
    const std::string log = folder.read("UpdateRecord.dll");
    // rfind at position 0 succeeds only when the file still begins with the earlier line.
    EXPECT_EQ(log.rfind("earlier\n", 0), 0U);
    EXPECT_NE(log.find("   KV_Upgrader   localVersion:1.0.1   UpdateVersion:1.0.2   StartInstall\n"),
              std::string::npos);
    EXPECT_NE(log.find("   KV_UpgraderSelf   localVersion:1.0.2   UpdateVersion:1.0.2   EndInstall\n"),
              std::string::npos);

    appendUpdateLog(folder.path() + "missing/", "KV_Upgrader", "", "1.0.0", "skipped");  // no crash, no file
}
