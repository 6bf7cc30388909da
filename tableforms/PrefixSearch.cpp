/*
 * Finds the first record whose search field begins with a typed text by walking the data set from
 * its first record. PrepareSearchField and PrepareGridSearchField derive that field from the
 * current sort order and the key restriction, accepting string fields alone. PrefixSeek then picks
 * a comparer for the wanted case rule and hands it to SeekRecord, which shields the scan from the
 * screen and settles the final position. The case rule itself is kept as an integer setting in the
 * configuration database.
 */
#include "tableforms/PrefixSearch.h"

#include "common/MessageBox.h"
#include "common/SysUtils.h"
#include "common/WaitBox.h"
#include "database/ConfigDB.h"
#include "platform/db/DataSet.h"
#include "tables/XTable.h"

#include <QLocale>

#include <exception>

namespace {

QString LocaleUpper(const QString& text)
{
    return QLocale().toUpper(text);
}

// The scan flags of the table data set, lowered again however the scan ends.
class TScanFlags {
public:
    // For a data set that is not a TXTable the cast gives null, and both constructor and
    // destructor do nothing.
    explicit TScanFlags(TDataSet* dataSet) : m_table(dynamic_cast<TXTable*>(dataSet))
    {
        if (m_table) {
            m_table->DisableCalcFields();
            m_table->DisableAutoRefresh();
        }
    }
    ~TScanFlags()
    {
        if (m_table) {
            m_table->EnableCalcFields();
            m_table->EnableAutoRefresh();
        }
    }
    TScanFlags(const TScanFlags&) = delete;
    TScanFlags& operator=(const TScanFlags&) = delete;

private:
    TXTable* m_table;
};

// The index's field names, or the order's own when it has no index.
QStringList OrderFieldNames(const TOrder& order)
{
    QStringList names;
    if (order.Index) {
        // An index on "A; B;" gives A and B: the empty part is dropped and the space trimmed.
        for (const QString& name : order.Index->KeyFields.split(u';', Qt::SkipEmptyParts))
            names << name.trimmed();
        return names;
    }
    for (int i = 0; i < order.FieldCount(); ++i)
        names << order.GetFieldName(i);
    return names;
}

bool IsSearchable(const TField* field)
{
    return field && field->DataType() == ftString;
}

}  // namespace

TSeekComparer::TSeekComparer(TField* field, const QString& prefix)
    : m_field(field), m_prefix(prefix), m_prefixLength(int(prefix.size()))
{
}

bool TSeekComparerCS::Matches(TDataSet*)
{
    // A value shorter than the prefix is compared whole and so cannot match; an empty prefix
    // matches any value.
    return m_field->AsString().left(m_prefixLength) == m_prefix;
}

// The prefix is converted before the base class measures it, so m_prefixLength counts upper-cased
// characters: "straß" becomes "STRASS", length 6.
TSeekComparerIC::TSeekComparerIC(TField* field, const QString& prefix) : TSeekComparer(field, LocaleUpper(prefix)) {}

bool TSeekComparerIC::Matches(TDataSet*)
{
    // With the prefix "stras" held as "STRAS", the value "straße" gives the head "straß", which
    // converts to "STRASS" and is cut to "STRAS": a match.
    const QString value = m_field->AsString();
    // Upper-casing may change the length (ß): compare the converted head.
    return LocaleUpper(value.left(m_prefixLength)).left(m_prefixLength) == m_prefix;
}

bool ScanForPrefix(TDataSet* dataSet, TSeekComparer& comparer)
{
    dataSet->CheckBrowseMode();
    if (dataSet->State() != dsBrowse)
        return false;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
        if (comparer.Matches(dataSet))
            return true;
    }
    return false;
}

bool SeekRecord(TDataSet* dataSet, TField* field, TSeekComparer& comparer)
{
    if (!field)
        return false;
    bool found = false;
    TScanFlags flags(dataSet);
    dataSet->DisableControls();
    // Taken before the scan moves anything. A hit replaces it, so the one GotoBookmark below
    // serves both outcomes: the found record or the starting one.
    TBookmark mark = dataSet->GetBookmark();
    try {
        SetHourglassCursor();
        found = ScanForPrefix(dataSet, comparer);
        if (found)
            mark = dataSet->GetBookmark();
    } catch (const std::exception& e) {
        SetArrowCursor();
        ShowExceptionMessage(&e);
        found = false;
    }
    // Returning has its own try block, so it is attempted after a failed scan too, and
    // EnableControls is still reached when the return itself fails.
    try {
        if (dataSet->Active() && dataSet->BookmarkValid(mark))
            dataSet->GotoBookmark(mark);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        found = false;
    }
    SetArrowCursor();
    dataSet->EnableControls();
    return found;
}

bool PrefixSeek(TDataSet* dataSet, TField* field, const QString& prefix, bool caseSensitive)
{
    if (!field)
        return false;
    // This test regards case even when the search does not: with "ab" typed on a record holding
    // "ABC", the scan still runs from the first record.
    if (field->AsString().left(prefix.size()) == prefix)
        return true;
    try {
        if (caseSensitive) {
            TSeekComparerCS comparer(field, prefix);
            return SeekRecord(dataSet, field, comparer);
        }
        TSeekComparerIC comparer(field, prefix);
        return SeekRecord(dataSet, field, comparer);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

bool CanSearchTable(const TXTable& table, bool force)
{
    const TOrders& orders = table.Orders;
    if (orders.Count() == 0)
        return false;
    if (force)
        return true;
    // Without force a single order with IncSearch is enough, whether or not it is the current one.
    for (int i = 0; i < orders.Count(); ++i) {
        if (orders.GetItem(i)->IncSearch)
            return true;
    }
    return false;
}

bool PrepareSearchField(TXTable& table, bool force, TField*& field, bool* searchAfterEnter)
{
    field = nullptr;
    const TOrder* order = table.Orders.Current;
    if (!order || (!order->IncSearch && !force))
        return false;
    const TRestrictInfo& restriction = table.Restriction;
    // With CheckPrefix the last restricted key is left out of the count, so it can still become
    // the search field. For an index "A;B;C" restricted on A and B, the search field is C, but B
    // when CheckPrefix is set.
    int n = restriction.NumKeyVals;
    if (restriction.CheckPrefix && n > 0)
        --n;
    const QStringList names = OrderFieldNames(*order);
    const int limit = std::min<int>(n, int(names.size()));
    int i = limit;
    for (int k = 0; k < limit; ++k) {
        // The bound is tested first because KeyFields holds no more than MaxKeys names. The first
        // name that departs from the restriction becomes the search field.
        if (k >= TRestrictInfo::MaxKeys || names[k] != restriction.KeyFields[k]) {
            i = k;
            break;
        }
    }
    // An order without an index keeps a field only where it leaves the
    // restriction's keys; with an index the field after them counts too.
    const bool found = order->Index ? i < names.size() : i < limit;
    if (found)
        field = table.FindField(names[i]);
    const bool result = IsSearchable(field);
    if (!result)
        field = nullptr;
    if (result && searchAfterEnter)
        *searchAfterEnter = order->SearchMode == 1;
    return result;
}

bool PrepareGridSearchField(TXTable& table, bool gridActive, const QStringList& masterFields, TField*& field)
{
    field = nullptr;
    const TOrder* order = table.Orders.Current;
    if (!order || !order->IncSearch || !order->Index || !gridActive)
        return false;
    const QStringList names = OrderFieldNames(*order);
    // Unlike PrepareSearchField, this counts the restricted keys without comparing their names.
    // For "A;B;C;D" with one restricted key and the master field C, start goes from 1 to 3 and D
    // is searched; a master field outside the index changes nothing.
    int start = table.Restriction.NumKeyVals;
    for (const QString& master : masterFields) {
        const int at = int(names.indexOf(master));
        if (at >= 0 && at >= start)
            start = at + 1;
    }
    if (start >= names.size())
        return false;
    field = table.FindField(names[start]);
    if (!IsSearchable(field))
        field = nullptr;
    return field != nullptr;
}

TDescript& PrefSearchCSDescript()
{
    static TDescript descript(QStringLiteral("PrefSearchCS"), QStringLiteral("Подстрочный поиск с учетом регистра"),
                              cfgInteger, true, QStringLiteral("0"));
    return descript;
}

bool ReadPrefSearchCS()
{
    // Starts at 0, and any stored number other than 1 also reads as a search without regard to
    // case.
    int value = 0;
    ConfigDB().GetDescriptInteger(PrefSearchCSDescript(), value);
    return value == 1;
}

void WritePrefSearchCS(bool caseSensitive)
{
    ConfigDB().SetDescriptInteger(PrefSearchCSDescript(), caseSensitive ? 1 : 0, 1, DateTimeFromQDate(ConfigFirstDay()),
                                  DateTimeFromQDate(ConfigLastDay()));
}
