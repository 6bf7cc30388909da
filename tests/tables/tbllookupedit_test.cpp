// The table editor's lookup, import, trigger and physical-table rules
// without widgets.
#include "configbase/ConfigBase.h"
#include "tables/TblLookupEdit.h"
#include "tables/TblInfo.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Adds a field whose alias and column name are the same. Type runs from 0 (no link) to 4 (value
// fetched from the directory); source is 0 for a table form, 1 for the document register and 2 for
// a query. Tests keep the returned pointer while they add further fields, so the list must not
// move its items.
TTblField* AddField(TTblInfo& info, const QString& name, int type, int group, int source, const QString& object,
                    const QString& link = QString())
{
    TTblField* f = info.Fields.Add();
    f->Alias = f->FieldName = name;
    f->Caption = QStringLiteral("Поле ") + name;
    f->LookupLink = static_cast<uint8_t>(type);
    f->LookupGroup = group;
    f->LookupSource = static_cast<uint8_t>(source);
    f->LookupForm = object;
    f->LookupField = link;
    return f;
}

QString Caption(int source, const QString& object)
{
    if (object == QLatin1String("NOM"))
        return QStringLiteral("Номенклатура");
    return source == 2 && object == QLatin1String("Q1") ? QStringLiteral("Запрос") : QStringLiteral("???");
}

} // namespace

TEST(TblLookupEdit, TypeListsFollowTheRegisterLink)
{
    // Of the two register links one allows the full list and the other only 0, 1 and 4, as does a
    // register without a link. For the other sources the link has no influence.
    struct Case {
        int source;
        QString link;
        std::vector<int> codes;
    } cases[] = {
        {1, QStringLiteral("DOC@NOM_D"), {0, 1, 2, 3, 4}},
        {1, QStringLiteral("DOC@KOD_P"), {0, 1, 4}},
        {1, QString(), {0, 1, 4}},
        {0, QStringLiteral("ANY"), {0, 1, 2, 3, 4}},
        {2, QString(), {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupTypeCodes(ReducedLookupTypes(c.source, c.link)), c.codes) << c.link.toStdString();
    // A strict type falls to "допустим подбор" when the reduced list lacks it.
    EXPECT_EQ(LookupTypeInList(2, true), 1);
    // The strict types 2 and 3 both fall back to 1 in a reduced list. Type 4 is in that list and
    // stays, so the fallback must not be a simple upper limit.
    EXPECT_EQ(LookupTypeInList(3, true), 1);
    EXPECT_EQ(LookupTypeInList(4, true), 4);
    EXPECT_EQ(LookupTypeInList(3, false), 3);
    EXPECT_EQ(LookupTypeNames().size(), 5);
    EXPECT_EQ(LookupTypeNames().at(4), QStringLiteral("забор значения из справочника"));
}

// The states are filled by position: source, type, four flags, then the numbers of query
// parameters and macros. The third flag is the read-only one. A new member put in between would
// silently shift the meaning of each line here.
TEST(TblLookupEdit, ControlsBySourceAndType)
{
    // The validation boxes only for types 2 and 3, and only for the table form.
    for (int type = 0; type <= 4; ++type) {
        TLookupState s{0, type, true, true, false, true};
        const TLookupControls c = LookupControlStates(s);
        EXPECT_EQ(c.ValidateVisible, type == 2 || type == 3) << type;
        EXPECT_EQ(c.ValidateEnabled, type == 2 || type == 3) << type;
        // Only the source changes and the type stays, so types 2 and 3 prove that the register
        // hides the validation boxes by itself.
        s.Source = 1;
        EXPECT_FALSE(LookupControlStates(s).ValidateVisible) << type;
    }
    // Read-only: edits follow the flags, buttons stay off.
    TLookupControls ro = LookupControlStates({0, 1, true, true, true, true});
    EXPECT_TRUE(ro.ObjectEdit);
    EXPECT_FALSE(ro.ObjectButton);
    EXPECT_TRUE(ro.Expressions);
    EXPECT_FALSE(ro.ExpressionButtons);
    // The register: no object, its own edit, message and server filter hidden.
    TLookupControls reg = LookupControlStates({1, 1, true, true, false, false});
    EXPECT_FALSE(reg.ObjectVisible);
    EXPECT_TRUE(reg.RegisterEdit);
    EXPECT_FALSE(reg.MessageSheetVisible);
    EXPECT_FALSE(reg.PrefixVisible);
    EXPECT_TRUE(LookupControlStates({1, 0, false, false, false, false}).ClearRegisterOptions);
    // The query form: the parameter buttons only with parameters and a type.
    TLookupControls q = LookupControlStates({2, 1, true, true, false, true, 2, 0});
    EXPECT_TRUE(q.QueryBoxVisible);
    EXPECT_FALSE(q.OptionPagesVisible);
    EXPECT_TRUE(q.ParamsButton);
    EXPECT_FALSE(q.MacroButton);
    EXPECT_FALSE(q.AutoFill);
    EXPECT_TRUE(LookupControlStates({2, 1, true, true, false, false}).QueryCountsBlank);
    EXPECT_FALSE(LookupControlStates({2, 0, true, true, false, true, 2, 2}).ParamsButton);
    // Without options the table form's settings are emptied.
    EXPECT_TRUE(LookupControlStates({0, 4, true, false, false, true}).ClearOptions);
}

// Switch takes the field, the source being left, the values its page shows and the source to go
// to. It remembers the shown values under the old source and writes into the field whatever is
// remembered for the new one.
TEST(TblLookupEdit, SwitchingSourcesRestoresWhatEachShowed)
{
    TTblInfo info;
    TTblField* f = AddField(info, QStringLiteral("NOM"), 1, 1, 0, QStringLiteral("NOM"), QStringLiteral("KOD"));
    TLookupSourceMemory memory;
    // Nothing has been remembered for the query source yet, so the field ends up empty rather than
    // keeping the table form's object and restriction.
    memory.Switch(*f, 0, {QStringLiteral("NOM"), QStringLiteral("KOD"), QStringLiteral("R"), QStringLiteral("F")}, 2);
    EXPECT_EQ(f->LookupSource, 2);
    EXPECT_TRUE(f->LookupForm.isEmpty());
    EXPECT_TRUE(f->LookupRestrict.isEmpty());
    // The values follow the order object, link field, restriction, filter. For a query the
    // restriction holds the parameter text, which is why "P\n1\n" comes back in LookupRestrict
    // after the next switch to source 2.
    memory.Switch(*f, 2, {QStringLiteral("Q1"), QStringLiteral("ID"), QStringLiteral("P\n1\n"), QString()}, 0);
    EXPECT_EQ(f->LookupSource, 0);
    EXPECT_EQ(f->LookupForm, QStringLiteral("NOM"));
    EXPECT_EQ(f->LookupField, QStringLiteral("KOD"));
    EXPECT_EQ(f->LookupRestrict, QStringLiteral("R"));
    EXPECT_EQ(f->LookupFilter, QStringLiteral("F"));
    // Passes the remembered table-form values as the shown ones, so they are stored again
    // unchanged while the query's return to the field.
    memory.Switch(*f, 0, memory.At(0), 2);
    EXPECT_EQ(f->LookupForm, QStringLiteral("Q1"));
    EXPECT_EQ(f->LookupRestrict, QStringLiteral("P\n1\n"));
    memory.Clear();
    EXPECT_TRUE(memory.At(2).Object.isEmpty());
}

// The same page input is stored twice with different sources, showing which edits count for each.
// Values belonging to another source may still be filled in and must be passed over.
TEST(TblLookupEdit, StoreLookupBySource)
{
    TTblField f;
    TLookupPageInput in;
    in.Source = 2;
    // The edits show a name followed by its caption in brackets. Only the name before " - [" is
    // stored, so this becomes Q1 and the link below becomes ID.
    in.ObjectText = QStringLiteral("Q1 - [Запрос]");
    in.LinkText = QStringLiteral("ID - [Код]");
    // A group that is not a number is stored as 0, whereas " 12 " further down loses its blanks
    // and gives 12.
    in.GroupText = QStringLiteral("x7");
    in.Restrict = QStringLiteral("ignored");
    // For a query the parameters go into LookupRestrict and the macros into LookupFilter. The
    // page's own restriction and caption are left out, as their texts say.
    in.QueryParams = QStringLiteral("P\n0\n");
    in.QueryMacros = QStringLiteral("M\n \n");
    in.Caption = QStringLiteral("ignored too");
    StoreLookup(f, in, true, true);
    EXPECT_EQ(f.LookupForm, QStringLiteral("Q1"));
    EXPECT_EQ(f.LookupField, QStringLiteral("ID"));
    EXPECT_EQ(f.LookupSource, 2);
    EXPECT_EQ(f.LookupGroup, 0);
    EXPECT_EQ(f.LookupRestrict, QStringLiteral("P\n0\n"));
    EXPECT_EQ(f.LookupFilter, QStringLiteral("M\n \n"));
    EXPECT_TRUE(f.LookupCaption.isEmpty());
    // As a register the link comes from RegisterText instead of LinkText, and the restriction and
    // caption ignored before are now stored.
    in.Source = 1;
    in.RegisterText = QStringLiteral("DOC@NOM_D");
    in.GroupText = QStringLiteral(" 12 ");
    StoreLookup(f, in, true, true);
    EXPECT_EQ(f.LookupField, QStringLiteral("DOC@NOM_D"));
    EXPECT_EQ(f.LookupRestrict, QStringLiteral("ignored"));
    EXPECT_EQ(f.LookupCaption, QStringLiteral("ignored too"));
    EXPECT_EQ(f.LookupGroup, 12);
}

// The main group, in whatever case it is written, and an empty group add no prefix. Other groups
// are put before the query name with a dot.
TEST(TblLookupEdit, QueryNamesByGroup)
{
    EXPECT_EQ(LookupQueryName(QStringLiteral("Основная"), QStringLiteral("Q1")), QStringLiteral("Q1"));
    EXPECT_EQ(LookupQueryName(QStringLiteral("основная"), QStringLiteral("Q1")), QStringLiteral("Q1"));
    EXPECT_EQ(LookupQueryName(QString(), QStringLiteral("Q1")), QStringLiteral("Q1"));
    EXPECT_EQ(LookupQueryName(QStringLiteral("Склад"), QStringLiteral("Q1")), QStringLiteral("Склад.Q1"));
}

// Each group gets one line, represented by its field with the strongest link. In group 3 that is D
// with type 3: type 4 of A ranks below it despite the larger number, and C does not outrank B.
TEST(TblLookupEdit, GroupChooserLines)
{
    TTblInfo info;
    AddField(info, QStringLiteral("A"), 4, 3, 0, QStringLiteral("NOM"));  // type 4 first
    const TTblField* b = AddField(info, QStringLiteral("B"), 1, 3, 0, QStringLiteral("NOM"));
    AddField(info, QStringLiteral("C"), 1, 3, 0, QStringLiteral("NOM"));   // not higher than B
    const TTblField* d = AddField(info, QStringLiteral("D"), 3, 3, 0, QStringLiteral("NOM"));  // higher type
    AddField(info, QStringLiteral("E"), 1, 5, 2, QStringLiteral("Q1"));
    AddField(info, QStringLiteral("F"), 1, 9, 1, QStringLiteral("X"));     // register: no group
    AddField(info, QStringLiteral("G"), 0, 8, 0, QStringLiteral("NOM"));   // no link
    const TLookupGroupLines lines = LookupGroupLines(info, 0, QStringLiteral("NOM"), QStringLiteral("3"), Caption);
    // Four lines: no group, group 3, group 5 and the new group. F and G give none, and their
    // numbers 9 and 8 do not count for the next free one either, so it is 5 + 1 = 6.
    ASSERT_EQ(lines.Lines.size(), 4u);
    EXPECT_EQ(lines.Lines[0].Text, QStringLiteral("0\t[нет группы]"));
    EXPECT_EQ(lines.Lines[1].Text, QStringLiteral("3  D\tNOM- [Номенклатура]"));
    EXPECT_EQ(lines.Lines[1].Field, d);
    EXPECT_EQ(lines.Lines[2].Text, QStringLiteral("5  E\tQ1- [Запрос]"));
    EXPECT_EQ(lines.Lines[3].Text, QStringLiteral("6\t[новая группа]"));
    EXPECT_EQ(lines.NextFree, 6);
    EXPECT_EQ(lines.Selected, 1);
    // An unreadable group number does not prevent the choice, as Q1 is still found by its source
    // and name. An object that no line has falls back to the first line, even if its group number
    // exists.
    EXPECT_EQ(LookupGroupLines(info, 2, QStringLiteral("Q1"), QStringLiteral("x"), Caption).Selected, 2);
    EXPECT_EQ(LookupGroupLines(info, 0, QStringLiteral("OTHER"), QStringLiteral("3"), Caption).Selected, 0);
    (void)b;
    // A description without groups: "[нет группы]" and group 1.
    TTblInfo empty;
    const TLookupGroupLines none = LookupGroupLines(empty, 0, QString(), QString(), Caption);
    ASSERT_EQ(none.Lines.size(), 2u);
    EXPECT_EQ(none.Lines[1].Text, QStringLiteral("1\t[новая группа]"));
}

TEST(TblLookupEdit, ImportLinesCaptionsAndStore)
{
    TImportedLookup l;
    EXPECT_EQ(ImportLineText(l), QStringLiteral("<новый>"));
    l.GroupNo = 2;
    l.Form = QStringLiteral("NOM");
    l.Field = QStringLiteral("NAME");
    EXPECT_EQ(ImportLineText(l), QStringLiteral("2 NOM.NAME"));
    l.Source = 1;
    // The register has neither group nor form in its line, so both are dropped although they are
    // still set. Once the field is cleared too, the line counts as new.
    EXPECT_EQ(ImportLineText(l), QStringLiteral("NAME"));
    l.Field.clear();
    EXPECT_EQ(ImportLineText(l), QStringLiteral("<новый>"));
    // Each source must survive the way to its caption and back, because StoreImport gets the
    // source only as that text.
    for (int source : {0, 1, 2})
        EXPECT_EQ(ImportSourceOf(ImportSourceCaptions(source).Source), source);
    EXPECT_EQ(ImportSourceOf(QString()), 2);
    EXPECT_EQ(ImportSourceCaptions(1).Object, QStringLiteral("Формула для вычисл-я типа док.:"));

    TImportedLookup stored;
    // The values are the source caption, group, object, link field, own-link flag and the action
    // on absence. Of "12abc" the leading digits count, giving 12.
    StoreImport(stored, {QStringLiteral("Табличная форма"), QStringLiteral("12abc"), QStringLiteral("NOM - [Н]"),
                         QStringLiteral("NAME - [Имя]"), true, 3});
    EXPECT_EQ(stored.Source, 0);
    EXPECT_EQ(stored.GroupNo, 12);
    EXPECT_EQ(stored.Form, QStringLiteral("NOM"));
    EXPECT_EQ(stored.Field, QStringLiteral("NAME"));
    EXPECT_TRUE(stored.UseOwnLink);
    EXPECT_EQ(stored.OnAbsent, 3);
    // For the register the object edit holds a formula, so it is stored whole and not cut at " -
    // [". The empty group text replaces the earlier 12 with 0.
    StoreImport(stored, {QStringLiteral("Реестр документов"), QString(), QStringLiteral("TIP - [x]"),
                         QStringLiteral("DOC@NOM_D"), false, 0});
    EXPECT_EQ(stored.Form, QStringLiteral("TIP - [x]"));
    EXPECT_EQ(stored.GroupNo, 0);
}

// Two limits are in play: CanAddImport stops at nine variants, while CheckStorable accepts ten and
// throws at eleven. Raising one of them must keep the first below the second, or a variant could
// be added that cannot be stored.
TEST(TblLookupEdit, NineVariantsAddTenStoreElevenRefused)
{
    TTblField f;
    f.Alias = QStringLiteral("F1");
    for (int i = 0; i < 8; ++i)
        f.ImportedLookups.Add();
    EXPECT_TRUE(CanAddImport(f));
    f.ImportedLookups.Add();
    EXPECT_FALSE(CanAddImport(f));
    // A description arriving with ten keeps them all; eleven are refused.
    auto fill = [&f](int n) {
        f.ImportedLookups.Clear();
        for (int i = 0; i < n; ++i) {
            TImportedLookup* l = f.ImportedLookups.Add();
            l->GroupNo = static_cast<uint16_t>(i + 1);
            l->Form = QStringLiteral("NOM");
        }
    };
    fill(10);
    EXPECT_NO_THROW(f.ImportedLookups.CheckStorable(f.Alias));
    fill(11);
    EXPECT_THROW(f.ImportedLookups.CheckStorable(f.Alias), std::exception);
}

// Lines are ordered by group number. A and B differ only in the case of the object and share one
// line, which stays with A although B has the higher type, unlike in the field's own group
// chooser.
TEST(TblLookupEdit, ImportGroupChooser)
{
    TTblInfo info;
    AddField(info, QStringLiteral("A"), 1, 3, 0, QStringLiteral("NOM"));
    AddField(info, QStringLiteral("B"), 2, 3, 0, QStringLiteral("nom"));   // same group, other case
    AddField(info, QStringLiteral("C"), 4, 4, 0, QStringLiteral("NOM"));   // type 4 defines none
    AddField(info, QStringLiteral("D"), 1, 0, 0, QStringLiteral("NOM"));   // no group
    TTblField* reg = AddField(info, QStringLiteral("E"), 1, 0, 1, QString(), QStringLiteral("DOC@NOM_D"));
    // A register link has no form, so its restriction is shown in the object's place. It is listed
    // even with group 0, whereas D, a table form without a group, is not.
    reg->LookupRestrict = QStringLiteral("TIP");
    AddField(info, QStringLiteral("F"), 3, 2, 2, QStringLiteral("Q1"));
    const TImportGroupLines lines = ImportGroupLines(info, 0, QStringLiteral("NOM"), QStringLiteral("3"), Caption);
    ASSERT_EQ(lines.Lines.size(), 3u);
    EXPECT_EQ(lines.Lines[0].Text, QStringLiteral("0  E\tTIP- [???]"));
    EXPECT_EQ(lines.Lines[1].Text, QStringLiteral("2  F\tQ1- [Запрос]"));
    EXPECT_EQ(lines.Lines[2].Text, QStringLiteral("3  A\tNOM- [Номенклатура]"));
    EXPECT_EQ(lines.Selected, 2);
    TTblInfo none;
    AddField(none, QStringLiteral("C"), 4, 4, 0, QStringLiteral("NOM"));
    // A field of type 4 only takes values from a group and cannot found one. No lines for "none"
    // or "new" are added here, so the list is really empty.
    EXPECT_TRUE(ImportGroupLines(none, 0, QString(), QString(), Caption).Lines.empty());
}

TEST(TblLookupEdit, MainLinkAndLinkedFields)
{
    TTblInfo info;
    TTblField* main = AddField(info, QStringLiteral("NOM"), 3, 2, 0, QStringLiteral("NOMF"), QStringLiteral("KOD"));
    AddField(info, QStringLiteral("NAME"), 4, 2, 0, QStringLiteral("NOMF"), QStringLiteral("NAIM"));
    AddField(info, QStringLiteral("OTHER"), 4, 3, 0, QStringLiteral("NOMF"), QStringLiteral("X"));
    // Has no link of its own and belongs to group 2 only through its import variant. Its main link
    // text is therefore just the name, yet it appears among the fields linked to NOM.
    TTblField* imp = AddField(info, QStringLiteral("PRICE"), 0, 0, 0, QString());
    TImportedLookup* l = imp->ImportedLookups.Add();
    l->GroupNo = 2;
    l->Form = QStringLiteral("NOMF");
    l->Field = QStringLiteral("CENA");
    EXPECT_EQ(MainLinkText(*main), QStringLiteral("Поле NOM [NOM], строгий контроль, группа 2, поле NOMF.KOD"));
    EXPECT_EQ(MainLinkText(*imp), QStringLiteral("PRICE"));
    // Form and group must both match: NAME is in group 2 with NOMF, PRICE gets there by its
    // variant, and OTHER drops out because its group is 3.
    EXPECT_EQ(LinkedFieldLines(info, *main),
              (QStringList{QStringLiteral("Поле NAME [NAME] - NOMF.NAIM"), QStringLiteral("Поле PRICE [PRICE] - NOMF.CENA")}));
    // Without a group a table-form link has no linked fields.
    main->LookupGroup = 0;
    EXPECT_TRUE(LinkedFieldLines(info, *main).isEmpty());
}

TEST(TblLookupEdit, TriggerRowsAndNames)
{
    // The arguments are the removed row and the number of rows left. The selection stays on the
    // same index, moves up when that was the last row, and is -1 when nothing is left.
    EXPECT_EQ(RowAfterRemoval(2, 2), 1);  // the last of three: the second
    EXPECT_EQ(RowAfterRemoval(0, 2), 0);
    EXPECT_EQ(RowAfterRemoval(0, 0), -1);
    TTblInfo info;
    info.Triggers.Add()->TriggerName = QStringLiteral("W_BI");
    EXPECT_TRUE(CheckTriggerName(info, QStringLiteral("W_AU")).Ok);
    const TTblEditCheck twice = CheckTriggerName(info, QStringLiteral("W_BI"));
    EXPECT_FALSE(twice.Ok);
    EXPECT_EQ(twice.Message, QStringLiteral("Указанный тригер уже есть в списке"));
    EXPECT_EQ(twice.Title, QStringLiteral("Мастер таблиц"));
    // Two names with characters outside a plain identifier, an empty one and one that starts with
    // a digit. Each must be refused although the list does not contain it.
    for (const char* bad : {"X; DROP TABLE W", "A\"B", "", "1ABC"})
        EXPECT_FALSE(CheckTriggerName(info, QString::fromUtf8(bad)).Ok) << bad;
}

TEST(TblLookupEdit, ChosenTableNames)
{
    struct Case {
        QString chosen;
        bool desktop;
        QString name;
        int type;
    } cases[] = {
        {QStringLiteral("GOODS.DB"), true, QStringLiteral("GOODS"), 0},
        {QStringLiteral("goods.dbf"), true, QStringLiteral("goods"), 1},
        {QStringLiteral("Goods.DbF"), true, QStringLiteral("Goods"), 1},
        {QStringLiteral("GOODS"), true, QStringLiteral("GOODS"), -1},
        {QStringLiteral("OWNER.GOODS.X"), false, QStringLiteral("OWNER.GOODS.X"), -1},
    };
    for (const Case& c : cases) {
        const TChosenTable t = ChosenTableName(c.chosen, c.desktop);
        EXPECT_EQ(t.TableName, c.name) << c.chosen.toStdString();
        EXPECT_EQ(t.ServerType, c.type) << c.chosen.toStdString();
    }
    // The way back from a stored name to a file name: blanks are trimmed and the extension follows
    // the server type. For type 3 the name is returned untouched, blanks included.
    EXPECT_EQ(PresetTableName(QStringLiteral(" GOODS "), 0), QStringLiteral("GOODS.DB"));
    EXPECT_EQ(PresetTableName(QStringLiteral("GOODS"), 2), QStringLiteral("GOODS.DBF"));
    EXPECT_EQ(PresetTableName(QStringLiteral(" A.B "), 3), QStringLiteral(" A.B "));
}

// The actions are 0 to leave the fields alone, 1 to add the missing ones and 2 to replace them
// all. An empty description proposes 2, one with fields 0, so existing work is not overwritten by
// default.
TEST(TblLookupEdit, ColumnsAddedOrReplacing)
{
    TTblInfo info;
    EXPECT_EQ(ProposedFieldAction(info), 2);
    AddField(info, QStringLiteral("ID"), 0, 0, 0, QString())->Caption = QStringLiteral("Код");
    AddField(info, QStringLiteral("OLD"), 0, 0, 0, QString());
    EXPECT_EQ(ProposedFieldAction(info), 0);
    TTblInfo columns;
    AddField(columns, QStringLiteral("ID"), 0, 0, 0, QString());
    AddField(columns, QStringLiteral("NEW"), 0, 0, 0, QString());
    ApplyTableColumns(info, columns, 0);
    EXPECT_EQ(info.Fields.Count(), 2);
    // From ID and OLD against the columns ID and NEW comes ID, OLD, NEW. ID exists already and is
    // not touched, which its caption "Код" proves; the new column goes to the end.
    ApplyTableColumns(info, columns, 1);
    ASSERT_EQ(info.Fields.Count(), 3);
    EXPECT_EQ(info.Fields.GetItem(0)->Caption, QStringLiteral("Код"));
    EXPECT_EQ(info.Fields.GetItem(2)->FieldName, QStringLiteral("NEW"));
    // Replacing drops OLD, which the table does not have, and leaves ID and NEW in the order of
    // the columns.
    ApplyTableColumns(info, columns, 2);
    ASSERT_EQ(info.Fields.Count(), 2);
    EXPECT_EQ(info.Fields.GetItem(1)->FieldName, QStringLiteral("NEW"));
}
