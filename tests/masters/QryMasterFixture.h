/*
 * Makes sample queries and procedures, writes them to a new and an installed DAT file, and
 * prepares the workbench over the pair. OpenQueries and OpenProcedures set both paths, write the
 * files and call Prepare, which leaves a loaded and compared workbench in wb. A test then works on
 * the trees through wb and reads curPath back through a fresh manager, so it sees what reached the
 * disk and not what the workbench holds in memory. Message boxes go to a presenter that records
 * them and takes its replies from answers.
 */
#pragma once
// Ground of the query and business-procedure masters' tests: two DAT files
// written in code into a scratch folder, the workbench prepared over them as
// the master's run does it (without the version dialog), message boxes seen
// and answered by the test, and the installed file read back afresh.
#include "workbench/TestKinds.h"
#include "FileBytes.h"
#include "TreePaths.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"
#include "common/MessageBox.h"
#include "controls/GetDialogInputs.h"
#include "configbase/ConfigBase.h"
#include "masters/BPMaster.h"
#include "masters/QryMaster.h"
#include "procedures/BPMan.h"
#include "queries/QueryMan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

using TQueryPtr = std::shared_ptr<TQueryInfo>;
using TProcPtr = std::shared_ptr<TBPInfo>;

// A query "group.alias" with parameters P1..Pn, one macro parameter, fields
// KOD and NAME, columns KOD (a table field) and a calculated SUMMA, and one
// button.
inline TQueryPtr MakeQuery(const QString& group, const QString& alias, int params = 2)
{
    // Everything but the names and the number of parameters is fixed, so equal arguments give
    // equal queries, and a test makes a difference by changing the result before it is written.
    auto q = std::make_shared<TQueryInfo>();
    q->Group = group;
    q->Alias = alias;
    q->Caption = QStringLiteral("Запрос ") + alias;
    q->DbAlias = QStringLiteral("TALVEK");
    q->SQL = QStringLiteral("select KOD, NAME\r\nfrom SPR\r\nwhere KOD = :P1");
    q->ModifySQL = QStringLiteral("update SPR set NAME = :NAME");
    q->ChangedBy = QStringLiteral("ivanov");
    q->ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    // Names count from 1: params = 2 gives P1 and P2, while 0 gives none, though the SQL above
    // still names :P1.
    for (int i = 1; i <= params; ++i) {
        TQueryParam* p = q->Params.Add();
        p->Name = QStringLiteral("P%1").arg(i);
        p->Type = 1;
        p->Length = 10;
        p->Description = QStringLiteral("Параметр %1").arg(i);
    }
    TMacroParam* m = q->MacroParams.Add();
    m->Value = QStringLiteral("1=1");
    m->Description = QStringLiteral("Условие");
    for (const char* name : {"KOD", "NAME"}) {
        TFieldDesc* f = q->Fields.Add();
        f->Name = QString::fromLatin1(name);
        f->Type = 1;
        f->Description = QStringLiteral("Поле ") + f->Name;
    }
    TTfColumn* c = q->Columns.Add();
    c->ColumnKind = 0;
    c->FieldName = QStringLiteral("KOD");
    c->Caption = QStringLiteral("Код");
    c->Title = QStringLiteral("Код");
    c->Width = 10;
    TTfColumn* s = q->Columns.Add();
    s->ColumnKind = 1;
    s->CalcName = QStringLiteral("SUMMA");
    s->Caption = QStringLiteral("Сумма");
    s->Formula = QStringLiteral("A+B");
    s->Width = 12;
    TTfToolItem* b = q->ToolBar.Add();
    b->ButtonId = QStringLiteral("BTN1");
    b->Hint = QStringLiteral("Пересчитать");
    b->Action = QStringLiteral("PROC1");
    return q;
}

// Equal arguments give equal procedures, as in MakeQuery. An empty text selects the two-line
// default, so a procedure without text needs Text cleared on the result.
inline TProcPtr MakeProcedure(const QString& group, const QString& alias, const QString& text = QString())
{
    auto p = std::make_shared<TBPInfo>();
    p->Group = group;
    p->Alias = alias;
    p->Caption = QStringLiteral("Процедура ") + alias;
    p->Text = text.isEmpty() ? QStringLiteral("A = 1\r\nB = A + 1") : text;
    p->ChangedBy = QStringLiteral("ivanov");
    p->ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    return p;
}

// A negative priority leaves the file's priority as Create made it. From 0 up it is stored in one
// byte, so it must stay within 0 to 255; 256 would become 0. An assertion that fails here ends
// only this function, and the caller goes on.
inline void WriteQueries(const QString& path, const std::vector<TQueryPtr>& queries, int priority = -1)
{
    QDir().mkpath(QFileInfo(path).path());
    TConfigBase base;
    ASSERT_TRUE(base.Create(path, 512));
    base.SetVersion(10, QStringLiteral("QR"));
    if (priority >= 0)
        base.SetPriority(static_cast<uint8_t>(priority));
    for (const TQueryPtr& q : queries)
        q->SaveToBase(base);
    base.Close();
}

inline void WriteProcedures(const QString& path, const std::vector<TProcPtr>& procedures, int priority = -1)
{
    QDir().mkpath(QFileInfo(path).path());
    TConfigBase base;
    ASSERT_TRUE(base.Create(path, 512));
    base.SetVersion(10, QStringLiteral("BP"));
    if (priority >= 0)
        base.SetPriority(static_cast<uint8_t>(priority));
    for (const TProcPtr& p : procedures)
        p->SaveToBase(base);
    base.Close();
}

// Reads a query file afresh: full names and descriptions.
inline std::unique_ptr<TQueryMan> ReadQueries(const QString& path)
{
    auto man = std::make_unique<TQueryMan>(path);
    man->UseDatabasePaths = false;
    man->Load(true);
    return man;
}

// Unlike ReadQueries, the file is given after construction; both it and the priority switch must
// be in place before Refresh.
inline std::unique_ptr<TBPMan> ReadProcedures(const QString& path)
{
    auto man = std::make_unique<TBPMan>();
    man->AddDatFile(path, 0);
    man->UsePriorities = false;
    man->Refresh();
    return man;
}

class MasterTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // QSettings applies a new path only to objects made later, so both calls come before
        // MakeSettings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        upgrade.File.SettingsFilePath = dir.filePath(QStringLiteral("upgr_cfg.ini"));
        upgrade.MakeSettings();
        UpgradeSettings()->MasterProt = true;
        // Identical objects stay in the trees unless a test asks otherwise.
        UpgradeSettings()->ViewDiff = false;
        RegisterTestKinds(QueryMasterKinds());
        RegisterTestKinds(BPMasterKinds());
        presenter.emplace([this](const TMessageBoxRequest& r) {
            boxes.push_back(r.text);
            boxFlags.push_back(r.flags);
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            // The low four bits hold the button set, the higher ones the icon. With the Windows
            // values a yes-no box with a question icon is 0x24, which masks to 4 and gets IDYES;
            // other button sets get IDOK. This default applies only once the queued answers are
            // used up.
            return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
        });
    }

    void TearDown() override
    {
        // The workbench goes first, while the kinds, the presenter and the settings it was made
        // with are still there.
        Close();
        UnregisterTestKinds(BPMasterKinds());
        UnregisterTestKinds(QueryMasterKinds());
        presenter.reset();
        upgrade.FreeSettings();
    }

    void OpenQueries(const std::vector<TQueryPtr>& newQueries, const std::vector<TQueryPtr>& curQueries)
    {
        newPath = dir.filePath(QStringLiteral("new/queries.dat"));
        curPath = dir.filePath(QStringLiteral("cur/QUERIES.DAT"));
        WriteQueries(newPath, newQueries);
        WriteQueries(curPath, curQueries);
        Prepare(Qry);
    }

    void OpenProcedures(const std::vector<TProcPtr>& newProcs, const std::vector<TProcPtr>& curProcs)
    {
        newPath = dir.filePath(QStringLiteral("new/bp.dat"));
        curPath = dir.filePath(QStringLiteral("cur/BP.DAT"));
        WriteProcedures(newPath, newProcs);
        WriteProcedures(curPath, curProcs);
        Prepare(BP);
    }

    // Starts from a closed state, so a test can call it again after changing a file. A failed
    // assertion returns to the caller with wb set but not fully prepared.
    void Prepare(MasterKind kind)
    {
        Close();
        wb = std::make_unique<TWorkbench>(kind);
        wb->SetVersionPaths(newPath, curPath);
        ASSERT_TRUE(wb->LoadVersions());
        ASSERT_TRUE(wb->PrepareComparison());
    }

    // Objects are compared in full when opened, as in the window.
    void Expand(const QString& text)
    {
        if (TUpgradeNode* n = NewNode(text))
            wb->NewTree().Expand(n);
    }

    void Close()
    {
        // Does nothing without a workbench, so Prepare, a test and TearDown can each call it. The
        // run is released before the object is destroyed.
        if (wb) {
            wb->ReleaseRun();
            wb.reset();
        }
    }

    static TUpgradeNode* Find(TUpgradeTree& tree, const QString& path) { return FindNodeByPath(tree, path); }
    TUpgradeNode* NewNode(const QString& path) { return Find(wb->NewTree(), path); }
    TUpgradeNode* CurNode(const QString& path) { return Find(wb->CurTree(), path); }

    static QStringList RootTexts(TUpgradeTree& tree) { return RootNodeTexts(tree); }

    // The installed query as its file now holds it (null when absent).
    std::shared_ptr<TQueryInfo> InstalledQuery(const QString& fullName)
    {
        // The manager is local to the call; Info is shared, so the query outlives it.
        auto man = ReadQueries(curPath);
        TQueryItemPtr item = man->FindItem(fullName);
        return item ? item->Info : nullptr;
    }
    std::shared_ptr<TBPInfo> InstalledProcedure(const QString& fullAlias)
    {
        auto man = ReadProcedures(curPath);
        TBPItemPtr item = man->FindItem(fullAlias);
        return item ? item->Info : nullptr;
    }

    // Declared first and so destroyed last: the scratch folder outlives the workbench and the
    // settings.
    QTemporaryDir dir;
    TUpgradeSettingsLender upgrade;
    QString newPath;
    QString curPath;
    std::unique_ptr<TWorkbench> wb;
    std::vector<QString> boxes;
    std::vector<unsigned> boxFlags;  // each box's buttons and icon
    std::deque<int> answers;
    std::optional<TMessageBoxPresenterScope> presenter;
    // The version dialog on the real input controls.
    TGetDialogInputs inputs;
    // Declared after inputs, so the registration ends before the object it points to.
    TServiceScope<IDialogInputs> inputsScope{&inputs};
};
