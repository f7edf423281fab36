/*
 * Maps the launcher's bitmap numbers to picture files in one table shared by its callers.
 */
#include "launcher/LauncherResources.h"

namespace ov2run {

const ovp::ResourceTable& LauncherResources()
{
    // Built on the first call and kept until static destruction, so the returned reference
    // outlives the call.
    static const ovp::ResourceTable table("ov2run", {
                                                        {315, ovp::ResourceKind::Bitmap, "panel-315.png"},
                                                        {321, ovp::ResourceKind::Bitmap, "close-321.png"},
                                                        {323, ovp::ResourceKind::Bitmap, "remote-323.png"},
                                                    });
    return table;
}

}  // namespace ov2run
