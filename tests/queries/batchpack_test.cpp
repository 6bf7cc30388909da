// The batch window's model and its settings dialog's model: which databases
// are offered, the switches of each, the settings summary, the selection
// lists and their item models; and the index check's rows written into
// "TBLINDEX" on Firebird.
#include "../ModelTesterFailures.h"
#include "../platform/FbTestDatabase.h"
#include "../tables/TblTestUtil.h"

#include "common/DbmsKind.h"
#include "database/CallRestrCond.h"
#include "database/ServerStoredObject.h"
#include "database/XTableRecord.h"
#include "queries/BatchModels.h"
#include "queries/BatchPack.h"
#include "tables/TblInfo.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <deque>
#include <functional>

namespace {

// The kinds the described tables tell, as the table catalogue answers them:
// a database the engine does not know still has a described table.
class TDescribedCatalog : public IDbmsCatalog {
public:
    // Keeps a reference and copies nothing, so man has to outlive this object. In the fixture
    // below man is declared before catalog for that reason.
    explicit TDescribedCatalog(TTblMan& man) : m_man(man) {}
    TDatabase* SystemDatabase() override { return nullptr; }
    // Writes type only when a table is found; on a miss it returns false and leaves the caller's
    // value as it was. The alias is compared exactly, with regard to case.
    bool FindTableServerType(const QString& alias, int& type) override
    {
        const TTblInfo* info = Find([&](const TTblInfo& i) { return i.Alias == alias; });
        if (info)
            type = info->ServerType;
        return info;
    }
    // The first table in catalogue order whose DbAlias equals db answers for the whole database.
    // The comparison is exact: a table stored under "packdb" is not found by asking for "PACKDB".
    // An empty string means that no table matched.
    QString FindTableOfDbAlias(const QString& db) override
    {
        const TTblInfo* info = Find([&](const TTblInfo& i) { return i.DbAlias == db; });
        return info ? info->Alias : QString();
    }
    bool IsStandardAlias(const QString&) override { return false; }

private:
    // A linear search that stops at the first match. The pointer it returns still belongs to the
    // catalogue's item, so callers read from it at once and do not keep it.
    const TTblInfo* Find(const std::function<bool(const TTblInfo&)>& match) const
    {
        TTblCollect& items = m_man.GetItems();
        for (int i = 0; i < items.Count(); ++i)
            if (match(*items.GetItem(i)->TblInfo))
                return items.GetItem(i)->TblInfo.get();
        return nullptr;
    }
    TTblMan& m_man;
};

// Gives the same kind, 0, for any field, so no test here depends on how kinds are told apart.
class TColumnKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

struct TDescribed {
    QString alias, db, caption;
    // Rows that give only three strings are tables created automatically. The fourth element is
    // written out only for the exception, as in the "OFF" row of the selection list test.
    bool autoCreate = true;
};

class BatchPack : public TblFixture {
protected:
    BatchPack()
    {
        // "PDX" is an alias of the STANDARD driver on the fixture's own folder, which gives the
        // tests a local database beside the Firebird one. It goes into the default session, which
        // outlives the fixture, so the destructor has to take it out again.
        TSession::Default().AddAlias({QStringLiteral("PDX"), QStringLiteral("STANDARD"), {"PATH=" + dir.path()}});
    }
    ~BatchPack() override { TSession::Default().DeleteAlias(QStringLiteral("PDX")); }

    // Writes one description per row into a new catalogue file, then has man load it, so the tests
    // see tables that went through the storage format. A failed ASSERT_TRUE leaves only this
    // function; the calling test goes on with an empty catalogue.
    void Load(const std::vector<TDescribed>& tables)
    {
        const QString path = Path(QStringLiteral("TBLMAN.DAT"));
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        for (const TDescribed& t : tables) {
            TTblInfo info;
            Describe(info, {t.alias, t.caption, {"A"}});
            info.DbAlias = t.db;
            // The server type is 4 for each row, the one on "PDX" included. Whatever keeps the
            // local database off the list therefore cannot be going by this number.
            info.ServerType = 4;
            info.AutoCreate = t.autoCreate;
            info.WriteParts(base, -1, false);
        }
        // The file is closed before man is told to read the same path.
        base.Close();
        man.SetDatFiles({{path, 50}});
        man.LoadCatalog();
    }
    // The texts come in the model's own order and are not sorted here, so a comparison checks the
    // order along with the content.
    QStringList Aliases() const
    {
        QStringList texts;
        for (const TPackModel::TAliasEntry& e : pack.Aliases)
            texts << e.Text;
        return texts;
    }
    QStringList TableTexts() const
    {
        QStringList texts;
        for (const TBatchTable& t : pack.Tables)
            texts << t.Text;
        return texts;
    }

    TFbTestDatabase Db{QStringLiteral("PACKDB")};
    std::vector<TMessageBoxRequest> shown;
    std::deque<int> answers;
    // Records each message box and answers it from the queue. With the queue empty the answer is
    // IDNO, so a question a test did not expect is declined and changes nothing. The lambda reads
    // shown and answers through this, which is why both are declared above it.
    THookScope<IMessageBoxPresenter> presenter{[this](const TMessageBoxRequest& r) {
        shown.push_back(r);
        if (answers.empty())
            return IDNO;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }};
    TColumnKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    // The order of these members matters. catalog refers to man and catalogScope points at
    // catalog; members die in reverse order, so the service is withdrawn before the object behind
    // it goes, and that object goes before man.
    TTblMan man;
    TDescribedCatalog catalog{man};
    TServiceScope<IDbmsCatalog> catalogScope{&catalog};
    TPackModel pack;
    TCallRestrCond settings;

    // "TBLINDEX" in the catalogue, with a primary index on NOM when asked.
    void DescribeTblindex(bool keyed)
    {
        // The path is the one Load uses, so a test has either Load's tables or "TBLINDEX" in its
        // catalogue. The last test calls this twice in one fixture, and the second description
        // takes the place of the first.
        const QString path = Path(QStringLiteral("TBLMAN.DAT"));
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        TTblInfo info;
        info.Alias = info.TableName = QStringLiteral("TBLINDEX");
        info.DbAlias = Db.Alias;
        info.ServerType = 4;
        const struct {
            const char* name;
            int type, sub, length;
        } fields[] = {{"NOM", 0, 11, 0},      {"DESCRIPTION", 1, 33, 80}, {"INDEXNAME", 1, 33, 40},
                      {"INDEXKEY", 1, 33, 80}, {"ISPRIMARY", 1, 33, 3},   {"ISUNIQUE", 1, 33, 3},
                      {"ISCASEINS", 1, 33, 3}, {"UNIQVIOLMSG", 1, 33, 80}};
        for (const auto& f : fields) {
            TTblField* field = info.Fields.Add();
            field->Alias = field->FieldName = QString::fromUtf8(f.name);
            field->FieldType = uint8_t(f.type);
            field->SubType = uint8_t(f.sub);
            field->Length = f.length;
            // NOM is the only entry with type 0, so this marks just that column, and only in the
            // keyed form. Firebird accepts a primary key only over columns that are NOT NULL.
            field->NotNull = keyed && f.type == 0;
        }
        if (keyed) {
            TTblIndex* key = info.Indexes.Add();
            // The last test expects this name in both the user's message and the engine's text, so
            // they change together.
            key->IndexName = QStringLiteral("PK_TBLINDEX");
            key->KeyFields = QStringLiteral("NOM");
            key->Primary = key->Unique = true;
        }
        info.WriteParts(base, -1, false);
        base.Close();
        man.SetDatFiles({{path, 50}});
        man.LoadCatalog();
    }
};

TEST_F(BatchPack, TheDatabasesOfTheDescribedTables)
{
    // A logical database connected on the engine alias of another name.
    TDatabase arch;
    // The logical name differs from the engine alias it points to. The list is expected to show it
    // as "ARCH", an entry of its own beside "PACKDB".
    arch.DatabaseName = QStringLiteral("ARCH");
    arch.AliasName = QStringLiteral("PACKDB");
    Load({{"CFGDB_DSC", "PACKDB", "параметры"},
          {"T1", " PACKDB ", "первая"},
          {"T2", "packdb", "вторая"},
          {"LOCAL", "PDX", "местная"},
          {"LOST1", "NOSUCH", "потерянная"},
          {"LOST2", "nosuch", "ещё одна"},
          {"cfgdb_val", "PACKDB", "значения"},
          {"EMPTY", "", "без базы"},
          {"OLD", "ARCH", "архивная"}});
    settings.SelectedTables = {"T1"};
    pack.Prepare(man, nullptr, true, settings);
    // The spellings "PACKDB", " PACKDB " and "packdb" make one entry, under the text of the first.
    // The order is that of first appearance in the catalogue: the "PACKDB" rows come first and
    // "ARCH" is in the last row.
    EXPECT_EQ(Aliases(), (QStringList{"PACKDB (INTERBASE)", "ARCH (INTERBASE)"}))
        << "local tables, case twins and unknown ones are out";
    // The table list is not narrowed by database: local, unknown and empty ones stay in it. Only
    // the two "cfgdb_" tables are missing, one written in capitals and one in small letters, so
    // that prefix is matched without regard to case.
    EXPECT_EQ(TableTexts(), (QStringList{"T1 - [первая]", "T2 - [вторая]", "LOCAL - [местная]", "LOST1 - [потерянная]",
                                         "LOST2 - [ещё одна]", "EMPTY - [без базы]", "OLD - [архивная]"}));
    ASSERT_EQ(shown.size(), 1u) << "an unknown database is told once";
    // "NOSUCH" and "nosuch" count as one unknown database, and the message names the first table
    // that uses it, LOST1.
    EXPECT_EQ(shown[0].text, "В настройках BDE отсутствует псевдоним NOSUCH,\nиспользующийся в описании таблицы LOST1");
    EXPECT_EQ(shown[0].caption, "Менеджер таблиц");
    EXPECT_TRUE(settings.SelectedTables.isEmpty()) << "a selection never carries over";

    // A new database's switches: create, restructure and server objects.
    ASSERT_NE(pack.Current(), nullptr);
    // Operations is a bit mask with one bit for each switch, at the position given by its
    // enumerator.
    EXPECT_EQ(pack.Current()->Operations(), (1 << boCreate) | (1 << boRestruct) | (1 << boServerObjects));
    EXPECT_TRUE(pack.CanRun());
    TAliasItem& item = *pack.Current();
    // With the three default switches off the mask is empty and there is nothing to run. Turning
    // on Load alone is enough to make the run possible again.
    item.Create = item.Restruct = item.Proc = false;
    EXPECT_FALSE(pack.CanRun());
    item.Load = true;
    EXPECT_EQ(item.Operations(), 1 << boLoad);
    EXPECT_TRUE(pack.CanRun());
}

TEST_F(BatchPack, TheSettingsSummaryAndTheCallMode)
{
    struct Case {
        const char* what;
        std::function<void(TCallRestrCond&)> change;
        // The numbers are not in order of strictness: 0 is manual, 1 is automatic and 2 lies
        // between them.
        int mode;
        QString regim, msg;
    };
    const Case cases[] = {
        {"defaults", [](TCallRestrCond&) {}, 0, "ручной, с итогами,", "с подтверждением"},
        {"one condition off", [](TCallRestrCond& s) { s.NotNull = false; }, 2, "полуавтомат., с итогами,",
         "с подтверждением"},
        {"all conditions off, no report, no question, all tables",
         [](TCallRestrCond& s) {
             // Mode 1 needs all six conditions off. With NotNull alone off, as in the case above,
             // the mode is still 2.
             s.NoFld = s.DelFld = s.TypeFld = s.LenFld = s.DecFld = s.NotNull = false;
             s.Result = s.Message = false;
             s.All = true;
         },
         1, "автомат., без итогов,", "без подтверждения, все"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh settings for each case, so no case inherits the switches another one turned off.
        TCallRestrCond s;
        c.change(s);
        EXPECT_EQ(s.GetCallMode(), c.mode);
        EXPECT_EQ(TPackModel::RegimText(s), c.regim);
        EXPECT_EQ(TPackModel::MsgText(s), c.msg);
    }
}

TEST_F(BatchPack, TheSettingsDialogsSelectionLists)
{
    // Two of the four rows must reach the dialog. "OFF" is not created automatically and "OTHER"
    // belongs to another database, while "packdb" counts as "PACKDB".
    Load({{"ZT", "PACKDB", "альфа"}, {"AT", "packdb", "яблоко"}, {"OFF", "PACKDB", "не создаётся", false},
          {"OTHER", "OTHERDB", "чужая"}});
    pack.Prepare(man, nullptr, true, settings);
    // The objects are put in by hand instead of being read from a server. ObjectCaptions runs
    // parallel to this list by index, so "вторая" belongs to P2 and "первая" to P1.
    pack.Objects = {{"P2", "packdb", "CREATE PROCEDURE P2 AS BEGIN END"},
                    {"P1", "PACKDB", "CREATE PROCEDURE P1 AS BEGIN END"},
                    {"PX", "OTHERDB", "CREATE PROCEDURE PX AS BEGIN END"}};
    pack.ObjectCaptions = {"вторая", "первая", "чужая"};

    TRestrRegModel dialog;
    dialog.Show(settings, pack);
    EXPECT_EQ(dialog.Regim, 0) << "the defaults call the form always";
    dialog.Edit.DecFld = false;
    // The mode and the conditions drive each other. ConditionClicked derives Regim from the
    // switches, here 2 because only DecFld is off; RegimClicked(1) below goes the other way and
    // clears the switches.
    dialog.ConditionClicked();
    EXPECT_EQ(dialog.Regim, 2) << "вызывать при условии";
    dialog.RegimClicked(1);
    EXPECT_FALSE(dialog.Edit.NoFld || dialog.Edit.TypeFld || dialog.Edit.NotNull);

    // Automatic creation only, this database only, sorted by name.
    ASSERT_EQ(dialog.Tables.size(), 2u);
    EXPECT_EQ(dialog.Tables[0].Name, "AT");
    EXPECT_EQ(dialog.Counter(false), "Выбрано 0 из 2");
    // The first argument picks the list, false for tables and true for server objects; then come
    // the row and the mark. Counter, SetAll and SetSelect pick the list in the same way.
    dialog.SetChecked(false, 0, true);
    EXPECT_TRUE(dialog.Edit.Select) << "a mark switches the limit on";
    EXPECT_EQ(dialog.Counter(false), "Выбрано 1 из 2");
    // Sorting by the description keeps the mark on its table.
    dialog.SortBy(1);
    EXPECT_EQ(dialog.Tables[0].Name, "ZT");
    EXPECT_FALSE(dialog.Tables[0].Item.Checked);
    EXPECT_TRUE(dialog.Tables[1].Item.Checked);
    dialog.SetAll(true, true);
    EXPECT_EQ(dialog.Counter(true), "Выбрано 2 из 2");
    dialog.Store(settings, pack);
    EXPECT_EQ(settings.SelectedTables, QStringList{"AT"});
    EXPECT_EQ(settings.SelectedObjects, (QStringList{"P2", "P1"})) << "in the dialog's order";
    EXPECT_TRUE(settings.Select && settings.SelectProc);
    // The mode is 1 because RegimClicked(1) cleared the conditions in Edit and Store carried them
    // into settings.
    EXPECT_EQ(settings.GetCallMode(), 1);

    // The same database again: the marks come back; another starts unlimited.
    TRestrRegModel again;
    again.Show(settings, pack);
    EXPECT_TRUE(again.Edit.Select);
    EXPECT_EQ(again.Counter(false), "Выбрано 1 из 2");
    // Only the remembered alias changes; pack still stands on "PACKDB". The list therefore keeps
    // its two tables, but the stored marks were made for another database and are not put back, so
    // the counter reads 0 of 2.
    settings.SelAlias = QStringLiteral("OTHERDB");
    TRestrRegModel other;
    other.Show(settings, pack);
    EXPECT_FALSE(other.Edit.Select || other.Edit.SelectProc);
    EXPECT_EQ(other.Counter(false), "Выбрано 0 из 2");
    // Unchecking the limit clears the marks.
    again.SetSelect(false, false);
    EXPECT_EQ(again.Counter(false), "Выбрано 0 из 2");
}

TEST_F(BatchPack, TheListsAsItemModels)
{
    Load({{"ZT", "PACKDB", "альфа"}, {"AT", "packdb", "яблоко"}, {"MT", "PACKDB", "мята"}});
    TTesterFailures failures;
    TPackAliasModel aliases(pack);
    QAbstractItemModelTester aliasTester(&aliases, QAbstractItemModelTester::FailureReportingMode::Warning);
    // The model is built over an empty pack. Prepare then changes the pack beneath it, and Refill
    // is what tells the model and its views about the new rows.
    EXPECT_EQ(aliases.rowCount(), 0);
    pack.Prepare(man, nullptr, true, settings);
    aliases.Refill();
    ASSERT_EQ(aliases.rowCount(), int(pack.Aliases.size()));
    EXPECT_EQ(aliases.index(0, 0).data().toString(), pack.Aliases[0].Text);

    TRestrRegModel dialog;
    TRestrRegListModel tables(dialog, false);
    QAbstractItemModelTester tester(&tables, QAbstractItemModelTester::FailureReportingMode::Warning);
    dialog.Show(settings, pack);
    tables.Refill();
    // The names in list order with a "+" on the marked ones, read through the model.
    auto shown = [&] {
        // The local name hides the fixture's list of message boxes for the rest of this test.
        QStringList names;
        for (int row = 0; row < tables.rowCount(); ++row)
            names << tables.index(row, 0).data().toString()
                         + (tables.index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? "+" : "");
        return names.join(u',');
    };
    // Counts dataChanged signals. Marking or clearing the whole list is expected to send a single
    // one, and re-sorting none, since that goes through Refill.
    QSignalSpy changes(&tables, &QAbstractItemModel::dataChanged);
    // The cases build on each other: each starts from the marks and the order the one before it
    // left. A new case in the middle changes what the later ones must show.
    struct TCase {
        const char* name;
        std::function<void()> change;
        const char* shown;
        bool select;
        int changes;
    } cases[] = {
        {"a mark set by the view", [&] { tables.setData(tables.index(1, 0), Qt::Checked, Qt::CheckStateRole); },
         "AT,MT+,ZT", true, 1},
        {"a description takes no mark", [&] { tables.setData(tables.index(0, 1), Qt::Checked, Qt::CheckStateRole); },
         "AT,MT+,ZT", true, 0},
        {"toggled by a double click", [&] { tables.Toggle(0); }, "AT+,MT+,ZT", true, 1},
        {"toggled back", [&] { tables.Toggle(1); }, "AT+,MT,ZT", true, 1},
        {"a row past the end", [&] { tables.Toggle(3); }, "AT+,MT,ZT", true, 0},
        {"sorted by the description", [&] { dialog.SortBy(1), tables.Refill(); }, "ZT,MT,AT+", true, 0},
        {"all marked", [&] { tables.SetAll(true); }, "ZT+,MT+,AT+", true, 1},
        {"the switch off clears the marks", [&] { tables.SetSelect(false); }, "ZT,MT,AT", false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        changes.clear();
        c.change();
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(dialog.Edit.Select, c.select);
        EXPECT_EQ(changes.size(), c.changes);
        EXPECT_EQ(failures.Failures, QStringList());
        // Emptied after each case, so one complaint of the model tester is not reported again
        // under the names of the later cases.
        failures.Failures.clear();
    }
    EXPECT_EQ(tables.headerData(1, Qt::Horizontal).toString(), "Описание");
    EXPECT_FALSE(tables.flags(tables.index(0, 1)) & Qt::ItemIsUserCheckable);

    TIndexRemarkModel remarks({{0, "нет первичного", "", "", "", "", "", ""}, {2, "дубль", "IX", "A", "T", "F", "F", ""}});
    QAbstractItemModelTester remarkTester(&remarks, QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(remarks.columnCount(), 8);
    EXPECT_EQ(remarks.headerData(7, Qt::Horizontal).toString(), "UNIQVIOLMSG");
    EXPECT_EQ(remarks.index(1, 0).data().toString(), "2");
    EXPECT_EQ(remarks.index(1, 2).data().toString(), "IX");
    // An index past the last row is invalid, and reading data through it gives an empty variant.
    EXPECT_FALSE(remarks.index(2, 0).data().isValid()) << "no third row";
    EXPECT_EQ(failures.Failures, QStringList());
}

TEST_F(BatchPack, IndexRemarksReplaceTblindexOnlyAfterTheQuestionNamingItsRows)
{
    // Without the key, so the numbers in NOM do not limit which rows can be written.
    DescribeTblindex(false);
    std::vector<TIndexRemark> rows(2);
    rows[0] = {1, "Таблица T2", "IX", "A", "Нет", "Нет", "Нет", ""};
    rows[1] = {0, "Таблица T3", "-", "Нет первичного индекса", "", "", "", "Флаг автоматического создания снят"};
    ASSERT_TRUE(WriteIndexRemarks(man, rows)) << "no table yet: no question";
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM TBLINDEX").toInt(), 2);

    struct Case {
        int answer;
        bool written;
        int count;
    };
    // The refusal has to come first: it leaves the two rows in place for the second pass, whose
    // question must again name 2. After consent the count is 1 and not 3, which shows that the old
    // rows are replaced and not added to.
    for (const Case c : {Case{IDNO, false, 2}, Case{IDYES, true, 1}}) {
        shown.clear();
        answers = {c.answer};
        // Reopening the connection ends whatever the earlier reads left open on it. Firebird does
        // not drop a table that is still in use.
        Db.Db->Close();
        Db.Db->Open();
        EXPECT_EQ(WriteIndexRemarks(man, {rows[1]}), c.written);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.indexOf("TBLINDEX содержит записей: 2"), -1) << shown[0].text.toStdString();
        EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM TBLINDEX").toInt(), c.count);
    }
    EXPECT_EQ(Db.Scalar("SELECT UNIQVIOLMSG FROM TBLINDEX").toString(), "Флаг автоматического создания снят");
}

// What the engine refuses on the way (rows of a description keyed on NOM,
// which the check's rows share; the table in use elsewhere, so that it
// cannot be dropped): the user reads what failed on which table and key,
// the engine's text after that; the table keeps what it held.
TEST_F(BatchPack, IndexRemarksTheEngineRefusesAreToldInTheUsersWords)
{
    // Both rows carry the number 0 in NOM, so the second one breaks a primary key on that column.
    const std::vector<TIndexRemark> rows = {{0, "Таблица T2", "-", "Нет первичного индекса", "", "", "", ""},
                                            {0, "Таблица T3", "-", "Нет первичного индекса", "", "", "", ""}};
    const struct {
        const char* what;
        bool keyed;
        bool held;
        QString lead;
        const char* engine;
        // For the keyed case this is 0 and not 1: the first row would fit the key, yet it must not
        // stay behind when the second is refused. In the other case the two rows written
        // beforehand must survive the failed drop.
        int rowsAfter;
    } cases[] = {
        {"rows the key refuses", true, false,
         "Ошибка при заполнении таблицы TBLINDEX: Нарушение уникальности ключа PK_TBLINDEX. Сообщение сервера: ",
         "violation of PRIMARY or UNIQUE KEY constraint \"PK_TBLINDEX\"", 0},
        {"a table in use elsewhere", false, true,
         "Ошибка при удалении таблицы TBLINDEX: Таблица TBLINDEX используется другим пользователем или "
         "программой. Повторите попытку позже. Сообщение сервера: ",
         "in use", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DescribeTblindex(c.keyed);
        std::unique_ptr<TDatabase> other;
        TQuery reader;
        if (c.held) {
            // The keyed case before this one left an empty table, so it is replaced without a
            // question. The new description has no key, and both rows numbered 0 go in.
            ASSERT_TRUE(WriteIndexRemarks(man, {rows[0], rows[1]})) << "the table held no rows: no question";
            // The open query on a second connection is what keeps the table in use. other is
            // declared before reader, so that even on an early exit the query dies before its
            // connection.
            other = Db.OpenSecond(QStringLiteral("OTHER"));
            reader.DatabaseName = QStringLiteral("OTHER");
            reader.SetSQL(QStringLiteral("SELECT * FROM TBLINDEX"));
            reader.Open();
        }
        // Assigned and not appended: the keyed case asks nothing and leaves its answer unused, and
        // a leftover must not pile up for the next case.
        answers = {IDYES};
        try {
            WriteIndexRemarks(man, rows);
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(c.lead)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.engine))) << e.Message().toStdString();
        }
        // The query is closed before its connection is dropped, and both are gone before the rows
        // are counted.
        reader.Close();
        other.reset();
        EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM TBLINDEX").toInt(), c.rowsAfter);
    }
}

}  // namespace
