/*
 * Builds the texts a stored query needs to show a table as it stood at a past moment; nothing is
 * run here. The date text is checked first, then the key fields are paired between the table and
 * its history, the record restriction and the common fields are gathered, and names are checked
 * before the macros are filled. The first failure leaves its message in Error and returns with
 * Macros still empty.
 */
#include "tableforms/TfHistory.h"

#include "common/FmtSQL.h"
#include "common/MValue.h"
#include "common/MiscUtils.h"
#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"

#include <QDate>
#include <QTime>

namespace {

// A table name may carry its owner ("OWNER.NAME").
bool IsName(const QString& text)
{
    // "OWNER.NAME" gives two parts and passes when both are identifiers; "A.B.C" gives three and
    // is refused.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() > 2)
        return false;
    for (const QString& part : parts)
        if (!IsIdentifier(part))
            return false;
    return true;
}

QString MissingField(const QString& table, const QString& alias)
{
    return QStringLiteral("В таблице с псевдонимом <") + table + QStringLiteral("> отсутствует\nполе с псевдонимом <") +
           alias + QLatin1Char('>');
}

QString NotAName(const QString& name)
{
    return QStringLiteral("Недопустимое имя в описании таблицы для просмотра истории изменений: \"") + name +
           QLatin1Char('"');
}

} // namespace

THistoryQuery BuildHistoryQuery(const TTblInfo& table, const TTblInfo& history, const TRestrictInfo& keys,
                                const QString& actualDate)
{
    THistoryQuery q;
    const QString dateText = actualDate.trimmed();
    // Only the two ends of the text are read: "01.02.2024 10:30" gives the date and "10:30", while
    // a bare "01.02.2024" fails because its last five characters, ".2024", are no time.
    const QDate date = QDate::fromString(dateText.left(10), QStringLiteral("dd.MM.yyyy"));
    const QTime time = QTime::fromString(dateText.right(5), QStringLiteral("hh:mm"));
    if (!date.isValid() || !time.isValid()) {
        q.Error = QStringLiteral("Значение параметра \"") + HistoryDateCaption + QStringLiteral("\" (") + dateText +
                  QStringLiteral(") не является датой и временем вида ДД.ММ.ГГГГ ЧЧ:ММ");
        return q;
    }
    q.Date = dateText.left(10);
    q.Time = dateText.right(5);

    QStringList keyList, join;
    for (const QString& piece : table.HistoryKeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString alias = piece.trimmed();
        if (alias.isEmpty())
            continue;
        const TTblField* inHistory = history.FindField(alias);
        const TTblField* inTable = table.FindField(alias);
        if (!inHistory || !inTable) {
            // A field found in the history must be the one the table lacks; when both lack it, the
            // history table is named.
            q.Error = MissingField(inHistory ? table.Alias : history.Alias, alias);
            return q;
        }
        keyList << inHistory->FieldName.trimmed();
        join << QStringLiteral("D.") + inTable->FieldName.trimmed() + QStringLiteral(" = H.") +
                    inHistory->FieldName.trimmed();
    }
    if (keyList.isEmpty()) {
        q.Error = QStringLiteral("В таблице с псевдонимом <") + table.Alias +
                  QStringLiteral("> не указаны \nключи, идентифицирующие запись, как уникальную");
        return q;
    }

    QStringList restriction;
    for (int i = 0; i < TRestrictInfo::MaxKeys; ++i) {
        const QString name = keys.KeyFields[size_t(i)].trimmed();
        // A key whose field the history table does not have is left out, so it does not narrow the
        // result.
        if (name.isEmpty() || !history.TTblInfoBase::FindField(name))
            continue;
        restriction << name + QStringLiteral(" = ") + FmtSQL(TMValue(keys.KeyVals[size_t(i)]), true);
    }

    QStringList common;
    for (int i = 0; i < history.Fields.Count(); ++i) {
        const QString name = history.Fields.GetItem(i)->FieldName;
        // Columns come in the history's order, and a history column unknown to the table is
        // dropped.
        if (const TTblField* own = table.TTblInfoBase::FindField(name))
            common << own->FieldName;
    }

    QStringList names = common;
    names << table.TableName << history.TableName << table.HistoryDateField << keyList;
    for (int i = 0; i < TRestrictInfo::MaxKeys; ++i)
        if (!keys.KeyFields[size_t(i)].trimmed().isEmpty())
            names << keys.KeyFields[size_t(i)].trimmed();
    // Key names are checked even when the restriction above skipped them, so a malformed one still
    // stops the query.
    for (const QString& name : names)
        if (!IsName(name)) {
            q.Error = NotAName(name);
            return q;
        }

    // The texts go by position, so their order must not change. Without a restriction, " 1=1 "
    // keeps the condition valid SQL.
    q.Macros = {common.join(QLatin1Char(',')),
                table.TableName.trimmed(),
                restriction.isEmpty() ? QStringLiteral(" 1=1 ") : restriction.join(QStringLiteral(" AND ")),
                history.TableName.trimmed(),
                table.HistoryDateField.trimmed(),
                keyList.join(QLatin1Char(',')),
                join.join(QStringLiteral(" AND "))};
    return q;
}
