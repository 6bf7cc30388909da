// The caption rules the kinds answer for the frame, run through the frame
// on trees written as text: the table master's own, and those of the kinds
// whose masters are not built yet.
#include "workbench/CompareTestKind.h"

#include "masters/KindRules.h"
#include "masters/TblMaster.h"
#include "tables/TblInfo.h"

#include <gtest/gtest.h>

namespace {

// Tests how the rules of single kinds change what the workbench frame decides by itself: which
// nodes differ, which commands are enabled, what the report shows and what may be deleted. Each
// test loads two small trees written as lines, where the leading spaces give the depth, and plugs
// a rules object into the fixture's kind. After the comparison it reads node states, commands or
// report lines. Rules that look beyond the captions need records attached to the nodes before the
// comparison runs.
QString Marks(TUpgradeTree* tree) { return TCompareTestKind::States(*tree); }

TEST(KindRules, TableLengthMayBeShorterInTheAdministratorsSpecialComparison)
{
    // The installed length is 30 throughout. A new length of 20 passes as equal only with both
    // settings on; 40 differs even then, and with either setting off 20 differs too.
    struct {
        int newLength;
        bool supervisor, specProps;
        bool differs;
    } cases[] = {{20, true, true, false}, {40, true, true, true}, {20, false, true, true}, {20, true, false, true}};
    for (const auto& c : cases) {
        TWorkbenchFixture f(Tbl);
        f.Kind.Rules = &TableMaster();
        f.Settings().IsSupervisor = c.supervisor;
        f.Settings().IsSpecProps = c.specProps;
        f.Load({"T", " Поля", "  F", "   Длина=" + QString::number(c.newLength)}, {"T", " Поля", "  F", "   Длина=30"});
        // The same lengths go into the tree text and into the records on the field nodes, so both
        // have to be changed together. Only the addresses are passed, so the records must stay
        // alive until the comparison is done.
        TTblField nf, cf;
        nf.Length = c.newLength;
        cf.Length = 30;
        f.New("T/Поля/F")->SetData(&nf);
        f.Cur("T/Поля/F")->SetData(&cf);
        f.Compare();
        EXPECT_EQ(f.New("T/Поля/F/Длина")->State() == nsDiff, c.differs)
            << c.newLength << " " << c.supervisor << c.specProps;
    }
}

TEST(KindRules, TableNameWithoutDboPrefixIsEqualWhenAsked)
{
    // Matched tables always share their alias: the names are what differ.
    struct {
        // With the setting on, dbo.ORDERS equals ORDERS, but only the prefix is forgiven: ORDERS
        // against orders still differs by letter case.
        const char *newName, *curName;
        bool noTypeBd, differs;
    } cases[] = {{"dbo.ORDERS", "ORDERS", true, false},
                 {"ORDERS", "orders", true, true},
                 {"CLIENTS", "ORDERS", true, true},
                 {"dbo.ORDERS", "ORDERS", false, true}};
    for (const auto& c : cases) {
        TWorkbenchFixture f(Tbl);
        f.Kind.Rules = &TableMaster();
        f.Settings().CompNoTypeBD = c.noTypeBd;
        // The texts x1 and x2 never match, so an equal result can come only from the names in the
        // attached records.
        f.Load({"T", " Имя таблицы=x1"}, {"T", " Имя таблицы=x2"});
        TTblInfo nt, ct;
        nt.Alias = ct.Alias = QStringLiteral("T");
        nt.TableName = QString::fromUtf8(c.newName);
        ct.TableName = QString::fromUtf8(c.curName);
        f.New("T")->SetData(&nt);
        f.Cur("T")->SetData(&ct);
        f.Compare();
        EXPECT_EQ(f.New("T")->State() == nsDiff, c.differs) << c.newName << " " << c.curName;
    }
}

TEST(KindRules, CommandStatesFollowTheKindsCaptions)
{
    // Declared before the fixtures that point to them, so they outlive each workbench built in the
    // loop.
    TTfRules tf;
    TConfRules conf;
    TScrRules scr;
    struct {
        const char* name;
        MasterKind kind;
        TCompareServices* rules;
        QStringList newTree, curTree;
        const char* node;
        // What UpdateCommandState must enable for the node. A field length of 20 over 10, for
        // instance, allows replace, merge and raise on the group of fields but not add, as the
        // group is already installed.
        bool add, replace, merge, raise;
    } cases[] = {
        {"table-form events never merge", Tf, &tf, {"F", " События", "  E=1"}, {"F", " События", "  E=2"},
         "F/События", false, true, false, false},
        {"a table-form link travels with its column", Tf, &tf,
         {"F", " Колонки", "  C", "   Связь со справочником", "    Тип=1"},
         {"F", " Колонки", "  C", "   Связь со справочником", "    Тип=2"}, "F/Колонки/C/Связь со справочником",
         false, true, false, false},
        {"a longer table field raises", Tbl, &TableMaster(), {"T", " Поля", "  A", "   Длина=20"},
         {"T", " Поля", "  A", "   Длина=10"}, "T/Поля", false, true, true, true},
        {"printer settings of a workplace never merge", Conf, &conf,
         {"W", " Настройки для печати табл. формы", "  P=1"}, {"W", " Настройки для печати табл. формы", "  P=2"},
         "W/Настройки для печати табл. формы", false, true, false, false},
        {"a new screen form is added", Scr, &scr, {"S", " Форма", "  E=1"}, {}, "S", true, false, false, false},
        {"a screen-form group is not merged", Scr, &scr, {"S", " Форма", "  E=1"}, {"S", " Форма", "  E=2"},
         "S/Форма", false, true, false, false},
    };
    for (const auto& c : cases) {
        TWorkbenchFixture f(c.kind);
        f.Kind.Rules = c.rules;
        f.Load(c.newTree, c.curTree);
        f.Wb->CompareNodes(f.Wb->TreeOf(false), nullptr, false, false, false, nullptr, f.Wb->TreeOf(true));
        // The commands depend on the node states, so this has to follow the comparison.
        f.Wb->UpdateCommandState(f.New(QString::fromUtf8(c.node)));
        EXPECT_EQ(f.Wb->Commands.Enabled(WbCmd::Add), c.add) << c.name;
        EXPECT_EQ(f.Wb->Commands.Enabled(WbCmd::Replace), c.replace) << c.name;
        EXPECT_EQ(f.Wb->Commands.Enabled(WbCmd::Merge), c.merge) << c.name;
        EXPECT_EQ(f.Wb->Commands.Enabled(WbCmd::Raise), c.raise) << c.name;
    }
}

TEST(KindRules, ALinkWithoutALinkHidesItsOtherPropertiesInTheReport)
{
    TTfRules tf;
    TWorkbenchFixture f(Tf);
    f.Kind.Rules = &tf;
    // The form differs too, empty against CLI, but the new link type says there is no link, so
    // only the type may appear in the report. The width of B proves that later fields are still
    // reported.
    f.Load({"F", " Поля", "  A", "   Связь со справочником", "    Тип связи со справочником=Связь отсутствует",
            "    Форма=", "  B", "   Ширина=2"},
           {"F", " Поля", "  A", "   Связь со справочником", "    Тип связи со справочником=Строгий контроль",
            "    Форма=CLI", "  B", "   Ширина=3"});
    f.Compare();
    QStringList report;
    ASSERT_TRUE(f.Wb->BuildDiffReport(TDiffSender::All, report));
    EXPECT_EQ(report, (QStringList{"F", "Поля", "    A", "        Связь со справочником",
                                   "            Тип связи со справочником: Связь отсутствует <---> Строгий контроль",
                                   "    B", "        Ширина: 2 <---> 3", QString(75, QLatin1Char('-'))}));
    // Leaving the line about the form out does not stop F from counting as fully compared.
    EXPECT_TRUE(f.Wb->FullyCompared.contains(QStringLiteral("F")));
}

TEST(KindRules, ReplacingATableFormElementKeepsItsInstalledProperties)
{
    TTfRules tf;
    // The first path names a single column, the second the whole group of columns.
    for (const char* node : {"T/Колонки/C", "T/Колонки"}) {
        TWorkbenchFixture f(Tf);
        f.Kind.Rules = &tf;
        f.Load({"T", " Колонки", "  C", "   W=1", "   N=x"}, {"T", " Колонки", "  C", "   W=2"});
        f.Compare();
        f.Wb->FullyCompared << QStringLiteral("T");
        ASSERT_TRUE(f.Wb->ReplaceNode(f.New(QString::fromUtf8(node)), true, true));
        // Two slashes mean the path reaches a single element. Replacing that leaves the installed
        // column with W alone, so the count is 1; replacing the group also brings in N, so it is
        // 2.
        const bool kept = QString::fromUtf8(node).count(QLatin1Char('/')) == 2;
        EXPECT_EQ(f.Cur(QStringLiteral("T/Колонки/C"))->Count(), kept ? 1 : 2) << node;
    }
}

TEST(KindRules, WhatMayBeDeletedAndWhatMatchesByOccurrence)
{
    TTfRules tf;
    TScrRules scr;
    TWorkbenchFixture f(Tf);
    f.Kind.Rules = &tf;
    f.Load({"F"}, {"F", " Шаблоны отчетов", "  R1", "  R2", " Колонки", "  C", "   W=1"});
    f.Compare();
    EXPECT_TRUE(tf.MatchedByOccurrence(f.Cur("F/Шаблоны отчетов")));
    EXPECT_FALSE(tf.MatchedByOccurrence(f.Cur("F/Колонки")));
    // The result has three values: true and false settle the matter, while an empty optional means
    // the rules give no answer of their own.
    EXPECT_EQ(tf.DeleteAllowed(f.Cur("F/Шаблоны отчетов/R1")), std::optional<bool>(true));
    EXPECT_EQ(tf.DeleteAllowed(f.Cur("F/Колонки/C")), std::nullopt);
    // Screen forms are deleted whole only.
    EXPECT_EQ(scr.DeleteAllowed(f.Cur("F")), std::optional<bool>(true));
    // The screen-form rules are asked about nodes of the same tree: the root may go, a group below
    // it may not.
    EXPECT_EQ(scr.DeleteAllowed(f.Cur("F/Колонки")), std::optional<bool>(false));
}

TEST(KindRules, PrintFormDocumentNamesIgnoreCase)
{
    TPrnRules prn;
    TWorkbenchFixture f(Prn);
    f.Kind.Rules = &prn;
    // The path differs on purpose, so the marks show both outcomes side by side.
    f.Load({"P", " Имя документа=Act.DOC", " Путь=a"}, {"P", " Имя документа=act.doc", " Путь=b"});
    f.Compare();
    // A star marks a differing node and a dot an equal one. P carries a star only because of its
    // path, as Act.DOC and act.doc count as the same name.
    EXPECT_EQ(Marks(f.Wb->TreeOf(false)), QStringLiteral("*P\n .Имя документа\n *Путь"));
}

}  // namespace
