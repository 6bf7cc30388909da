// The server object reads its table's columns from the server's catalogue
// into a description, through its type conversion table, and compares them
// with the bound description.
#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "configbase/TblInfoBase.h"
#include "database/CallRestrCond.h"
#include "database/KQuery.h"
#include "database/ServerStoredObject.h"
#include "database/XTableRecord.h"

#include <algorithm>
#include <cstring>

namespace {

// The row of the type conversion table that a catalogue column takes.
struct TCatalogColumn {
    QString Name;
    // DATATYPE plus the suffixes that ReadFields appends; it is matched as a whole against
    // CatalogName.
    QString Key;
    int Len = 0;
    int Deci = 0;
};

struct TConverted {
    int Type = 0;
    int SubType = 0;
    // Set when the chosen row has a non-negative Length; otherwise ReadFields leaves the new
    // field's length and decimals as Fields.Add made them.
    bool StoreSize = false;
    int Length = 0;
    int Decimals = 0;
};

// Tries the rows in order and takes the first that fits, so the order of the table decides between
// rows with the same CatalogName. When none fits, the result is left untouched.
bool Convert(const TTypeConversion* rows, int count, const TCatalogColumn& column, const QString& autoIncField,
             TConverted& result)
{
    const bool isAutoInc = !autoIncField.isEmpty() && column.Name == autoIncField;
    for (int i = 0; i < count; ++i) {
        const TTypeConversion& row = rows[i];
        if (column.Key != QLatin1String(row.CatalogName))
            continue;
        // Rows of subtype 15 are reserved for the auto-increment column. That column may also
        // match an ordinary row of its key, and is still given subtype 15.
        if (row.TblSubType == 15 && !isAutoInc)
            continue;
        TConverted c;
        c.SubType = isAutoInc ? 15 : row.TblSubType;
        c.Type = row.TblType;
        int len = column.Len;
        // With subtype 35 a LEN of 100 becomes 50, and 600 becomes 255, which still passes the
        // limit of 256 below. With a negative Length the catalogue's own length goes into that
        // test.
        if (row.Length >= 0) {
            // Unicode characters take two bytes each.
            if (c.SubType == 35 || c.SubType == 36)
                len = std::min(len / 2, 255);
            c.StoreSize = true;
            c.Length = len;
            c.Decimals = column.Deci;
        }
        // A type 1 row takes at most 255, so a longer column falls through to a later row. A
        // positive Length or Decimals in the row demands an exact match.
        if ((row.TblType == 1 && len >= 256) || (row.Length > 0 && row.Length != len) ||
            (row.Decimals > 0 && row.Decimals != column.Deci))
            continue;
        // A row with negative Decimals takes a column with a positive scale only when that scale
        // equals CatalogScale: if CatalogScale is 4, scale 4 is taken and scale 2 goes on to the
        // next row.
        if (row.Decimals >= 0 || column.Deci <= 0 || column.Deci == row.CatalogScale) {
            result = c;
            return true;
        }
    }
    return false;
}

}  // namespace

void TServerStoredObject::ReadTableInfo(TTblInfoBase& info, const QString& name, bool detectAutoInc)
{
    // Only the fields are filled again afterwards; indexes and triggers stay empty, so nothing of
    // an earlier table remains.
    info.Fields.Clear();
    info.Indexes.Clear();
    info.Triggers.Clear();
    ReadFields(info, name, detectAutoInc);
}

QString TServerStoredObject::CatalogDefaultText(const QString& catalogText) const { return catalogText; }

void TServerStoredObject::ReadFields(TTblInfoBase& info, const QString& name, bool detectAutoInc)
{
    // The name labels the description; it is not passed to BuildFieldPropertiesSql.
    const QString tableName = name.isEmpty() ? GetTableName() : name;
    // This look-up runs on the same shared query, so it has to finish before the field list is
    // opened.
    const QString autoIncField = detectAutoInc ? GetAutoIncColumnName() : QString();
    info.TableName = tableName;
    info.Alias = tableName;
    info.ServerType = ServerKind;
    info.DbAlias = DatabaseAlias;

    TKQuery* q = m_openQuery.get();
    q->Close();
    // On failure or an empty answer the description keeps its names but has no fields, which
    // CompareStructure takes as nothing to compare.
    if (!OpenSql(BuildFieldPropertiesSql()) || !q->Active() || q->IsEmpty()) {
        q->Close();
        return;
    }
    TField* fieldName = q->FieldByName(QStringLiteral("FIELDNAME"));
    TField* dataType = q->FieldByName(QStringLiteral("DATATYPE"));
    TField* subType = q->FieldByName(QStringLiteral("SUBTYPE"));
    TField* len = q->FieldByName(QStringLiteral("LEN"));
    TField* deci = q->FieldByName(QStringLiteral("DECI"));
    TField* notNull = q->FieldByName(QStringLiteral("NOTNULL"));
    TField* defaultValue = q->FieldByName(QStringLiteral("DEFAULTVAL"));

    QStringList unconverted;
    for (q->First(); !q->Eof(); q->Next()) {
        TCatalogColumn column;
        column.Name = fieldName->AsString().trimmed();
        // If the catalogue returns a column twice, the first converted row wins.
        if (info.FindField(column.Name))
            continue;
        column.Key = dataType->AsString().trimmed();
        // Type X with subtype 2 gives the key X_2; a NULL or 0 subtype leaves plain X.
        if (!subType->IsNull() && subType->AsString().trimmed() != u"0")
            column.Key += u'_' + subType->AsString().trimmed();
        column.Len = len->AsInteger();
        column.Deci = deci->AsInteger();
        // A scaled DOUBLE gets a key of its own, DOUBLE_ when there is no subtype, so that the
        // conversion table can treat it apart from an unscaled one.
        if (ServerKind == skInterbase && dataType->AsString().trimmed() == u"DOUBLE" && column.Deci != 0)
            column.Key += u'_';

        TConverted c;
        if (!Convert(TypeMap(), TypeMapCount(), column, autoIncField, c)) {
            unconverted << column.Name + u' ' + column.Key;
            continue;
        }
        TTblField* f = info.Fields.Add();
        f->FieldName = f->Alias = column.Name;
        // Only NULL means that the column may be empty; a value of 0 would also count as not null.
        f->NotNull = !notNull->IsNull();
        f->HasDefault = !defaultValue->IsNull();
        if (f->HasDefault)
            f->DefaultValue = CatalogDefaultText(defaultValue->AsString());
        f->FieldType = uint8_t(c.Type);
        f->SubType = uint8_t(c.SubType);
        if (c.StoreSize) {
            f->Length = c.Length;
            f->Decimals = c.Decimals;
        }
    }
    // The shared query is released before the window below opens.
    q->Close();
    // A single column is listed as well: it must not vanish without a trace.
    if (!unconverted.isEmpty())
        ShowUnconvertedColumns(unconverted);
}

void TServerStoredObject::ShowUnconvertedColumns(const QStringList& lines)
{
    // A failure to show the list is reported here and goes no further, so the fields already read
    // remain usable.
    try {
        TProtocolView view(&lines, QStringLiteral("Не определён для конвертации тип следующих полей"));
        view.FileName = QStringLiteral("protokol.txt");
        view.Execute(PROT_SINGLE_CLOSE);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

// Answers true when a difference was found whose option is on. False can also mean that the
// comparison could not be made, because the server gave no columns or no description is bound.
bool TServerStoredObject::CompareStructure(QStringList* list, const TCallRestrCond& options, bool notOracle)
{
    if (list)
        list->clear();
    TTblInfoBase server;
    ReadTableInfo(server, GetTableName(), notOracle);
    if (server.Fields.Count() == 0 || !m_tblInfo)
        return false;
    bool result = false;
    int counted = 0;
    for (int i = 0; i < m_tblInfo->Fields.Count(); ++i) {
        const TTblField* field = m_tblInfo->Fields.GetItem(i);
        // Fields of a non-zero kind are not expected on the server, so they are neither compared
        // nor counted.
        if (TblFieldKind(*field) != 0)
            continue;
        ++counted;
        if (const TTblField* found = server.Fields.FindByName(field->FieldName)) {
            // CompareField answers false only for a difference that decides; others may be in the
            // list although it answers true.
            if (!CompareField(*found, *field, list, options.TypeFld, options.LenFld, options.DecFld, notOracle,
                              options.NotNull))
                result = true;
        } else {
            if (list)
                *list << QStringLiteral("В таблице нет поля '%1'").arg(field->FieldName);
            if (options.NoFld)
                result = true;
        }
    }
    if (options.MoreFld && counted < server.Fields.Count()) {
        for (int i = 0; i < server.Fields.Count(); ++i) {
            const QString& name = server.Fields.GetItem(i)->FieldName;
            // The look-up covers all fields of the description, including the kinds passed over
            // above, so a column matching one of those is not listed.
            if (m_tblInfo->Fields.IndexOfName(name) >= 0)
                continue;
            if (list)
                *list << QStringLiteral("В описании таблицы нет поля '%1'").arg(name);
            if (options.DelFld)
                result = true;
        }
    }
    return result;
}

bool TServerStoredObject::CompareField(const TTblField& serverField, const TTblField& tblField, QStringList* list,
                                       bool typeOption, bool sizeOption, bool decimalsOption, bool notOracle,
                                       bool notNullOption)
{
    // rf is the conversion row of the server's field, rd that of the description's.
    const TTypeConversion& rf = FindTypeConversion(serverField);
    const TTypeConversion& rd = FindTypeConversion(tblField);
    const bool local = IsFileServer();
    // A difference is listed; it decides when its option is on.
    auto differs = [&](const char* text, bool option) {
        if (list)
            *list << QString::fromUtf8(text).arg(tblField.FieldName);
        return option;
    };
    const char* typeText = "Тип поля '%1' не соответствует описанию";
    const bool sameCatalogName = std::strcmp(rf.CatalogName, rd.CatalogName) == 0;
    // A file server is compared by the table's own type, other servers by the catalogue's type
    // name.
    if (local ? rf.TblType != rd.TblType : !sameCatalogName) {
        if (differs(typeText, typeOption))
            return false;
    } else if (!local && notOracle &&
               (std::strcmp(rf.ServerType, rd.ServerType) != 0 || (rf.TblSubType == 15) != (rd.TblSubType == 15))) {
        if (differs(typeText, typeOption))
            return false;
    }
    // Zero length stands for the type's default size: a description with 0 agrees with a server
    // length of 20 if rd.DefaultSize is 20, and the same holds the other way round.
    if (tblField.FieldType == 1 && serverField.Length != tblField.Length &&
        !(tblField.Length == 0 && serverField.Length == rd.DefaultSize) &&
        !(serverField.Length == 0 && tblField.Length == rf.DefaultSize)) {
        if (differs("Размер поля '%1' не соответствует описанию", sizeOption))
            return false;
    }
    // Decimals are compared only where at least one of the two rows gives a length and at least
    // one gives decimals.
    if (tblField.FieldType == 0 && ServerKind != skParadox && (rf.Length >= 0 || rd.Length >= 0) &&
        (rf.Decimals >= 0 || rd.Decimals >= 0) && serverField.Decimals != tblField.Decimals) {
        if (differs("Дес. точность поля '%1' не соответствует описанию", decimalsOption))
            return false;
    }
    // The server may be stricter than the description for primary key and auto-increment fields. A
    // column that allows NULL against a description that forbids it is a difference.
    if (!local && serverField.NotNull != tblField.NotNull &&
        !(serverField.NotNull && !tblField.NotNull &&
          (IsPrimaryKeyField(m_tblInfo, tblField) || rd.TblSubType == 15))) {
        if (differs("Допустимость пустого значения поля '%1' не соответствует описанию", notNullOption))
            return false;
    }
    return true;
}

void TServerStoredObject::SyncGenerator(qint64 currentValue, const QString& field)
{
    // The generator is only ever raised: with a maximum of 41, a current value of 41 is moved to
    // 42, while 42 or more is left alone.
    const QString name = field.isEmpty() ? GetAutoIncFieldName() : field;
    qint64 maximum = 0;
    if (!name.isEmpty() && GetMaxAutoInc(maximum, name) && currentValue < maximum + 1)
        SetGeneratorValue(maximum + 1);
}
