#include "app/Startup.h"

#include "app/MainFormCfgDBdef.h"
#include "common/ConfigAccess.h"
#include "database/ConfigDB.h"
#include "platform/Exception.h"

#include "common/Service.h"
#include "workbench/MasterKinds.h"
#include "workbench/ToolServices.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Services whose lender is not part of this build yet; the command that
// needs one says so. Each entry leaves this list when its folder lands.
const QSet<QString> NotYetBuilt = {
    QStringLiteral("Блокировка экранных форм"),                // form lock of the table-form windows
    QStringLiteral("Выбор значения поля"),                     // value dialog: the table data set's lookups
    QStringLiteral("Перевод фильтра табличной формы в SQL"),   // table-form windows
    QStringLiteral("Служба каталогов"),                        // directory client (optional)
    QStringLiteral("Конфигурация ролей"),                      // DAT configuration of roles (optional)
    QStringLiteral("Начало сеанса пользователя"),              // session start (the tool suppresses it)
    QStringLiteral("Процедуры событий табличной формы"),       // table-form event procedures: procedures/
};

QStringList Unfilled()
{
    QStringList names;
    for (const TServiceSlot& slot : DeclaredServices())
        if (!slot.Filled() && !NotYetBuilt.contains(slot.Name))
            names << slot.Name;
    return names;
}

}  // namespace

// The whole start-up without a window: every service that some folder asks
// for is lent by the folder that owns it, and shut-down takes them back.
TEST(Startup, EveryDeclaredServiceIsFilled)
{
    ASSERT_FALSE(DeclaredServices().empty());
    const QStringList before = Unfilled();
    EXPECT_FALSE(before.isEmpty()) << "nothing is registered before start-up";

    InitializeProgram(StartupSteps());
    EXPECT_EQ(Unfilled(), QStringList()) << Unfilled().join(", ").toStdString();
    EXPECT_TRUE(HasMasterEntry(Tbl));
    EXPECT_TRUE(HasMasterEntry(Tf));
    for (MasterKind kind : {Tt, RO, Menu, Conf, BegAct, EndAct})
        EXPECT_TRUE(HasMasterEntry(kind)) << int(kind);
    EXPECT_TRUE(HasMasterEntry(Rep));
    EXPECT_TRUE(HasMasterEntry(Qry));
    EXPECT_TRUE(HasMasterEntry(BP));
    for (MasterKind kind : {LockOper, LockObj, LockList, LFun, LAct})
        EXPECT_TRUE(HasMasterEntry(kind)) << int(kind);
    EXPECT_TRUE(HasMasterEntry(Mirrors));
    EXPECT_TRUE(HasMasterEntry(Tabtran));
    for (MasterKind kind : {Prn, EMOM, BMOM})

    FinalizeProgram(ShutdownSteps());
    QStringList after = Unfilled();
    after.sort();
    QStringList expected = before;
    expected.sort();
    EXPECT_EQ(after, expected);
}

// The steps that lend services to earlier folders.
const QSet<QString> Lending = {QStringLiteral("RegisterAdminServices"), QStringLiteral("RegisterConfigParams"),
                               QStringLiteral("DAT paths"), QStringLiteral("Table services"),
                               QStringLiteral("Report catalogue"), QStringLiteral("Form stores"),
                               QStringLiteral("Condition groups"), QStringLiteral("Table-form catalogue"),
                               QStringLiteral("Database services"), QStringLiteral("Document services"),
                               QStringLiteral("Table types"), QStringLiteral("Menu and roles"),
                               QStringLiteral("Table-type list"), QStringLiteral("Table data set"),
                               QStringLiteral("Dialog inputs"), QStringLiteral("Accounting month"),
                               QStringLiteral("Calendar"), QStringLiteral("Procedure catalogue"),
                               QStringLiteral("Query catalogue"), QStringLiteral("Metadata in database tables")};

// Each step of the list matters: leaving one out leaves its services empty.
TEST(Startup, LeavingOutARegistrationIsSeen)
{
    const TProgramSteps all = StartupSteps();
    for (const TProgramStep& left : all) {
        TProgramSteps steps;
        for (const TProgramStep& s : all)
            if (&s != &left)
                steps.push_back(s);
        InitializeProgram(steps);
        const QStringList missing = Unfilled();
        const bool tableMaster = HasMasterEntry(Tbl);
        const bool formMaster = HasMasterEntry(Tf);
        const bool menuMaster = HasMasterEntry(Menu);
        FinalizeProgram(ShutdownSteps());
        const QString name = QString::fromUtf8(left.Name);
        if (Lending.contains(name))
            EXPECT_FALSE(missing.isEmpty()) << left.Name;
        else
            EXPECT_TRUE(missing.isEmpty()) << left.Name << ": " << missing.join(", ").toStdString();
        EXPECT_EQ(tableMaster, name != QLatin1String("Masters")) << left.Name;
        EXPECT_EQ(formMaster, name != QLatin1String("Masters")) << left.Name;
        EXPECT_EQ(menuMaster, name != QLatin1String("Masters")) << left.Name;
    }
}

// The program's parameter declarations answer from start-up on, before any
// window and without a configuration database, with their declared defaults.
TEST(Startup, ParameterDeclarationsAnswerWithTheirDefaults)
{
    InitializeProgram(StartupSteps());
    ASSERT_NE(MainFormCfgDBdef(), nullptr);
    EXPECT_EQ(ConfigDB().Def, MainFormCfgDBdef());
    struct Case {
        const char* designation;
        QString text;
    };
    const Case cases[] = {
        {"kfg_ot_p", "0"}, {"KFG_PERD", ""}, {"cfg_inp_year", "50"}, {"kfg_podnal", "False"}};
    for (const Case& c : cases) {
        QString text = QStringLiteral("unread");
        EXPECT_TRUE(ReadConfigString(QString::fromLatin1(c.designation), text)) << c.designation;
        EXPECT_EQ(text, c.text) << c.designation;
    }
    int kind = -1;
    EXPECT_TRUE(ReadConfigInteger(QStringLiteral("kfg_ot_p"), kind));
    EXPECT_EQ(kind, 0);
    try {
        QString text;
        ReadConfigString(QStringLiteral("kfg_nosuch"), text);
        ADD_FAILURE() << "an undeclared parameter is refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Неизвестный конфигурационный параметр: kfg_nosuch"));
    }
    FinalizeProgram(ShutdownSteps());
    EXPECT_EQ(MainFormCfgDBdef(), nullptr);
    EXPECT_FALSE(ConfigDB().DefRegistered) << "shut-down withdraws the component";
}
