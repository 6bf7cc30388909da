/*
 * Keeps the recently entered values of one parameter in Lines and moves them to and from the
 * configuration store. The constructor opens the store once and the other methods work on that
 * handle, turning into no-ops when it failed. AddValue runs the whole cycle of loading, dropping
 * the old entry, putting the new one on top and saving. Values and dates lie in two parallel
 * collections, joined by their index.
 */
#include "printforms/ParamHistory.h"

#include "common/ConfigAccess.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"

namespace {

// Indexed by the kind, so the order must follow phQuery, phReport, phPrintForm.
const char* const Roots[] = {"QUERY_PARAMS\\", "REPORT_PARAMS\\", "PRNFRM_PARAMS\\"};

QString DatesName(const QString& param)
{
    return param + QStringLiteral("_DATES");
}

// Without the setting the limit is 0, and LoadHistory then reads no lines.
int MaxCount()
{
    int n = 0;
    if (!ReadConfigInteger(QStringLiteral("cfg_HRecCount"), n))
        return 0;
    return n;
}

} // namespace

TParamHistory::TParamHistory()
{
    // Any failure here only leaves m_open false; constructing the object never raises because of
    // the store.
    try {
        m_open = m_base.Open(QStringLiteral("CONFIG.DAT"), true, QString(), 0);
    } catch (...) {
        m_open = false;
    }
}

TParamHistory::~TParamHistory()
{
    if (m_open)
        m_base.Close();
}

int TParamHistory::OpenParamPart(int kind, const QString& owner)
{
    // The range test also guards the index into Roots.
    if (!m_open || kind < phQuery || kind > phPrintForm)
        return -1;
    return m_base.OpenPath(-1, QLatin1String(Roots[kind]) + owner, false, true);
}

bool TParamHistory::LoadHistory(int kind, const QString& owner, const QString& param)
{
    const int n = MaxCount();
    if (!m_open)
        return false;
    const int part = OpenParamPart(kind, owner);
    if (part < 0)
        return false;
    const int values = m_base.OpenCollection(part, param, true);
    const int dates = m_base.OpenCollection(part, DatesName(param), true);
    if (values >= 0 && dates >= 0) {
        Lines.clear();
        // Both collections are read in step, and the first index missing from either ends the
        // list, so a value never appears without its date.
        for (int k = 0; k < n; ++k) {
            THistoryLine line;
            if (!m_base.ReadString(values, k, line.Value) || !m_base.ReadString(dates, k, line.Date))
                break;
            Lines.push_back(line);
        }
    }
    // Each collection is closed on its own test, since one may have opened while the other did
    // not.
    if (values >= 0)
        m_base.CloseCollection(values);
    if (dates >= 0)
        m_base.CloseCollection(dates);
    m_base.ClosePart(part);
    return true;
}

bool TParamHistory::SaveHistory(int kind, const QString& owner, const QString& param)
{
    if (!m_open || Lines.empty())
        return false;
    const int part = OpenParamPart(kind, owner);
    if (part < 0)
        return false;
    // Both collections are dropped before writing; otherwise a list shorter than the stored one
    // would leave old entries behind its end.
    m_base.DeleteCollection(part, param);
    m_base.DeleteCollection(part, DatesName(param));
    const int values = m_base.OpenCollection(part, param, true);
    const int dates = m_base.OpenCollection(part, DatesName(param), true);
    for (std::size_t k = 0; k < Lines.size(); ++k) {
        m_base.WriteString(dates, int(k), Lines[k].Date);
        m_base.WriteString(values, int(k), Lines[k].Value.trimmed());
    }
    m_base.CloseCollection(values);
    m_base.CloseCollection(dates);
    m_base.ClosePart(part);
    return true;
}

void TParamHistory::RemoveValue(const QString& value)
{
    const QString wanted = value.trimmed();
    std::erase_if(Lines,
                  [&](const THistoryLine& line) { return CompareTextNoCase(line.Value.trimmed(), wanted) == 0; });
}

bool TParamHistory::AddValue(int kind, const QString& owner, const QString& param, const QString& value)
{
    if (!m_open || !LoadHistory(kind, owner, param))
        return false;
    // Removing before inserting makes a repeated value move to the top with today's date: with A,
    // B, C stored, adding "b" gives b, A, C.
    RemoveValue(value);
    Lines.insert(Lines.begin(), THistoryLine{DateToStr(Date()), value});
    QString count;
    ReadConfigString(QStringLiteral("cfg_HRecCount"), count);
    // LoadHistory stops at the same setting, so one new value exceeds it by one at most and a
    // single pop_back is enough. With a limit of 3, adding D to A, B, C drops C. A setting that is
    // no number raises here, before anything is written.
    if (!count.isEmpty() && StrToInt(count) < GetCount())
        Lines.pop_back();
    SaveHistory(kind, owner, param);
    return true;
}

// Looks only at Lines, so LoadHistory or AddValue has to come first.
QString TParamHistory::GetLastValue() const
{
    if (!m_open || Lines.empty())
        return QString();
    return Lines.front().Value.trimmed();
}

bool IsParamHistoryOn()
{
    QString value;
    // A missing setting means off.
    if (!ReadConfigString(QStringLiteral("cfg_SaveHist"), value))
        return false;
    value = value.trimmed();
    return value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
}
