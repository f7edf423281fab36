// The main() of the test programs that show no windows.
#include <gtest/gtest.h>

#include "platform/testing/main/TestFiles.h"
#include "platform/testing/main/ThreadsAtExit.h"

int main(int argc, char** argv)
{
    ovp::test::WaitAtExitForQtsThreadsToLeave();
    ::testing::InitGoogleTest(&argc, argv);
    if (const int done = ovp::test::ApplyTestFileOptions(argc, argv); done >= 0)
        return done;
    return RUN_ALL_TESTS();
}
