// Operations over a table description: defaults written into data-set
// fields, the data-set fields and engine descriptors of its fields, the
// index an engine reports compared with the described one, the primary key
// taken out of other indexes and the field search.
#include "../database/CheckedLogonUsers.h"

#include "common/MessageBox.h"
#include "platform/db/DataSet.h"
#include "tables/DataSetUtils.h"
#include "tables/TblDescOps.h"
#include "configbase/TfInfoBase.h"
#include "tables/TblIndexDesc.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

namespace {

// One row over the description's data-set fields, in edit.
class TDescRow : public TDataSet {
public:
    // The field definitions are taken once, here, so fields added to the description later do not
    // reach the data set. A test must complete the description before it creates the row.
    explicit TDescRow(const TTblInfoBase& info) : m_defs(CreateFields(info)) {}

protected:
    // Defines the fields first, then appends one record with a null value for each of them, so
    // that Edit has a record to work on.
    void InternalOpen() override
    {
        std::vector<TFieldDef> defs;
        for (const TDescFieldDef& d : m_defs)
            defs.push_back({d.Name, d.Type, d.Size, 0});
        DefineFields(defs);
        AppendRow(QVector<QVariant>(qsizetype(defs.size())));
    }

private:
    std::vector<TDescFieldDef> m_defs;
};

// Gives the field the same alias and name, so tests that need them to differ change the alias
// afterwards. The field stays in info.Fields; the returned pointer is for setting further
// properties such as Decimals or Caption.
TTblField* AddField(TTblInfo& info, const char* name, int type, int subType, int length = 0)
{
    TTblField* f = info.Fields.Add();
    f->Alias = f->FieldName = QString::fromUtf8(name);
    f->FieldType = uint8_t(type);
    f->SubType = uint8_t(subType);
    f->Length = length;
    return f;
}

}  // namespace

TEST(TblDescOps, DefaultsWrittenIntoDataSetFields)
{
    TTblInfo info;
    AddField(info, "NUM", 0, 0);
    AddField(info, "TXT", 1, 0, 40);
    AddField(info, "DAT", 2, 0);
    AddField(info, "FLAG", 3, 0);
    AddField(info, "GID", 4, 136);
    AddField(info, "BIN", 4, 129);  // no data-set field
    TDescRow row(info);
    row.Open();
    // Six fields are described but five arrive: type 4 with subtype 136 becomes a data-set field,
    // while subtype 129 does not.
    ASSERT_EQ(row.FieldCount(), 5);
    row.Edit();
    // Remembered so that the end of the test can show that writing times as text left the locale's
    // long time format alone.
    const QString userFormat = QLocale().timeFormat(QLocale::LongFormat);

    TCheckedUsers users;
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    struct TCase {
        const char* name;
        const char* field;
        const char* value;
        bool notNull;
        bool logged;
        bool applied;
        // Left null in the rows where the default cannot be applied, since only the return value
        // matters there.
        std::function<bool(const QVariant&)> check;
    };
    // An applied default does not always mean a stored value: an empty text on NUM returns true
    // and leaves null, while three blanks return false because they are no number. A date marker
    // on NUM also counts as applied and stores nothing.
    const TCase cases[] = {
        {"date marker on text: the time", "TXT", "\t<дата>\t", false, false, true,
         [&](const QVariant& v) { return time.match(v.toString()).hasMatch(); }},
        {"date marker on a date: today", "DAT", "\t<дата>\t", false, false, true,
         [](const QVariant& v) { return v.toDate() == QDate::currentDate(); }},
        {"date marker on a GUID: a new one", "GID", "\t<дата>\t", false, false, true,
         [](const QVariant& v) { return v.toString().size() == 36 && v.toString().count(u'-') == 4; }},
        {"date marker on a number: nothing", "NUM", "\t<дата>\t", false, false, true,
         [](const QVariant& v) { return v.isNull(); }},
        {"author on a number cannot be set", "NUM", "\t<пользователь>\t", false, true, false, nullptr},
        {"author: the logged-on user", "TXT", "\t<пользователь>\t", false, true, true,
         [](const QVariant& v) { return v.toString() == QStringLiteral("ivan"); }},
        {"author unknown, not null: the network user", "TXT", "\t<пользователь>\t", true, false, true,
         [](const QVariant& v) { return !v.toString().isEmpty(); }},
        {"author unknown, nullable: empty", "TXT", "\t<пользователь>\t", false, false, true,
         [](const QVariant& v) { return v.toString().isEmpty(); }},
        {"a unique key outside a table data set: nothing", "NUM", "\t<уник>\t", false, false, true,
         [](const QVariant& v) { return v.isNull(); }},
        {"a number as text", "NUM", "12.5", false, false, true,
         [](const QVariant& v) { return v.toDouble() == 12.5; }},
        {"no number", "NUM", "двенадцать", false, false, false, nullptr},
        {"an empty default clears a number", "NUM", "", false, false, true, [](const QVariant& v) { return v.isNull(); }},
        {"blanks are no number", "NUM", "   ", false, false, false, nullptr},
        {"blanks are no date", "DAT", " ", false, false, false, nullptr},
        {"a logical", "FLAG", "true", false, false, true, [](const QVariant& v) { return v.toBool(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null service stands for nobody being logged on. The author marker then depends on
        // NotNull: a required field gets a non-empty substitute, a nullable one stays empty.
        TServiceScope<ILogonUsers> scope(c.logged ? &users : nullptr);
        TField* field = nullptr;
        for (int i = 0; i < row.FieldCount(); ++i)
            if (row.Fields(i)->FieldName() == QLatin1String(c.field))
                field = row.Fields(i);
        ASSERT_NE(field, nullptr);
        // All rows share one record, so the value of the previous row is cleared first; otherwise
        // a leftover 12.5 could hide a default that stores nothing. The read-only mark is lifted
        // only for clearing and set again, so ApplyFieldDefault has to write through it and
        // restore it.
        field->ReadOnly = false;
        field->Clear();
        field->ReadOnly = true;
        TTblField* described = info.Fields.FindByName(QString::fromUtf8(c.field));
        described->DefaultValue = QString::fromUtf8(c.value);
        described->NotNull = c.notNull;
        EXPECT_EQ(ApplyFieldDefault(*described, *field), c.applied);
        EXPECT_TRUE(field->ReadOnly) << "the read-only mark is put back";
        if (c.check)
            EXPECT_TRUE(c.check(field->Value())) << field->Value().toString().toStdString();
    }
    EXPECT_EQ(QLocale().timeFormat(QLocale::LongFormat), userFormat);
}

TEST(TblDescOps, DataSetFieldTypesMapToDescriptionTypes)
{
    const struct {
        TFieldType from;
        int type;
        int subType;
    } cases[] = {
        {ftString, 1, 0},   {ftSmallint, 0, 12}, {ftInteger, 0, 11}, {ftBoolean, 3, 97}, {ftFloat, 0, 10},
        {ftCurrency, 0, 14}, {ftBCD, 0, 16},      {ftDate, 2, 0},     {ftTime, 2, 0},     {ftDateTime, 2, 0},
        {ftBlob, 4, 134},    {ftMemo, 4, 133},    {ftLargeint, 255, 0}, {ftUnknown, 255, 0},
    };
    for (const auto& c : cases) {
        // No row expects -7, so the check fails if the function leaves subType untouched, even for
        // the types without a counterpart, where 255 and subtype 0 are required.
        int subType = -7;
        EXPECT_EQ(MapDataSetFieldType(c.from, subType), c.type) << int(c.from);
        EXPECT_EQ(subType, c.subType) << int(c.from);
    }
}

TEST(TblDescOps, EngineFieldDescriptors)
{
    std::vector<TMessageBoxRequest> boxes;
    // Captures boxes by reference and answers OK, so a warning is counted and does not stop the
    // test.
    THookScope<IMessageBoxPresenter> presenter{[&](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    }};
    // The wanted descriptor lists name, type, subtype, Units1 and Units2. For SUMMA the length 15
    // and the 2 decimals go straight into the units, but AMOUNT, a BCD field of length 18, gets
    // Units1 32 and its 18 moves to Units2. GID on server type 1 becomes text of 36 characters,
    // the size of a GUID written with its dashes.
    const struct {
        const char* name;
        int server;
        int type, subType, length, decimals;
        TTblFieldDesc want;
    } cases[] = {
        {"SUMMA", 1, 0, 0, 15, 2, {"SUMMA", fldDBNUM, 0, 15, 2}},
        {"NAME", 2, 1, 0, 30, 0, {"NAME", fldDBCHAR, 0, 30, 0}},
        {"GID", 1, 4, 136, 0, 0, {"GID", fldDBCHAR, 0, 36, 0}},
        {"NOTE", 2, 4, 133, 0, 0, {"NOTE", fldDBMEMO, 0, 0, 0}},
        {"VERYLONGNAME", 1, 2, 0, 0, 0, {"VERYLONGNAME", fldDBDATE, 0, 0, 0}},
        {"ID", 0, 0, 15, 0, 0, {"ID", fldINT32, fldstAUTOINC, 0, 0}},
        {"PRICE", 0, 0, 14, 0, 0, {"PRICE", fldFLOAT, fldstMONEY, 0, 0}},
        {"AMOUNT", 0, 0, 16, 18, 0, {"AMOUNT", fldBCD, 0, 32, 18}},
        {"QTY", 0, 0, 12, 0, 0, {"QTY", fldINT16, 0, 0, 0}},
        {"PIC", 0, 4, 134, 0, 0, {"PIC", fldBLOB, fldstGRAPHIC, 0, 0}},
        {"RAW", 0, 4, 131, 0, 0, {"RAW", fldBLOB, fldstBINARY, 0, 0}},
        {"STAMP", 0, 4, 130, 0, 0, {"STAMP", fldTIMESTAMP, 0, 0, 0}},
        {"FLAG", 0, 3, 0, 0, 0, {"FLAG", fldBOOL, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        TTblInfo info;
        // The server type has to be set before FillFieldDesc, as it decides the result: type 0
        // with no decimals becomes fldINT32 or fldFLOAT by subtype on server 0, but type 0 on
        // server 1 becomes fldDBNUM.
        info.ServerType = uint8_t(c.server);
        TTblField* f = AddField(info, c.name, c.type, c.subType, c.length);
        f->Decimals = c.decimals;
        TTblFieldDesc desc;
        FillFieldDesc(info, *f, desc);
        EXPECT_EQ(desc.Name, c.want.Name);
        EXPECT_EQ(desc.Type, c.want.Type) << c.name;
        EXPECT_EQ(desc.SubType, c.want.SubType) << c.name;
        EXPECT_EQ(desc.Units1, c.want.Units1) << c.name;
        EXPECT_EQ(desc.Units2, c.want.Units2) << c.name;
    }
    // Only the xBase name over ten characters is warned about.
    ASSERT_EQ(boxes.size(), 1u);
    // VERYLONGNAME has twelve characters. The user is warned, yet the descriptor keeps the full
    // name, as the row's wanted value shows.
    EXPECT_EQ(boxes[0].text, QStringLiteral("Слишком длинное имя поля 'VERYLONGNAME'"));
}

TEST(TblDescOps, IndexesReadFromTheEngineMatchTheirDescriptions)
{
    TTblInfo info;
    AddField(info, "KOD", 1, 0, 10);
    AddField(info, "DATA", 2, 0);
    AddField(info, "SUMMA", 0, 0, 15)->Decimals = 2;
    TTblIndex* pk = info.Indexes.Add();
    pk->IndexName = "PK";
    pk->KeyFields = "KOD";
    pk->Primary = pk->Unique = true;
    TTblIndex* byDate = info.Indexes.Add();
    byDate->IndexName = "BYDATE";
    // The blank after the semicolon is deliberate: the engine's "kod;data" must still match, so
    // blanks and letter case are ignored when field lists are compared.
    byDate->KeyFields = "KOD; DATA";

    const struct {
        const char* name;
        int server;
        TTblIndex* index;
        // The flags stand in the order primary, unique, case option and expression, followed by
        // the field list and the expression text. An index is described by one of these two texts,
        // and the other stays empty.
        TIndexDefinition def;
        bool matches;
    } cases[] = {
        {"Paradox primary: any name", 0, pk, {"", true, true, false, false, "KOD", ""}, true},
        {"Paradox primary missing the option", 0, pk, {"PK", false, true, false, false, "KOD", ""}, false},
        {"field list without blanks or case", 0, byDate, {"bydate", false, false, false, false, "kod;data", ""}, true},
        {"another name", 0, byDate, {"BYDAY", false, false, false, false, "KOD;DATA", ""}, false},
        {"unique differs", 0, byDate, {"BYDATE", false, true, false, false, "KOD;DATA", ""}, false},
        {"case option differs", 0, byDate, {"BYDATE", false, false, true, false, "KOD;DATA", ""}, false},
        {"xBase: an expression of the fields", 1, byDate,
         {"BYDATE", false, false, false, true, "", "kod + dtos(data)"}, true},
        {"xBase: the case option is not compared", 1, byDate,
         {"BYDATE", false, false, true, true, "", "KOD+DTOS(DATA)"}, true},
        {"xBase: another expression", 1, byDate, {"BYDATE", false, false, false, true, "", "KOD+DATA"}, false},
        {"an expression for a field list", 0, byDate, {"BYDATE", false, false, false, true, "", "KOD+DATA"}, false},
    };
    for (const auto& c : cases) {
        // The same two indexes serve all rows, and the server type chooses the comparison. On
        // server 1 the key becomes an expression: KOD is text and stands as it is, DATA is a date
        // and is wrapped, giving KOD+DTOS(DATA). So "kod + dtos(data)" matches and "KOD+DATA" does
        // not.
        info.ServerType = uint8_t(c.server);
        EXPECT_EQ(IndexMatches(info, *c.index, c.def), c.matches) << c.name;
    }
}

TEST(TblDescOps, PrimaryKeyTakenOutOfOtherIndexes)
{
    // Only a key at the end of the list is removed, and only as whole names: "NAME;ID;BR" with the
    // key "ID;BR" becomes "NAME", while "ID;NAME" and "NAME;XID" stay as they are.
    const struct {
        const char* name;
        const char* primary;  // null: no primary index
        const char* other;
        const char* after;
        bool changed;
    } cases[] = {
        {"ending with the key", "ID", "NAME;ID", "NAME", true},
        {"beginning with it", "ID", "ID;NAME", "ID;NAME", false},
        {"a two-field key", "ID;BR", "NAME;ID;BR", "NAME", true},
        {"only part of a name", "ID", "NAME;XID", "NAME;XID", false},
        {"no primary index", nullptr, "NAME;ID", "NAME;ID", false},
    };
    for (const auto& c : cases) {
        // A fresh description for each row, because the call rewrites the key fields in place.
        TTblInfo info;
        if (c.primary) {
            TTblIndex* pk = info.Indexes.Add();
            pk->KeyFields = c.primary;
            pk->Primary = true;
        }
        TTblIndex* other = info.Indexes.Add();
        other->KeyFields = c.other;
        // The result tells whether an index was altered, so rows with an unchanged list expect
        // false.
        EXPECT_EQ(RemovePrimaryKeyFromIndexes(info), c.changed) << c.name;
        EXPECT_EQ(other->KeyFields, QString::fromUtf8(c.after)) << c.name;
    }
}

TEST(TblDescOps, FieldSearchByNameAliasOrCaption)
{
    TTblInfo info;
    AddField(info, "KOD", 1, 0)->Caption = "Код товара";
    TTblField* name = AddField(info, "NAME", 1, 0);
    name->Caption = "Наименование";
    name->Alias = "Имя";
    AddField(info, "PRICE", 0, 0)->Caption = "Цена товара";
    // The search starts at from, inclusive, and returns a field's position or -1. "товар" from 0
    // would stop at KOD, but from 1 it reaches PRICE at 2, and from 3 there is nothing left. The
    // text is trimmed and matched as a part without regard to case, so "  ame " finds NAME, while
    // blanks alone find nothing.
    const struct {
        const char* text;
        int from;
        int found;
    } cases[] = {
        {"ТОВАР", 0, 0}, {"товар", 1, 2}, {"товар", 3, -1}, {"  ame ", 0, 1},
        {"имя", 0, 1},   {"   ", 0, -1},  {"XYZ", 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindTblField(info, QString::fromUtf8(c.text), c.from), c.found) << c.text << " from " << c.from;
}

// A form's computed columns join the table's fields under the names its data
// set gives them, typed as it types them; field columns add nothing.
TEST(TblDescOps, FormColumnsJoinTheFieldsUnderTheirDataSetNames)
{
    // Passed to AddFormColumnFields so that it can look up the tables that columns refer to; it
    // holds no NO_SUCH_TABLE.
    TTblMan tables;
    TTblInfo table;
    table.Alias = "GOODS";
    for (auto [name, type] : {std::pair{"KOD", 1}, {"PRICE", 0}}) {
        TTblField* f = table.Fields.Add();
        f->FieldName = f->Alias = name;
        f->FieldType = uint8_t(type);
    }
    TTfInfoBase form;
    struct Column {
        uint8_t kind;
        const char* calcName;
        uint8_t resultType;
    } columns[] = {
        {0, "", 0},         // a field column: nothing added
        {1, "MARGIN", 0},   // its own name
        {1, "", 2},         // no name: X_CALC and its position
        {1, "PRICE", 3},    // a taken name: likewise
        {3, "", 0},         // decoding: _DICT_
        {2, "SUPPLIER", 0}, // lookup table unknown here: a text
    };
    for (const Column& c : columns) {
        TTfColumn* col = form.Columns.Add();
        col->ColumnKind = c.kind;
        col->CalcName = c.calcName;
        col->ResultType = c.resultType;
        // Set on every column, although the names and types expected for the computed ones come
        // from their own name and result type.
        col->LookupTable = "NO_SUCH_TABLE";
    }
    AddFormColumnFields(table, form, &tables);
    QStringList names;
    QList<int> types;
    // Starts at 2 to skip KOD and PRICE, the table's own fields; what follows was added by the
    // call and must not be marked as described.
    for (int i = 2; i < table.Fields.Count(); ++i) {
        names << table.Fields.GetItem(i)->FieldName;
        types << table.Fields.GetItem(i)->FieldType;
        EXPECT_FALSE(table.Fields.GetItem(i)->Described);
    }
    // The number in a generated name is the column's position in the form counted from 1, with the
    // field column included: the unnamed column is third and gives X_CALC3, the one whose name
    // PRICE is taken is fourth and gives X_CALC4, and the decoding column gives _DICT_5.
    EXPECT_EQ(names, QStringList({"MARGIN", "X_CALC3", "X_CALC4", "_DICT_5", "SUPPLIER"}));
    // The computed columns keep their result types 0, 2 and 3. The decoding and lookup columns
    // come out as text, type 1, although their result type was 0.
    EXPECT_EQ(types, QList<int>({0, 2, 3, 1, 1}));
}
