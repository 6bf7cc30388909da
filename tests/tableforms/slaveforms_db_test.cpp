// Slave table forms over a Firebird master and detail: the keys a button
// gives, the restriction following the master row, new rows refused while
// the master is unsaved; and the key table moving detail records along with
// their master's changed keys.
#include "tables/XTableWriteFixture.h"

#include "configbase/TfInfoBase.h"
#include "tableforms/KeyTable.h"
#include "tableforms/SlaveForms.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/MasterDetailFilter.h"

#include <QObject>

namespace {

class SlaveForms : public xwrite::TWriteFixture {
protected:
    SlaveForms()
    {
        Db.Exec("CREATE TABLE D (N INTEGER NOT NULL, WID INTEGER, WCODE VARCHAR(10), CONSTRAINT PK_D PRIMARY KEY (N))");
        Db.Exec("INSERT INTO D VALUES (1, 1, 'a')");
        Db.Exec("INSERT INTO D VALUES (2, 1, 'a')");
        Db.Exec("INSERT INTO D VALUES (3, 2, 'b')");
        Db.Exec("INSERT INTO D VALUES (4, 0, NULL)");
        xwrite::DescribeTable(DInfo, "D", {{"N", 0}, {"WID", 0}, {"WCODE", 1}}, "N");
        Info.Caption = "Склады";
        Info.Fields.GetItem(1)->Caption = "Код склада";
        Button.ButtonId = "DETAIL";
        Button.Hint = "Строки";
        Button.DetailForm = "D_FORM";
        Button.MasterKey = "ID";
        Button.DetailKey = "WID";
        SlaveInfo.Alias = "D_FORM";
        SlaveInfo.Caption = "Строки склада";
        Slave.TfInfo = &SlaveInfo;
        Slave.Table = &Detail;
        Window.setProperty("visible", true);
        Slave.Window = &Window;
        OpenW(Master);
        Detail.SetTblInfo(&DInfo);
        Detail.Open();
    }
    // Walks the whole detail, so the rows come in the dataset's order and the cursor is left at
    // the end; a test that needs a certain row must locate it again.
    QList<int> DetailRows()
    {
        QList<int> rows;
        for (Detail.First(); !Detail.Eof(); Detail.Next())
            rows << Detail.FieldByName("N")->Value().toInt();
        return rows;
    }

    // Members are destroyed from the last to the first: List goes while Slave, Window and both
    // tables still exist, so its entries can put handlers back into them, and DInfo outlives the
    // Detail that uses it.
    TTblInfo DInfo;
    TTfToolItem Button;
    TTfInfo SlaveInfo;
    TXTable Master, Detail;
    QObject Window;
    TTfCom Slave;
    TSlaveTFList List;
};

TEST_F(SlaveForms, KeysOfAButton)
{
    struct Case {
        const char* Master;
        const char* Slave;
        const char* Refusal;  // the start of the message, empty when taken
    };
    // ";ID" is refused for its empty first key, although its parts also outnumber the single
    // detail key, so the missing key is reported first. The last row has five keys on both sides,
    // so only the limit of four can refuse it.
    const Case cases[] = {
        {"ID", "WID", ""},
        {"ID;CODE", "WID;WCODE", ""},
        {";ID", "WID", "Не заданы ключевые поля для кнопки DETAIL (Строки)"},
        {"", "WID", "Не заданы ключевые поля для кнопки DETAIL (Строки)"},
        {"ID;CODE", "WID", "Количество ключевых полей основной и подчиненной таблиц не совпадают для кнопки DETAIL"},
        {"A;B;C;D;E", "A;B;C;D;E", "Для кнопки DETAIL (Строки) задано больше четырех ключевых полей"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Master);
        Button.MasterKey = c.Master;
        Button.DetailKey = c.Slave;
        QString refusal;
        try {
            SplitSlaveKeys(Button);
        } catch (const Exception& e) {
            refusal = e.Message();
        }
        // Only the start of the message is compared. Its length is counted in QString characters,
        // since strlen would count two bytes for each Cyrillic letter. For a taken pair the length
        // is 0 and this check passes with any message, which is why the next one asks that there
        // be none.
        EXPECT_EQ(refusal.left(int(strlen(c.Refusal) ? QString::fromUtf8(c.Refusal).size() : 0)),
                  QString::fromUtf8(c.Refusal));
        EXPECT_EQ(refusal.isEmpty(), !*c.Refusal) << refusal.toStdString();
    }
}

TEST_F(SlaveForms, TheSlaveFollowsTheMasterRow)
{
    Button.MasterKey = "ID;CODE";
    Button.DetailKey = "WID;WCODE";
    TSlaveTF* entry = List.AddSlave(&Slave, &Button, &Master);
    Slave.OnInit(&Slave);  // the slave's opening runs the installed link
    EXPECT_EQ(List.FindSlave("D_FORM"), entry);
    EXPECT_EQ(SlaveInfo.Restrict.KeyFields[1], "WCODE");
    EXPECT_EQ(DetailRows(), QList<int>({1, 2}));
    EXPECT_FALSE(entry->KeysChanged());

    Master.Next();
    // Moving the master only makes its keys differ from those last applied; the detail is
    // restricted anew when FollowMaster runs, here from (1, 'a') to (2, 'b'), which leaves row 3.
    EXPECT_TRUE(entry->KeysChanged());
    List.FollowMaster();
    EXPECT_EQ(DetailRows(), QList<int>({3}));
    // A hidden slave does not follow.
    Window.setProperty("visible", false);
    Master.Next();
    List.FollowMaster();
    EXPECT_EQ(DetailRows(), QList<int>({3}));
}

TEST_F(SlaveForms, EmptyAndGuidKeys)
{
    Db.Exec("INSERT INTO W VALUES (9, NULL, 'пусто', 0, NULL)");
    // The row was inserted past the open Master, which must requery before Locate can find it.
    Master.Requery();
    ASSERT_TRUE(Master.Locate("ID", {9}));
    Button.MasterKey = "CODE";
    Button.DetailKey = "WCODE";
    TSlaveTF* entry = List.AddSlave(&Slave, &Button, &Master);
    Slave.OnInit(&Slave);
    // An empty master value restricts by "0".
    EXPECT_EQ(SlaveInfo.Restrict.KeyVals[0], "0");
    // A null GUID key is a new GUID each time: the keys always changed.
    Master.WorkingTblInfo().Fields.GetItem(1)->SubType = 136;
    // From here CODE counts as a GUID key, as its subtype was changed after the link had run. The
    // 36 characters are 32 hexadecimal digits and four hyphens, without braces.
    const QString first = entry->MasterKeyValue(0);
    EXPECT_EQ(first.size(), 36) << first.toStdString();
    EXPECT_NE(entry->MasterKeyValue(0), first);
    EXPECT_TRUE(entry->KeysChanged());
}

TEST_F(SlaveForms, NewRowsWaitForTheMasterRow)
{
    List.AddSlave(&Slave, &Button, &Master);
    // The refusal is installed in steps: AddSlave and OnInit give the slave its OnFormCreate, and
    // that one gives the detail its OnNewRecord.
    Slave.OnInit(&Slave);
    ASSERT_TRUE(Slave.OnFormCreate);
    Slave.OnFormCreate(&Window);
    ASSERT_TRUE(Detail.OnNewRecord);
    // Edit alone makes the master row count as unsaved, without any field changed; Cancel ends
    // that state, and the same handler then lets the new row through.
    Master.Edit();
    try {
        Detail.OnNewRecord(&Detail);
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Сначала надо сохранить запись в таблице 'Склады'");
    }
    Master.Cancel();
    EXPECT_NO_THROW(Detail.OnNewRecord(&Detail));
}

TEST_F(SlaveForms, AnOwnInitThatMovesTheRestrictionIsRefused)
{
    // Must be set before AddSlave, so that the link finds it as the component's own start and runs
    // it. It puts "99" where the master row gives 1, and the opening ends in an exception.
    Slave.OnInit = [](TTfCom* c) { c->TfInfo->Restrict.KeyVals[0] = "99"; };
    List.AddSlave(&Slave, &Button, &Master);
    try {
        Slave.OnInit(&Slave);
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Табличную форму D_FORM (Строки склада) нельзя открывать в качестве подчиненной");
    }
}

TEST_F(SlaveForms, ReleaseAndTheHandlersPutBack)
{
    int own = 0;
    Slave.OnInit = [&own](TTfCom*) { ++own; };
    TSlaveTF* entry = List.AddSlave(&Slave, &Button, &Master);
    // InstallRelease fills SlaveDestroy, the handler that takes the entry out of List. After it
    // has run, entry must not be used.
    entry->InstallRelease();
    Slave.OnInit(&Slave);
    EXPECT_EQ(own, 1);
    ASSERT_TRUE(Slave.SlaveDestroy);
    Slave.SlaveDestroy(&Slave);
    EXPECT_EQ(List.Count(), 0);
    EXPECT_FALSE(Slave.SlaveDestroy) << "the entry is gone: the component's destructor must not call it";
    // The entry gave back the component's own start.
    Slave.OnInit(&Slave);
    EXPECT_EQ(own, 2);
}

// An entry that goes puts back only the handlers still its own: those
// another has set since stay.
TEST_F(SlaveForms, HandlersTakenOverSinceStay)
{
    int own = 0, later = 0, newRows = 0, released = 0;
    Slave.OnInit = [&own](TTfCom*) { ++own; };
    for (const bool takenOver : {true, false}) {
        SCOPED_TRACE(takenOver);
        {
            // The list lives only in this inner block: its end destroys the entry, and that is the
            // moment under test.
            TSlaveTFList list;
            TSlaveTF* entry = list.AddSlave(&Slave, &Button, &Master);
            Slave.OnInit(&Slave);
            Slave.OnFormCreate(&Window);
            entry->InstallRelease();
            if (takenOver) {
                Slave.OnInit = [&later](TTfCom*) { ++later; };
                Detail.OnNewRecord = [&newRows](TDataSet*) { ++newRows; };
                Slave.SlaveDestroy = [&released](TTfCom*) { ++released; };
            }
        }
        Slave.OnFormCreate = nullptr;  // the window's own, made anew with it
        own = later = newRows = released = 0;
        Slave.OnInit(&Slave);
        EXPECT_EQ(own, takenOver ? 0 : 1);
        EXPECT_EQ(later, takenOver ? 1 : 0);
        // Without a takeover both handlers are empty again, as they were before the entry; with
        // one they still hold the later functions.
        ASSERT_EQ(bool(Detail.OnNewRecord), takenOver);
        ASSERT_EQ(bool(Slave.SlaveDestroy), takenOver);
        if (takenOver) {
            Detail.OnNewRecord(&Detail);
            Slave.SlaveDestroy(&Slave);
            EXPECT_EQ(newRows, 1);
            EXPECT_EQ(released, 1);
            Slave.OnInit = [&own](TTfCom*) { ++own; };
            Detail.OnNewRecord = nullptr;
            Slave.SlaveDestroy = nullptr;
        }
    }
}

// The first item whose old key equals the detail's link moves it.
TEST_F(SlaveForms, KeyTableMovesDetailRecords)
{
    TKeyTable keys;
    // The order of these names is the order of the values in each OldKey and NewKey.
    keys.KeyNames = QStringList{"ID", "CODE"};
    ASSERT_TRUE(Master.Locate("ID", {2}));
    EXPECT_EQ(keys.CurrentKey(Master), QVariantList({2, "b"}));
    const std::pair<QVariantList, QVariantList> items[] = {
        {{1, "x"}, {10, "x"}},   // ID matches, CODE does not
        {{1, "a"}, {11, "aa"}},  // the first match
        {{1, "a"}, {12, "ab"}},  // never looked at
    };
    for (const auto& [from, to] : items) {
        TKeyValue* item = keys.NewItem();
        item->OldKey = from;
        item->NewKey = to;
    }
    struct Case {
        const char* Pairs;
        int Row;
        bool Moved;
        QVariantList After;
    };
    // Row 1 links by (1, 'a') and takes the new key of the second item. Row 3 links by (2, 'b'),
    // which is no item's old key, so it stays as it was.
    const Case cases[] = {
        {"ID\nWID\nCODE\nWCODE", 1, true, {11, "aa"}},
        {"ID\nWID\nCODE\nWCODE", 3, false, {2, "b"}},
        // A pair outside the key changes nothing; first, it leaves no match.
        {"NAME\nWCODE", 1, false, {1, "a"}},
        {"NAME\nWCODE\nID\nWID", 2, false, {1, "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pairs);
        // The link text lists names on separate lines, by turns a master field and the detail
        // field tied to it.
        TMasterDetailServFilter link(QString::fromUtf8(c.Pairs));
        ASSERT_TRUE(Detail.Locate("N", {c.Row}));
        // ApplyToDetail writes into the record being edited and does not post it; Cancel below
        // drops the change, so each case starts from the stored rows.
        Detail.Edit();
        EXPECT_EQ(keys.ApplyToDetail(Info, link, Detail), c.Moved);
        EXPECT_EQ(QVariantList({Detail.FieldByName("WID")->Value().toInt(), Detail.FieldByName("WCODE")->AsString()}),
                  c.After);
        Detail.Cancel();
    }
}

} // namespace
