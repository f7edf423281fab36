/*
 * Moves the hub to a new category and asks the relay server for its list, by stock codes for the
 * favorites, alarms and close prices and by filter for the rest.
 */
#include "ui/panes/CategoryRequest.h"

#include "common/packet/PacketTags.h"

namespace ovui {

bool RequestCategoryList(const PaneHost& link, ov::Category category, const CategoryFilter& filter)
{
    if (!link.HasSocket())
        return false;
    // The reset hands back the old category's codes for P_SHCODES, so it must come before the
    // request is filled. The socket test stands ahead of it so that the hub keeps its records when
    // nothing can be sent.
    const std::u16string previous = link.hub.ResetCategory(category);
    ov::Packet request(ov::kind::kCategoryRequest);
    request.AddTag(ov::tag::P_SHCODES, previous);
    request.AddTagInt64(ov::tag::IDX, ov::ToInt(category));
    switch (category) {
    case ov::category::kFavorites:
        if (filter.group)
            request.CopyTag(ov::tag::SHCODES, &*filter.group);
        else
            request.AddTag(ov::tag::SHCODES, u"");
        break;
    case ov::category::kAlarms:
        request.AddTag(ov::tag::SHCODES, link.hub.GetAlarmCodes());
        break;
    case ov::category::kClosePrices:
        request.AddTag(ov::tag::SHCODES, link.hub.GetClosePriceCodes());
        break;
    default:
        request.AddTagInt64(ov::tag::MARKET, filter.market);
        request.AddTagInt64(ov::tag::CHK, filter.buyStrength);
        break;
    }
    link.Send(request);
    return true;
}

}  // namespace ovui
