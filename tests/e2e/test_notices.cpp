// The service's notices with the real programs: once the real OVE1 has logged in, OV2 asks ovsim's
// relay server for the notice and shows the member's notice in the notice popup; a notice the
// relay pushes later shows too, as plain text.
#include <gtest/gtest.h>

#include "tests/e2e/LoggedInChain.h"

namespace {

using namespace e2e;

TEST_F(LoggedInChain, TheLoginNoticeAndALaterOneShowInTheNoticePopup)
{
    auto ov2 = StartOv2();
    ASSERT_TRUE(WaitUiKind(4000, 1, 90s)) << ov2->Log();
    ASSERT_TRUE(ov2->WaitSaid("notice shown: [공지] 오르반트레이더 모의 서비스 안내", 30s)) << ov2->Log();
    EXPECT_EQ(ov2->Count("notice shown: "), 1u) << ov2->Log();

    ASSERT_GE(relay->Push(kMember, "<PKT><GBN>4000</GBN><MSG>{\\rtf1 점검 안내}</MSG></PKT>"), 1);
    EXPECT_TRUE(ov2->WaitSaid("notice shown: {\\rtf1 점검 안내}", 30s)) << ov2->Log();
}

}  // namespace
