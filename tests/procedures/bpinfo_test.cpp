// Procedure descriptions in a procedure base: where group and alias put a
// procedure, what comes back, what a missing part raises, and deletion.
#include "CatalogueTestUtil.h"

#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"

namespace {

// Keeps the path of one procedure base and opens it anew in each helper, so what Load returns does
// not depend on an object that Save used.
class BPInfoTest : public CatalogueFixture {
protected:
    // Built for each test; a test that needs another start, or an empty base per case, assigns a
    // new one.
    QString path = MakeDat("bp.dat", "BP", 50);

    // Text, author and time are fixed so that cases differ by group, alias and caption alone. The
    // group is always overwritten, so passing "" is not the same as keeping the default one of a
    // new description.
    static TBPInfo Described(const QString& group, const QString& alias, const QString& caption = QString())
    {
        TBPInfo info;
        info.Group = group;
        info.Alias = alias;
        info.Caption = caption;
        info.Text = QStringLiteral("x = 1\ny = 2");
        info.ChangedBy = QStringLiteral("ivanov");
        info.ChangedAt = QStringLiteral("01.02.2024 10:11:12");
        return info;
    }

    // A failed ASSERT leaves only this helper, and the calling test runs on.
    void Save(const TBPInfo& info)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        info.SaveToBase(base);
    }

    // EXPECT is used because ASSERT cannot return from a function with a result. Exceptions of
    // LoadFromBase pass through to the caller, which the test of missing parts relies on.
    TBPInfo Load(const QString& fullAlias)
    {
        TConfigBase base;
        EXPECT_TRUE(base.Open(path, false, QString(), 0));
        TBPInfo info;
        info.LoadFromBase(base, fullAlias);
        return info;
    }

    // The description need not come from the base: the tests pass one built on the spot, with the
    // group and alias to remove.
    void Delete(const TBPInfo& info)
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        info.DeleteFromBase(base);
    }
};

} // namespace

// An empty group and "Основная" in either case put the procedure at the root; other groups become
// a part with the procedure inside. The properties lie in the "PROP" collection of the procedure's
// part.
TEST_F(BPInfoTest, GroupAndAliasDecideThePlaceAndTheFullAlias)
{
    // The stored name is what Load needs to find the procedure again. It equals the full alias
    // except for the blank group, where "   .Приход" is loaded although GetFullAlias gives
    // "Приход".
    struct Case {
        QString group;
        QString stored;     // the name the walk gives
        QStringList tree;
        QString fullAlias;
    } cases[] = {
        {"Склад", "Склад.Приход", {"Склад", "Склад/Приход", "Склад/Приход/[PROP]"}, "Склад.Приход"},
        {"Основная", "Приход", {"Приход", "Приход/[PROP]"}, "Приход"},
        {"основная", "Приход", {"Приход", "Приход/[PROP]"}, "Приход"},
        {"", "Приход", {"Приход", "Приход/[PROP]"}, "Приход"},
        // Blanks make a group part of their own, while the full alias is the alias alone.
        {"   ", "   .Приход", {"   ", "   /Приход", "   /Приход/[PROP]"}, "Приход"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group.toStdString());
        // A new base per case, so that the tree shows this procedure alone.
        path = MakeDat("bp.dat", "BP", 50);
        const TBPInfo saved = Described(c.group, "Приход", "Приход товара");
        EXPECT_EQ(saved.GetFullAlias(), c.fullAlias);
        // The full name joins the group as written, without dropping the default one: an empty
        // group gives ".Приход".
        EXPECT_EQ(saved.GetFullName(), c.group + ".Приход");
        Save(saved);
        EXPECT_EQ(Tree(path), c.tree);

        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        TBPBox box(base);
        box.Load();
        ASSERT_EQ(box.Items().size(), 1u);
        const TBPInfo& read = *box.Items()[0].Info;
        EXPECT_EQ(read.Group, c.group);  // property 3 keeps the group as written
        EXPECT_EQ(read.Alias, "Приход");
        EXPECT_EQ(read.Caption, "Приход товара");
        EXPECT_EQ(read.Text, "x = 1\ny = 2");
        EXPECT_EQ(read.ChangedBy, "ivanov");
        EXPECT_EQ(read.ChangedAt, "01.02.2024 10:11:12");
        EXPECT_EQ(box.Items()[0].Text, "Приход (Приход товара)");
        // Closed before Load opens the same file; the box was built over this base and is not used
        // after this point.
        base.Close();
        EXPECT_EQ(Load(c.stored).Caption, "Приход товара");
    }
}

// Everything after the first point is the alias, further points included: "А.Б.В" gives "А" and
// "Б.В". With no point the group is empty, and a point at either end leaves that side empty.
TEST(BPInfo, FullAliasesSplitAtTheFirstPoint)
{
    const struct {
        const char* full;
        const char* group;
        const char* alias;
    } cases[] = {{"Приход", "", "Приход"}, {"А.Б.В", "А", "Б.В"}, {".Б", "", "Б"}, {"А.", "А", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractBPGroup(QString::fromUtf8(c.full)), QString::fromUtf8(c.group)) << c.full;
        EXPECT_EQ(ExtractBPAlias(QString::fromUtf8(c.full)), QString::fromUtf8(c.alias)) << c.full;
    }
}

TEST(BPInfo, CopiesAndTexts)
{
    TBPInfo info;
    EXPECT_EQ(info.Group, "Основная");
    info.Alias = "Расчет";
    info.Caption = "Расчет зарплаты";
    info.Extra = {"5", "6", "7"};
    info.ChangedBy = "кто";
    // The description holds its entry weakly, so this local pointer is what keeps the entry alive
    // for the lock() checks below.
    auto item = std::make_shared<TBPItem>();
    info.Item = item;
    EXPECT_EQ(info.GetListText(), "Расчет (Расчет зарплаты)");
    EXPECT_EQ(info.GetFullName(), "Основная.Расчет");

    const TBPInfo copy(info);  // the texts and the entry
    EXPECT_EQ(copy.Extra, info.Extra);
    EXPECT_EQ(copy.ChangedBy, "кто");
    EXPECT_EQ(copy.Item.lock(), item);

    TBPInfo assigned;
    assigned.Assign(info);  // the texts alone
    EXPECT_EQ(assigned.Caption, "Расчет зарплаты");
    EXPECT_EQ(assigned.Extra, info.Extra);
    EXPECT_EQ(assigned.Item.lock(), nullptr);
    // Assigning a description to itself must not lose its texts.
    assigned.Assign(assigned);
    EXPECT_EQ(assigned.Alias, "Расчет");
}

// The error names the part at which the walk stopped, not the whole alias: "Склад.Расход" gets
// past "Склад" and reports "Расход". Saving sends the default group to the root, but loading takes
// a group literally, so "Основная.Расчет" fails although "Расчет" is stored.
TEST_F(BPInfoTest, MissingPartsRaiseNamingThem)
{
    Save(Described("Склад", "Приход"));
    Save(Described("", "Расчет"));
    const struct {
        const char* full;
        const char* missing;
    } cases[] = {
        {"Касса", "Касса"},             // no root part of the alias
        {"Банк.Выписка", "Банк"},       // no group part
        {"Склад.Расход", "Расход"},     // the group is there, the alias is not
        {"Основная.Расчет", "Основная"},// the default group spelt out is a group of its own
    };
    for (const auto& c : cases) {
        try {
            Load(QString::fromUtf8(c.full));
            // Reached only when Load returned without raising.
            ADD_FAILURE() << c.full;
        } catch (const ECfgBase_NoPart& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Раздел с именем \"%1\" не найден").arg(QString::fromUtf8(c.missing)));
        }
    }
}

TEST_F(BPInfoTest, MissingCollectionOrPropertiesLeaveTheFields)
{
    // The base is written by hand, because these shapes, a part without properties and a
    // collection with a single one, do not come from saving a description.
    path = MakeDat("bp.dat", "BP", 50, [](TConfigBase& base) {
        const int bare = base.OpenPart(-1, "Пустая", true);
        const int sub = base.OpenPart(bare, "Вложенная", true);  // a part, so "Пустая" is a group
        base.ClosePart(sub);
        base.ClosePart(bare);
        const int part = base.OpenPart(-1, "БезГруппы", true);
        const int coll = base.OpenCollection(part, "PROP", true);
        // Property 1 is the caption. The alias (0) and the group (3) are left out, so both keep
        // the values of a new description.
        base.WriteString(coll, 1, "только описание");
        base.CloseCollection(coll);
        base.ClosePart(part);
    });
    TBPInfo info = Load("БезГруппы");
    EXPECT_EQ(info.Caption, "только описание");
    EXPECT_EQ(info.Group, "Основная");  // no property 3: the new description's group
    EXPECT_EQ(info.Alias, "");

    TConfigBase base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    // Loaded directly and not through the Load helper, which starts from a new description and
    // could not show that an earlier caption survives.
    TBPInfo kept;
    kept.Caption = "было";
    kept.LoadFromBase(base, "Пустая.Вложенная");  // no "PROP": nothing changes
    EXPECT_EQ(kept.Caption, "было");
}

// Saving over a procedure rewrites its own properties inside the existing collection; property 50,
// which the description does not know, must still be there afterwards.
TEST_F(BPInfoTest, SavingOverKeepsOtherProperties)
{
    Save(Described("Склад", "Приход", "первое"));
    {
        // The block ends the life of this base before Save opens the file again.
        TConfigBase base;
        ASSERT_TRUE(base.Open(path, false, QString(), 0));
        const int coll = base.OpenPath(-1, "Склад\\Приход\\PROP", true, false);
        // A negative handle would mean that the path was not found, and the write below needs a
        // real one.
        ASSERT_GE(coll, 0);
        base.WriteString(coll, 50, "чужое");
        base.CloseCollection(coll);
    }
    TBPInfo second = Described("Склад", "Приход", "второе");
    second.Text = "z = 3";
    Save(second);

    TConfigBase base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    const int coll = base.OpenPath(-1, "Склад\\Приход\\PROP", true, false);
    QString value;
    EXPECT_TRUE(base.ReadString(coll, 50, value));
    EXPECT_EQ(value, "чужое");
    EXPECT_TRUE(base.ReadString(coll, 1, value));
    EXPECT_EQ(value, "второе");
    EXPECT_TRUE(base.ReadString(coll, 2, value));
    EXPECT_EQ(value, "z = 3");
    base.CloseCollection(coll);
}

// The group goes with its last procedure: after "Приход" is deleted "Склад" stays because of
// "Расход", and deleting that one removes both. Procedures of the default group have no group
// part, so deleting "Отчет" leaves "Расчет" untouched.
TEST_F(BPInfoTest, DeletingTheLastOfAGroupRemovesTheGroup)
{
    Save(Described("Склад", "Приход"));
    Save(Described("Склад", "Расход"));
    Save(Described("", "Расчет"));
    Save(Described("", "Отчет"));

    Delete(Described("Склад", "Приход"));
    EXPECT_EQ(Tree(path), QStringList({"Склад", "Склад/Расход", "Склад/Расход/[PROP]", "Расчет", "Расчет/[PROP]",
                                       "Отчет", "Отчет/[PROP]"}));
    Delete(Described("Склад", "Расход"));
    Delete(Described("Основная", "Отчет"));
    EXPECT_EQ(Tree(path), QStringList({"Расчет", "Расчет/[PROP]"}));
    Delete(Described("Касса", "Нет"));  // a missing group: nothing happens
    EXPECT_EQ(Tree(path), QStringList({"Расчет", "Расчет/[PROP]"}));
}

// The store folds Latin letters only; a name that differs from a stored one
// in Cyrillic case still reaches the stored part.
TEST_F(BPInfoTest, CyrillicCaseReachesTheStoredPart)
{
    // Each second save differs from the first only in case, so it must overwrite that procedure:
    // the tree keeps the spelling saved first, and the captions become those saved last.
    Save(Described("Склад", "Приход", "первое"));
    Save(Described("СКЛАД", "приход", "второе"));
    Save(Described("", "Расчет", "первое"));
    Save(Described("основная", "РАСЧЕТ", "второе"));
    EXPECT_EQ(Tree(path),
              QStringList({"Склад", "Склад/Приход", "Склад/Приход/[PROP]", "Расчет", "Расчет/[PROP]"}));
    EXPECT_EQ(Load("склад.ПРИХОД").Caption, "второе");
    EXPECT_EQ(Load("расчет").Caption, "второе");
    // Deletion has to find the part in the same way, and then removes the emptied group too.
    Delete(Described("склад", "ПРИХОД"));
    EXPECT_EQ(Tree(path), QStringList({"Расчет", "Расчет/[PROP]"}));
}

// A root part that holds sub-parts and then a collection: the sub-parts
// before the collection belong to the group, the part itself is a procedure
// of the default group, and what follows the collection is not read.
TEST_F(BPInfoTest, WalkStopsAtTheFirstCollection)
{
    // The order of creation is the point here: "Первая" comes before the collection of "Смесь" and
    // "Вторая" after it, so only "Первая" is expected from the sub-parts.
    path = MakeDat("bp.dat", "BP", 50, [](TConfigBase& base) {
        const int part = base.OpenPart(-1, "Смесь", true);
        for (const char* name : {"Первая", "PROP", "Вторая"}) {
            if (QString(name) == "PROP") {
                const int coll = base.OpenCollection(part, name, true);
                // Only the alias is written for the part itself; with no property 3 its group
                // stays "Основная".
                base.WriteString(coll, 0, "Смесь");
                base.CloseCollection(coll);
                continue;
            }
            const int sub = base.OpenPart(part, name, true);
            const int coll = base.OpenCollection(sub, "PROP", true);
            base.WriteString(coll, 0, name);
            base.WriteString(coll, 3, "Смесь");
            base.CloseCollection(coll);
            base.ClosePart(sub);
        }
        base.ClosePart(part);
    });
    TConfigBase base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    TBPBox box(base);
    box.Load();
    QStringList read;
    for (const auto& entry : box.Items())
        read << entry.Info->Alias + "/" + entry.Info->Group;
    EXPECT_EQ(read, QStringList({"Первая/Смесь", "Смесь/Основная"}));
    EXPECT_EQ(box.Groups(), QStringList({"Основная", "Смесь"}));
}

// Groups that differ in case are one group: "склад" and "Склад" appear once, in the spelling saved
// first. The empty group is listed as "" and not under the default name.
TEST_F(BPInfoTest, BoxListsByGroup)
{
    Save(Described("склад", "Приход", "п"));
    Save(Described("Склад", "Расход", "р"));
    Save(Described("", "Расчет", "з"));
    Save(Described("Касса", "Выдача", "в"));
    TConfigBase base;
    ASSERT_TRUE(base.Open(path, false, QString(), 0));
    TBPBox box(base);
    box.Load();
    box.Load();  // reading again replaces what was read
    ASSERT_EQ(box.Items().size(), 4u);
    EXPECT_EQ(box.Groups(), QStringList({"", "Касса", "склад"}));

    std::vector<std::pair<QString, TBPInfo*>> list;
    // The group asked for may be in any case too, and both procedures come back whichever way they
    // spelt it.
    box.FillList(list, "СКЛАД");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, "Приход (п)");
    EXPECT_EQ(list[1].second->Alias, "Расход");
    box.FillList(list, "");
    // An empty group selects all four procedures, and FillList appends without clearing: the 2
    // entries already there and 4 more make 6.
    EXPECT_EQ(list.size(), 6u);
}
