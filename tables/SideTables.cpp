/*
 * Reads, stores and deletes pictures that lie in a side table and are reached by a key in the main
 * record. Each operation describes the side table through SideOf, builds its SQL from the names
 * found there and binds key and bytes as parameters. WritePicture updates the row when the key
 * finds one and otherwise inserts a row under a new key, which then goes into the main record's
 * field. Nothing here posts the main record; that is left to the caller.
 */
#include "tables/SideTables.h"

#include "common/FieldAccess.h"
#include "database/KQuery.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

namespace {

// Another workstation may take a new key between our look-up and our
// insert: a few fresh keys are tried before giving up.
constexpr int KeyAttempts = 5;

struct TSide {
    // Keeps the description alive while the helpers use it by reference.
    std::shared_ptr<TTblInfo> Info;
    QString Table;
    QString Key;
    QString Picture;
};

TSide SideOf(const QString& tableAlias)
{
    TSide side;
    side.Info = GlobalTblMan().GetTblInfo(SideTableAlias(tableAlias));
    if (side.Info->Fields.Count() < 2)
        throw Exception(QStringLiteral("В таблице ") + SideTableAlias(tableAlias) +
                        QStringLiteral(" должно быть поле ключа и поле изображения"));
    side.Table = side.Info->TableName;
    side.Key = side.Info->Fields.GetItem(0)->FieldName;
    side.Picture = side.Info->Fields.GetItem(1)->FieldName;
    return side;
}

void Prepare(TKQuery& query, const TTblInfo& info, const QStringList& sql)
{
    query.DatabaseName = info.DbAlias;
    query.SetSQL(sql);
}

bool IsCharacterKey(const TTblInfo& side) { return side.Fields.GetItem(0)->FieldType == 1; }

void BindKey(TQuery& query, const TTblInfo& side, const TMValue& key)
{
    // A character key is bound as a string whatever type the value has, so that a numeric value is
    // not compared with a text column as a number.
    TParam* param = query.ParamByName(QStringLiteral("key"));
    if (IsCharacterKey(side))
        param->SetTyped(ftString, key.AsString());
    else
        SetParamVariant(param, key.AsVariant());
}

}  // namespace

QString SideTableAlias(const QString& tableAlias) { return tableAlias + QStringLiteral("_G"); }

bool SideKeyIsGenerated(const TTblInfo& side) { return side.Fields.Count() > 0 && side.Fields.GetItem(0)->SubType == 15; }

void ReadPicture(const QString& tableAlias, const TMValue& key, TMValue& picture)
{
    if (IsEmptyValue(key)) {
        picture.Clear();
        return;
    }
    const TSide side = SideOf(tableAlias);
    TKQuery query;
    Prepare(query, *side.Info,
            {QStringLiteral("SELECT ") + side.Picture + QStringLiteral(" FROM ") + side.Table +
             QStringLiteral(" WHERE ") + side.Key + QStringLiteral("=:key")});
    BindKey(query, *side.Info, key);
    query.Open();
    if (query.IsEmpty())
        picture.Clear();
    else
        picture = TMValue(*query.Fields(0));
}

void NewPictureKey(TQuery& query, const TTblInfo& side, TMValue& key)
{
    if (SideKeyIsGenerated(side))
        return;
    const TTblField* keyField = side.Fields.GetItem(0);
    const QString name = keyField->FieldName;
    query.Close();
    if (!IsCharacterKey(side)) {
        query.SetSQL(QStringList{QStringLiteral("SELECT MAX(") + name + u')', QStringLiteral("FROM ") + side.TableName});
        query.Open();
        // MAX over an empty table is null, which counts as 0, so the first key is 1; after 41
        // comes 42.
        const int largest = query.Fields(0)->IsNull() ? 0 : query.Fields(0)->AsInteger();
        query.Close();
        key = TMValue(largest + 1);
        return;
    }
    const int width = keyField->Length;
    int used = width;
    qint64 counter = 1;
    QChar fill = u' ';
    query.SetSQL(QStringList{QStringLiteral("SELECT MAX(") + name + u')', QStringLiteral("FROM ") + side.TableName,
                             QStringLiteral("WHERE ") + name + QStringLiteral(" < :cKey")});
    // The colon follows 9 in the ASCII order. For a width of 4 the bound is 999:, so under such a
    // collation the digit keys lie below it and keys beginning with a letter stay out.
    query.ParamByName(QStringLiteral("cKey"))->SetTyped(ftString, QString(qMax(width - 1, 0), u'9') + u':');
    query.Open();
    const QString largest = query.Fields(0)->IsNull() ? QString() : query.Fields(0)->AsString();
    query.Close();
    const QString trimmed = largest.trimmed();
    bool digits = !trimmed.isEmpty();
    for (QChar c : trimmed)
        digits = digits && c.isDigit() && c.unicode() < 128;
    // The new key keeps the form of the largest one: 000041 gives a length of 6, zeros as fill and
    // 42 as the first try, so 000042. A largest key that is not all digits leaves the column's
    // width and blanks in force.
    if (digits) {
        QString kept = largest;
        while (kept.endsWith(u' '))
            kept.chop(1);
        used = int(kept.size());
        counter = trimmed.toLongLong();
        if (largest.startsWith(u'0'))
            fill = u'0';
    }
    query.SetSQL(QStringList{QStringLiteral("SELECT COUNT(") + name + u')', QStringLiteral("FROM ") + side.TableName,
                             QStringLiteral("WHERE ") + name + QStringLiteral(" = :cKey")});
    // A taken number moves on to the next one, so 42 and 43 in use give 44. The search ends with
    // an exception when the number has more digits than the column holds.
    for (;;) {
        ++counter;
        QString text = QString::number(counter);
        if (text.size() > width)
            throw Exception(QStringLiteral("Ошибка при записи изображения в таблицу ") + side.Alias +
                            QStringLiteral(":\n не удалось подобрать свободное значение поля ") + name);
        if (text.size() < used)
            text = QString(used - text.size(), fill) + text;
        query.ParamByName(QStringLiteral("cKey"))->SetTyped(ftString, text);
        query.Open();
        const int count = query.Fields(0)->AsInteger();
        query.Close();
        if (count == 0) {
            key = TMValue(text);
            return;
        }
    }
}

void DeletePicture(const QString& tableAlias, TField* keyField, bool keepKey)
{
    if (!keyField)
        return;
    const TMValue key(*keyField);
    if (IsEmptyValue(key))
        return;
    const TSide side = SideOf(tableAlias);
    TKQuery query;
    Prepare(query, *side.Info,
            {QStringLiteral("DELETE FROM ") + side.Table + QStringLiteral(" WHERE ") + side.Key +
             QStringLiteral("=:key")});
    BindKey(query, *side.Info, key);
    query.ExecSQL();
    // With keepKey the main record stays as it is, and so keeps a key whose row is gone.
    if (keepKey)
        return;
    TDataSet* dataSet = keyField->DataSet();
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    TMValue none;
    none.Type = vtUnknown;
    SetFieldValue(keyField, none, true);
}

void WritePicture(const QString& tableAlias, const TMValue& picture, TField* keyField, const TPictureFill& fill)
{
    if (!keyField)
        return;
    TMValue key(*keyField);
    // With a fill routine the picture argument is not looked at, and empty bytes from the routine
    // are stored rather than treated as a deletion.
    const QByteArray given = fill ? QByteArray() : picture.AsBlob().Data();
    if (!fill && given.isEmpty()) {
        DeletePicture(tableAlias, keyField, false);
        return;
    }
    // The record goes into editing before the side table is touched, so a record that refuses it
    // leaves no stray row behind.
    TDataSet* dataSet = keyField->DataSet();
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    const TSide side = SideOf(tableAlias);
    const QByteArray bytes = fill ? fill() : given;
    TKQuery query;
    bool exists = false;
    // A key whose row is missing counts as none, and a new key replaces it.
    if (!IsEmptyValue(key)) {
        Prepare(query, *side.Info,
                {QStringLiteral("SELECT COUNT(*) FROM ") + side.Table + QStringLiteral(" WHERE ") + side.Key +
                 QStringLiteral("=:key")});
        BindKey(query, *side.Info, key);
        query.Open();
        exists = query.Fields(0)->AsInteger() > 0;
        query.Close();
    }
    if (exists) {
        Prepare(query, *side.Info,
                {QStringLiteral("UPDATE ") + side.Table + QStringLiteral(" SET ") + side.Picture +
                 QStringLiteral("=:pic WHERE ") + side.Key + QStringLiteral("=:key")});
        BindKey(query, *side.Info, key);
        query.ParamByName(QStringLiteral("pic"))->SetTyped(ftBlob, bytes);
        query.ExecSQL();
        return;
    }
    if (SideKeyIsGenerated(*side.Info)) {
        Prepare(query, *side.Info,
                {QStringLiteral("INSERT INTO ") + side.Table + QStringLiteral(" (") + side.Picture +
                 QStringLiteral(") VALUES (:pic) RETURNING ") + side.Key});
        query.ParamByName(QStringLiteral("pic"))->SetTyped(ftBlob, bytes);
        query.Open();
        key = TMValue(*query.Fields(0));
        query.Close();
    } else {
        // NewPictureKey runs its own statements on this query, so the database must be set before
        // Prepare does it.
        query.DatabaseName = side.Info->DbAlias;
        for (int attempt = 1;; ++attempt) {
            NewPictureKey(query, *side.Info, key);
            Prepare(query, *side.Info,
                    {QStringLiteral("INSERT INTO ") + side.Table + QStringLiteral(" (") + side.Key + QStringLiteral(", ") +
                     side.Picture + QStringLiteral(") VALUES (:key, :pic)")});
            BindKey(query, *side.Info, key);
            query.ParamByName(QStringLiteral("pic"))->SetTyped(ftBlob, bytes);
            try {
                query.ExecSQL();
                break;
            } catch (const EDatabaseError& e) {
                // Only a key violation is tried again, with a key looked up anew; on the fifth
                // failure the exception goes out.
                if (e.Kind() != TDbErrorKind::KeyViolation || attempt >= KeyAttempts)
                    throw;
            }
        }
    }
    // The key reaches the main record after the insert has succeeded, so a failed insert leaves
    // the field unchanged.
    SetFieldValue(keyField, key, true);
}
