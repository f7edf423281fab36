// Started without OpenSSL's legacy provider (OPENSSL_MODULES points at an empty place): the
// library must refuse to open a channel and say why.
#include "securechannel/CyphaneS.h"

#include <gtest/gtest.h>

TEST(SelfTest, WithoutSeedNoContextAndAClearMessage)
{
    testing::internal::CaptureStderr();
    CyphaneCtx* ctx = CY_New_Cyphane_Ctx();
    CyphaneCtx* again = CY_New_Cyphane_Ctx();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(again, nullptr);
    EXPECT_NE(err.find("SEED"), std::string::npos) << err;
    EXPECT_NE(err.find("legacy"), std::string::npos) << err;
    EXPECT_EQ(err.find("CyphaneS"), err.rfind("CyphaneS")) << "said once: " << err;
}
