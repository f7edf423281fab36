// The one main() of the tests that show windows: the offscreen QApplication first (ended with
// the program, so what it holds is freed before the leak check), then every test; a resource that
// a window asks for and the table lacks fails the test that asked.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/resources/ResourceTable.h"
#include "platform/testing/main/TestFiles.h"
#include "platform/testing/main/ThreadsAtExit.h"

int main(int argc, char** argv)
{
    ovp::test::WaitAtExitForQtsThreadsToLeave();
    ::testing::InitGoogleTest(&argc, argv);
    if (const int done = ovp::test::ApplyTestFileOptions(argc, argv); done >= 0)
        return done;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ovp::ResourceTable::SetMissingHandler([](const std::string& what) { ADD_FAILURE() << what; });
    const int result = RUN_ALL_TESTS();
    ovp::ResourceTable::SetMissingHandler(nullptr);
    return result;
}
