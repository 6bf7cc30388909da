/*
 * Offers the value history of query parameters as a service that other code can find while it is
 * registered. One shared object without state answers the calls; Load, Pick and Add each work
 * through a history object or window made for that call.
 */
#include "printforms/QueryParamHistoryLender.h"

#include "printforms/FQPrmHist.h"
#include "querieswin/QueryParamHistory.h"

namespace {

class TQueryParamHistoryLender : public IQueryParamHistory {
public:
    bool IsOn() override { return IsParamHistoryOn(); }
    bool Load(const QString& queryAlias, const QString& param, QString& latest, int& count) override
    {
        TParamHistory history;
        if (!history.LoadHistory(phQuery, queryAlias, param))
            return false;
        latest = history.GetLastValue();
        count = history.GetCount();
        return true;
    }
    QString Pick(QWidget* owner, const QString& queryAlias, const QString& param, const QString& value) override
    {
        TFQPrmHist window(owner);
        // Without a history to load, the value passed in comes back unchanged and no choice is
        // offered.
        if (!window.LoadHistory(phQuery, queryAlias, param))
            return value;
        return window.PickValue(value);
    }
    void Add(const QString& queryAlias, const QString& param, const QString& value) override
    {
        TParamHistory history;
        history.AddValue(phQuery, queryAlias, param, value);
    }
};

TQueryParamHistoryLender g_lender;

}  // namespace

void RegisterQueryParamHistory()
{
    TService<IQueryParamHistory>::Register(&g_lender);
}

void ReleaseQueryParamHistory()
{
    TService<IQueryParamHistory>::Unregister(&g_lender);
}
