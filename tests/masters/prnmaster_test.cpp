// The print-form master over two "TMPLS.DAT" files: the trees and texts,
// and every command read back from the installed file.
#include "PrnMasterFixture.h"

#include "workbench/NodeFlags.h"

TEST_F(PrnMasterTest, TreesAndTexts)
{
    OpenForms();
    EXPECT_EQ(RootTexts(wb->NewTree()), (QStringList{"INV:Счёт", "NEWONE:Новая"}));
    TUpgradeNode* old = CurNode(QStringLiteral("OLD:Старая"));
    ASSERT_TRUE(old);
    ASSERT_EQ(old->Count(), 10);
    EXPECT_EQ(old->Child(9)->Count(), 1);
    EXPECT_EQ(old->State(), nsNew);
    // The last parameter deleted: a "Параметры" node without children.
    ASSERT_TRUE(wb->DeleteNode(old->Child(9)->Child(0)));
    EXPECT_EQ(old->Child(9)->Count(), 0);
    auto stored = Stored(QStringLiteral("OLD"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->Params.empty());
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(curPath, false, QString(), 0));
        const int part = base.OpenPart(-1, QStringLiteral("OLD"), false);
        ASSERT_GE(part, 0);
        EXPECT_GE(base.OpenCollection(part, QStringLiteral("Params"), false), 0);
        base.Close();
    }

    const struct {
        TUpgradeNode* Node;
        const char* Text;
    } cases[] = {
        {old->Child(9), "Параметров - 0"},
        {old->Child(5), "Нет"},
        {old->Child(6), ""},
        {old->Child(8), "Внутренней формы нет"},
        {old, "Старая\nТаблица - DOCS\nТабл. форма - \n\nПараметров - 0"},
        {NewNode(QStringLiteral("INV:Счёт/Документ WinWord")), "Да"},
        {NewNode(QStringLiteral("INV:Счёт/Версия WinWord")), "Microsoft Word 2003 (Office 2003)"},
        {NewNode(QStringLiteral("INV:Счёт/Параметры/B")), "Параметр - B\nОписание - Описание B"},
        {NewNode(QStringLiteral("INV:Счёт/Параметры/B/Предыдущий параметр")), "A"},
        {NewNode(QStringLiteral("INV:Счёт/Параметры/A/Предыдущий параметр")), "<Нет>"},
        {NewNode(QStringLiteral("NEWONE:Новая/Параметры/P/Значение параметра")), "05.03.2024"},
        {NewNode(QStringLiteral("NEWONE:Новая/Параметры/P/Тип параметра")), "Дата"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.Node) << c.Text;
        EXPECT_EQ(wb->GetSecondaryValue(c.Node), QString::fromUtf8(c.Text));
    }
    EXPECT_TRUE(wb->GetSecondaryValue(NewNode(QStringLiteral("INV:Счёт/Форма"))).startsWith(QStringLiteral("CRC = ")));
    EXPECT_TRUE(wb->GetSecondaryValue(NewNode(QStringLiteral("INV:Счёт")))
                    .contains(QStringLiteral("Имя документа - C:\\DOCS\\INV.DOC\nВерсия WinWord - ")));
    EXPECT_EQ(wb->GetPrimaryValue(NewNode(QStringLiteral("INV:Счёт/Параметры/B"))),
              QStringLiteral("Печатная форма - INV. Параметр - B"));
    // Aliases that differ in case only are one form.
    EXPECT_TRUE(CurNode(QStringLiteral("inv:Счёт")));
    EXPECT_NE(CurNode(QStringLiteral("inv:Счёт"))->State(), nsNew);
}

TEST_F(PrnMasterTest, AddingAFormWorksOnTheInstalledCopy)
{
    OpenForms();
    TUpgradeNode* added = NewNode(QStringLiteral("NEWONE:Новая"));
    auto* newInfo = added->Data().As<TPrnInfo>();

    // "Не добавлять" drops the node and writes nothing.
    answer = 2;
    EXPECT_FALSE(wb->AddNode(added, true, true));
    EXPECT_FALSE(Stored(QStringLiteral("NEWONE")));

    answer = 1;
    ASSERT_TRUE(wb->AddNode(added, true, true));
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[1], QStringLiteral("Объект  Имя документа (\\NEWONE:Новая)\nсодержит путь к имени документа WinWord."));
    EXPECT_TRUE(choiceLists[1].startsWith(QStringLiteral("Добавить печатную форму вместе с путем")));
    auto stored = Stored(QStringLiteral("NEWONE"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->DocumentName, QStringLiteral("NEW.DOC"));
    EXPECT_EQ(Names(stored->Params), QStringList{"P"});
    EXPECT_EQ(stored->Params.at(0).Value, QStringLiteral("05.03.2024"));
    // The new version's change stamp is kept.
    EXPECT_EQ(stored->Author, QStringLiteral("petrov"));
    EXPECT_EQ(stored->SaveTime, QStringLiteral("01.02.2024 10:00:00"));

    // Later commands change the installed copy only: the new version's
    // description and file stay as they were.
    TUpgradeNode* installed = CurNode(QStringLiteral("NEWONE:Новая"));
    ASSERT_TRUE(installed);
    EXPECT_NE(installed->Data(), newInfo);
    EXPECT_EQ(installed->Child(9)->Count(), 1);
    const QByteArray newBytes = TCfgInstallation::FileBytes(newPath);
    ASSERT_TRUE(PrintFormMaster().DeleteNodeData(*wb, installed->Child(9)->Child(0)).value_or(false));
    EXPECT_TRUE(Stored(QStringLiteral("NEWONE"))->Params.empty());
    EXPECT_EQ(newInfo->GetParams().Count(), 1);
    EXPECT_EQ(newInfo->GetDocPath(), QStringLiteral("C:\\DOCS\\NEW.DOC"));
    EXPECT_EQ(TCfgInstallation::FileBytes(newPath), newBytes);

    // A deleted form leaves the installed list by its object.
    ASSERT_TRUE(wb->DeleteNode(CurNode(QStringLiteral("OLD:Старая"))));
    EXPECT_FALSE(Stored(QStringLiteral("OLD")));
    EXPECT_LT(wb->CurObjects->IndexOf(QStringLiteral("OLD")), 0);
    EXPECT_GE(wb->CurObjects->IndexOf(QStringLiteral("NEWONE")), 0);
}

TEST_F(PrnMasterTest, ReplacingFormsAndParameters)
{
    OpenForms();
    TUpgradeNode* inv = NewNode(QStringLiteral("INV:Счёт"));

    // "Не заменять" for the whole form leaves the installed node, its file
    // and the differences report as they were.
    {
        const auto subtree = [](TUpgradeNode* n) {
            QStringList texts;
            for (TUpgradeNode* d = n; d; d = d->Next()) {
                if (d != n && d->Level() <= n->Level())
                    break;
                texts << QString(d->Level(), QLatin1Char(' ')) + d->Text();
            }
            return texts;
        };
        TUpgradeNode* installed = CurNode(QStringLiteral("inv:Счёт"));
        ASSERT_TRUE(installed);
        const QStringList before = subtree(installed);
        ASSERT_GT(installed->Count(), 0);
        const QByteArray bytes = TCfgInstallation::FileBytes(curPath);
        QStringList reportBefore;
        ASSERT_TRUE(wb->BuildDiffReport(TDiffSender::All, reportBefore));
        answer = 2;
        EXPECT_FALSE(wb->ReplaceNode(inv, true, true));
        ASSERT_EQ(choiceLists.size(), 1);
        EXPECT_EQ(CurNode(QStringLiteral("inv:Счёт")), installed);
        EXPECT_EQ(subtree(installed), before);
        EXPECT_EQ(TCfgInstallation::FileBytes(curPath), bytes);
        QStringList reportAfter;
        ASSERT_TRUE(wb->BuildDiffReport(TDiffSender::All, reportAfter));
        EXPECT_EQ(reportAfter, reportBefore);
        choiceLists.clear();
    }

    // The document-path question; "Не заменять" changes nothing.
    answer = 2;
    ASSERT_TRUE(wb->ReplaceNode(inv->Child(7), true, true));
    ASSERT_EQ(choiceLists.size(), 1);
    EXPECT_EQ(choiceLists[0], QStringLiteral("Заменить вместе c путем\nЗаменить без пути\nНе заменять"));
    EXPECT_TRUE(choiceLists[0].contains(QStringLiteral("вместе c путем")));  // Latin c
    EXPECT_EQ(Stored(QStringLiteral("inv"))->DocumentName, QString());
    answer = 1;
    ASSERT_TRUE(wb->ReplaceNode(inv->Child(7), true, true));
    EXPECT_EQ(Stored(QStringLiteral("inv"))->DocumentName, QStringLiteral("INV.DOC"));
    // "Документ WinWord" takes the path as stored, without asking.
    ASSERT_TRUE(wb->ReplaceNode(inv->Child(5), true, true));
    EXPECT_EQ(choiceLists.size(), 2);
    EXPECT_EQ(Stored(QStringLiteral("inv"))->DocumentName, QStringLiteral("C:\\DOCS\\INV.DOC"));

    // A new parameter whose predecessors are all new goes first.
    ASSERT_TRUE(wb->AddNode(NewNode(QStringLiteral("INV:Счёт/Параметры/B")), true, true));
    EXPECT_EQ(Names(Stored(QStringLiteral("inv"))->Params), (QStringList{"B", "X"}));

    // The parameter list becomes copies of exactly the new ones, in order.
    ASSERT_TRUE(wb->ReplaceNode(inv->Child(9), true, true));
    EXPECT_EQ(Names(Stored(QStringLiteral("inv"))->Params), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(CurNode(QStringLiteral("inv:Счёт/Параметры"))->Count(), 3);

    // Replacing the whole form; the installed file keeps the form under the
    // name it was stored with.
    ASSERT_TRUE(wb->ReplaceNode(inv, true, true));
    auto stored = Stored(QStringLiteral("inv"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->DocumentName, QStringLiteral("INV.DOC"));
    EXPECT_EQ(stored->BinData.Bytes(), QByteArray("form"));
    EXPECT_EQ(CurNode(QStringLiteral("INV:Счёт/Параметры"))->Count(), 3);
}

// A list that cannot be read ends the run before anything is written: the
// new version's error goes to the run's exception message, the installed
// version's is shown and loading answers false.
TEST_F(PrnMasterTest, UnreadableListEndsTheRunAndWritesNothing)
{
    newPath = dir.filePath(QStringLiteral("new/TMPLS.DAT"));
    curPath = dir.filePath(QStringLiteral("cur/TMPLS.DAT"));
    const TFormRow bad{"BAD", "Плохая", "", {Param("D", "32.13.2024", 2)}, {}};
    const TFormRow good{"OLD", "Старая", "", {}, {}};
    for (const bool installedBad : {false, true}) {
        WriteForms(newPath, {installedBad ? good : bad});
        WriteForms(curPath, {installedBad ? bad : good});
        const QByteArray before = TCfgInstallation::FileBytes(curPath);
        Close();
        wb = std::make_unique<TWorkbench>(Prn);
        wb->SetVersionPaths(newPath, curPath);
        boxes.clear();
        QString message;
        if (installedBad) {
            EXPECT_FALSE(wb->LoadVersions());
            ASSERT_FALSE(boxes.empty());
            message = boxes.back();
        } else {
            try {
                wb->LoadVersions();
                ADD_FAILURE();
            } catch (const EVersionNotLoaded& e) {
                message = e.Message();
            }
        }
        EXPECT_TRUE(message.contains(QStringLiteral("при чтении печатной формы \"BAD\".")))
            << installedBad << message.toStdString();
        EXPECT_EQ(TCfgInstallation::FileBytes(curPath), before) << installedBad;
    }
}

// The workbench window before and after an add; with TALVEK_SCREENSHOTS set
// the pictures are saved there.
TEST_F(PrnMasterTest, WorkbenchWindowAroundAnAdd)
{
    WriteVersions();
    answer = 1;
    ShowAround(
        Prn, QStringLiteral("prnmaster"),
        [](TWorkbench& b) {
            TUpgradeNode* fresh = FindNodeByPath(b.NewTree(), QStringLiteral("NEWONE:Новая"));
            ASSERT_TRUE(fresh);
            EXPECT_EQ(fresh->State(), nsNew);
            b.NewTree().Expand(fresh);
            b.NewTree().Select(fresh);
        },
        [this](TWorkbench& b) {
            ASSERT_TRUE(b.AddNode(FindNodeByPath(b.NewTree(), QStringLiteral("NEWONE:Новая")), true, true));
            EXPECT_TRUE(Stored(QStringLiteral("NEWONE")));
            TUpgradeNode* installed = FindNodeByPath(b.CurTree(), QStringLiteral("NEWONE:Новая"));
            ASSERT_TRUE(installed);
            b.CurTree().Expand(installed);
            b.CurTree().Select(installed);
        });
}
