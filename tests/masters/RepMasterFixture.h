/*
 * Builds reports in memory, saves them into two catalogue files and runs a workbench over the
 * pair, so that a test can act on tree nodes and then look at the installed file. Open writes both
 * files and calls Prepare, which drops the former workbench, loads the versions and compares them.
 * NewNode and CurNode use the current workbench, so one of those two calls has to come first.
 * Message boxes end in the presenter installed by SetUp, which records the text and takes its
 * reply from the queue. Installed reads the file through a separate report manager, not from the
 * workbench's memory.
 */
#pragma once
// Ground of the report master's tests: two report catalogues written in code
// into a scratch folder, the workbench prepared over them as the master's
// run does it (without the version dialog), message boxes seen and
// answered by the test, and the installed file read back afresh.
#include "workbench/TestKinds.h"
#include "FileBytes.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "workbench/ObjectList.h"
#include "workbench/UpgradeTree.h"
#include "workbench/VersionSelection.h"
#include "workbench/Workbench.h"
#include "common/MessageBox.h"
#include "controls/GetDialogInputs.h"
#include "configbase/ConfigBase.h"
#include "masters/RepMaster.h"
#include "masters/RepMasterNodes.h"
#include "reports/ReportMan.h"
#include "reports/XRInfo.h"
#include "tables/TblMan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using TReportPtr = std::shared_ptr<TXRInfo>;

// A report "alias": header H1 ("Шапка") over columns C1 and C2, column C3
// at the top; parameters P1 and P2; free band TOTAL with one item; group G1
// with a header band B1 and a footer band B2, each with one item.
inline TReportPtr MakeReport(const QString& alias)
{
    auto r = std::make_shared<TXRInfo>();
    r->EditorMode = 1;
    r->Alias = alias;
    r->Caption = QStringLiteral("Отчет ") + alias;
    r->SourceKind = 0;
    r->TableAlias = QStringLiteral("ORDERS");
    r->ChangedBy = QStringLiteral("ivanov");
    r->ChangedAt = QStringLiteral("01.02.2020 10:00:00");
    r->ReportTitle = {QStringLiteral("Заголовок"), QStringLiteral("второй строкой")};
    r->MarkerOpen = QLatin1Char('<');
    r->MarkerClose = QLatin1Char('>');
    TXRHeaderItem* h1 = r->HeaderRoot()->AddSubItem();
    h1->Name = QStringLiteral("H1");
    h1->Description = QStringLiteral("Шапка");
    for (const char* name : {"C1", "C2"}) {
        TXRHeaderItem* c = h1->AddSubItem();
        c->Name = QString::fromLatin1(name);
        c->Description = QStringLiteral("Колонка ") + c->Name;
        TXRColumn* col = c->GetColumn();
        col->Alias = c->Name;
        col->FieldName = QStringLiteral("F_") + c->Name;
        col->Width = 10;
    }
    TXRHeaderItem* c3 = r->HeaderRoot()->AddSubItem();
    c3->Name = QStringLiteral("C3");
    c3->Description = QStringLiteral("Колонка C3");
    c3->GetColumn()->Alias = QStringLiteral("C3");
    // C3 is computed from the two other columns and has no field name, unlike C1 and C2.
    c3->GetColumn()->SourceKind = 1;
    c3->GetColumn()->Expression = QStringLiteral("C1+C2");
    c3->GetColumn()->Width = 12;
    for (const char* name : {"P1", "P2"}) {
        TXRParam* p = r->Params.AddParam();
        p->Name = QString::fromLatin1(name);
        p->Description = QStringLiteral("Параметр ") + p->Name;
    }
    r->TotalLines.push_back(std::make_unique<TXRTotalLine>(nullptr));
    TXRTotalLine* total = r->TotalLines.back().get();
    total->Identifier = QStringLiteral("TOTAL");
    total->Name = QStringLiteral("Итого");
    // The item refers to a column looked up in the report, so the header columns must be built
    // before any band.
    TXRTotalItem* ti = total->AddItem(r->FindColumn(QStringLiteral("C1")), nullptr);
    ti->Name = QStringLiteral("Сумма");
    TXRGroup* g = r->Groups.AddGroup();
    g->Identifier = QStringLiteral("G1");
    g->Name = QStringLiteral("Группа 1");
    g->Expression = QStringLiteral("DT");
    // The kind counts from zero while the names count from one: kind 0 gives B1 with "Элемент 1",
    // kind 1 gives B2 with "Элемент 2".
    for (uint8_t kind : {0, 1}) {
        g->Lines.push_back(std::make_unique<TXRTotalLine>(g));
        TXRTotalLine* band = g->Lines.back().get();
        band->Identifier = QStringLiteral("B%1").arg(kind + 1);
        band->Name = QStringLiteral("Полоса %1").arg(kind + 1);
        band->BandKind = kind;
        band->AddItem(r->FindColumn(QStringLiteral("C2")), nullptr)->Name = QStringLiteral("Элемент %1").arg(kind + 1);
    }
    return r;
}

// Replaces the file at path with a catalogue holding the reports in the given order. A negative
// priority leaves the priority unset; any other is narrowed to one byte, so it must lie within 0
// to 255. A failed Create leaves this function only, and the caller runs on with the test marked
// as failed.
inline void WriteReports(const QString& path, const std::vector<TReportPtr>& reports, int priority = -1)
{
    QFile::remove(path);
    TConfigBase base;
    ASSERT_TRUE(base.Create(path, 512));
    base.SetVersion(86, QStringLiteral("RE"));
    if (priority >= 0)
        base.SetPriority(static_cast<uint8_t>(priority));
    for (const TReportPtr& r : reports)
        r->SaveToBase(base, -1);
    base.Close();
}

class RepMasterTest : public ::testing::Test {
public:
    // Keeps the first argument of each record, in the order written, and drops the second.
    struct TChanges : IMetaDataChanges {
        QStringList Lines;
        void Write(const QString& m, const QString&) override { Lines << m; }
    } changes;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // User-scope settings files of both formats go to the scratch folder. This comes first
        // because QSettings applies a new path only to objects created after the call.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        upgrade.File.SettingsFilePath = dir.filePath(QStringLiteral("upgr_cfg.ini"));
        upgrade.MakeSettings();
        UpgradeSettings()->MasterProt = true;
        // Identical reports stay in the trees unless a test asks otherwise.
        UpgradeSettings()->ViewDiff = false;
        RegisterTestKinds(ReportMasterKinds());
        TService<IMetaDataChanges>::Register(&changes);
        // Queued answers are used up one per box, front first. With the queue empty, a yes/no box
        // gets yes and any other box gets OK. The mask keeps the button set and drops the icon
        // bits: flags 0x24, yes/no with a question mark, become 4, which is MB_YESNO. A box with a
        // cancel button beside yes and no is not matched, so a test should queue its answer.
        presenter.emplace([this](const TMessageBoxRequest& r) {
            boxes.push_back(r.text);
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
        });
    }

    void TearDown() override
    {
        // The workbench goes first, while the node kinds, the presenter and the settings it was
        // run with still exist; the settings are freed last.
        Close();
        TService<IMetaDataChanges>::Register(nullptr);
        presenter.reset();
        UnregisterTestKinds(ReportMasterKinds());
        upgrade.FreeSettings();
    }

    void Open(const std::vector<TReportPtr>& newReports, const std::vector<TReportPtr>& curReports)
    {
        newPath = dir.filePath(QStringLiteral("new/REPMAN.DAT"));
        curPath = dir.filePath(QStringLiteral("cur/REPMAN.DAT"));
        // Both files bear the same name, so each needs a folder of its own, made before anything
        // is written there.
        QDir(dir.path()).mkpath(QStringLiteral("new"));
        QDir(dir.path()).mkpath(QStringLiteral("cur"));
        WriteReports(newPath, newReports);
        WriteReports(curPath, curReports);
        Prepare();
    }

    // May be called again by itself to compare the files as they stand now, for instance after an
    // upgrade changed the installed one. The workbench is replaced, so nodes found earlier must be
    // looked up anew.
    void Prepare()
    {
        Close();
        wb = std::make_unique<TWorkbench>(Rep);
        wb->SetVersionPaths(newPath, curPath);
        ASSERT_TRUE(wb->LoadVersions());
        ASSERT_TRUE(wb->PrepareComparison());
    }

    void Close()
    {
        // A second call finds no workbench and does nothing, which lets both Prepare and TearDown
        // call this without asking.
        if (wb) {
            wb->ReleaseRun();
            wb.reset();
        }
    }

    // A node by the texts of its path, "R1:Отчет R1/Колонки/Колонка C1"; a
    // caption holding "/" is found as one.
    static TUpgradeNode* Find(TUpgradeTree& tree, const QString& path)
    {
        TUpgradeNode* node = nullptr;
        QString part;
        for (const QString& piece : path.split(QLatin1Char('/'))) {
            // Pieces are joined until a child's text matches. For "A/B/C" over a node "A/B", "A"
            // matches nothing, "A/B" does, and the search for "C" goes on below that node. The
            // shortest match wins, so a sibling named "A" would be taken first.
            part = part.isNull() ? piece : part + QLatin1Char('/') + piece;
            for (int i = 0; i < tree.ChildCount(node); ++i) {
                if (tree.ChildAt(node, i)->Text() == part) {
                    node = tree.ChildAt(node, i);
                    part = QString();
                    break;
                }
            }
        }
        // Text still waiting in part means the tail of the path matched no child, and the answer
        // is null even if the upper nodes were found.
        return part.isNull() ? node : nullptr;
    }
    TUpgradeNode* NewNode(const QString& path) { return Find(wb->NewTree(), path); }
    TUpgradeNode* CurNode(const QString& path) { return Find(wb->CurTree(), path); }

    // A report as a catalogue file now holds it (null when absent).
    static TReportPtr ReadReport(const QString& path, const QString& alias)
    {
        TReportMan man;
        man.SetMainFile(path, 0);
        man.UsePriorities = false;
        man.ShowProtocol = nullptr;
        if (!man.FindReport(alias))
            return nullptr;
        auto info = std::make_shared<TXRInfo>();
        // The same mode as MakeReport sets, so a report read back and a built one agree in it.
        info->EditorMode = 1;
        man.LoadReport(alias, *info, true);
        return info;
    }
    TReportPtr Installed(const QString& alias) { return ReadReport(curPath, alias); }

    static QStringList Names(const QList<TXRHeaderItem*>& items)
    {
        QStringList names;
        for (const TXRHeaderItem* i : items)
            names << i->Name;
        return names;
    }
    static QStringList HeaderNames(const TXRInfo& r, bool columns)
    {
        QList<TXRHeaderItem*> list;
        CollectHeaderItems(list, r.HeaderRootLevel(), columns);
        return Names(list);
    }
    static QStringList ParamNames(const TXRInfo& r)
    {
        QStringList names;
        for (int i = 0; i < r.Params.Count(); ++i)
            names << r.Params.GetItem(i)->Name;
        return names;
    }

    QTemporaryDir dir;
    TUpgradeSettingsLender upgrade;
    QString newPath;
    QString curPath;
    std::unique_ptr<TWorkbench> wb;
    std::vector<QString> boxes;
    // Replies for the coming boxes, to be queued before the action that shows them.
    std::deque<int> answers;
    std::optional<TMessageBoxPresenterScope> presenter;
    // The version dialog on the real input controls.
    TGetDialogInputs inputs;
    // Declared after inputs, whose address it holds: members are destroyed in reverse order, so
    // the registration ends before the object does.
    TServiceScope<IDialogInputs> inputsScope{&inputs};
};
