// The system table forms as windows over a real Firebird file: the audit
// log opened for the period the dialog gives (and not at all when it is
// cancelled), and the parameter declarations of table type "CFG" with
// the administrator's parameters left out and the value command in the
// popup menu. Pictures go where TALVEK_SCREENSHOTS says.
#include "../Screenshots.h"
#include "../tableforms/TfOpenFixture.h"

#include "admin/EventLogForms.h"
#include "common/ConfigAccess.h"
#include "common/FieldAccess.h"
#include "common/PeriodRequest.h"
#include "database/ConfigDB.h"
#include "database/ConfigParamForm.h"
#include "tableforms/CfgParamForm.h"
#include "tableforms/TableTypeButtons.h"
#include "tableforms/TfMan.h"
#include "tableformswin/TfPopupMenus.h"
#include "tables/XTableServices.h"
#include "tableformswin/TfWndForm.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

namespace {

using namespace tfopen;

// Configuration parameters for the windows under test: an integer is reported as found with the
// value 0, a string as not found.
class TNoParams : public IConfigParams {
public:
    bool GetInteger(const QString&, int& value) override
    {
        value = 0;
        return true;
    }
    bool GetString(const QString&, QString&) override { return false; }
};

// Table type "CFG" has no buttons of its own.
class TNoTypeButtons : public ITableTypeButtons {
public:
    void ReadTypeButtons(const QString&, TTfToolBar&) override {}
};

class SysForms_ : public TfOpenFixture {
protected:
    // Builds both system tables in the database and describes them to the table catalogue. The
    // member service scopes are already in place when this body runs, so the registrations here
    // see the substitute services.
    SysForms_()
    {
        RegisterTfWindows();
        RegisterTfPopupMenus();
        // The event time is the primary key, so every row added to the log needs a time of its
        // own.
        Db.Exec("CREATE TABLE CFG_SYSLOG (CAPTION VARCHAR(100), USER_NAME VARCHAR(30), TIME_EVENT TIMESTAMP NOT NULL "
                "PRIMARY KEY, MESSAGE VARCHAR(255))");
        // The rows sit on the edges of 5 March 2024: one a second before the day starts, one in
        // its last second and one at the midnight that follows. A period that is off by a second
        // or treats its end date as midnight changes the list.
        const char* rows[][3] = {{"Вход в систему", "ivanov", "2024-03-04 23:59:59"},
                                 {"Вход в систему", "ivanov", "2024-03-05 08:01:00"},
                                 {"Изменение метаданных", "petrov", "2024-03-05 12:30:00"},
                                 {"Выход из системы", "ivanov", "2024-03-05 23:59:59"},
                                 {"Вход в систему", "petrov", "2024-03-06 00:00:00"}};
        for (const auto& r : rows)
            Db.Exec(QStringLiteral("INSERT INTO CFG_SYSLOG VALUES ('%1', '%2', '%3', 'сообщение')")
                        .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2])));
        TTblInfo log;
        // The number after a field name is its type; in the descriptions here 0 goes with INTEGER,
        // 1 with VARCHAR and 2 with TIMESTAMP columns.
        Describe(log, "CFG_SYSLOG",
                 {{"TIME_EVENT", 2, nullptr, false, "Время"}, {"CAPTION", 1, nullptr, false, "Событие"},
                  {"USER_NAME", 1, nullptr, false, "Пользователь"}, {"MESSAGE", 1, nullptr, false, "Сообщение"}});
        AddTable(log);

        Db.Exec("CREATE TABLE X_DESCR (XAR_OBOZ VARCHAR(15) NOT NULL PRIMARY KEY, XAR_NAIM VARCHAR(30), "
                "XAR_TYPE INTEGER, XAR_PRIV VARCHAR(1), XAR_ALIAS VARCHAR(30), ADM_ONLY INTEGER)");
        Db.Exec("INSERT INTO X_DESCR VALUES ('kfg_perd', 'Отчетный период', 2, 'F', NULL, 0)");
        // Stored with ADM_ONLY = 0 like the other rows, so a 1 found there later was written while
        // the form was opening.
        Db.Exec("INSERT INTO X_DESCR VALUES ('kfg_adm', 'Только для админа', 0, 'F', NULL, 0)");
        Db.Exec("INSERT INTO X_DESCR VALUES ('cfg_inp_year', 'Год ввода', 0, 'T', 'INP_YEAR', 0)");
        TTblInfo params;
        Describe(params, "CFGDB_DSC",
                 {{"XAR_OBOZ", 1, nullptr, false, "Обозначение"}, {"XAR_NAIM", 1, nullptr, false, "Наименование"},
                  {"XAR_TYPE", 0, nullptr, false, "Тип"}, {"XAR_PRIV", 1, nullptr, false, "Опер."},
                  {"XAR_ALIAS", 1, nullptr, false, "Псевдоним"}, {"ADM_ONLY", 0, nullptr, false, "Админ."}});
        // The alias CFGDB_DSC differs from the physical table X_DESCR: forms refer to the alias,
        // while direct SQL in the tests uses the table name.
        params.TableName = QStringLiteral("X_DESCR");
        params.TableType = QStringLiteral("CFG");
        AddTable(params);
    }
    // The windows go first, while the catalogue and the window and menu registrations they were
    // opened with still exist. Only after that are those released and the configuration database
    // cleared.
    ~SysForms_() override
    {
        for (TTfWndForm* w : opened)
            delete w;
        if (programCatalogue)
            FreeGlobalTfMan();
        ReleaseTfPopupMenus();
        ReleaseTfWindows();
        ConfigDB().Clear();
    }
    // Opens a form through the fixture's own catalogue and returns its window, or null when
    // opening was refused, for example by a cancelled period dialog.
    TTfWndForm* Open(const TTfItemPtr& item)
    {
        Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any);
        auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
        if (window) {
            // The fixture deletes the windows itself. With delete-on-close left on, a closed
            // window would leave a dangling pointer in the list and be deleted twice.
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            opened << window;
        }
        return window;
    }
    // The forms of the program's catalogue, where the program's own
    // components are found; the catalogue lives for the test.
    void UseProgramCatalogue()
    {
        // Drops whatever global catalogue an earlier test may have left, so that only this test's
        // file is attached.
        FreeGlobalTfMan();
        GlobalTfMan().AddDatFile(Dir.filePath("TFMAN.DAT"), 50);
        GlobalTfMan().Tables = &GlobalTblMan();
        programCatalogue = true;
    }
    // The counterpart of Open for the global catalogue. UseProgramCatalogue must have been called
    // before it.
    TTfWndForm* OpenInProgram(const char* alias)
    {
        // The tests describe their forms after the file has been attached, so the loaded mark is
        // taken back before the lookup to let the new forms be found.
        GlobalTfMan().SetLoaded(false);
        const TTfItemPtr item = GlobalTfMan().FindItem(QString::fromLatin1(alias));
        GlobalTfMan().OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any);
        auto* w = item ? qobject_cast<TTfWndForm*>(item->OpenWindow.data()) : nullptr;
        if (w) {
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            opened << w;
        }
        return w;
    }
    // Reads one field from every row by moving the window's own data set, which is left past the
    // last row. A test that needs a current row has to position it again.
    static QStringList Column(TTfWndForm* w, const char* name)
    {
        QStringList values;
        TXTable* d = w->DataSet();
        for (d->First(); !d->Eof(); d->Next())
            values << d->FieldByName(QString::fromLatin1(name))->AsString().trimmed();
        return values;
    }

    // Windows still to be deleted. A test that deletes one itself must take it out of the list
    // first.
    QList<TTfWndForm*> opened;
    bool programCatalogue = false;
    TNoParams noParams;
    // Declared after the object it points to, so the service is withdrawn before that object is
    // destroyed. The same holds for the type buttons below.
    TServiceScope<IConfigParams> paramsScope{&noParams};
    TNoTypeButtons noTypeButtons;
    TServiceScope<ITableTypeButtons> typeButtonsScope{&noTypeButtons};
};

}  // namespace

TEST_F(SysForms_, TheLogOpensForThePeriodOnly)
{
    // The component lives on the stack and is registered by address, hence the unregistering at
    // the end of the test.
    TTfCom component;
    component.TfAlias = QStringLiteral("CFG_SYSLOG");
    component.MultiForm = true;
    component.OnInit = AskSysLogPeriod;
    Man.RegisterTfCom(&component);
    const TTfItemPtr item = Form("CFG_SYSLOG", "CFG_SYSLOG");

    {
        // The block limits this hook to the first attempt; the answering hook is installed only
        // after it has gone.
        THookScope<IPeriodRequest> cancel([](TPeriodQuestion&) { return false; });
        EXPECT_EQ(Open(item), nullptr);
    }
    THookScope<IPeriodRequest> answer([](TPeriodQuestion& q) {
        // Begin and end are the same date, and that has to mean the whole day: the events at
        // 08:01:00, 12:30:00 and 23:59:59 are listed, the ones at 23:59:59 the day before and
        // 00:00:00 the day after are not.
        q.Begin = q.End = TNullDate(EncodeDate(2024, 3, 5));
        return true;
    });
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w) << boxes.join("\n").toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Форма CFG_SYSLOG за 05.03.2024")) << w->windowTitle().toStdString();
    EXPECT_EQ(Column(w, "CAPTION"),
              QStringList({"Вход в систему", "Изменение метаданных", "Выход из системы"}));
    w->resize(760, 320);
    w->show();
    SaveScreenshot(w, "cfg_syslog_one_day");
    Man.UnregisterTfCom(&component);
}

TEST_F(SysForms_, TheParameterFormOfTableTypeCfg)
{
    TDescript period(QStringLiteral("kfg_perd"), QStringLiteral("Отчетный период"), cfgText, false, QString());
    period.OpenToAll = true;
    TDescript year(QStringLiteral("cfg_inp_year"), QStringLiteral("Год ввода"), cfgInteger, true, QString());
    year.OpenToAll = true;
    // The only description whose OpenToAll is not set. That difference is what keeps its row out
    // of the form.
    TDescript admin(QStringLiteral("kfg_adm"), QStringLiteral("Только для админа"), cfgInteger, false, QString());
    ConfigDB().RegisterDescripts({&period, &year, &admin});
    // The descriptions are locals registered by address. The guard is declared after them, so it
    // clears the registry before they are destroyed, also when an ASSERT leaves the test early.
    const auto forget = qScopeGuard([] { ConfigDB().Clear(); });

    TTfCom component;
    // The component is tied to a table type and not to a form alias, so it applies to any form
    // whose table has the type "CFG".
    component.TblType = QStringLiteral("CFG");
    component.MultiForm = true;
    // Starts out empty; the single action checked below is put there by the component's
    // initialisation.
    auto* popup = new QMenu();
    component.PopupMenu = popup;
    component.OnInit = CfgParamTfInit;
    Man.RegisterTfCom(&component);
    const TTfItemPtr item = Form("CFGDB_DSC", "CFGDB_DSC");
    TTfWndForm* w = Open(item);
    ASSERT_TRUE(w) << boxes.join("\n").toStdString();
    QStringList listed = Column(w, "XAR_OBOZ");
    // Sorted because only the set of listed parameters matters here, not the order the form shows
    // them in.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"cfg_inp_year", "kfg_perd"}));
    // Opening the form also wrote to the database: the row was inserted with 0.
    EXPECT_EQ(Db.Scalar("SELECT ADM_ONLY FROM X_DESCR WHERE XAR_OBOZ = 'kfg_adm'").toInt(), 1);
    ASSERT_EQ(popup->actions().size(), 1);
    EXPECT_EQ(popup->actions()[0]->text(), QStringLiteral("Значение параметра..."));
    EXPECT_EQ(popup->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+F7")));
    // The window has a menu of its own, so the command is looked up there by its text and not by
    // the action's address in the component's menu.
    bool copied = false;
    for (QAction* a : w->PopupMenu()->actions())
        copied = copied || a->text() == QStringLiteral("Значение параметра...");
    EXPECT_TRUE(copied) << "the window's menu carries the command";
    w->resize(760, 300);
    w->show();
    SaveScreenshot(w, "cfg_parameters");
    // Unregistered before the menu is deleted, because the component holds a pointer to it.
    Man.UnregisterTfCom(&component);
    delete popup;
}

// The program's own component of table type "CFG" (made when the
// configuration database first opens) under two forms open at once: the
// value command of each window acts on the parameter of its own window,
// also after the other window is closed.
TEST_F(SysForms_, TheValueCommandActsInItsOwnWindow)
{
    TDescript period(QStringLiteral("kfg_perd"), QStringLiteral("Отчетный период"), cfgText, false, QString());
    period.OpenToAll = true;
    TDescript year(QStringLiteral("cfg_inp_year"), QStringLiteral("Год ввода"), cfgInteger, true, QString());
    year.OpenToAll = true;
    ConfigDB().RegisterDescripts({&period, &year});
    const auto forget = qScopeGuard([] { ConfigDB().Clear(); });

    // The command reads the row by the fields' aliases.
    RegisterXTableServices();
    UseProgramCatalogue();
    RegisterCfgParamForm();
    // Guards run in reverse order, so this one comes before the clearing of the descriptions. It
    // deletes the windows while the services they use are still registered, and empties the list
    // so that the fixture's destructor does not delete them again.
    const auto release = qScopeGuard([this] {
        for (TTfWndForm* w : opened)
            delete w;
        opened.clear();
        ReleaseCfgParamForm();
        ReleaseXTableServices();
    });
    TService<IConfigParamForm>::Get().RegisterParamForm();

    // Two forms over one table, so both windows list the same parameters and differ only in their
    // current row.
    Form("CFG_A", "CFGDB_DSC");
    Form("CFG_B", "CFGDB_DSC");
    // Opens a form and stops its data set on the wanted row by returning from inside the loop;
    // that current row is what the command acts on later. A missing row is reported, but the
    // window is still returned.
    auto open = [this](const char* alias, const char* row) -> TTfWndForm* {
        TTfWndForm* w = OpenInProgram(alias);
        if (!w)
            return nullptr;
        TXTable* d = w->DataSet();
        for (d->First(); !d->Eof(); d->Next())
            if (d->FieldByName(QStringLiteral("XAR_OBOZ"))->AsString().trimmed() == QLatin1String(row))
                return w;
        ADD_FAILURE() << row << " not listed in " << alias;
        return w;
    };
    TTfWndForm* a = open("CFG_A", "kfg_perd");
    ASSERT_TRUE(a) << boxes.join("\n").toStdString();
    TTfWndForm* b = open("CFG_B", "cfg_inp_year");
    ASSERT_TRUE(b) << boxes.join("\n").toStdString();
    // Each window needs its own data set, or moving to a row in the second would move the first as
    // well.
    ASSERT_NE(a->DataSet(), b->DataSet());

    QStringList asked;
    // Stands in for the value dialog: notes which parameter was asked for and answers false, as a
    // cancelled input, so no value is entered.
    THookScope<IValueInputPresenter> input([&](const QString& prompt, TMValue&, const QString& caption, bool) {
        asked << caption + u'|' + prompt;
        return false;
    });
    auto click = [](TTfWndForm* w) {
        for (QAction* item : w->PopupMenu()->actions())
            if (item->text() == QStringLiteral("Значение параметра...")) {
                EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+F7")));
                item->trigger();
                return;
            }
        ADD_FAILURE() << "no value command in " << w->windowTitle().toStdString();
    };
    // Clicked in the reverse of the opening order. A command bound to the window opened last, or
    // first, would name the same parameter twice.
    click(b);
    click(a);
    EXPECT_EQ(asked, QStringList({QStringLiteral("Параметр конфигурации|Год ввода"),
                                  QStringLiteral("Параметр конфигурации|Отчетный период")}));
    b->resize(760, 300);
    b->show();
    SaveScreenshot(b, "cfg_parameters_second_window");

    // Taken off the list before it is deleted, otherwise the guard above would delete it a second
    // time.
    opened.removeOne(a);
    delete a;
    asked.clear();
    click(b);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Параметр конфигурации|Год ввода")}) << "the first window closed";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

// The event names' form as the program registers it: CAPTION1 follows
// CAPTION typed in the window's row, and not the other way round.
TEST_F(SysForms_, TheEventNamesForm)
{
    Db.Exec("CREATE TABLE CFG_SYSLOGSPR (CAPTION VARCHAR(30) NOT NULL PRIMARY KEY, CAPTION1 VARCHAR(30))");
    Db.Exec("INSERT INTO CFG_SYSLOGSPR VALUES ('Вход в систему', 'Вход')");
    TTblInfo names;
    Describe(names, "CFG_SYSLOGSPR",
             {{"CAPTION", 1, nullptr, false, "Событие"}, {"CAPTION1", 1, nullptr, false, "Наименование"}});
    AddTable(names);
    UseProgramCatalogue();
    RegisterXTableServices();
    RegisterEventLogForms();
    const auto release = qScopeGuard([this] {
        for (TTfWndForm* w : opened)
            delete w;
        opened.clear();
        ReleaseEventLogForms();
        ReleaseXTableServices();
    });
    // Change events are switched on for both columns, so a handler that also copied CAPTION1 back
    // into CAPTION would be noticed.
    Form("CFG_SYSLOGSPR", "CFG_SYSLOGSPR", [](TTfInfo& info) {
        for (TTfColumn* column : {info.FindColumn(QStringLiteral("CAPTION")), info.FindColumn(QStringLiteral("CAPTION1"))})
            if (column)
                column->ChangeEvent = true;
    });
    TTfWndForm* w = OpenInProgram("CFG_SYSLOGSPR");
    ASSERT_TRUE(w) << boxes.join("\n").toStdString();
    TXTable* d = w->DataSet();
    d->Append();
    d->FieldByName(QStringLiteral("CAPTION"))->SetAsString(QStringLiteral("Выход из системы"));
    EXPECT_EQ(d->FieldByName(QStringLiteral("CAPTION1"))->AsString(), QStringLiteral("Выход из системы"));
    // Now the two differ: CAPTION1 becomes "Выход" while CAPTION must keep "Выход из системы".
    d->FieldByName(QStringLiteral("CAPTION1"))->SetAsString(QStringLiteral("Выход"));
    EXPECT_EQ(d->FieldByName(QStringLiteral("CAPTION"))->AsString(), QStringLiteral("Выход из системы"));
    d->Post();
    // Read from the database and not from the window: posting the row must keep the shorter name
    // typed last and not copy CAPTION over it again.
    EXPECT_EQ(Db.Scalar("SELECT CAPTION1 FROM CFG_SYSLOGSPR WHERE CAPTION = 'Выход из системы'").toString(),
              QStringLiteral("Выход"));
    w->resize(560, 220);
    w->show();
    SaveScreenshot(w, "cfg_syslogspr");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}
