// ctest runs one test a process and needs to tell a test that skipped itself from one that
// passed. GoogleTest's "[  SKIPPED ]" line cannot tell: it also appears when a suite's set-up
// fails and its tests are skipped for that. This main prints its own marker only when nothing
// failed and every test it ran skipped itself.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (failed == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count()) {
        std::printf("KV_EVERY_TEST_SKIPPED\n");
    }
    return failed;
}
