/*
 * Builds and runs small SELECT statements that each return one text value. LookupBySql turns two
 * semicolon lists into a WHERE clause, pairing keys and values by position, while the other two
 * functions work with the document-type registry. Table and column names come from the table
 * descriptions, values travel as parameters, and FirstText does the reading for all three.
 * DocTypeOfPlaces queries the registry only after its cheaper sources gave no type.
 */
#include "documents/RefQueries.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/SysUtils.h"
#include "database/KQuery.h"
#include "database/SqlNames.h"
#include "platform/Exception.h"
#include "screenforms/MasOb.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <memory>

namespace {

const QString kSprDok = QStringLiteral("SPR_DOK");

// Keys of these types are bound as numbers through NumberOf, and an empty value for them becomes
// IS NULL.
bool IsNumericField(const TTblField& field)
{
    return field.FieldType == 0 || field.FieldType == 4;
}

QString NoFieldMessage(const QString& table, const QString& alias)
{
    return QStringLiteral("В таблице '") + table + QStringLiteral("' нет поля с псевдонимом '") + alias + u'\'';
}

// The value of a numeric key as the number it reads; anything else is
// refused before a statement is made.
QVariant NumberOf(const QString& value, const QString& alias)
{
    const QString text = value.trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    const double real = text.toDouble(&ok);
    if (ok)
        return real;
    throw Exception(QStringLiteral("Значение '") + value + QStringLiteral("' ключевого поля '") + alias +
                    QStringLiteral("' не является числом"));
}

// Reads the first field of the first row. Each name in params must occur in the statement as a
// parameter. A caller can't tell a missing row from an empty field, as both come back as empty
// text.
QString FirstText(const QString& dbAlias, const QString& sql, const QList<std::pair<QString, QVariant>>& params)
{
    TKQuery query;
    query.DatabaseName = dbAlias;
    query.SetSQL(sql);
    for (const auto& [name, value] : params)
        query.ParamByName(name)->SetValue(value);
    query.Open();
    return query.IsEmpty() ? QString() : query.Fields(0)->AsString();
}

int FormRestrictionType(const TRestrictInfo& restriction)
{
    // KeyVals[0] may be read only when there is at least one key value; 0 stands for no type.
    if (restriction.NumKeyVals < 1)
        return 0;
    return StrToInt(restriction.KeyVals[0]);
}

}  // namespace

QString LookupBySql(const QString& lookupText, const QString& values)
{
    int textPos = 1;
    int valuePos = 1;
    const QString tableAlias = NextToken(lookupText, textPos, false, u';');
    if (tableAlias.isEmpty())
        throw Exception(QStringLiteral("Не задан псевдоним таблицы"));
    const QString resultAlias = textPos < 0 ? QString() : NextToken(lookupText, textPos, false, u';');
    if (resultAlias.isEmpty())
        throw Exception(QStringLiteral("Не задано поле результата"));
    // A negative position means the list is used up. Refusing that here guarantees that the loop
    // below runs at least once, so the statement never ends in a bare "Where".
    if (textPos < 0)
        throw Exception(QStringLiteral("Не задано ключевое поле"));

    const std::shared_ptr<TTblInfo> table = GlobalTblMan().GetTblInfo(tableAlias);
    const TTblField* result = table->FindField(resultAlias);
    if (!result)
        throw Exception(NoFieldMessage(tableAlias, resultAlias));
    QString sql = QStringLiteral("Select ") + SqlColumnName(result->FieldName) + QStringLiteral(" From ") +
                  SqlIdentifier(table->TableName) + QStringLiteral(" Where ");
    QList<std::pair<QString, QVariant>> params;
    // The loop stops when either list runs out, so a key left without a value adds no condition.
    // For "T;R;A;B" and "5;x", with A numeric, B text and columns named like their aliases, the
    // clause is A=:K1 And B=:K2, bound to 5 and "x".
    for (int k = 1; k <= 16 && textPos >= 0 && valuePos >= 0; ++k) {
        const QString keyAlias = NextToken(lookupText, textPos, false, u';');
        const QString value = NextToken(values, valuePos, true, u';');
        if (keyAlias.isEmpty())
            throw Exception(QStringLiteral("Не задано ключевое поле ") + QString::number(k));
        const TTblField* key = table->FindField(keyAlias);
        if (!key)
            throw Exception(NoFieldMessage(tableAlias, keyAlias));
        if (k > 1)
            sql += QStringLiteral(" And ");
        const QString name = SqlColumnName(key->FieldName);
        const QString param = QStringLiteral("K%1").arg(k);
        // Takes numeric keys, and also empty values of keys that are neither numeric nor type 1.
        // Those can't be compared with a blank, so they are tested for NULL only, with no
        // parameter added.
        if (IsNumericField(*key) || (value.isEmpty() && key->FieldType != 1)) {
            if (value.isEmpty()) {
                sql += name + QStringLiteral(" IS NULL");
            } else {
                sql += name + QStringLiteral("=:") + param;
                params.append({param, NumberOf(value, keyAlias)});
            }
        } else if (value.isEmpty()) {
            // An empty value of a type 1 key matches both a stored blank and NULL. The brackets
            // keep the OR from swallowing the conditions joined by And.
            sql += u'(' + name + QStringLiteral("=' ' OR ") + name + QStringLiteral(" IS NULL)");
        } else {
            sql += name + QStringLiteral("=:") + param;
            params.append({param, value});
        }
    }
    return FirstText(table->DbAlias, sql, params);
}

// Tries the sources in order and stops at the first that answers. A zero in the document's own
// place counts as no answer, but a restriction key on the data set is returned whatever number it
// holds.
int DocTypeOfPlaces(TMasOb& masOb)
{
    if (const TMesto* type = masOb.FindMesto(QStringLiteral("DOC@TYP_D")))
        if (const int code = type->AsInteger(); code != 0)
            return code;
    if (auto* table = dynamic_cast<TXTable*>(masOb.DataSet))
        if (table->Restriction.NumKeyVals >= 1)
            return StrToInt(table->Restriction.KeyVals[0]);

    QString form = masOb.TfAlias;
    if (form.isEmpty()) {
        const TTblInfo* description = masOb.GetTblInfo();
        if (!description || description->Alias.isEmpty())
            return 0;
        TTfCollect& items = GlobalTfMan().GetItems();
        // Without a form alias, the first form built on the same table is taken, so the order of
        // the form collection matters when several share it.
        for (int i = 0; i < items.Count(); ++i)
            if (items.GetItem(i)->TblAlias.compare(description->Alias, Qt::CaseInsensitive) == 0) {
                form = items.GetItem(i)->Alias;
                break;
            }
    }
    if (form.isEmpty())
        return 0;
    int result = 0;
    try {
        TTfInfo info;
        GlobalTfMan().LoadTfInfo(form, info, false, false, false);
        result = FormRestrictionType(info.Restrict);
    } catch (const std::exception& e) {
        // A form that can't be loaded is reported and counts as type 0, so the registry still gets
        // its turn.
        ShowExceptionMessage(&e);
        result = 0;
    }
    // Here the registry is optional: without its description the result stays 0, whereas
    // SprDokFieldByType raises an exception.
    if (result == 0 && GlobalTblMan().FindItem(kSprDok)) {
        const std::shared_ptr<TTblInfo> registry = GlobalTblMan().GetTblInfo(kSprDok);
        const QString text = FirstText(registry->DbAlias,
                                       QStringLiteral("SELECT TIP FROM ") + SqlIdentifier(registry->TableName) +
                                           QStringLiteral(" WHERE NAME_R=:NAME_R"),
                                       {{QStringLiteral("NAME_R"), form}});
        // Text that is not a whole number, including the empty text of a missing row, turns into
        // 0.
        result = text.trimmed().toInt();
    }
    return result;
}

QString SprDokFieldByType(int docType, const QString& column)
{
    if (!GlobalTblMan().FindItem(kSprDok))
        throw Exception(FormatTableMessage(kSprDok, QStringLiteral("Нет описания таблицы реестра типов документов")));
    const std::shared_ptr<TTblInfo> registry = GlobalTblMan().GetTblInfo(kSprDok);
    // The call names the base class's FindField explicitly, so a plain FindField, as used for
    // aliases in LookupBySql, is no drop-in replacement. The column is trimmed and put in upper
    // case first.
    const TTblField* field = registry->TTblInfoBase::FindField(column.trimmed().toUpper());
    if (!field)
        throw Exception(FormatTableMessage(kSprDok, QStringLiteral("Нет поля '") + column + u'\''));
    return FirstText(registry->DbAlias,
                     QStringLiteral("SELECT ") + SqlColumnName(field->FieldName) + QStringLiteral(" FROM ") +
                         SqlIdentifier(registry->TableName) + QStringLiteral(" WHERE TIP=:TIP"),
                     {{QStringLiteral("TIP"), docType}});
}
