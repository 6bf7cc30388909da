#pragma once
// Exchange rates from the rate table "SPR_CURS": the rate of the latest row
// of the currency dated on or before the date.
#include "common/SysUtils.h"

#include <QString>

class TKursAgent {
public:
    // False when no rate is known (rate untouched). A missing description
    // of "SPR_CURS" and query errors raise.
    bool GetRate(const QString& code, TDateTime date, double& rate);
    // The table is described anew on the next use.
    void Reset() { m_state = -1; }

private:
    bool ServerRate(const QString& code, TDateTime date, double& rate);
    bool LocalRate(const QString& code, TDateTime date, double& rate);

    int m_state = -1;  // -1 unknown, 0 local table, 1 SQL server
    QString m_kod, m_data, m_kurs, m_table, m_dbAlias;
};
TKursAgent& KursAgent();
bool GetCurrencyRate(const QString& code, TDateTime date, double& rate);
