/*
 * Splits the system's users by a stored access list, moves them between the two sides and joins
 * the result back into text. A second group of functions picks the mode and list of one export
 * right for editing in place.
 */
#include "tableforms/AccessList.h"

#include "configbase/TfInfoBase.h"

namespace {

// From [a, b, c] row 1 moves b to the end of the other side and returns 0, the first line, not the
// neighbour. A row out of range moves nothing.
int Move(QStringList& from, QStringList& to, int row)
{
    if (row < 0 || row >= from.size())
        return from.isEmpty() ? -1 : 0;
    to.append(from.takeAt(row));
    return from.isEmpty() ? -1 : 0;
}

} // namespace

void TAccessListModel::Fill(const QStringList& users, const QString& listText)
{
    Outside.clear();
    Inside.clear();
    QStringList named;
    if (!listText.trimmed().isEmpty())
        named = listText.split(u';');
    // Logins are told apart without regard to case, as the user store does.
    for (const QString& user : users) {
        // Inside takes the user store's spelling and order, so ListText may differ from the text
        // read.
        if (named.contains(user, Qt::CaseInsensitive))
            Inside.append(user);
        else
            Outside.append(user);
    }
}

int TAccessListModel::Add(int row)
{
    return Move(Outside, Inside, row);
}

int TAccessListModel::Remove(int row)
{
    return Move(Inside, Outside, row);
}

QString TAccessListModel::ListText() const
{
    return Inside.join(u';');
}

QString AccessModeCaption(const QString& feature)
{
    return QStringLiteral(" ") + feature.trimmed() + QStringLiteral(" ");
}

TTfExportRight TfExportRight(TTfInfoBase& info, int kind)
{
    switch (kind) {
    case 0:
        return {&info.ExcelAccess, &info.ExcelAccessList, QStringLiteral("Режим доступа к выгрузке в Excel")};
    case 1:
        return {&info.DbfAccess, &info.DbfAccessList, QStringLiteral("Режим доступа к выгрузке в DBF")};
    case 2:
        return {&info.CsvAccess, &info.CsvAccessList, QStringLiteral("Режим доступа к выгрузке в CSV")};
    default:
        // An unknown kind leaves both pointers null.
        return {};
    }
}

QString TfExportRightsCaption(const QString& alias)
{
    return QStringLiteral("Разграничение доступа для табличной формы ") + alias;
}
