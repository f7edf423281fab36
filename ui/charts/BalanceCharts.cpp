/*
 * Forwards calls about a chart to the model kept under its id. The lock guards only the map: Find
 * copies the shared_ptr out and releases the lock before the model is called, so a slow model call
 * never blocks Attach, and a model replaced meanwhile lives until that call returns.
 */
#include "ui/charts/BalanceCharts.h"

#include "common/records/CPKT.h"

namespace ovui::charts {

void BalanceCharts::Attach(int chartId, std::shared_ptr<ChartModel> model)
{
    std::lock_guard l(lock_);
    models_[chartId] = std::move(model);
}

std::shared_ptr<ChartModel> BalanceCharts::Find(int chartId) const
{
    std::lock_guard l(lock_);
    const auto it = models_.find(chartId);
    return it == models_.end() ? nullptr : it->second;
}

void BalanceCharts::SetChartData(int chartId, const std::u16string& data, const std::u16string& quote)
{
    if (auto model = Find(chartId))
        model->SetChartData(data, quote);
}

std::u16string BalanceCharts::ChartPeriod(int chartId) const
{
    const auto model = Find(chartId);
    const std::string period = model ? model->Period() : std::string();
    // A model with an empty period also reads as "D".
    return period.empty() ? u"D" : std::u16string(period.begin(), period.end());
}

std::u16string BalanceCharts::ChartCode(int chartId) const
{
    const auto model = Find(chartId);
    return model ? model->Code() : std::u16string();
}

void BalanceCharts::SetChartCode(int chartId, const std::u16string& code)
{
    if (auto model = Find(chartId))
        model->SetCode(code);
}

bool BalanceCharts::ApplyQuote(int chartId, const ov::Packet& trade)
{
    const auto model = Find(chartId);
    // With no window there is nothing to refresh, so true keeps the caller from requesting chart
    // data.
    if (!model)
        return true;
    model->OnQuote(ov::CPKT(&trade));
    return model->ApplyQuote(true) != 0;
}

}  // namespace ovui::charts
