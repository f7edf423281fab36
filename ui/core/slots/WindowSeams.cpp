/*
 * Keeps one callable per popup kind and one per child-window kind in two fixed arrays indexed by
 * enum value. Run and Make look the entry up on each call, so a later Set replaces it for the next
 * call. An empty entry leads to the fallback.
 */
#include "ui/core/slots/WindowSeams.h"

namespace ovui {

void WindowSeams::SetRunner(PopupKind kind, Runner runner)
{
    runners_.at(static_cast<std::size_t>(kind)) = std::move(runner);
}

void WindowSeams::SetFactory(ChildKind kind, Factory factory)
{
    factories_.at(static_cast<std::size_t>(kind)) = std::move(factory);
}

int WindowSeams::Run(PopupKind kind, ov::Packet& packet, QWidget* parent) const
{
    // Held by reference while the runner's modal loop runs, so this entry must not be replaced
    // until the call returns.
    const Runner& runner = runners_.at(static_cast<std::size_t>(kind));
    return runner ? runner(packet, parent) : 0;
}

std::unique_ptr<ovp::WidgetWindow> WindowSeams::Make(ChildKind kind, QWidget* parent) const
{
    const Factory& factory = factories_.at(static_cast<std::size_t>(kind));
    // A factory may also return null; that falls through to the same empty frame.
    if (factory)
        if (auto child = factory(parent))
            return child;
    return std::make_unique<ovp::WidgetWindow>(std::string_view{}, ClassName(kind), parent);
}

std::string_view WindowSeams::ClassName(PopupKind kind)
{
    static constexpr std::string_view kNames[] = {"CPopSTG", "CPopAuto", "CPopJonga", "CPopPrc",
                                                  "CPopSch", "CPopMYS",  "CPopConfig"};
    // Checks the count only, so the names must follow the enum's order by hand: PricePicker is 3
    // and gives CPopPrc.
    static_assert(std::size(kNames) == static_cast<std::size_t>(PopupKind::Count));
    return kNames[static_cast<std::size_t>(kind)];
}

std::string_view WindowSeams::ClassName(ChildKind kind)
{
    static constexpr std::string_view kNames[] = {"COVChartWnd", "CJANOVChart", "CJANPXRChart", "CNewsWnd",
                                                  "CPXRChartSimpleV"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(ChildKind::Count));
    // Unchecked index, so Count is not a valid argument; the view points at a literal and stays
    // valid.
    return kNames[static_cast<std::size_t>(kind)];
}

}  // namespace ovui
