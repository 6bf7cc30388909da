#include "tables/TblIndexCheck.h"

#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QHash>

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

}  // namespace

bool CheckIndexDescriptions(TTblMan& man, const QString& dbAlias, std::vector<TIndexRemark>& rows,
                            const std::function<bool(int, int)>& step)
{
    struct TNameEntry {
        TTblItemPtr FirstOwner;  // null once its row is written
    };
    std::vector<TNameEntry> names;
    QHash<QString, int> position;  // lower-case name -> entry
    TTblCollect& items = man.GetItems();
    const int count = items.Count();
    for (int i = 0; i < count; ++i) {
        if (step && !step(i, count))
            return false;
        const TTblItemPtr item = items.GetItem(i);
        const TTblInfo& props = *item->TblInfo;
        if (props.DbAlias.trimmed().compare(dbAlias, Qt::CaseInsensitive) != 0 ||
            props.Alias.compare(QStringLiteral("NAKLAD2"), Qt::CaseInsensitive) == 0)
            continue;
        TTblInfo info;
        man.GetItemTblInfo(item, info);
        bool hasPrimary = false;
        for (int k = 0; k < info.Indexes.Count(); ++k) {
            const TTblIndex& index = *info.Indexes.GetItem(k);
            hasPrimary = hasPrimary || index.Primary;
            const QString key = index.IndexName.toLower();
            const auto found = position.constFind(key);
            if (found == position.constEnd()) {
                position.insert(key, int(names.size()));
                names.push_back(TNameEntry{item});
                continue;
            }
            const int w = found.value();
            rows.push_back(IndexRow(w, info.Alias, index));
            if (TTblItemPtr first = std::move(names[size_t(w)].FirstOwner)) {
                names[size_t(w)].FirstOwner.reset();
                TTblInfo firstInfo;
                man.GetItemTblInfo(first, firstInfo);
                for (int m = 0; m < firstInfo.Indexes.Count(); ++m)
                    // The name was matched without regard to case: so is its index.
                    if (firstInfo.Indexes.GetItem(m)->IndexName.compare(index.IndexName, Qt::CaseInsensitive) == 0)
                        rows.push_back(IndexRow(w, firstInfo.Alias, *firstInfo.Indexes.GetItem(m)));
            }
        }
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
