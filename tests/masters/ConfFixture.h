/*
 * Writes a new and an installed store that differ in chosen ways, prepares the comparison over
 * them and gives tests two views of the installed file afterwards. Open must come first, since it
 * sets the paths the other helpers read. Stored gives a form as text, while Reread loads it as an
 * object.
 */
#pragma once
// Ground of the workplace-settings master's tests: two "Config.dat" stores
// written in code and the workbench prepared over them.
#include "workbench/TestKinds.h"
#include "ConfTestFiles.h"
#include "MasterFixtureBase.h"

#include "masters/ConfMaster.h"

#include <memory>

class ConfMasterTest : public TMasterTestBase {
public:
    ConfMasterTest() : TMasterTestBase(Conf) {}

    // Group captions of a form.
    static inline const QString Filters = QStringLiteral("Фильтры табл. формы");
    static inline const QString Columns = QStringLiteral("Настройки для печати колонок табл. формы");
    static inline const QString Printer = QStringLiteral("Настройки для печати табл. формы");

    void SetUp() override
    {
        TMasterTestBase::SetUp();
        RegisterTestKinds(ConfMasterKinds());
    }

    void TearDown() override
    {
        TMasterTestBase::TearDown();
        UnregisterTestKinds(ConfMasterKinds());
    }

    void Open()
    {
        newPath = dir.filePath(QStringLiteral("new/Config.dat"));
        curPath = dir.filePath(QStringLiteral("cur/Config.dat"));
        // The pair covers forms on one side only (NEWFORM, OLDFORM), a name differing in case
        // (Orders, ORDERS) and changes inside ACCOUNTS: filter f1 is 2 here and 1 in the installed
        // store, and SUM is totalled only here.
        WriteConf(newPath, {{QStringLiteral("ACCOUNTS"), {QStringLiteral("f1=2"), QStringLiteral("f2")},
                             {QStringLiteral("s1")}, {QStringLiteral("c1")},
                             {{QStringLiteral("SUM"), true}, {QStringLiteral("NAME"), false}}, true, 1},
                            {QStringLiteral("NEWFORM"), {QStringLiteral("nf")}},
                            {QStringLiteral("Orders"), {QStringLiteral("o=9")}}});
        WriteConf(curPath, {{QStringLiteral("ACCOUNTS"), {QStringLiteral("f1"), QStringLiteral("fold")}, {},
                             {QStringLiteral("c1")}, {{QStringLiteral("SUM"), false}, {QStringLiteral("OLD"), true}}},
                            {QStringLiteral("ORDERS"), {QStringLiteral("o")}, {}, {}, {{QStringLiteral("X"), true}}, true},
                            {QStringLiteral("OLDFORM"), {}, {QStringLiteral("x")}}});
        Prepare();
    }

    // The installed store's picture of one form ("" when absent).
    QString Stored(const QString& alias)
    {
        // The brace in the prefix keeps alias "ORD" from matching "ORDERS{". Splitting at spaces
        // relies on names that contain none.
        for (const QString& form : ConfPicture(curPath).split(QLatin1Char(' ')))
            if (form.startsWith(alias + QLatin1Char('{'), Qt::CaseInsensitive))
                return form;
        return QString();
    }

    TConfigTFInfo* Reread(const QString& alias)
    {
        // Replacing the manager destroys the previous one, so a pointer from an earlier call must
        // not be used again.
        reread = std::make_unique<TConfigTFMan>();
        reread->FileName = curPath;
        reread->LoadSettings();
        return reread->Find(alias);
    }

    std::unique_ptr<TConfigTFMan> reread;
};
