// Query descriptions in a query base: every stored field comes back, items
// marked absent stay out, where group and alias put a query, what a missing
// part raises, raw copies and deletion.
#include "procedures/CatalogueTestUtil.h"

#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"

#include <QRegularExpression>

#include <set>

namespace {

// Every member a property table names set to a value other than the new
// one, so that a lost property shows.
template <class R>
void FillRecord(R& r)
{
    // The property table pairs a number with a pointer to a member. The visit picks a value by the
    // member's type, and members of other types are left as they are.
    for (const auto& prop : R::Props()) {
        std::visit(
            [&](auto m) {
                using M = decltype(m);
                // Texts and numbers carry the property number, so two swapped properties show.
                // Booleans are inverted because a fixed value could equal the default. Small
                // integers run from 1 to 3, e.g. number 5 gives 1 + 5 % 3 = 3, and so never meet
                // the default -1 of a type code.
                if constexpr (std::is_same_v<M, QString R::*>)
                    r.*m = QStringLiteral("текст %1").arg(prop.Number);
                else if constexpr (std::is_same_v<M, bool R::*>)
                    r.*m = !(r.*m);
                else if constexpr (std::is_same_v<M, int32_t R::*>)
                    r.*m = 1000 + prop.Number;
                else if constexpr (std::is_same_v<M, int8_t R::*>)
                    r.*m = static_cast<int8_t>(1 + prop.Number % 3);
            },
            prop.Member);
    }
}

// Compares two records property by property along the same table FillRecord uses; numbers in skip
// are passed over, for values that legitimately change on the way through the file.
template <class R>
void ExpectSameRecord(const R& want, const R& got, const std::set<int>& skip = {})
{
    for (const auto& prop : R::Props()) {
        if (skip.count(prop.Number))
            continue;
        std::visit(
            [&](auto m) {
                // An entry without a member holds monostate; there is nothing to compare, and the
                // pointer access would not compile for it.
                if constexpr (!std::is_same_v<decltype(m), std::monostate>)
                    EXPECT_EQ(want.*m, got.*m) << "property " << prop.Number;
            },
            prop.Member);
    }
}

// Each helper opens the file through its own TConfigBase, so a test that saves and then reads sees
// what reached the file and not what one open base still holds.
class QueryInfoTest : public CatalogueFixture {
protected:
    QString path = MakeDat("queries.dat", "QR", 50);

    // The caption is built from the alias, so a test can tell by it which query was read.
    static void Describe(TQueryInfo& q, const QString& group, const QString& alias)
    {
        q.Group = group;
        q.Alias = alias;
        q.Caption = QStringLiteral("Запрос ") + alias;
    }

    // ASSERT_TRUE returns from this helper only; the failure is recorded, but the calling test
    // goes on.
    void Save(const TQueryInfo& q)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        EXPECT_GE(q.SaveToBase(base), 0);
    }

    void Read(const QString& fullName, TQueryInfo& q, bool keepRaw = false)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        q.LoadFromBase(base, fullName, keepRaw);
    }

    // The group and query parts of a file, without what a query holds.
    static QStringList Places(const QString& file)
    {
        // Drops the inner parts by whole name and every collection, which Tree writes in square
        // brackets. "Склад/Остатки/PARAMS/[ДАТА]" goes and "Склад/Остатки" stays, while a group
        // whose name merely contains such a word would stay too.
        static const QRegularExpression inner(QStringLiteral("(^|/)(PARAMS|FIELDS|COLUMNS|TOOLBAR|MACROPARAMS)(/|$)|\\["));
        QStringList out;
        for (const QString& line : Tree(file))
            if (!line.contains(inner))
                out << line;
        return out;
    }

    // The description is built anew and never loaded: group and alias are enough to find what has
    // to be deleted.
    void Delete(const QString& group, const QString& alias)
    {
        TQueryInfo q;
        Describe(q, group, alias);
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        q.DeleteFromBase(base);
    }

    // A description with every field set, two parameters (one absent), two
    // fields (one absent), two columns, a tool button and three macro
    // parameters (the second absent).
    static void FillAll(TQueryInfo& q)
    {
        // The general fill comes first, so that it cannot overwrite the group and alias the tests
        // look for. The items below follow the same order for their names and absent marks.
        FillRecord<TQueryInfoBase>(q);
        q.Group = "Склад";
        q.Alias = "Остатки";
        for (const char* name : {"ДАТА", "СКЛАД", "ЛИШНИЙ"}) {
            TQueryParam* p = q.Params.Add();
            FillRecord(*p);
            p->Name = name;
            p->Absent = QString(name) == "ЛИШНИЙ";
        }
        for (const char* name : {"Kod", "Имя", "Старое"}) {
            TFieldDesc* f = q.Fields.Add();
            FillRecord(*f);
            f->Name = name;
            f->Absent = QString(name) == "Старое";
        }
        // The absent macro parameter is in the middle on purpose: the third must move up to second
        // place when stored.
        for (const char* value : {"первый", "второй", "третий"}) {
            TMacroParam* m = q.MacroParams.Add();
            m->Value = value;
            m->Description = QStringLiteral("описание ") + value;
            m->Absent = QString(value) == "второй";
        }
        for (const char* field : {"KOD", "NAME"}) {
            TTfColumn* c = q.Columns.Add();
            c->FieldName = field;
            c->Caption = QStringLiteral("Колонка ") + field;
            c->Width = 77;
        }
        TTfToolItem* button = q.ToolBar.Add();
        button->ButtonId = "5";
        button->Hint = "Печать";
        button->Action = "Склад.Печать";
    }
};

} // namespace

TEST_F(QueryInfoTest, EverythingSavedComesBack)
{
    // A full round trip: every kind of item is saved, read into a new description and compared,
    // and then the file itself is inspected.
    TQueryInfo saved;
    FillAll(saved);
    Save(saved);

    TQueryInfo read;
    Read("Склад.Остатки", read);
    EXPECT_EQ(read.Alias, "ОСТАТКИ");  // stored in capitals
    ExpectSameRecord<TQueryInfoBase>(saved, read, {0});
    EXPECT_EQ(read.Text100, "текст 100");  // the three texts are read back too
    EXPECT_EQ(read.Text102, "текст 102");

    ASSERT_EQ(read.Params.Count(), 2);
    // Indexes can be compared directly because the absent parameter and field were added last. For
    // the macro parameters they shift: read item 1 is saved item 2.
    for (int i = 0; i < 2; ++i) {
        ExpectSameRecord(*saved.Params.GetItem(i), *read.Params.GetItem(i));
        EXPECT_FALSE(read.Params.GetItem(i)->Absent);
    }
    ASSERT_EQ(read.Fields.Count(), 2);
    for (int i = 0; i < 2; ++i)
        ExpectSameRecord(*saved.Fields.GetItem(i), *read.Fields.GetItem(i));
    ASSERT_EQ(read.MacroParams.Count(), 2);
    EXPECT_EQ(read.MacroParams.GetItem(0)->Value, "первый");
    EXPECT_EQ(read.MacroParams.GetItem(1)->Description, "описание третий");
    ASSERT_EQ(read.Columns.Count(), 2);
    EXPECT_EQ(read.Columns.GetItem(1)->FieldName, "NAME");
    EXPECT_EQ(read.Columns.GetItem(1)->Caption, "Колонка NAME");
    EXPECT_EQ(read.Columns.GetItem(0)->Width, 77);
    ASSERT_EQ(read.ToolBar.Count(), 1);
    EXPECT_EQ(read.ToolBar.GetItem(0)->Action, "Склад.Печать");

    // What the file holds: fields under their names in capitals, the
    // absent items nowhere, macro parameters numbered among the stored ones.
    const QStringList tree = Tree(path);
    for (const char* kept : {"Склад/Остатки/PARAMS/[ДАТА]", "Склад/Остатки/PARAMS/[СКЛАД]",
                             "Склад/Остатки/FIELDS/[KOD]", "Склад/Остатки/FIELDS/[ИМЯ]",
                             "Склад/Остатки/MACROPARAMS/[PARAM1]", "Склад/Остатки/MACROPARAMS/[PARAM2]",
                             "Склад/Остатки/COLUMNS/[KOD]", "Склад/Остатки/TOOLBAR/[5]"})
        EXPECT_TRUE(tree.contains(QString::fromUtf8(kept))) << kept << "\n" << tree.join("\n").toStdString();
    // The filter is a case-sensitive substring search, so the old field is looked for in both
    // spellings. PARAM3 would appear if the absent item had used up a number.
    for (const char* gone : {"ЛИШНИЙ", "Старое", "СТАРОЕ", "PARAM3"})
        EXPECT_TRUE(tree.filter(QString::fromUtf8(gone)).isEmpty()) << gone;
    // "PROP" is the first child the store lists, so that the catalogue
    // tells a query from a group.
    TConfigBase base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    // Paths given to the base use a backslash, while Tree prints a slash. -1 starts at the root.
    TCfgHandle part(base, base.OpenPath(-1, "Склад\\Остатки", false, false), false);
    ASSERT_TRUE(part.IsValid());
    QString first;
    TCfgSearchRec rec;
    // FindFirst gives only the first child, so the test depends on the order in which the store
    // lists them and not merely on PROP being there.
    ASSERT_TRUE(base.FindFirst(part.Get(), first, rec));
    EXPECT_EQ(first, "PROP");
    EXPECT_TRUE(rec.IsCollection);
}

TEST_F(QueryInfoTest, NewItemsAndTheirStoredCodes)
{
    TQueryInfo q;
    EXPECT_EQ(q.Group, "Основная");
    EXPECT_TRUE(q.ReturnsDataSet);
    EXPECT_EQ(q.KeyField, 1);
    EXPECT_EQ(q.Heading2, "Основные");
    // A query of the default group lies directly at the root, which is why the paths below begin
    // with its alias.
    Describe(q, "Основная", "Новый");
    TQueryParam* p = q.Params.Add();
    p->Name = "П";
    EXPECT_EQ(p->Type, -1);
    TFieldDesc* f = q.Fields.Add();
    f->Name = "F";
    EXPECT_EQ(f->Type, -1);
    EXPECT_EQ(f->Precision, -1);
    EXPECT_TRUE(f->Searchable);
    Save(q);

    // Type codes are stored sign-extended: -1, not 255.
    TConfigBase base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    for (const char* at : {"Новый\\PARAMS\\П", "Новый\\FIELDS\\F"}) {
        // Here the third argument is true, since the last step of the path is a collection; the
        // part in the test above was opened with false.
        const int coll = base.OpenPath(-1, QString::fromUtf8(at), true, false);
        ASSERT_GE(coll, 0) << at;
        // Starting from 0 keeps a failed read from passing as the expected -1. The type is
        // property 1 of a parameter but property 2 of a field.
        int32_t type = 0;
        EXPECT_TRUE(base.ReadLong(coll, QString(at).contains("PARAMS") ? 1 : 2, type));
        EXPECT_EQ(type, -1) << at;
        base.CloseCollection(coll);
    }
    // The base is closed before Read opens the same file again.
    base.Close();
    TQueryInfo read;
    Read("Новый", read);
    EXPECT_EQ(read.Params.GetItem(0)->Type, -1);
    EXPECT_EQ(read.Fields.GetItem(0)->Precision, -1);
}

TEST_F(QueryInfoTest, GroupDecidesThePlace)
{
    // The default group is recognised in any case and makes no part of its own, so three of the
    // four cases end up in the same place.
    const struct {
        QString group;
        QString fullName;
        QStringList roots;
    } cases[] = {
        {"Склад", "Склад.Остатки", {"Склад", "Склад/Остатки"}},
        {"Основная", "Остатки", {"Остатки"}},
        {"ОСНОВНАЯ", "Остатки", {"Остатки"}},
        // Without a group a query is kept like one of the default group.
        {"", "Остатки", {"Остатки"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group.toStdString());
        // Each case needs a new file; otherwise the parts saved by earlier cases would appear in
        // Places too.
        path = MakeDat("queries.dat", "QR", 50);
        TQueryInfo q;
        Describe(q, c.group, "Остатки");
        Save(q);
        EXPECT_EQ(Places(path), c.roots);
        TQueryInfo read;
        Read(c.fullName, read);
        // The group comes back exactly as written, even "ОСНОВНАЯ" or empty, although neither the
        // path nor the full name holds it. It therefore has to be stored with the query.
        EXPECT_EQ(read.Group, c.group);
        EXPECT_EQ(read.Caption, "Запрос Остатки");
    }
}

TEST_F(QueryInfoTest, MissingPartsAreNamed)
{
    TQueryInfo q;
    Describe(q, "Склад", "Остатки");
    Save(q);
    // The description is reused; Describe replaces group, alias and caption, so the second save
    // makes a separate query at the root.
    Describe(q, "Основная", "Цены");
    Save(q);
    // The name reported is the first step that cannot be found: for "Банк.Выписка" the group, for
    // "Склад.Нет" the query. "Основная.Цены" fails at the group because queries of the default
    // group have no group part to step through.
    const struct {
        const char* full;
        const char* missing;
    } cases[] = {
        {"Касса", "Касса"},
        {"Банк.Выписка", "Банк"},
        {"Склад.Нет", "Нет"},
        {"Основная.Цены", "Основная"},
        {"Склад.Остатки.Итог", "Остатки.Итог"},  // split at the first point
    };
    TConfigBase base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    for (const auto& c : cases) {
        TQueryInfo read;
        QString missing;
        // ReadFromBase reports a missing part by false and its name; LoadFromBase raises an
        // exception for the same case, with the same name in its message.
        EXPECT_FALSE(read.ReadFromBase(base, QString::fromUtf8(c.full), missing, false)) << c.full;
        EXPECT_EQ(missing, QString::fromUtf8(c.missing));
        try {
            read.LoadFromBase(base, QString::fromUtf8(c.full), false);
            // Reached only when no exception came, which is the failure this case looks for.
            ADD_FAILURE() << c.full;
        } catch (const ECfgBase_NoPart& e) {
            EXPECT_EQ(e.Message(), "Раздел с именем \"" + QString::fromUtf8(c.missing) + "\" не найден");
        }
    }
}

TEST_F(QueryInfoTest, ReadingChangesNeitherTheFileNorADescriptionWithoutProperties)
{
    // The file is built by hand to get states that saving a description would not give: one part
    // whose PROP holds a single property, and one part without PROP. The collection is closed
    // before the part that contains it.
    path = MakeDat("queries.dat", "QR", 50, [](TConfigBase& base) {
        const int part = base.OpenPart(-1, "Голый", true);
        const int coll = base.OpenCollection(part, "PROP", true);
        base.WriteString(coll, 3, "только описание");
        base.CloseCollection(coll);
        base.ClosePart(part);
        const int empty = base.OpenPart(-1, "Пустой", true);
        base.ClosePart(empty);
    });
    const QStringList before = Tree(path);
    TQueryInfo q;
    // The old values show what a reading replaces. A property missing from the file leaves its
    // field alone, but the list of parameters is emptied even though the file has no PARAMS.
    q.SQL = "было";
    q.Params.Add()->Name = "Старый";
    Read("Голый", q);
    EXPECT_EQ(q.Caption, "только описание");
    EXPECT_EQ(q.SQL, "было");  // an absent property leaves the field
    EXPECT_EQ(q.Params.Count(), 0);
    EXPECT_EQ(Tree(path), before);  // reading created no part

    // Without PROP even the lists stay, unlike in the reading above.
    TQueryInfo kept;
    kept.Params.Add()->Name = "Старый";
    Read("Пустой", kept);  // no "PROP": nothing changes
    EXPECT_EQ(kept.Params.Count(), 1);
}

TEST_F(QueryInfoTest, DeletingTheLastOfAGroupRemovesTheGroup)
{
    TQueryInfo q;
    // An empty group puts a query at the root like the default group, so "Цены" can be deleted
    // below under "Основная".
    for (const auto& [group, alias] : {std::pair{"Склад", "Остатки"}, {"Склад", "Движение"}, {"", "Цены"}, {"", "Курсы"}}) {
        Describe(q, group, alias);
        Save(q);
    }
    // Reads the file anew at each call, so every check sees the result of the deletion just before
    // it.
    const auto roots = [&] { return Places(path); };
    // The group still holds "Движение" and must stay; only the later deletion of that query
    // empties it and takes "Склад" away.
    Delete("Склад", "Остатки");
    EXPECT_EQ(roots(), QStringList({"Склад", "Склад/Движение", "Цены", "Курсы"}));
    Delete("Основная", "Цены");
    EXPECT_EQ(roots(), QStringList({"Склад", "Склад/Движение", "Курсы"}));
    Delete("Склад", "Движение");
    EXPECT_EQ(roots(), QStringList({"Курсы"}));
}

TEST_F(QueryInfoTest, CyrillicCaseReachesTheStoredPart)
{
    TQueryInfo q;
    Describe(q, "Склад", "Остатки");
    Save(q);
    q.Caption = "второй";
    // Saving under another case must find the existing part and overwrite it. The part keeps the
    // spelling it was created with, so the tree still shows "Склад/Остатки", with the new caption
    // inside.
    q.Group = "СКЛАД";
    q.Alias = "ОСТАТКИ";  // as a reading gives it back
    Save(q);
    EXPECT_EQ(Places(path), QStringList({"Склад", "Склад/Остатки"}));
    TQueryInfo read;
    Read("склад.остатки", read);
    EXPECT_EQ(read.Caption, "второй");
}

TEST_F(QueryInfoTest, RawCopiesAreKeptOnlyWhenAskedAndNeverCopied)
{
    TQueryInfo saved;
    FillAll(saved);
    Save(saved);
    // Raw copies are off by default, for the description as well as for its items.
    TQueryInfo plain;
    Read("Склад.Остатки", plain);
    EXPECT_TRUE(plain.RawData.isEmpty());
    EXPECT_TRUE(plain.Params.GetItem(0)->RawData.isEmpty());

    TQueryInfo raw;
    Read("Склад.Остатки", raw, true);
    EXPECT_FALSE(raw.RawData.isEmpty());
    EXPECT_FALSE(raw.Params.GetItem(0)->RawData.isEmpty());
    EXPECT_FALSE(raw.Fields.GetItem(0)->RawData.isEmpty());
    EXPECT_FALSE(raw.MacroParams.GetItem(0)->RawData.isEmpty());
    EXPECT_FALSE(raw.Columns.GetItem(0)->RawData.isEmpty());
    EXPECT_FALSE(raw.ToolBar.GetItem(0)->RawData.isEmpty());

    TQueryInfo copy;
    // Assign takes the values across but leaves the raw copies behind, even when the source has
    // them.
    copy.Assign(raw);
    EXPECT_TRUE(copy.RawData.isEmpty());
    EXPECT_TRUE(copy.Params.GetItem(0)->RawData.isEmpty());
    EXPECT_EQ(copy.Params.GetItem(0)->Name, "ДАТА");

    // Freeing has to reach down into each collection; the second items are checked so that
    // clearing only the first would not pass.
    raw.FreeRawData();
    EXPECT_TRUE(raw.RawData.isEmpty());
    EXPECT_TRUE(raw.Fields.GetItem(1)->RawData.isEmpty());
    EXPECT_TRUE(raw.MacroParams.GetItem(1)->RawData.isEmpty());
    EXPECT_TRUE(raw.Columns.GetItem(1)->RawData.isEmpty());
    EXPECT_TRUE(raw.ToolBar.GetItem(0)->RawData.isEmpty());
}

TEST(QueryInfo, AssignAndCopies)
{
    TQueryInfo source;
    source.Alias = "A";
    source.Flag = true;
    source.WindowCaption = "Окно";
    source.Params.Add()->Name = "P";
    source.Params.GetItem(0)->Absent = true;
    // The description holds its entry by a weak pointer, so this local shared pointer must keep
    // the entry alive or lock() would return null in the checks below.
    auto item = std::make_shared<TQueryItem>();
    source.Item = item;

    // Assign and the copy constructor differ on purpose in one point: both take the values and the
    // parameters, but only the constructor takes the link to the entry.
    TQueryInfo assigned;
    assigned.Assign(source);
    EXPECT_EQ(assigned.Alias, "A");
    EXPECT_TRUE(assigned.Flag);
    EXPECT_EQ(assigned.WindowCaption, "Окно");
    EXPECT_TRUE(assigned.Params.GetItem(0)->Absent);
    EXPECT_EQ(assigned.Item.lock(), nullptr);  // the entry is not copied

    const TQueryInfo copy(source);  // a copy belongs to the source's entry
    EXPECT_EQ(copy.Item.lock(), item);
    EXPECT_EQ(copy.Params.Count(), 1);

    // Assigning a plain base record must leave alone what only the full description has, so Flag
    // stays true. Assigning an object to itself must not empty it.
    TQueryInfoBase base;
    base.Alias = "B";
    TQueryInfo fromBase;
    fromBase.Flag = true;
    fromBase.Assign(base);  // only the base fields
    EXPECT_EQ(fromBase.Alias, "B");
    EXPECT_TRUE(fromBase.Flag);
    fromBase.Assign(fromBase);
    EXPECT_EQ(fromBase.Alias, "B");

    source.Caption = "Описание";
    // The group was never set, so the full name starts with the default group.
    EXPECT_EQ(source.GetFullName(), "Основная.A");
    EXPECT_EQ(source.GetListText(), "A (Описание)");
}

TEST(QueryInfo, CollectionsFindAndCount)
{
    TQueryParams params;
    // The name occurs twice on purpose: a search gives the first match and ignores case, Cyrillic
    // included.
    for (const char* name : {"Дата", "склад", "Дата"})
        params.Add()->Name = name;
    params.GetItem(1)->Absent = true;
    EXPECT_EQ(params.FindParam("ДАТА"), params.GetItem(0));
    EXPECT_EQ(params.FindParam("СКЛАД"), params.GetItem(1));  // absent ones are found too
    EXPECT_EQ(params.FindParam("нет"), nullptr);
    EXPECT_EQ(params.CountActive(), 2);
    // The list starts with an old entry to show that it does not survive beside the new ones. The
    // result counts all three parameters, while the list holds two: the absent item 1 is passed
    // over, so its second entry is item 2.
    std::vector<std::pair<QString, TQueryParam*>> list{{"старое", nullptr}};
    EXPECT_EQ(params.FillList(list), 3);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].second, params.GetItem(2));

    TQueryFields fields;
    fields.Add()->Name = "Сумма";
    EXPECT_EQ(fields.FindField("СУММА"), fields.GetItem(0));
}

TEST(QueryInfo, TypeCodes)
{
    // Codes run from -1 to 6; the values just outside, 7 and -2, give an empty name and no error.
    const struct {
        int code;
        const char* name;
    } names[] = {{-1, "неизвестный"}, {0, "числовой"}, {1, "символьный"}, {2, "дата"}, {3, "логический"},
                 {4, "целый"}, {5, "денежная сумма"}, {6, "изображение"}, {7, ""}, {-2, ""}};
    for (const auto& n : names)
        EXPECT_EQ(QueryValueTypeName(n.code), QString::fromUtf8(n.name)) << n.code;

    // Several field types share one code: both date types give 2 and both small integer types 4.
    // Types without a code of their own, such as ftLargeint or ftMemo, become -1, so ftMemo is not
    // treated as an image as ftBlob is.
    const std::pair<TFieldType, int> types[] = {
        {ftFloat, 0},    {ftString, 1}, {ftDate, 2},     {ftDateTime, 2}, {ftBoolean, 3}, {ftSmallint, 4},
        {ftInteger, 4},  {ftCurrency, 5}, {ftBlob, 6},   {ftTime, -1},    {ftBCD, -1},    {ftMemo, -1},
        {ftLargeint, -1}, {ftUnknown, -1},
    };
    for (const auto& [type, code] : types)
        EXPECT_EQ(FieldTypeToQueryType(type), code) << type;
    // Only the first point separates group from alias, so an alias may contain points. Without a
    // point the group is empty and the whole name is the alias.
    EXPECT_EQ(QueryGroupOfFullName("Склад.Остатки.Итог"), "Склад");
    EXPECT_EQ(QueryAliasOfFullName("Склад.Остатки.Итог"), "Остатки.Итог");
    EXPECT_EQ(QueryGroupOfFullName("Остатки"), "");
    EXPECT_EQ(QueryAliasOfFullName("Остатки"), "Остатки");
}
