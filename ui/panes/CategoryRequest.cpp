#include "ui/panes/CategoryRequest.h"

namespace ovui {

bool RequestCategoryList(const PaneLink& link, ov::Category category, const CategoryFilter& filter)
{
    if (!link.HasSocket())
        return false;
    const std::u16string previous = link.hub.ResetCategory(category);
    ov::Packet request(ov::kind::kCategoryRequest);
    request.AddTag("P_SHCODES", previous);
    request.AddTagInt64("IDX", ov::ToInt(category));
    switch (category) {
    case ov::category::kFavorites:
        if (filter.group)
            request.CopyTag("SHCODES", &*filter.group);
        else
            request.AddTag("SHCODES", u"");
        break;
    case ov::category::kAlarms:
        request.AddTag("SHCODES", link.hub.GetAlarmCodes());
        break;
    case ov::category::kClosePrices:
        request.AddTag("SHCODES", link.hub.GetClosePriceCodes());
        break;
    default:
        request.AddTagInt64("MARKET", filter.market);
        request.AddTagInt64("CHK", filter.buyStrength);
        break;
    }
    link.Send(request);
    return true;
}

}  // namespace ovui
