/*
 * Merges the stored print choice with the grid's present columns and edits the result. Load fills
 * Entries, the changing methods work on them in place, and Save writes the included ones back in
 * their current order, which is the print order. The editing methods keep one rule: an entry with
 * a total is numeric and included. Code that writes to the public Entries directly has to keep it
 * too.
 */
#include "printforms/GridPrintSetup.h"

#include "common/FieldAccess.h"
#include "configbase/ConfigBase.h"
#include "configbase/TfLayout.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "reports/PrtInfo.h"

#include <algorithm>

namespace {

const QString NumberEntry = QStringLiteral("<Number>");
const QString PartName = QStringLiteral("PRINT_SETUP");

QString FieldNameOf(const TGridColumnFacts& c)
{
    return c.Field ? c.Field->FieldName() : QString();
}

bool IsNumeric(const TGridColumnFacts& c)
{
    return IsNumberField(c.Field);
}

}  // namespace

TGridPrintSetup::TGridPrintSetup(std::vector<TGridColumnFacts> columns, const QString& alias, const QString& section)
    : m_alias(alias), m_section(section.isEmpty() ? QStringLiteral("TFORMS") : section), m_columns(std::move(columns))
{
}

QString TGridPrintSetup::StorePath() const
{
    return m_section + u'\\' + m_alias + u'\\' + PartName;
}

bool TGridPrintSetup::Load(TPrtInfo* printer)
{
    Entries.clear();
    // Marks the grid columns already taken by a stored name, so that the second loop doesn't add
    // them again.
    std::vector<bool> listed(m_columns.size(), false);
    bool read = false;
    TConfigBase base;
    const QString file = StoreFile.isEmpty() ? GetConfigDatName() : StoreFile;
    // When the store can't be opened, the default choice below still applies, and printer is left
    // untouched.
    if (base.Open(file, false, QString(), 0)) {
        const int part = base.OpenPath(-1, StorePath(), false, false);
        if (part >= 0) {
            TCfgSearchRec rec;
            QString name;
            for (bool found = base.FindFirst(part, name, rec); found; found = base.FindNext(part, name, rec)) {
                if (!rec.IsCollection)
                    continue;
                const int collection = base.OpenCollection(part, name, false);
                bool flag = false;
                if (collection >= 0)
                    base.ReadBool(collection, 10, flag);
                if (name == NumberEntry) {
                    Numbering = flag;
                    continue;
                }
                // The last grid column of that field that shows a form's column.
                for (int i = int(m_columns.size()) - 1; i >= 0; --i) {
                    // With columns A, B, A that show form columns, a stored A takes index 2; index
                    // 0 then comes from the second loop, excluded.
                    if (listed[size_t(i)] || !m_columns[size_t(i)].TfColumn || FieldNameOf(m_columns[size_t(i)]) != name)
                        continue;
                    listed[size_t(i)] = true;
                    TGridPrintEntry e;
                    e.Column = m_columns[size_t(i)];
                    e.Include = true;
                    e.Total = flag;
                    Entries.push_back(e);
                    read = true;
                    break;
                }
            }
        }
        if (printer) {
            if (part < 0 || !printer->LoadFromBase(base, part))
                printer->LoadFromBase(base, -1);
            printer->SettingsFile = file;
            printer->SettingsPath = StorePath();
        }
        base.Close();
    }
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (listed[i] || !m_columns[i].TfColumn)
            continue;
        TGridPrintEntry e;
        e.Column = m_columns[i];
        // Saved names that match no present column leave read false, and then the whole grid is
        // included.
        e.Include = !read;
        Entries.push_back(e);
    }
    for (TGridPrintEntry& e : Entries) {
        e.Numeric = IsNumeric(e.Column);
        // A stored total is dropped if its column is not numeric now.
        if (!e.Numeric)
            e.Total = false;
        e.Sum = 0;
    }
    return read;
}

void TGridPrintSetup::Save() const
{
    TConfigBase base;
    const QString file = StoreFile.isEmpty() ? GetConfigDatName() : StoreFile;
    // Unlike in Load, a store that won't open is an error here: the choice would be lost silently.
    if (!base.Open(file, true, QString(), 0))
        throw Exception(QStringLiteral("Невозможно открыть файл ") + file);
    const int parent = base.OpenPath(-1, m_section + u'\\' + m_alias, false, true);
    // The old part goes first; otherwise columns excluded since the last save would keep their
    // entries and come back as included.
    base.DeletePart(parent, PartName);
    const int part = base.OpenPart(parent, PartName, true);
    base.WriteBool(base.OpenCollection(part, NumberEntry, true), 10, Numbering);
    for (const TGridPrintEntry& e : Entries)
        if (e.Include)
            base.WriteBool(base.OpenCollection(part, FieldNameOf(e.Column), true), 10, e.Total);
    base.Close();
}

int TGridPrintSetup::IncludedCount() const
{
    return int(std::count_if(Entries.begin(), Entries.end(), [](const TGridPrintEntry& e) { return e.Include; }));
}

void TGridPrintSetup::SetInclude(int index, bool include)
{
    TGridPrintEntry& e = Entries.at(size_t(index));
    e.Include = include;
    if (!include)
        e.Total = false;
}

void TGridPrintSetup::SetAll(bool include)
{
    for (size_t i = 0; i < Entries.size(); ++i)
        SetInclude(int(i), include);
}

void TGridPrintSetup::TotalAllIncluded()
{
    for (TGridPrintEntry& e : Entries)
        if (e.Include && e.Numeric)
            e.Total = true;
}

void TGridPrintSetup::ToggleTotal(int index)
{
    TGridPrintEntry& e = Entries.at(size_t(index));
    if (!e.Numeric)
        return;
    e.Total = !e.Total;
    if (e.Total)
        e.Include = true;
}

int TGridPrintSetup::Move(int index, int step)
{
    const int to = index + step;
    if (index < 0 || to < 0 || to >= int(Entries.size()))
        return index;
    // With three entries, Move(2, -1) swaps the last two and returns 1, while Move(2, 1) changes
    // nothing and returns 2; the caller can reselect the entry by the result.
    std::swap(Entries[size_t(index)], Entries[size_t(to)]);
    return to;
}
