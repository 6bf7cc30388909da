/*
 * Collects report rows for index names that occur more than once in a database and for tables
 * without a primary index. The walk filters the catalogue by database alias, loads the full
 * description of each table that passes, and looks its index names up in a map shared by the whole
 * walk. The entry number found there becomes the Nom that ties the rows of one name together.
 */
#include "tables/TblIndexCheck.h"

#include "configbase/ConfigBase.h"
#include "configbase/CustomConfigBase.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QHash>

#include <map>
#include <memory>

namespace {

QString YesNo(bool on)
{
    return on ? QStringLiteral("Да") : QStringLiteral("Нет");
}

TIndexRemark IndexRow(int nom, const QString& tableAlias, const TTblIndex& index)
{
    TIndexRemark row;
    row.Nom = nom;
    row.Description = QStringLiteral("Таблица ") + tableAlias;
    row.IndexName = index.IndexName;
    row.IndexKey = index.KeyFields;
    row.IsPrimary = YesNo(index.Primary);
    row.IsUnique = YesNo(index.Unique);
    row.IsCaseIns = YesNo(index.CaseInsensitive);
    row.UniqViolMsg = index.UniqueMessage;
    return row;
}

// Full descriptions with each DAT file opened once for the whole walk.
class TIndexCheckReader {
public:
    void Read(const TTblItemPtr& item, TTblInfo& info)
    {
        // The lookup creates an empty slot for a path not seen before, so a null pointer means
        // that the file still has to be opened.
        std::unique_ptr<TConfigBase>& base = m_open[item->DatFile];
        if (!base) {
            base = std::make_unique<TConfigBase>();
            if (!base->OpenReadOnly(true, item->DatFile, false, QString(), 0))
                throw EConfigBase(QStringLiteral("Не удалось открыть файл описаний таблиц:\n") + item->DatFile);
        }
        info.ReadParts(*base, -1, item->TblInfo->Alias, 0, false);
    }
    // Runs on cancellation and on an exception too, because the reader is a local of the walk.
    ~TIndexCheckReader()
    {
        for (auto& [path, base] : m_open)
            if (base)
                base->Close();
    }

private:
    std::map<QString, std::unique_ptr<TConfigBase>> m_open;
};

}  // namespace

bool CheckIndexDescriptions(TTblMan& man, const QString& dbAlias, std::vector<TIndexRemark>& rows,
                            const std::function<bool(int, int)>& step)
{
    struct TNameEntry {
        bool Reported = false;  // the first owner's row is written
        TIndexRemark FirstRow;
    };
    std::vector<TNameEntry> names;
    QHash<QString, int> position;  // lower-case name -> entry
    TIndexCheckReader reader;
    TTblCollect& items = man.GetItems();
    const int count = items.Count();
    for (int i = 0; i < count; ++i) {
        // Asked before the filter below, so the progress also counts the tables that are skipped.
        if (step && !step(i, count))
            return false;
        const TTblItemPtr item = items.GetItem(i);
        const TTblInfo& props = *item->TblInfo;
        if (props.DbAlias.trimmed().compare(dbAlias, Qt::CaseInsensitive) != 0 ||
            props.Alias.compare(QStringLiteral("NAKLAD2"), Qt::CaseInsensitive) == 0)
            continue;
        TTblInfo info;
        if (props.IsNew() && props.Alias.isEmpty())
            man.GetItemTblInfo(item, info);
        else
            reader.Read(item, info);
        bool hasPrimary = false;
        for (int k = 0; k < info.Indexes.Count(); ++k) {
            const TTblIndex& index = *info.Indexes.GetItem(k);
            hasPrimary = hasPrimary || index.Primary;
            const QString key = index.IndexName.toLower();
            const auto found = position.constFind(key);
            if (found == position.constEnd()) {
                position.insert(key, int(names.size()));
                // The first owner's row is only kept aside, since nobody knows yet whether the
                // name will recur. Its Nom is filled in at the first repetition.
                names.push_back(TNameEntry{false, IndexRow(0, info.Alias, index)});
                continue;
            }
            // With "A" and "B" stored as entries 0 and 1, a later "b" gives w = 1: its own row is
            // written first, then the kept row of "B", both with Nom 1. A third "B" adds just its
            // own row. Two indexes of the same table count as a repetition as well.
            const int w = found.value();
            rows.push_back(IndexRow(w, info.Alias, index));
            TNameEntry& first = names[size_t(w)];
            if (!first.Reported) {
                first.Reported = true;
                first.FirstRow.Nom = w;
                rows.push_back(first.FirstRow);
            }
        }
        // A table with no indexes at all gets this row too.
        if (!hasPrimary) {
            TIndexRemark row;
            row.Description = QStringLiteral("Таблица ") + info.Alias;
            row.IndexName = QStringLiteral("-");
            row.IndexKey = QStringLiteral("Нет первичного индекса");
            if (!info.AutoCreate)
                row.UniqViolMsg = QStringLiteral("Флаг автоматического создания снят");
            rows.push_back(row);
        }
    }
    return true;
}
