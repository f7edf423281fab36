// The engine's binding of the broker library: loaded only by absolute path from a folder, every
// function looked up again after a reload, and no call from a thread other than the binding's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/broker/CBrokerDll.h"
#include "engine/tests/SimTestSupport.h"

namespace ove {
namespace {

namespace fs = std::filesystem;

TEST(BrokerBinding, LoadsOnlyByAbsolutePathFromItsFolder)
{
    test::EnsureQtApp();
    EXPECT_EQ(CBrokerDll::LibraryPath("/opt/ov"), fs::path("/opt/ov/libVexaAPI.so"));
    CBrokerDll dll;
    EXPECT_FALSE(dll.Load(""));     // never the loader's search path
    EXPECT_FALSE(dll.Load("bin"));  // nor a relative folder
    const fs::path empty = test::FreshFolder("binding-empty");
    EXPECT_FALSE(dll.Load(empty));
    EXPECT_FALSE(dll.IsLoaded());
    // Missing library: every call is skipped with its neutral result.
    EXPECT_EQ(dll.Request({}, "t0167", "demo0001"), -1);
    EXPECT_FALSE(dll.ReleaseRequestData(0));
    EXPECT_EQ(dll.GetCommMedia(), "");
    EXPECT_FALSE(dll.IsConnected());
    fs::remove_all(empty);
}

TEST(BrokerBinding, ResolvesAgainAfterAReloadAndRefusesOtherThreads)
{
    test::EnsureQtApp();
    const fs::path bin = std::getenv("OV_BIN_DIR");
    CBrokerDll dll;
    ASSERT_TRUE(dll.Load(bin));
    const std::string media = dll.GetCommMedia();
    EXPECT_FALSE(media.empty());
    EXPECT_FALSE(dll.IsConnected());
    // Not logged in: the library refuses the request with its own negative code.
    EXPECT_LT(dll.Request({}, "t0167", "demo0001"), 0);
    dll.Free();
    EXPECT_FALSE(dll.IsLoaded());
    EXPECT_EQ(dll.GetCommMedia(), "");
    ASSERT_TRUE(dll.LoadFromProgramFolder(bin));
    EXPECT_EQ(dll.GetCommMedia(), media);

    int fromOtherThread = 0;
    std::thread([&] { fromOtherThread = dll.Request({}, "t0167", "demo0001"); }).join();
    EXPECT_EQ(fromOtherThread, -1);
}

}  // namespace
}  // namespace ove
