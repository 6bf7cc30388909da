// The condition dialogs without their windows: the operator rows and value
// checks, the schemes and colouring settings on a CONFIG.DAT made in the
// test, and the entries with the windows answered in code.
#include "AnsweredCondDialogs.h"
#include "CondTestUtils.h"
#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"
#include "dataset/FieldOrigins.h"
#include "filters/CondDialogs.h"
#include "filters/CondText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <cerrno>
#include <map>

namespace {

// Runs the filter and colouring dialogs as plain objects, with no window shown. The fixture puts
// CONFIG.DAT in a temporary directory and builds a group with two active and two switched-off
// conditions over a small data set. Dialogs work on a copy of that group and write schemes to the
// file, which Stored then reads back as a short string to compare. Message boxes are collected in
// boxes and answered from answer, so a test sets answer before the call that asks. The entry tests
// instead hand callbacks to dialogs, and these stand in for the user.
const QString kFilter = QStringLiteral("TFORMS\\ORG\\TABLE_FILTER\\");
// Stored takes a section other than kFilter for colouring, so this one is reported with a number
// in place of the default mark and mode.
const QString kColor = QStringLiteral("TFORMS\\ORG\\COLOR_COND\\");

// Origins can be changed while the data set is open. Entries turns CITY into a client-computed
// field this way and then binds the group again.
class TNamedDataSet : public TDataSet, public IFieldOrigins {
public:
    std::map<QString, TFieldOrigin> Origins;
    TFieldOrigin FieldOrigin(const TField* field) const override
    {
        // The lookup is by exact field name. A field with no entry counts as plain Data, so a test
        // lists just the exceptions.
        const auto it = Origins.find(field->FieldName());
        return it == Origins.end() ? TFieldOrigin::Data : it->second;
    }

protected:
    void InternalOpen() override
    {
        // Between them the fields cover text, number and date, the three value kinds that the
        // value checks tell apart.
        DefineFields({{"NAME", ftString, 20}, {"QTY", ftInteger}, {"DAY", ftDate}, {"CITY", ftString, 20}});
    }
};

// The constructor body runs after all members are set up, so the box presenter and both services
// are already in place there. Members go in reverse order of declaration: the scopes end before
// the objects they point to, and the directory goes last.
class CondDialogs_ : public ::testing::Test {
protected:
    CondDialogs_()
    {
        // The path has to be registered first, because the next line resolves the bare file name
        // through it.
        RegisterDatFilePath("CONFIG.DAT", dir.path() + "/");
        Config = ResolveDatFileName("CONFIG.DAT");
        // The fields are defined in InternalOpen, so the data set must be open before BindFields
        // can find them.
        ds.Open();
        // The group starts without a scheme name. Entries later sets one to see which scheme gets
        // selected.
        group.Name = QString();
        // The tests reach items by position: 0 is NAME, 1 is QTY, 2 is DAY, 3 is CITY. The first
        // two being active explains the active counts of 2 and the stored "NAME,QTY".
        AddCond(group, "NAME", coEqual, {"Иванов"});
        AddCond(group, "QTY", coGreater, {"5"});
        AddCond(group, "DAY", coNone);
        AddCond(group, "CITY", coNone);
        // Binding comes after the last AddCond so that it covers all four items.
        group.BindFields(&ds);
    }
    // The path registration is not held by a member, so it has to be undone by hand before the
    // next fixture registers its own directory.
    ~CondDialogs_() override { ClearDatFilePaths(); }

    // A filter dialog over the group, its schemes read.
    std::unique_ptr<TCondDialog> FilterDialog()
    {
        // ReadSchemes takes no arguments, so FileName and Section must be set before it is called.
        auto d = std::make_unique<TCondDialog>();
        d->FilterDialog = true;
        d->FileName = Config;
        d->Section = kFilter;
        // Fill gives the dialog its own copy in Work. Tests edit Work and then look at group to
        // see whether a change got through too early.
        d->Fill(group, false);
        d->ReadSchemes();
        return d;
    }
    // scheme name -> "default/mode/active items" as stored.
    QString Stored(const QString& section)
    {
        // A separate base is opened for each call, so the result shows what reached the file and
        // not what a dialog holds in memory.
        TConfigBase base;
        TCfgBaseOpen open(base, Config, false, QString());
        if (!open)
            return "no file";
        // The last argument of TCfgHandle is false for a part and true for a collection, here and
        // in the loops below.
        TCfgHandle part(base, base.OpenPath(-1, section, false, false), false);
        if (!part.IsValid())
            return "no section";
        QStringList out;
        for (const auto& [name, isPart] : ListChildNames(base, part.Get())) {
            TCfgHandle scheme(base, base.OpenPart(part.Get(), name, false), false);
            QStringList items;
            // These values are reported when a scheme has no "__PROP_GROUP" collection.
            bool def = false;
            int32_t mode = 0, number = 0;
            for (const QString& coll : ListChildren(base, scheme.Get(), true)) {
                TCfgHandle c(base, base.OpenCollection(scheme.Get(), coll, false), true);
                TCfgProps p(base, c.Get());
                // Any other collection is one stored condition under its field list. A
                // switched-off condition leaves none, so a group of four items can come back as
                // "NAME,QTY".
                if (coll == "__PROP_GROUP") {
                    if (section == kFilter) {
                        // Filter schemes keep the default mark under 1 and the mode under 2;
                        // colouring settings keep their number under 3.
                        p.Bool(1, def);
                        p.Long(2, mode);
                    } else {
                        p.Long(3, number);
                    }
                } else {
                    items << coll;
                }
            }
            out << name + (section == kFilter ? QString(def ? "*" : "") + "/" + QString::number(mode)
                                              : "#" + QString::number(number)) +
                       ":" + items.join(',');
        }
        return out.join(' ');
    }

    QTemporaryDir dir;
    QString Config;
    TNamedDataSet ds;
    TCondGroup group{"Фильтр"};
    QStringList boxes;
    // The presenter reads this at each box, so a test can change the answer between two calls.
    int answer = IDYES;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return answer;
    }};
    // The 20 is the callback interval that Entries expects on the group while its dialog is open.
    TFilterCallbackParams params{20};
    TServiceScope<IConfigParams> paramsScope{&params};
    TAnsweredCondDialogs dialogs;
    TServiceScope<ICondDialogs> dialogsScope{&dialogs};
};

// ---------------------------------------------------------------- the rows

TEST(CondDialogRows, KeysMasksAndValues)
{
    struct Key {
        int from;
        bool down, text;
        int to;
    };
    // Row 2 is passed over for text items too. For the others, Down goes from 0 to 3 and from 6 to
    // 12, so the six text rows are 1 and 7 to 11.
    const Key keys[] = {
        {13, true, true, 0},   // Down on "Нет условий" wraps to "Равно"
        {0, false, true, 13},  // and back
        {3, false, true, 1},   // Up from "Больше" skips code 2
        {1, true, true, 3},
        {0, true, false, 3},   // number and date items skip the six text rows
        {12, false, false, 6},
        {6, true, false, 12},
    };
    for (const Key& k : keys)
        EXPECT_EQ(NextOperatorRow(k.from, k.down, k.text), k.to) << k.from << (k.down ? " down" : " up");

    // The time places are cut out, but the blank before them and the part from the first semicolon
    // on stay.
    EXPECT_EQ(DateMaskOf("!99.99.9999 99:99:99;1;_"), "!99.99.9999 ;1;_");
    EXPECT_EQ(DateMaskOf("99\\:99.9999"), "99\\:99.9999") << "an escaped colon is a literal";
    // Without a mask of its own a date gets two, two and four places.
    EXPECT_EQ(DateEditMask(""), "##.##.####");

    struct Value {
        const char* text;
        uint8_t kind;
        bool ok;
        const char* stored; // after the former "old"
    };
    // "31.02.2024" has the right shape but names no real day, so the check goes beyond the
    // pattern. The last row is a date mask left unfilled, which counts as empty and not as an
    // error.
    const Value values[] = {
        {"", vkText, true, ""},           {"  ", vkText, true, ""},      {"12", vkNumber, true, "12"},
        {"1x", vkNumber, false, "old"},   {"01.02.2024", vkDate, true, "01.02.2024"},
        {"31.02.2024", vkDate, false, "old"}, {"  .  .    ", vkDate, true, ""},
    };
    for (const Value& v : values) {
        QStringList boxes;
        TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
            boxes << r.text + "|" + r.caption;
            return IDOK;
        }};
        TParam holder{QString()};
        // Starting from "old" tells a refusal, which leaves the holder alone, from an accepted
        // blank, which clears it.
        TValueItem::SetText(holder, "old");
        EXPECT_EQ(ApplyValueText(v.text, v.kind, false, "  .  .    ", holder), v.ok) << v.text;
        EXPECT_EQ(TValueItem::Text(holder), v.stored) << v.text;
        EXPECT_EQ(boxes, v.ok ? QStringList() : QStringList{"Недопустимое значение|Ошибка"}) << v.text;
    }
    TParam literal{QString()};
    // The third argument is the literal switch. The loop above passes false, and there the same
    // two blanks are stored as an empty text.
    EXPECT_TRUE(ApplyValueText("  ", vkText, true, "", literal));
    EXPECT_EQ(TValueItem::Text(literal), "  ") << "with the literal row blanks are a value";
}

TEST_F(CondDialogs_, OperatorsAndEmptyLinesOnTheWorkingCopy)
{
    auto d = FilterDialog();
    TCondItem& name = *d->Work->GetItem(0);
    name.Values.Clear();
    for (const char* v : {"a", "b", "c"})
        TValueItem::SetText(name.Values.Add()->Value, v);
    // Negated is set beforehand so that the next call can be seen to clear it along with the extra
    // values.
    name.Negated = true;
    d->SetOperator(name, coGreater);
    ASSERT_EQ(name.Values.Count(), 1) << "a single-value operator keeps the first value";
    EXPECT_EQ(TValueItem::Text(name.Values.GetItem(0)->Value), "a");
    EXPECT_FALSE(name.Negated);
    // "Not equal" is never left in Operator: SetOperator turns it into coEqual with Negated set,
    // the form that the file and the copies use as well.
    d->SetOperator(name, coNotEqual);
    EXPECT_EQ(name.Operator, coEqual);
    EXPECT_TRUE(name.Negated);

    // Empty value lines go when the item is left; all empty switch it off.
    for (const char* v : {"", "x"})
        TValueItem::SetText(name.Values.Add()->Value, v);
    // The values are now "a", an empty one and "x". The commit drops the middle one and keeps the
    // order of the rest.
    d->CommitItem(name);
    EXPECT_EQ(name.Values.ValuesText(), "a\nx");
    EXPECT_EQ(d->ActiveCount, 2);
    TCondItem& qty = *d->Work->GetItem(1);
    // QTY has a single value, so emptying it leaves nothing to compare with and the commit
    // switches the condition off. The active count falls from 2 to 1.
    TValueItem::SetText(qty.Values.GetItem(0)->Value, QString());
    d->CommitItem(qty);
    EXPECT_EQ(qty.Operator, coNone);
    EXPECT_EQ(d->ActiveCount, 1);
    EXPECT_EQ(group.GetItem(1)->Operator, coGreater) << "the group keeps its own until OK";
}

// ---------------------------------------------------------------- schemes

TEST_F(CondDialogs_, SchemesSaveLoadDeleteAndOneDefault)
{
    group.GetItem(0)->Negated = true; // "Равно" with "не"
    auto d = FilterDialog();
    EXPECT_TRUE(d->Schemes.isEmpty());
    d->FilterMode = 1;
    d->SaveScheme("B", true);
    // The mark is set after B was saved, so it goes into the file with A alone.
    d->DefaultScheme = true;
    d->SaveScheme("A", true);
    EXPECT_EQ(Stored(kFilter), "B/1:NAME,QTY A*/1:NAME,QTY");
    d->SchemeIndex = 0;
    // SetDefault writes at once, with no SaveScheme after it: B gains the mark and A loses it in
    // the same step.
    d->SetDefault(true);
    EXPECT_EQ(Stored(kFilter), "B*/1:NAME,QTY A/1:NAME,QTY") << "only one default per section";

    // A name typed in another case reuses the entry.
    d->SchemeIndex = -1;
    // With no scheme selected, the typed name alone decides where the save goes. "b" finds "B",
    // keeps the stored spelling and selects that entry.
    d->SaveScheme("b", true);
    EXPECT_EQ(d->Schemes, QStringList({"B", "A"}));
    EXPECT_EQ(d->SchemeIndex, 0);

    // Loading back: "Равно" with "не" is negated "Равно".
    TCondGroup loaded;
    // The copy gives LoadScheme the items to fill. Switching them all off first makes sure that
    // what is active afterwards came from the file.
    loaded.Assign(group);
    for (const auto& item : loaded)
        item->SwitchOff();
    int32_t active = 0;
    bool isDefault = false;
    // The active count and the default mark come back through the reference arguments. The mark is
    // false because SetDefault moved it from A to B above.
    TCondDialog::LoadScheme("A", Config, kFilter, active, isDefault, true, loaded);
    EXPECT_EQ(active, 2);
    EXPECT_FALSE(isDefault);
    EXPECT_EQ(loaded.GetItem(0)->Operator, coEqual);
    EXPECT_TRUE(loaded.GetItem(0)->Negated);
    EXPECT_EQ(loaded.GetItem(1)->Values.ValuesText(), "5");
    EXPECT_EQ(loaded.FilterMode, 1);

    // Index 1 is A. Deleting it leaves B and its default mark in the file, while the dialog itself
    // ends with nothing selected.
    d->SchemeIndex = 1;
    d->DeleteScheme();
    EXPECT_EQ(Stored(kFilter), "B*/1:NAME,QTY");
    EXPECT_EQ(d->SchemeIndex, -1);
    EXPECT_EQ(d->ActiveCount, 0) << "deleting a scheme clears every condition";
    EXPECT_FALSE(d->DefaultScheme);
}

TEST_F(CondDialogs_, ImportReplacesEverySchemeInOneSave)
{
    auto own = FilterDialog();
    own->SaveScheme("OLD1", true);
    own->SaveScheme("OLD2", true);
    // Another workplace's file.
    QTemporaryDir other;
    const QString source = other.path() + "/config.dat";
    {
        // This dialog is set up by hand because FilterDialog points at the fixture's own file, and
        // the import needs a second one.
        TCondDialog d;
        d.FilterDialog = true;
        d.FileName = source;
        d.Section = kFilter;
        d.Fill(group, false);
        // The mark has to survive the import: the expected "NEW*" below depends on it.
        d.DefaultScheme = true;
        d.SaveScheme("NEW", true);
    }
    EXPECT_TRUE(TCondDialog::IsOwnConfig(Config));
    EXPECT_FALSE(TCondDialog::IsOwnConfig(source));

    // A disk refusing writes leaves the old schemes.
    try {
        // The hook returns an error number for each disk operation, and 0 lets it go on. Reads
        // still work, so the import gets as far as the save. The hook ends with the try block,
        // before Stored reads the file.
        TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
        own->ImportSchemes(source);
        // Reached only if ImportSchemes returns normally. ADD_FAILURE records the failure without
        // throwing, so the catch below cannot swallow it.
        ADD_FAILURE() << "the failed save raises";
    } catch (const std::exception&) {
    }
    EXPECT_EQ(Stored(kFilter), "OLD1/0:NAME,QTY OLD2/0:NAME,QTY");
    // The list in memory must match the file too, so it may change only once the save has
    // succeeded.
    EXPECT_EQ(own->Schemes, QStringList({"OLD1", "OLD2"}));

    // The result tells the outcomes apart: 2 when the question is answered No, 0 after an import,
    // 1 when the source lacks the section.
    answer = IDNO;
    EXPECT_EQ(own->ImportSchemes(source), 2);
    EXPECT_EQ(Stored(kFilter), "OLD1/0:NAME,QTY OLD2/0:NAME,QTY");
    answer = IDYES;
    EXPECT_EQ(own->ImportSchemes(source), 0);
    EXPECT_EQ(Stored(kFilter), "NEW*/0:NAME,QTY") << "every scheme replaced, also those the source lacks";
    EXPECT_EQ(own->Schemes, QStringList({"NEW"}));
    EXPECT_EQ(own->SchemeIndex, 0);

    // The import questions asked so far are in the list as well, so it is emptied before the boxes
    // are counted.
    boxes.clear();
    own->Section = "TFORMS\\OTHER\\TABLE_FILTER\\";
    EXPECT_EQ(own->ImportSchemes(source), 1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("отсутствует раздел настроек фильтра")) << boxes[0].toStdString();
}

// "Учитывать фильтр только при выборке" is refused for a group the server
// would not take, saying which condition and why.
TEST_F(CondDialogs_, OnlyWhenSelectingIsRefusedForWhatTheServerWouldNotTake)
{
    const QString mode = "\nДля такого фильтра невозможно обеспечить\nрежим 'Учитывать фильтр только при выборке'";
    // Built outside the table because the last case captures it by reference; it must outlive the
    // loop that calls the lambdas.
    QStringList many;
    for (int i = 0; i < 60000; ++i)
        many << QString("w%1").arg(i);
    const struct {
        const char* name;
        std::function<void(TCondGroup&)> change;
        QString box;
    } cases[] = {
        {"similar to", [](TCondGroup& g) { g.GetItem(0)->Operator = coLike; },
         "Фильтр включает условия ВХОДИТ В или ПОХОЖЕ НА." + mode},
        {"25,000 items",
         [](TCondGroup& g) {
             // Each pass adds a whole condition, not a value. With the active NAME and QTY the
             // total is 25002, the number named in the box.
             for (int i = 0; i < 25000; ++i)
                 AddCond(g, "QTY", coNotEqual, {QString::number(i)}, {}, false, vkNumber);
         },
         "Слишком много условий (25002) для отбора на сервере." + mode},
        {"60,000 texts", [&many](TCondGroup& g) { AddCond(g, "CITY", coEqual, many)->Caption = "Город"; },
         "В условии \"Город\" слишком много значений (60000) для отбора на сервере." + mode},
    };
    // Each case overwrites group, so the cases start from this untouched copy and do not pile up.
    TCondGroup original;
    original.Assign(group);
    for (const auto& c : cases) {
        TCondGroup changed;
        changed.Assign(original);
        c.change(changed);
        // Conditions added by the case have no fields yet, so binding must follow the change.
        changed.BindFields(&ds);
        group.Assign(changed);
        boxes.clear();
        auto d = FilterDialog();
        d->OnlyForSelectVisible = true;
        d->SyncOnlyForSelect();
        EXPECT_FALSE(d->OnlyForSelect) << c.name << ": the scheme loads with the box unchecked";
        // The box stayed unchecked after the sync, so the mode is forced to 2 here to make Confirm
        // meet the refusal itself.
        d->FilterMode = 2;
        int result = 0;
        EXPECT_FALSE(d->Confirm(result)) << c.name;
        ASSERT_EQ(boxes.size(), 1) << c.name;
        EXPECT_EQ(boxes[0], c.box) << c.name;
        // The mode 2 chosen in the dialog must not reach the group when Confirm refuses.
        EXPECT_EQ(group.FilterMode, 0) << c.name << ": the group stays as it was";
    }
}

// A value the conditions cannot compare, as a scheme from a file or code
// gives it, keeps the dialog open with the box naming the condition; the
// group stays as it was.
TEST_F(CondDialogs_, AValueThatDoesNotReadKeepsTheDialogOpen)
{
    // "1E400" is well formed but beyond the range of a double, and 2023 is no leap year. The
    // second row has a good first value and the third a bad range end, so Confirm must check each
    // value and both ends.
    const struct {
        const char* field;
        uint8_t kind;
        uint8_t op;
        QStringList values;
        QString rangeEnd;
        QString box;
    } cases[] = {
        {"QTY", vkNumber, coGreater, {"1 000"}, {}, "Условие \"QTY\": '1 000' не является правильным числом"},
        {"QTY", vkNumber, coEqual, {"5", "1E400"}, {}, "Условие \"QTY\": '1E400' не является правильным числом"},
        {"QTY", vkNumber, coRange, {"1"}, "два", "Условие \"QTY\": 'два' не является правильным числом"},
        {"DAY", vkDate, coEqual, {"29.02.2023"}, {}, "Условие \"DAY\": '29.02.2023' не является правильной датой"},
        {"DAY", vkDate, coLess, {"01.01.2024 25:00"}, {},
         "Условие \"DAY\": '01.01.2024 25:00' не является правильной датой"},
    };
    for (const auto& c : cases) {
        TCondGroup before;
        // Taken before the dialog opens, since group itself is what Confirm might change.
        before.Assign(group);
        auto d = FilterDialog();
        // 1 and 2 are the positions of QTY and DAY in the fixture's group.
        TCondItem* item = d->Work->GetItem(c.field == QString("QTY") ? 1 : 2);
        item->Operator = c.op;
        item->ValueKind = c.kind;
        // The values are written straight into the item. ApplyValueText would refuse them, and
        // then Confirm would have nothing to find.
        item->Values.Clear();
        for (const QString& v : c.values) {
            TValueItem* value = item->Values.Add();
            TValueItem::SetText(value->Value, v);
            TValueItem::SetText(value->RangeEnd, c.rangeEnd);
        }
        boxes.clear();
        int result = 0;
        EXPECT_FALSE(d->Confirm(result)) << c.box.toStdString();
        EXPECT_EQ(boxes, QStringList{c.box});
        EXPECT_EQ(GetDescription(group), GetDescription(before)) << "the group as it was";
    }
}

// ---------------------------------------------------------------- colouring

TEST_F(CondDialogs_, ColouringSettingsChecksAndStore)
{
    // Place i holds the setting numbered i + 1, and an unused place is null.
    std::array<std::unique_ptr<TCondGroup>, 16> places;
    TCondColorDialog d;
    d.DataSet = &ds;
    d.FileName = Config;
    d.Section = kColor;
    d.UserGroups = &places;
    d.ItemsSource = &group;
    d.Caption = "Настройки раскрашивания";
    // FillFrom comes last, once the data set, section and item source are set.
    d.FillFrom(places);

    // OK without a change writes nothing.
    EXPECT_EQ(d.Confirm(), IDNO);
    EXPECT_FALSE(QFile::exists(Config));

    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(d.NewSetting());
    EXPECT_FALSE(d.NewSetting());
    EXPECT_EQ(boxes.last(), "Вы не можете добавить новую настройку.\nМаксимальное количество настроек - 16.");
    // Deleting at index 3 moves the later settings down, so repeating it cuts the 16 settings back
    // to the first three.
    while (d.Settings.size() > 3) {
        d.Select(3);
        d.DeleteSetting();
    }
    // The names of the first two differ only in the blanks around them. They are compared trimmed,
    // and the box shows the trimmed name.
    const char* names[] = {"A", " A ", "C"};
    for (int i = 0; i < 3; ++i) {
        d.Select(i);
        d.Rename(names[i]);
    }
    EXPECT_EQ(d.Confirm(), 0) << "\"A\" beside \" A \"";
    EXPECT_EQ(boxes.last(), "Не должно быть двух настроек с одинаковым именем:\nA");
    d.Select(1);
    d.Rename("B");

    // A role switched and back restores its colour.
    d.Select(0);
    // Each role keeps its own colour: 0x0000FF set under one and 0x00FF00 under the other both
    // come back as the role is switched.
    d.SetColor(0x0000FF);
    d.SetRole(false);
    d.SetColor(0x00FF00);
    d.SetRole(true);
    EXPECT_EQ(d.Work->Color, 0x0000FFu);
    d.SetRole(false);
    EXPECT_EQ(d.Work->Color, 0x00FF00u);
    d.SetRole(true);

    // Red characters against a red background ask.
    d.Select(1);
    d.SetRole(false);
    d.SetColor(0x0000FF);
    boxes.clear();
    // Cancel returns 0 and the dialog stays open; No closes it with IDNO and without saving. The
    // answer goes back to IDYES before the real save.
    answer = IDCANCEL;
    EXPECT_EQ(d.Confirm(), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Для настроек \"A\" и \"B\" совпадают цвет символов и фона.\n"));
    answer = IDNO;
    EXPECT_EQ(d.Confirm(), IDNO);
    EXPECT_FALSE(QFile::exists(Config));
    // B is still the selected setting, and its new colour ends the clash with A.
    d.SetColor(0xFF0000);

    // The third moved to the top is stored as number 1.
    d.Select(2);
    // C gets the only condition in the three settings, which is why it alone shows a field in the
    // stored string.
    TCondItem* item = d.Work->GetItem(0);
    d.SetOperator(*item, coEqual);
    TValueItem::SetText(item->Values.Add()->Value, "Петров");
    // Two moves take C from index 2 to 0. Numbers follow the position at saving, so C becomes 1, A
    // 2 and B 3.
    d.Move(true);
    d.Move(true);
    EXPECT_EQ(d.Current, 0);
    answer = IDYES;
    EXPECT_EQ(d.Confirm(), IDOK);
    EXPECT_EQ(Stored(kColor), "C#1:NAME A#2: B#3:");
    ASSERT_TRUE(places[0]);
    EXPECT_EQ(places[0]->Name, "C");
    EXPECT_EQ(places[0]->Number, 1);
    EXPECT_EQ(places[2]->Name, "B");
    EXPECT_FALSE(places[3]);

    // A save the disk refuses leaves the old settings, on disk and in the data set.
    d.Select(0);
    d.Rename("D");
    try {
        TDatDiskFaults faults([](TDatDiskOp op, const QString&) { return op == TDatDiskOp::Write ? EIO : 0; });
        d.Confirm();
        ADD_FAILURE() << "the failed save raises";
    } catch (const std::exception&) {
    }
    EXPECT_EQ(Stored(kColor), "C#1:NAME A#2: B#3:");
    // The places still hold "C" although the setting was renamed to "D", so they are replaced only
    // after the file has been written.
    EXPECT_EQ(places[0]->Name, "C");
}

TEST_F(CondDialogs_, ColouringImportReadsAnotherFile)
{
    QTemporaryDir other;
    const QString source = other.path() + "/config.dat";
    {
        // The inner block closes the base before LoadSettingsFrom opens the same file.
        TConfigBase base;
        TCfgBaseOpen open(base, source, true, QString());
        TCfgHandle section(base, base.OpenPath(-1, kColor, false, true), false);
        TCondGroup a("Красные");
        // Assign also copies the number, so Name and Number are set after it.
        a.Assign(group);
        a.Name = "Красные";
        a.Number = 1;
        a.SaveToConfig(base, section.Get(), 0);
        TCondGroup bad("Лишняя");
        bad.Number = 17;
        bad.SaveToConfig(base, section.Get(), 0);
    }
    std::array<std::unique_ptr<TCondGroup>, 16> places;
    TCondColorDialog d;
    d.Section = kColor;
    d.UserGroups = &places;
    d.ItemsSource = &group;
    // The dialog has no FileName of its own here; the path comes with the call.
    EXPECT_TRUE(d.LoadSettingsFrom(source, "конфигурации рабочего места"));
    ASSERT_EQ(d.Settings.size(), 1u) << "a number outside 1 to 16 is dropped";
    EXPECT_EQ(d.Settings[0]->Name, "Красные");
    EXPECT_EQ(d.Settings[0]->GetItem(0)->Operator, coEqual);
    // Loaded settings count as a change, so a later OK has something to save.
    EXPECT_TRUE(d.Changed);
    d.Section = "TFORMS\\NONE\\COLOR_COND\\";
    // The file is a valid one but lacks this section, and that is enough to refuse it with a box.
    EXPECT_FALSE(d.LoadSettingsFrom(source, "конфигурации рабочего места"));
    EXPECT_TRUE(boxes.last().endsWith("не является файлом конфигурации рабочего места")) << boxes.last().toStdString();
}

// ---------------------------------------------------------------- entries

TEST_F(CondDialogs_, Entries)
{
    // The caption: the group's name; a group without one (a table form's own
    // conditions) by what the dialog does.
    struct TCaptionCase {
        const char* Name;
        bool Filter;
        const char* Caption;
    };
    for (const TCaptionCase& c : {TCaptionCase{"Болты", true, "Болты"}, TCaptionCase{"", true, "Фильтр"},
                                  TCaptionCase{"", false, "Поиск"}}) {
        TCondGroup named{QString::fromUtf8(c.Name)};
        named.Assign(group);
        // Assign gives a nameless group the name of its source, so the name of the case is set
        // again.
        named.Name = QString::fromUtf8(c.Name);
        // This text would remain if the callback never ran, so a dialog that did not open cannot
        // pass for an empty caption.
        QString caption = "<none>";
        dialogs.Cond = [&](TCondDialog& d) {
            caption = d.Caption;
            return IDCANCEL;
        };
        named.ExecuteDialog(Config, kFilter, &ds, {}, false, c.Filter, {}, nullptr, nullptr);
        EXPECT_EQ(caption, QString::fromUtf8(c.Caption)) << c.Name << c.Filter;
    }
    // The callback refers to a caption that lived inside the loop, so it must be dropped before
    // the next dialog opens.
    dialogs.Cond = nullptr;

    // An interrupted filter whose question is cancelled stays interrupted.
    group.Interrupted = true;
    // Stands for the answer to the question about an interrupted filter: -1 cancels it, and 1
    // below fills the dialog anew.
    dialogs.Interrupted = -1;
    EXPECT_EQ(group.ExecuteDialog(Config, kFilter, &ds, {}, false, true, {}, nullptr, nullptr), IDCANCEL);
    EXPECT_TRUE(group.Interrupted);
    // The caption cases above asked nothing, since their groups were not interrupted.
    EXPECT_EQ(dialogs.Asked, 1);

    // Filled anew: every condition off in the dialog, the group keeps its own
    // until OK; the callback interval is set only while the dialog is open.
    dialogs.Interrupted = 1;
    int activeShown = -1;
    dialogs.Cond = [&](TCondDialog& d) {
        activeShown = d.ActiveCount;
        EXPECT_EQ(group.GetItem(0)->Operator, coEqual);
        EXPECT_EQ(group.CallbackInterval, 20);
        return IDCANCEL;
    };
    EXPECT_EQ(group.ExecuteDialog(Config, kFilter, &ds, {}, false, true, {}, nullptr, nullptr), IDCANCEL);
    EXPECT_EQ(activeShown, 0);
    EXPECT_FALSE(group.Interrupted);
    EXPECT_EQ(group.CallbackInterval, 0);

    // An item over a lookup field is not offered and is gone after OK.
    ds.Origins["CITY"] = TFieldOrigin::ClientComputed;
    // The origin changed after the first binding, so the group has to be bound again to take
    // notice of it.
    group.BindFields(&ds);
    QStringList offered;
    dialogs.Cond = [&](TCondDialog& d) {
        offered.clear();
        for (const auto& item : *d.Work)
            offered << item->FieldNames;
        // Confirm puts the dialog's result here, and returning it lets Edit carry on as after a
        // real OK.
        int result = 0;
        EXPECT_TRUE(d.Confirm(result));
        return result;
    };
    EXPECT_TRUE(group.Edit(Config, kFilter, false, true, &ds, nullptr));
    EXPECT_EQ(offered, QStringList({"NAME", "QTY", "DAY"}));
    // Only CITY is gone. DAY was off as well but stays, so being switched off does not remove an
    // item.
    EXPECT_EQ(group.Count(), 3);

    // A scheme named in another case is selected.
    {
        // This dialog only stores the scheme; it is closed before Edit opens another one on the
        // same file.
        auto d = FilterDialog();
        d->SaveScheme("Мой", true);
    }
    group.Name = "мой";
    QString selected;
    dialogs.Cond = [&](TCondDialog& d) {
        selected = d.SelectedScheme();
        return IDCANCEL;
    };
    group.Edit(Config, kFilter, false, true, &ds, nullptr);
    EXPECT_EQ(selected, "Мой");

    // ApplyScheme with an empty name clears every condition and the name.
    group.ApplyScheme("", Config, kFilter);
    EXPECT_FALSE(group.HasConditions());
    EXPECT_EQ(group.Name, "");
    group.ApplyScheme("Мой", Config, kFilter);
    EXPECT_TRUE(group.HasConditions());
    EXPECT_EQ(group.Name, "Мой");
}

TEST_F(CondDialogs_, ColouringEntryStartsFromTheDataSetsPlaces)
{
    std::array<std::unique_ptr<TCondGroup>, 16> places;
    places[3] = std::make_unique<TCondGroup>("Третья");
    places[3]->Assign(group);
    // The number is the index plus one. The group in place 5 gets none and is therefore left out
    // of the dialog.
    places[3]->Number = 4;
    places[5] = std::make_unique<TCondGroup>("Не в деле");
    int shown = -1;
    QString first;
    dialogs.Color = [&](TCondColorDialog& d) {
        shown = int(d.Settings.size());
        first = d.Work->Name;
        // Answers OK without calling Confirm, so EditColorSettings returns true from the answer
        // alone.
        return IDOK;
    };
    EXPECT_TRUE(group.EditColorSettings(Config, kColor, places, nullptr, &ds, nullptr, nullptr));
    EXPECT_EQ(shown, 1) << "only places with a number";
    EXPECT_EQ(first, "Третья");
}

} // namespace
