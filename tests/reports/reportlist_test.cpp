// The report list of a table form: which templates are offered and
// assigned, moving lines, procedures and the list text given back.
#include "reports/ReportList.h"
#include "reports/ReportMan.h"

#include <gtest/gtest.h>

namespace {

struct Catalogue {
    TRepCollect items;
    void Add(const QString& alias, const QString& name, int source, int kind, const QString& table,
             const QString& form = QString())
    {
        TXRItemPtr item = items.AddNew(kind, QString());
        item->Alias = alias;
        item->Description = name;
        item->SourceKind = static_cast<uint8_t>(source);
        item->SourceTable = table;
        item->TableForm = form;
    }
};

// Procedures known: "GRP.CALC" and "SUM" of the default group.
bool Procedures(const QString& fullAlias, QString* canonical, QString* description)
{
    if (fullAlias.compare("GRP.CALC", Qt::CaseInsensitive) == 0) {
        *canonical = "GRP.CALC";
        *description = "Расчёт";
        return true;
    }
    if (fullAlias.compare("SUM", Qt::CaseInsensitive) == 0) {
        *canonical = "SUM";
        *description = "Итог";
        return true;
    }
    return false;
}

QStringList Captions(const std::vector<TReportListLine>& lines)
{
    QStringList out;
    for (const auto& l : lines)
        out << l.Caption;
    return out;
}

} // namespace

class ReportListTest : public ::testing::Test {
protected:
    ReportListTest()
    {
        cat.Add("R_GOODS", "Товары", 0, 1, "goods");
        cat.Add("R_QUERY", "Запрос", 1, 1, "");
        cat.Add("R_OTHER", "Чужая", 0, 1, "OTHER");
        cat.Add("R_PROG", "Программа", 2, 1, "GOODS");
        cat.Add("R_ENGINE", "Движок", 2, 3, "");
        cat.Add("R_FORM", "По форме", 0, 1, "OTHER", "tf_goods");
        cat.Add("R_FORM2", "Другая форма", 0, 1, "GOODS", "TF_ELSE");
        cat.Add("A_FIRST", "Я", 1, 1, "");
    }
    Catalogue cat;
    TReportListModel m;
};

TEST_F(ReportListTest, OffersTemplatesByKindSourceAndFilter)
{
    m.Fill("", "GOODS", "TF_GOODS", cat.items, Procedures);
    // Sorted by alias; programs' templates never; filters ignore case; the
    // form's alias decides over the table.
    EXPECT_EQ(Captions(m.Available), QStringList({"A_FIRST", "R_ENGINE", "R_FORM", "R_GOODS", "R_QUERY"}));
    ASSERT_EQ(m.Assigned.size(), 1u);
    EXPECT_EQ(m.Assigned[0].Kind, 0);
    EXPECT_EQ(m.ListText(), "");
    m.SortAvailable(1);
    EXPECT_EQ(m.Available.front().Name, "Движок");
}

TEST_F(ReportListTest, AssignedEntriesKeptOrDropped)
{
    m.Fill("R_OTHER;@grp.calc;UNKNOWN;@NOPROC;r_prog;@sum;R_GOODS", "GOODS", "", cat.items, Procedures);
    // Another table's assigned template stays; unknown and program-fed ones go.
    EXPECT_EQ(Captions(m.Assigned), QStringList({"R_OTHER", "GRP.CALC", "SUM", "R_GOODS", ""}));
    EXPECT_EQ(m.Assigned[1].Kind, 2);
    EXPECT_EQ(m.Assigned[1].Name, "Расчёт");
    EXPECT_FALSE(Captions(m.Available).contains("R_GOODS"));
    EXPECT_EQ(m.ListText(), "R_OTHER;@GRP.CALC;@SUM;R_GOODS");
}

TEST_F(ReportListTest, AddDeleteMoveAndProcedures)
{
    m.Fill("R_GOODS", "GOODS", "", cat.items, Procedures);
    // Added before the placeholder: at the end.
    const int placeholder = static_cast<int>(m.Assigned.size()) - 1;
    m.Add({1, 0}, placeholder);
    EXPECT_EQ(Captions(m.Assigned), QStringList({"R_GOODS", "A_FIRST", "R_ENGINE", ""}));
    EXPECT_FALSE(Captions(m.Available).contains("A_FIRST"));
    // No focus: at the top.
    m.Add({0}, -1);
    EXPECT_EQ(m.Assigned[0].Caption, "R_FORM2");

    EXPECT_EQ(m.AddProcedure("GRP.CALC", "Расчёт", 1), "");
    EXPECT_EQ(m.AddProcedure("grp.calc", "Расчёт", 0),
              "Процедура с псевдонимом grp.calc уже есть в списке");
    EXPECT_EQ(m.ListText(), "R_FORM2;@GRP.CALC;R_GOODS;A_FIRST;R_ENGINE");

    // Moves: the last real line cannot go down, the placeholder never moves.
    const int last = static_cast<int>(m.Assigned.size()) - 2;
    EXPECT_EQ(m.MoveDown(last), -1);
    EXPECT_EQ(m.MoveUp(last + 1), -1);
    EXPECT_EQ(m.MoveUp(0), -1);
    EXPECT_EQ(m.MoveUp(last), last - 1);
    EXPECT_EQ(m.MoveDown(0), 1);
    EXPECT_EQ(m.ListText(), "@GRP.CALC;R_FORM2;R_GOODS;R_ENGINE;A_FIRST");

    // Deleting: templates return, procedures are dropped, the placeholder stays.
    m.Delete({0, 1, static_cast<int>(m.Assigned.size()) - 1});
    EXPECT_EQ(m.ListText(), "R_GOODS;R_ENGINE;A_FIRST");
    EXPECT_TRUE(Captions(m.Available).contains("R_FORM2"));
    EXPECT_FALSE(Captions(m.Available).contains("GRP.CALC"));
    EXPECT_EQ(m.Assigned.back().Kind, 0);
}
