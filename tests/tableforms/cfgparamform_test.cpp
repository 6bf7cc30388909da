// The parameter declarations' table form over a real Firebird "X_DESCR":
// another table refused, the administrator's parameters hidden and refused,
// a declared type kept, the value set through "VALUE" and the declarations
// unloaded through "UNLOAD", the popup command and the alias notice.
#include "../database/ConfigDBFixture.h"
#include "tables/XTableWriteFixture.h"

#include "common/ChoiceRequest.h"
#include "common/FieldAccess.h"
#include "tableforms/CfgParamForm.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/XTableGrid.h"
#include "tables/XTableServices.h"

#include <QObject>

namespace {

// A grid as the data set sees it: the selected field and the editor.
class TGrid : public QObject, public ITableGrid {
public:
    bool EditorMode() const override { return Editing; }
    // CfgParamBeforeEditCell closes the editor through this call when it refuses a cell, so the
    // tests read Editing to see the refusal.
    void SetEditorMode(bool on) override { Editing = on; }
    TField* SelectedField() const override { return Selected; }
    bool IsEnabled() const override { return true; }
    void EnableForEditing() override {}
    bool FormActive() const override { return true; }
    void FocusForm() override {}
    bool ScreenFormRunning() const override { return false; }
    // Set by the test to a field of the open data set; the grid does not own it.
    TField* Selected = nullptr;
    bool Editing = true;
};

// Menus as lists of captions with their shortcuts and actions.
class TMenus : public ITfPopupMenus {
public:
    // Derives from QObject so that it can travel through the interface as a plain QObject pointer.
    // Items and Actions run in parallel: the action at an index belongs to the caption at the same
    // index, so code that fills one must fill the other.
    struct TMenu : QObject {
        explicit TMenu(QObject* owner = nullptr) : QObject(owner) {}
        QStringList Items;
        std::vector<std::function<void(TTfCom*)>> Actions;
    };
    QObject* CreateMenu(QObject* owner) override { return new TMenu(owner); }
    // The static_cast holds as long as the menu is a TMenu, which is true of the fixture's Popup
    // and of the menus made by CreateMenu.
    int ItemCount(QObject* menu) override { return int(static_cast<TMenu*>(menu)->Items.size()); }
    void AddItem(QObject* menu, const QString& caption, const QString& shortcut,
                 std::function<void(TTfCom*)> onClick) override
    {
        // Stores caption and shortcut as one text, such as "Значение параметра...|Ctrl+F7", so one
        // comparison checks both.
        static_cast<TMenu*>(menu)->Items << caption + u'|' + shortcut;
        static_cast<TMenu*>(menu)->Actions.push_back(std::move(onClick));
    }
};

// The chooser of the registered declarations: picks the line of Chosen,
// or cancels when it is not listed.
class TChooser : public IConfigParamRequest {
public:
    // Compares Chosen with the part of each line before its first tab and returns the index of the
    // first match. A Chosen that is in no line gives -1, the answer of a cancelled choice.
    int ChooseConfigParam(const QStringList& lines, int) override
    {
        // Counted before the search, so a cancelled choice counts as asked too.
        ++Asked;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].section(u'\t', 0, 0) == Chosen)
                return i;
        return -1;
    }
    QString Chosen;
    int Asked = 0;
};

}  // namespace

// Joins a real X_DESCR table to a table form built by hand: Info describes the table, Form holds
// the columns, Table is the data set and Component ties them together with the menu. The
// constructor only opens the configuration database; a test adds its declarations first and then
// calls OpenForm, so that the opening sees them.
class CfgParamForm_ : public ConfigDBTest {
protected:
    CfgParamForm_()
    {
        // The logon map and the table services are set up before the database is opened at the end
        // of this body. The service scopes are members, so they are registered already when the
        // body starts.
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        RegisterXTableServices();
        // The alias the form accepts: AnotherTableIsWarnedAndNeverOpened replaces it with another
        // one and the opening is aborted.
        Info.Alias = QStringLiteral("CFGDB_DSC");
        Info.TableName = QStringLiteral("X_DESCR");
        Info.DbAlias = Db.Alias;
        Info.ServerType = 4;
        for (const char* name : {"XAR_OBOZ", "XAR_NAIM", "XAR_TYPE", "XAR_PRIV", "XAR_ALIAS", "ADM_ONLY"}) {
            TTblField* f = Info.Fields.Add();
            f->Alias = f->FieldName = QString::fromLatin1(name);
            // XAR_TYPE and ADM_ONLY get type 0 and are read as integers in the tests; the other
            // fields get type 1 and are read as text.
            f->FieldType = QByteArray(name) == "XAR_TYPE" || QByteArray(name) == "ADM_ONLY" ? 0 : 1;
            f->Length = 80;
        }
        TTblIndex* key = Info.Indexes.Add();
        key->IndexName = QStringLiteral("PK_X_DESCR");
        key->KeyFields = QStringLiteral("XAR_OBOZ");
        key->Primary = key->Unique = true;
        // XAR_TYPE and XAR_PRIV are fields of the table without a column in the form. XAR_NAIM is
        // here as the column that must come through the opening without a change event.
        for (const char* name : {"XAR_OBOZ", "XAR_ALIAS", "ADM_ONLY", "XAR_NAIM"}) {
            TTfColumn* c = Form.Columns.Add();
            c->FieldName = QString::fromLatin1(name);
        }
        Component.TfInfo = &Form;
        Component.Table = &Table;
        Component.PopupMenu = &Popup;
        OpenOrFail();
    }
    ~CfgParamForm_() override
    {
        // The data set is closed first, while the services and the logon map are still there; the
        // rest is undone in the reverse order of the constructor.
        Table.Close();
        ReleaseXTableServices();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    // Inserts by direct SQL, past the data set, so an open table must be reopened to show the row.
    // The texts go into the statement between quotes as they are, so they must contain no quote
    // themselves. The two-text arg call fills %1 and %2 together, and the next two calls fill %3
    // and %4.
    void AddDeclaration(const char* oboz, const char* name, int type, int admOnly)
    {
        Db.Exec(QStringLiteral("INSERT INTO X_DESCR (XAR_OBOZ, XAR_NAIM, XAR_TYPE, XAR_PRIV, ADM_ONLY) VALUES "
                               "('%1', '%2', %3, 'F', %4)")
                    .arg(QLatin1String(oboz), QString::fromUtf8(name))
                    .arg(type)
                    .arg(admOnly));
    }
    // Opens the form's data set as the table form would: OnInit first.
    void OpenForm()
    {
        Table.SetTblInfo(&Info);
        Component.Table = &Table;
        // Runs before Table.Open because it adds the filter and may abort: the first read of the
        // rows is then already limited to the permitted ones.
        CfgParamTfInit(&Component);
        // A failed ASSERT leaves this function only; the calling test would go on with a table
        // that is not open.
        ASSERT_FALSE(Component.AbortOpen);
        Component.BindDataSetEvents(Table);
        Table.OwnerForm = &Component;
        Table.Open();
    }
    // Moves the cursor and leaves it on the row found, which the handlers then take as the current
    // one. Both sides of the comparison are free of padding, so an empty text finds a row whose
    // designation is blank. Case matters here.
    bool Locate(const QString& oboz)
    {
        for (Table.First(); !Table.Eof(); Table.Next())
            if (AliasFieldAsText(&Table, QStringLiteral("XAR_OBOZ")).trimmed() == oboz)
                return true;
        return false;
    }
    // Walks the whole data set and leaves the cursor at its end, so call Locate again before
    // working on a row.
    QStringList Listed()
    {
        QStringList out;
        for (Table.First(); !Table.Eof(); Table.Next())
            out << AliasFieldAsText(&Table, QStringLiteral("XAR_OBOZ")).trimmed();
        return out;
    }

    // Each service object stands before the scope that registers its address. Members are
    // destroyed in reverse, so the registration ends before the object does.
    xwrite::TColumnKinds Kinds;
    TServiceScope<ITblFieldKinds> KindsScope{&Kinds};
    TCheckedUsers Users;
    TServiceScope<ILogonUsers> UsersScope{&Users};
    xwrite::TAnsweredErrors Errors;
    TServiceScope<IServerErrorRequest> ErrorsScope{&Errors};
    xwrite::TAnsweredProcedures Procedures;
    TServiceScope<ITfEventProcedures> ProceduresScope{&Procedures};
    TMenus Menus;
    TServiceScope<ITfPopupMenus> MenusScope{&Menus};
    TMenus::TMenu Popup;
    TTblInfo Info;
    TTfInfo Form;
    TXTable Table;
    // Declared last because it points to Form, Table and Popup: it is destroyed before them.
    TTfCom Component;
};

TEST_F(CfgParamForm_, AnotherTableIsWarnedAndNeverOpened)
{
    Info.Alias = QStringLiteral("CFGDB_OTHER");
    // Yes and No are both tried because neither answer may let the form open: the box only warns.
    for (int answer : {IDYES, IDNO}) {
        QStringList shown;
        TMessageBoxPresenterScope boxes([&](const TMessageBoxRequest& r) {
            // The low byte keeps the buttons and the icon and drops higher flags such as the
            // default button. With the Windows values MB_YESNO is 4 and MB_ICONHAND is 16, so the
            // text ends in 20.
            shown << r.text + u'|' + QString::number(r.flags & 0xFF);
            return answer;
        });
        Table.SetTblInfo(&Info);
        CfgParamTfInit(&Component);
        EXPECT_TRUE(Component.AbortOpen);
        // Put back by hand so that the second answer has to set the flag anew.
        Component.AbortOpen = false;
        EXPECT_EQ(shown, QStringList{QStringLiteral("Не рекомендуется работать с таблицей CFGDB_OTHER\nв режиме "
                                                    "табличной формы|%1")
                                         .arg(MB_YESNO | MB_ICONHAND)});
        EXPECT_EQ(Table.ServFilters.Count(), 0);
        EXPECT_FALSE(Component.OnFieldChange);
    }
}

// The opening marks the declarations meant for the administrator alone,
// lists only the others, and sets the columns and the popup command.
TEST_F(CfgParamForm_, OpeningHidesTheAdministratorsParameters)
{
    TDescript open(QStringLiteral("kfg_open"), QStringLiteral("Открытый"), cfgText, false, QString());
    open.OpenToAll = true;
    TDescript closed(QStringLiteral("kfg_adm"), QStringLiteral("Закрытый"), cfgText, false, QString());
    // The result stays in a named variable up to the end of the test, and the descriptions are
    // declared before it, so they outlive it.
    const auto registered = RegisterLocal({&open, &closed});
    // The rows cover four situations: declared and open to all, declared for the administrator but
    // not marked yet, not declared at all, and not declared but marked already. The second is
    // marked by the opening, and the last stays hidden by its stored mark alone.
    AddDeclaration("kfg_open", "Открытый", 2, 0);
    AddDeclaration("kfg_adm", "Закрытый", 2, 0);
    AddDeclaration("kfg_free", "Необъявленный", 0, 0);
    AddDeclaration("kfg_was", "Уже закрытый", 0, 1);
    OpenForm();
    // Read straight from the database, since the filter keeps this row out of the data set.
    EXPECT_EQ(Db.Scalar("SELECT ADM_ONLY FROM X_DESCR WHERE XAR_OBOZ = 'kfg_adm'").toInt(), 1);
    EXPECT_EQ(Db.Scalar("SELECT ADM_ONLY FROM X_DESCR WHERE XAR_OBOZ = 'kfg_free'").toInt(), 0);
    QStringList listed = Listed();
    // Sorted because the order of the rows is not what is checked here.
    listed.sort();
    EXPECT_EQ(listed, QStringList({QStringLiteral("kfg_free"), QStringLiteral("kfg_open")}));

    const TTfColumn* oboz = Form.FindColumn(QStringLiteral("XAR_OBOZ"));
    EXPECT_TRUE(oboz->LookupEvent && oboz->ChangeEvent);
    EXPECT_TRUE(Form.FindColumn(QStringLiteral("XAR_ALIAS"))->ChangeEvent);
    EXPECT_TRUE(Form.FindColumn(QStringLiteral("ADM_ONLY"))->HiddenInEdit);
    EXPECT_FALSE(Form.FindColumn(QStringLiteral("XAR_NAIM"))->ChangeEvent);
    EXPECT_EQ(Popup.Items, QStringList{QStringLiteral("Значение параметра...|Ctrl+F7")});
}

TEST_F(CfgParamForm_, NoCommandInAPopupThatHasItems)
{
    // Item and action are added together to keep the two lists in step. ItemCount now answers 1,
    // and the opening adds its command to an empty menu only.
    Popup.Items << QStringLiteral("Своё|");
    Popup.Actions.push_back([](TTfCom*) {});
    OpenForm();
    EXPECT_EQ(Popup.Items, QStringList{QStringLiteral("Своё|")});
}

TEST_F(CfgParamForm_, ANewDesignationFillsTheRowOrIsRefused)
{
    TDescript open(QStringLiteral("kfg_Open"), QStringLiteral("Открытый"), cfgDate, true, QString());
    open.OpenToAll = true;
    TDescript closed(QStringLiteral("kfg_adm"), QStringLiteral("Закрытый"), cfgText, false, QString());
    const auto registered = RegisterLocal({&open, &closed});
    OpenForm();
    // Drops the boxes shown so far, so the comparison below sees the refusal alone.
    Boxes.clear();

    Table.Append();
    TField* oboz = AliasField(&Table, QStringLiteral("XAR_OBOZ"));
    oboz->SetAsString(QStringLiteral("kfg_adm"));
    // Called directly, because no grid is there to raise the change event after the text is set.
    CfgParamFieldChange(oboz, QVariant());
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("C параметром kfg_adm может работать только администратор")});
    EXPECT_EQ(Table.State(), dsBrowse) << "the new row is cancelled";

    Table.Append();
    // Typed in capitals on purpose: the declaration is found without regard to case, and the
    // handler replaces the text with the registered spelling "kfg_Open". Name, type and the "T" of
    // XAR_PRIV come from the description as well.
    oboz->SetAsString(QStringLiteral("KFG_OPEN"));
    CfgParamFieldChange(oboz, QVariant());
    EXPECT_EQ(AliasFieldAsText(&Table, QStringLiteral("XAR_OBOZ")).trimmed(), QStringLiteral("kfg_Open"));
    EXPECT_EQ(AliasFieldAsText(&Table, QStringLiteral("XAR_NAIM")).trimmed(), QStringLiteral("Открытый"));
    EXPECT_EQ(AliasField(&Table, QStringLiteral("XAR_TYPE"))->AsInteger(), cfgDate);
    EXPECT_EQ(AliasFieldAsText(&Table, QStringLiteral("XAR_PRIV")).trimmed(), QStringLiteral("T"));
    EXPECT_EQ(AliasField(&Table, QStringLiteral("ADM_ONLY"))->AsInteger(), 0);
    // The filled row is dropped, not stored.
    Table.Cancel();
}

TEST_F(CfgParamForm_, TheTypeOfADeclaredParameterStays)
{
    TDescript declared(QStringLiteral("kfg_decl"), QStringLiteral("Объявленный"), cfgInteger, false, QString());
    declared.OpenToAll = true;
    const auto registered = RegisterLocal({&declared});
    AddDeclaration("kfg_decl", "Объявленный", 0, 0);
    AddDeclaration("kfg_free", "Необъявленный", 0, 0);
    OpenForm();
    TGrid grid;
    // The refusal depends on row and field together: for the declared kfg_decl the fields XAR_TYPE
    // and XAR_PRIV are closed and XAR_NAIM stays open, while for kfg_free even XAR_TYPE may be
    // changed.
    const struct {
        const char* Row;
        const char* Field;
        bool Refused;
    } cases[] = {
        {"kfg_decl", "XAR_TYPE", true},  {"kfg_decl", "XAR_PRIV", true}, {"kfg_decl", "XAR_NAIM", false},
        {"kfg_free", "XAR_TYPE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Row) + " " + c.Field);
        // The row must be current before the handler runs, since the handler takes the designation
        // from it: the message expected below names kfg_decl.
        ASSERT_TRUE(Locate(QString::fromLatin1(c.Row)));
        grid.Selected = AliasField(&Table, QString::fromLatin1(c.Field));
        // A refused case leaves the editor closed, so it is opened again for each case.
        grid.Editing = true;
        if (c.Refused) {
            try {
                CfgParamBeforeEditCell(&grid);
                // Reached only if the call above did not throw. ADD_FAILURE records the failure
                // without throwing, so the catch below does not swallow it.
                ADD_FAILURE() << "not refused";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral("Этот поле нельзя менять в описании\nконфигурационного параметра kfg_decl"));
            }
            EXPECT_FALSE(grid.Editing);
        } else {
            EXPECT_NO_THROW(CfgParamBeforeEditCell(&grid));
            EXPECT_TRUE(grid.Editing);
        }
    }
}

TEST_F(CfgParamForm_, TheValueCommand)
{
    TDescript known(QStringLiteral("kfg_num"), QStringLiteral("Число"), cfgInteger, false, QStringLiteral("3"));
    known.OpenToAll = true;
    const auto registered = RegisterLocal({&known});
    AddDeclaration("kfg_num", "Число", 0, 0);
    AddDeclaration("kfg_none", "Неизвестный", 2, 0);
    // A single blank stands for a row without a designation; Locate trims it and finds it later by
    // an empty text.
    AddDeclaration(" ", "Пустой", 2, 0);
    OpenForm();
    QStringList asked;
    bool settingSeen = false;
    // Takes the place of the input dialog: it records what the user would see, answers 42 and
    // confirms. The variables it writes to are declared before the hook and so outlive it.
    THookScope<IValueInputPresenter> input([&](const QString& prompt, TMValue& value, const QString& caption, bool) {
        asked << caption + u'|' + prompt + u'|' + value.AsString();
        // Read while the dialog is open: the flag must be set during the input and cleared again
        // once the command has ended.
        settingSeen = IsCfgValueSetting;
        value = TMValue(42);
        return true;
    });

    ASSERT_TRUE(Locate(QStringLiteral("kfg_num")));
    Boxes.clear();
    CfgParamCustButtonClick(&Component, QStringLiteral("VALUE"));
    // Nothing is stored for kfg_num yet, so the dialog starts from the default "3" of the
    // description.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Параметр конфигурации|Число|3")});
    EXPECT_TRUE(settingSeen);
    EXPECT_FALSE(IsCfgValueSetting);
    // One stored row, holding the 42 given by the hook in place of the default.
    EXPECT_EQ(Rows(QStringLiteral("kfg_num")), QStringList{QStringLiteral("01.01.1900..07.12.2095=42")});
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(" / ").toStdString();

    // A declaration another session removed meanwhile: the parameter is
    // unknown; the error shown, nothing asked or stored.
    Db.Exec("DELETE FROM X_DESCR WHERE XAR_OBOZ = 'kfg_none'");
    asked.clear();
    // The data set still lists the row it read at its opening, although the record is gone from
    // the database.
    ASSERT_TRUE(Locate(QStringLiteral("kfg_none")));
    CfgParamCustButtonClick(&Component, QStringLiteral("VALUE"));
    EXPECT_TRUE(asked.isEmpty());
    // An ASSERT, because the next check reads the first box and must not run on an empty list.
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Неизвестный конфигурационный параметр: kfg_none")))
        << Boxes[0].toStdString();
    EXPECT_TRUE(Rows(QStringLiteral("kfg_none")).isEmpty());
    // The flag must be clear after a failed command as well, not only after a completed one.
    EXPECT_FALSE(IsCfgValueSetting);

    // No designation yet.
    Boxes.clear();
    ASSERT_TRUE(Locate(QString()));
    // The menu's handler is called here directly; the checks before this one reach the command
    // through the "VALUE" button.
    CfgParamValueMenuClick(&Component);
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("Сначала введите обозначение параметра")});
    EXPECT_TRUE(asked.isEmpty());

    // Other actions do nothing.
    CfgParamCustButtonClick(&Component, QStringLiteral("OTHER"));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CfgParamForm_, UnloadBothWays)
{
    Db.Exec("CREATE TABLE CFG_XAR (XAR_OBOZ VARCHAR(15) NOT NULL PRIMARY KEY, XAR_NAIM VARCHAR(80), "
            "XAR_TYPE NUMERIC(1), XAR_PRIV CHAR(1))");
    const QString db = Db.Alias;
    // Registers how the target table is described when its alias is asked for. The lambda holds
    // its own copy of the database alias, because it stays in the fixture's Services after this
    // test body has ended.
    Services.Tables[QStringLiteral("CFGDB_XAR")] = [db] {
        return DescribeTable(QStringLiteral("CFGDB_XAR"), QStringLiteral("CFG_XAR"), db,
                             {{"XAR_OBOZ", 1, 15}, {"XAR_NAIM", 1, 80}, {"XAR_TYPE", 0, 1}, {"XAR_PRIV", 1, 1}},
                             QStringLiteral("XAR_OBOZ"));
    };
    TDescript one(QStringLiteral("kfg_one"), QStringLiteral("Один"), cfgInteger, false, QString());
    const auto registered = RegisterLocal({&one});
    OpenForm();
    // A cancelled choice (-1) leaves the old row alone, 0 adds to it and 1 clears the table first.
    // The designation kfg_one arrives in capitals, as KFG_ONE.
    const struct {
        int Choice;
        QString Rows;
    } cases[] = {
        {-1, QStringLiteral("OLD|Старое")},
        {0, QStringLiteral("KFG_ONE|Один,OLD|Старое")},
        {1, QStringLiteral("KFG_ONE|Один")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Choice);
        // Each case starts again from the single row OLD, so a result owes nothing to the case
        // before.
        Db.Exec("DELETE FROM CFG_XAR");
        Db.Exec("INSERT INTO CFG_XAR VALUES ('OLD', 'Старое', 0, 'F')");
        TChoiceQuestion asked;
        // Keeps the whole question for the checks below and gives the case's answer in place of
        // the user.
        THookScope<IChoiceRequest> choice([&](const TChoiceQuestion& q) {
            asked = q;
            return c.Choice;
        });
        CfgParamCustButtonClick(&Component, QStringLiteral("UNLOAD"));
        EXPECT_EQ(asked.Caption, QStringLiteral("Выгрузка описаний параметров"));
        EXPECT_EQ(asked.Question, QStringLiteral("Описания параметров конфигурации будут выгружены в таблицу CFGDB_XAR"));
        EXPECT_EQ(asked.Items, QStringList({QStringLiteral("Добавить новые описания к имеющимся"),
                                            QStringLiteral("Очистить таблицу и заполнить заново")}));
        EXPECT_EQ(asked.Selected, 0);
        TQuery q;
        q.DatabaseName = Db.Alias;
        // The fixed order makes the joined text predictable: KFG_ONE sorts before OLD.
        q.SetSQL(QStringLiteral("SELECT XAR_OBOZ, XAR_NAIM FROM CFG_XAR ORDER BY XAR_OBOZ"));
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows << q.Fields(0)->AsString() + u'|' + q.Fields(1)->AsString();
        EXPECT_EQ(rows.join(u','), c.Rows);
    }
}

TEST_F(CfgParamForm_, TheAliasNoticeOncePerForm)
{
    AddDeclaration("kfg_free", "Необъявленный", 0, 0);
    OpenForm();
    ASSERT_TRUE(Locate(QStringLiteral("kfg_free")));
    TField* alias = AliasField(&Table, QStringLiteral("XAR_ALIAS"));
    Boxes.clear();
    // The row must be in edit state before its field can be set.
    Table.Edit();
    // Three changes on one open form, the first to an empty alias, bring up one notice in all.
    for (const char* value : {"", "ALIAS_A", "ALIAS_B"}) {
        alias->SetAsString(QString::fromLatin1(value));
        CfgParamFieldChange(alias, QVariant());
    }
    Table.Cancel();
    EXPECT_EQ(Boxes, QStringList{QStringLiteral(
                         "Переменные появятся в языке транслятора\nтолько при следующем запуске программы")});
}

// The lookup of the designation: the chosen declaration goes into a new row
// of an empty table, into the current row otherwise; a cancelled choice
// leaves the row as it was.
TEST_F(CfgParamForm_, TheLookupWritesTheChosenDesignation)
{
    TDescript a(QStringLiteral("kfg_a"), QStringLiteral("Первый"), cfgText, false, QString());
    a.OpenToAll = true;
    TDescript b(QStringLiteral("kfg_B"), QStringLiteral("Второй"), cfgInteger, false, QString());
    b.OpenToAll = true;
    const auto registered = RegisterLocal({&a, &b});
    TChooser chooser;
    TServiceScope<IConfigParamRequest> chooserScope{&chooser};
    OpenForm();
    TField* oboz = AliasField(&Table, QStringLiteral("XAR_OBOZ"));

    // The table has no rows at this point, so the lookup has no current row to write to and must
    // append one itself.
    chooser.Chosen = QStringLiteral("kfg_B");
    CfgParamCallLookup(&Table);
    EXPECT_EQ(Table.State(), dsInsert) << "an empty table gets a new row";
    EXPECT_EQ(oboz->AsString().trimmed(), QStringLiteral("kfg_B"));
    Table.Post();
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM X_DESCR").toInt(), 1);

    // The grid's change event fills the rest of the row; here by hand.
    Db.Exec("UPDATE X_DESCR SET ADM_ONLY = 0");
    AddDeclaration("kfg_a", "Первый", 2, 0);
    // Reopened so that the data set reads the rows changed and added by direct SQL.
    Table.Close();
    Table.Open();
    // An existing row goes into edit state, a row already appended stays in insert state and takes
    // the text itself, and a choice that is not listed leaves the row in browse state with its old
    // designation.
    const struct {
        const char* Row;
        bool Appended;
        const char* Chosen;
        TDataSetState State;
        const char* Written;
    } cases[] = {
        {"kfg_a", false, "kfg_B", dsEdit, "kfg_B"},
        {"kfg_B", false, "kfg_a", dsEdit, "kfg_a"},
        {"kfg_a", true, "kfg_B", dsInsert, "kfg_B"},
        {"kfg_a", false, "kfg_gone", dsBrowse, "kfg_a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Row) + (c.Appended ? " new row " : " ") + c.Chosen);
        ASSERT_TRUE(Locate(QString::fromLatin1(c.Row)));
        if (c.Appended)
            Table.Append();
        chooser.Chosen = QString::fromLatin1(c.Chosen);
        // The chooser's count runs through the whole test, so each case compares with the value
        // before its own call.
        const int asked = chooser.Asked;
        CfgParamCallLookup(&Table);
        EXPECT_EQ(chooser.Asked, asked + 1);
        EXPECT_EQ(Table.State(), c.State);
        EXPECT_EQ(oboz->AsString().trimmed(), QString::fromLatin1(c.Written));
        // Throws the change away, so the next case finds kfg_a and kfg_B as stored; the final
        // count of 2 relies on this.
        Table.Cancel();
    }
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM X_DESCR").toInt(), 2) << "nothing stored but the first row";
}

// Field and table names that are not plain names never reach a statement:
// the opening stops with the error and nothing is filtered or marked.
TEST_F(CfgParamForm_, NamesThatAreNotPlainStopTheOpening)
{
    TDescript closed(QStringLiteral("kfg_adm"), QStringLiteral("Закрытый"), cfgText, false, QString());
    const auto registered = RegisterLocal({&closed});
    AddDeclaration("kfg_adm", "Закрытый", 2, 0);
    // A null Alias means that only the table name is spoiled. Otherwise the field is found by its
    // alias, which stays valid, and only the field name behind it is replaced.
    const struct {
        const char* Table;
        const char* Alias;
        const char* Field;
        const char* Error;
    } cases[] = {
        {"X_DESCR; DELETE FROM X_VALUE", nullptr, nullptr,
         "Имя таблицы \"X_DESCR; DELETE FROM X_VALUE\" не может быть использовано в запросе"},
        {"OWNER..X_DESCR", nullptr, nullptr, "Имя таблицы \"OWNER..X_DESCR\" не может быть использовано в запросе"},
        {"X_DESCR", "ADM_ONLY", "ADM_ONLY=1 OR 1", "Имя поля \"ADM_ONLY=1 OR 1\" не может быть использовано в запросе"},
        {"X_DESCR", "XAR_OBOZ", "XAR_OBOZ\"", "Имя поля \"XAR_OBOZ\"\" не может быть использовано в запросе"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        TTblInfo info;
        // Works on a copy, so the fixture's Info keeps its good names for the following cases.
        info.Assign(Info);
        info.TableName = QString::fromUtf8(c.Table);
        if (c.Alias)
            info.FindField(QString::fromLatin1(c.Alias))->FieldName = QString::fromUtf8(c.Field);
        TXTable table;
        table.SetTblInfo(&info);
        TTfCom component;
        component.TfInfo = &Form;
        component.Table = &table;
        try {
            CfgParamTfInit(&component);
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Error));
        }
        EXPECT_EQ(table.ServFilters.Count(), 0);
        // kfg_adm is declared for the administrator, so an opening that went through would have
        // set this to 1; the 0 shows that the error came before the marking.
        EXPECT_EQ(Db.Scalar("SELECT ADM_ONLY FROM X_DESCR WHERE XAR_OBOZ = 'kfg_adm'").toInt(), 0);
    }
}

// The component the program registers when the configuration database
// first opens: found by table type "CFG", once, with a menu of its own,
// whose command is added once and acts on the form it is clicked in.
TEST_F(CfgParamForm_, TheProgramsComponentOfTableTypeCfg)
{
    RegisterCfgParamForm();
    // Runs at every way out of the test, including a failed ASSERT. It is declared before the
    // openings, so their copies are gone by the time the component is released.
    const auto release = qScopeGuard([] { ReleaseCfgParamForm(); });
    EXPECT_EQ(GlobalTfMan().FindTfCom(QStringLiteral("CFGDB_DSC"), QStringLiteral("CFG"), false), nullptr)
        << "made at the opening, not before";
    // The fixture opened the database before the form was registered, so it is cleared and opened
    // again to go through the first opening.
    ConfigDB().Clear();
    OpenOrFail();
    TTfCom* registeredCom = GlobalTfMan().FindTfCom(QStringLiteral("CFGDB_DSC"), QStringLiteral("CFG"), false);
    ASSERT_NE(registeredCom, nullptr);
    EXPECT_TRUE(registeredCom->MultiForm);
    // The cast gives null for a missing menu and for one of another class; the ASSERT below stops
    // the test in both cases.
    auto* menu = dynamic_cast<TMenus::TMenu*>(registeredCom->PopupMenu.data());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->Items.isEmpty());
    ConfigDB().Clear();
    OpenOrFail();
    EXPECT_EQ(GlobalTfMan().FindTfCom(QStringLiteral("CFGDB_DSC"), QStringLiteral("CFG"), false), registeredCom)
        << "a second opening makes no second component";

    TDescript first(QStringLiteral("kfg_first"), QStringLiteral("Первый"), cfgInteger, false, QStringLiteral("1"));
    first.OpenToAll = true;
    TDescript second(QStringLiteral("kfg_second"), QStringLiteral("Второй"), cfgInteger, false, QStringLiteral("2"));
    second.OpenToAll = true;
    const auto registered = RegisterLocal({&first, &second});
    AddDeclaration("kfg_first", "Первый", 0, 0);
    AddDeclaration("kfg_second", "Второй", 0, 0);
    // Two openings, each on its own copy of the component and data set.
    struct TOpening {
        // Component comes last because it points to Form and Table: it is destroyed first, while
        // both still exist.
        TTfInfo Form;
        TXTable Table;
        std::unique_ptr<TTfCom> Component;
    } openings[2];
    for (TOpening& o : openings) {
        o.Form.Assign(Form);
        o.Table.SetTblInfo(&Info);
        // The copy belongs to the opening and is freed with it; the registered component keeps its
        // own form and table pointers untouched.
        o.Component.reset(TTfCom::CreateCopy(*registeredCom));
        o.Component->TfInfo = &o.Form;
        o.Component->Table = &o.Table;
        // The handler must have come along with the copy. It is checked first, since calling an
        // empty function object would throw.
        ASSERT_TRUE(o.Component->OnInit);
        o.Component->OnInit(o.Component.get());
        ASSERT_FALSE(o.Component->AbortOpen);
        o.Table.Open();
    }
    // Both copies work with the registered component's menu: the first opening fills it, and the
    // second finds an item there and adds nothing.
    EXPECT_EQ(menu->Items, QStringList{QStringLiteral("Значение параметра...|Ctrl+F7")});
    ASSERT_EQ(menu->Actions.size(), 1u);
    EXPECT_EQ(openings[1].Table.ServFilters.Count(), 1) << "the administrator's parameters left out";

    auto at = [](TXTable& t, const char* oboz) {
        for (t.First(); !t.Eof(); t.Next())
            if (AliasFieldAsText(&t, QStringLiteral("XAR_OBOZ")).trimmed() == QLatin1String(oboz))
                return true;
        return false;
    };
    // The two data sets stand on different rows, so the recorded prompt tells which form the
    // command acted on.
    ASSERT_TRUE(at(openings[0].Table, "kfg_first"));
    ASSERT_TRUE(at(openings[1].Table, "kfg_second"));
    QStringList asked;
    THookScope<IValueInputPresenter> input([&](const QString& prompt, TMValue&, const QString&, bool) {
        asked << prompt;
        // Declines the input: the prompt alone is of interest here.
        return false;
    });
    // Clicked in the second form first, so the expected order is "Второй", "Первый". The command
    // takes its form from the argument and not from the opening that added it, and a null form
    // leaves no prompt.
    menu->Actions[0](openings[1].Component.get());
    menu->Actions[0](openings[0].Component.get());
    menu->Actions[0](nullptr);
    EXPECT_EQ(asked, QStringList({QStringLiteral("Второй"), QStringLiteral("Первый")}));
    for (TOpening& o : openings)
        o.Table.Close();
}
