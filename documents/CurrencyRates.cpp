/*
 * Finds the rate of a currency in force on a date: the latest one dated on or before it.
 * TKursAgent decides on first use whether the rates table is queried on a server or scanned
 * through the shared lookup table, and remembers that choice. Both ways return false and leave the
 * rate untouched when no row fits.
 */
#include "documents/CurrencyRates.h"

#include "tables/DataSetTools.h"
#include "tables/DataSetUtils.h"
#include "database/KQuery.h"
#include "dataset/XTableError.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

namespace {
const QString kRates = QStringLiteral("SPR_CURS");
}

bool TKursAgent::GetRate(const QString& code, TDateTime date, double& rate)
{
    // A negative state means not yet decided. The state is set last, so an exception on the way
    // leaves it negative and the next call tries again.
    if (m_state < 0) {
        if (!GlobalTblMan().FindItem(kRates))
            throw EXTableError::ResFmtPlain(XTS_NoTableInfo, kRates);
        const std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo(kRates);
        if (info->GetDesktopDriverName().isEmpty()) {
            m_kod = info->GetFieldNameC("KOD");
            m_data = info->GetFieldNameC("DATA");
            m_kurs = info->GetFieldNameC("KURS");
            m_table = info->TableName;
            m_dbAlias = info->DbAlias;
            m_state = 1;
        } else {
            m_state = 0;
        }
    }
    return m_state == 1 ? ServerRate(code, date, rate) : LocalRate(code, date, rate);
}

bool TKursAgent::ServerRate(const QString& code, TDateTime date, double& rate)
{
    TKQuery query;
    query.DatabaseName = m_dbAlias;
    // Descending order puts the wanted row first: with rates of the 1st and the 10th, a request
    // for the 5th gets the 1st. Names come from the table description, while code and date are
    // bound as parameters.
    query.SetSQL(QStringLiteral("SELECT ") + m_kurs + QStringLiteral(" FROM ") + m_table + u'\n' +
                 QStringLiteral("WHERE ") + m_kod + QStringLiteral("=:kod") + u'\n' + QStringLiteral(" AND ") +
                 m_data + QStringLiteral("<=:dat") + u'\n' + QStringLiteral("ORDER BY ") + m_data +
                 QStringLiteral(" DESC"));
    query.ParamByName(QStringLiteral("kod"))->SetTyped(ftString, code);
    query.ParamByName(QStringLiteral("dat"))->SetTyped(ftDateTime, DateTimeToQDateTime(date));
    query.Open();
    if (query.IsEmpty())
        return false;
    rate = query.Fields(0)->AsFloat();
    return true;
}

// The shared lookup data set, searched by its index on code and date: the
// latest row of the code dated on or before the date.
bool TKursAgent::LocalRate(const QString& code, TDateTime date, double& rate)
{
    TXTable* table = GlobalTblMan().GetLookupTable(kRates);
    if (!table)
        throw EAbort();
    // Gives the shared table back on every way out, including an exception while ordering or
    // reading.
    struct TGiveBack {
        TXTable* Table;
        ~TGiveBack() { GlobalTblMan().ReleaseLookupTable(Table); }
    } giveBack{table};
    const std::shared_ptr<TTblInfo> shared = GlobalTblMan().GetTblInfo(kRates);
    const TTblInfo& info = *shared;
    const QString kod = info.GetFieldNameC("KOD");
    const QString data = info.GetFieldNameC("DATA");
    // The search goes by the index on code and date; without one the
    // table's own message says so.
    SetOrderByIndexFields(*table, kod + u';' + data);
    const QDateTime limit = DateTimeToQDateTime(date);
    bool found = false;
    QDateTime best;
    for (table->First(); !table->Eof(); table->Next()) {
        // Codes must match exactly; no trimming or padding is done here.
        if (table->FieldByName(kod)->AsString() != code)
            continue;
        const QDateTime at = table->FieldByName(data)->AsDateTime();
        // The scan runs to the end and keeps the best row so far. The strict comparison means that
        // of two rows with the same date the first one met stands.
        if (at <= limit && (!found || at > best)) {
            best = at;
            rate = table->FieldByName(info.GetFieldNameC("KURS"))->AsFloat();
            found = true;
        }
    }
    return found;
}

// One agent for all callers, created on first use, so the decision and the column names are worked
// out once.
TKursAgent& KursAgent()
{
    static TKursAgent agent;
    return agent;
}

bool GetCurrencyRate(const QString& code, TDateTime date, double& rate)
{
    return KursAgent().GetRate(code, date, rate);
}
