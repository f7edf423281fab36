/*
 * Ties the numeric ids of the program's bitmaps to their picture files, in one table shared by its
 * callers. The table is built on the first call and only read afterwards.
 */
#include "ui/app/AppResources.h"

namespace ovui {

const ovp::ResourceTable& AppResources()
{
    using K = ovp::ResourceKind;
    // A function-local static is built once, at the first call, even if two threads arrive
    // together. Each file name ends in the number of its id: kBand is 311 and names band-311.png.
    // An id changed in the header therefore needs its row and its file checked too. The number is
    // also what tells the two consent pictures apart: consent-399.png is the unticked one,
    // consent-412.png the ticked one.
    static const ovp::ResourceTable table("ov2", {
                                                     {res::kBand, K::Bitmap, "band-311.png"},
                                                     {res::kExit, K::Bitmap, "exit-312.png"},
                                                     {res::kMax, K::Bitmap, "max-313.png"},
                                                     {res::kMin, K::Bitmap, "min-314.png"},
                                                     {res::kRestore, K::Bitmap, "restore-315.png"},
                                                     {res::kLeft, K::Bitmap, "left-316.png"},
                                                     {res::kRight, K::Bitmap, "right-317.png"},
                                                     {res::kGuide, K::Bitmap, "guide-318.png"},
                                                     {res::kSettings, K::Bitmap, "config-319.png"},
                                                     {res::kCalendar, K::Bitmap, "calendar-320.png"},
                                                     {res::kOChart, K::Bitmap, "ochart-321.png"},
                                                     {res::kFeatured, K::Bitmap, "featured-324.png"},
                                                     {res::kCloseSearch, K::Bitmap, "closesearch-325.png"},
                                                     {res::kMenu, K::Bitmap, "menu-337.png"},
                                                     {res::kRemote, K::Bitmap, "remote-348.png"},
                                                     {res::kGrip, K::Bitmap, "grip-349.png"},
                                                     {res::kBrokerMark, K::Bitmap, "broker-365.png"},
                                                     {res::kPlayer, K::Bitmap, "player-379.png"},
                                                     {res::kLogo, K::Bitmap, "logo-383.png"},
                                                     {res::kInquiry, K::Bitmap, "inquiry-391.png"},
                                                     {res::kConsentOff, K::Bitmap, "consent-399.png"},
                                                     {res::kLiveEnd, K::Bitmap, "liveend-409.png"},
                                                     {res::kOnAir, K::Bitmap, "onair-410.png"},
                                                     {res::kConsentOn, K::Bitmap, "consent-412.png"},
                                                 });
    // The reference stays good until the program ends, so callers may keep it.
    return table;
}

}  // namespace ovui
