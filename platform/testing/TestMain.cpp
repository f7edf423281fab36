// The one main() of the tests that show windows: the offscreen QApplication first, then every
// test; a resource that a window asks for and the table lacks fails the test that asked.
#include <gtest/gtest.h>

#include "platform/resources/ResourceTable.h"
#include "platform/testing/OffscreenWindow.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ovp::test::OffscreenApp();
    ovp::ResourceTable::SetMissingHandler([](const std::string& what) { ADD_FAILURE() << what; });
    return RUN_ALL_TESTS();
}
