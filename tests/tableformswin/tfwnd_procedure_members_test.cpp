// A procedure over the data set of a table-form window: a column hidden and
// moved in the window's grid, rows marked, the rows filtered by a filter
// text, and what the window shows then.
#include "../tableforms/TfOpenFixture.h"
#include "../Screenshots.h"

#include "common/ConfigAccess.h"
#include "controls/XDBGrid.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPPrg.h"
#include "procedures/BPStringList.h"
#include "procedures/BPUsedObject.h"
#include "tableforms/InsList.h"
#include "tableformswin/TfWndForm.h"

#include <QScopeGuard>

#include <cstdio>
#include <cstdlib>

namespace {

class TNoParams : public IConfigParams {
public:
    bool GetInteger(const QString&, int& value) override
    {
        value = 0;
        return true;
    }
    bool GetString(const QString&, QString& value) override
    {
        value.clear();
        return false;
    }
};

class TfWndProcedureMembers : public TfOpenFixture {
protected:
    TfWndProcedureMembers() { RegisterTfWindows(); }
    ~TfWndProcedureMembers() override
    {
        delete window;
        ReleaseTfWindows();
    }

    // The form's window, shown.
    void OpenShown(const TTfItemPtr& item)
    {
        ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join("\n").toStdString();
        window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
        ASSERT_NE(window, nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(640, 260);
        window->show();
    }

    TTfWndForm* window = nullptr;
    TNoParams noParams;
    TServiceScope<IConfigParams> paramsScope{&noParams};
};

TEST_F(TfWndProcedureMembers, AProcedureHidesAColumnMovesOneAndMarksRows)
{
    // The form's own marking button gives the window its marked rows.
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) {
        TTfToolItem* marking = info.ToolBar.Add();
        marking->ButtonId = QStringLiteral("INSBUTTON");
        marking->Hint = QStringLiteral("Отметить");
    });
    ASSERT_NO_FATAL_FAILURE(OpenShown(item));
    TXDBGrid* grid = window->Grid();
    const int columnsBefore = grid->Columns().Count();

    PBPObject object(new BP_DataSet);
    static_cast<BP_DataSet*>(object.Get())->SetDataSet(window->DataSet());
    BPPrg program(QStringLiteral("T.ColumnVisible \"GRP\", 0\n"
                                 "T.ColumnPos 2, 1\n"
                                 "T.InsAll\n"
                                 "T.goFirst\n"
                                 "T.InsCurrent"),
                  nullptr, true, nullptr);
    program.Name = QStringLiteral("T");
    SetVariable(&program, QStringLiteral("T"), xVar(object));
    EXPECT_EQ(program.RunProgram(), 0) << boxes.join("\n").toStdString();

    EXPECT_EQ(grid->Columns().Count(), columnsBefore - 1) << "GRP is hidden";
    EXPECT_EQ(grid->Columns().Items(0)->FieldName(), QStringLiteral("NAME")) << "the second column came first";
    ASSERT_NE(window->MarkedRowList(), nullptr);
    EXPECT_EQ(window->MarkedRowList()->Count(), 2) << "all three marked, then the first unmarked";
    SaveScreenshot(window, QStringLiteral("130_procedure_hides_column_marks_rows"));
}

// "UsedObject.Filter": read, written (filtering switched on), the grid
// showing the rows it lets through; a text the data set cannot apply is told
// in the procedure's words and changes nothing.
TEST_F(TfWndProcedureMembers, AProcedureFiltersTheWindowsRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenShown(Form("F1", "GOODS")));
    RegisterUsedObjectMaker();
    const auto release = qScopeGuard([] { ReleaseUsedObjectMaker(); });
    TXTable* table = window->DataSet();
    ASSERT_FALSE(table->Filtered());
    const auto run = [&](const char* text, QStringList* out = nullptr) {
        PBPObject list(new BP_StringList);
        BPPrg program(QString::fromUtf8(text), static_cast<TDataSet*>(table), true, nullptr);
        SetVariable(&program, QStringLiteral("L"), xVar(list));
        const int result = program.RunProgram();
        if (out)
            *out = static_cast<BP_StringList*>(list.Get())->Lines;
        return result;
    };

    QStringList seen;
    EXPECT_EQ(run("L.Add UsedObject.Filter\n"
                  "UsedObject.Filter = \"GRP = 2 AND NAME <> 'Болт'\"\n"
                  "L.Add UsedObject.Filter\n"
                  "L.Add UsedObject.CountWithFilter",
                  &seen),
              0)
        << boxes.join("\n").toStdString();
    EXPECT_EQ(seen, QStringList({"", "GRP = 2 AND NAME <> 'Болт'", "2"}));
    EXPECT_TRUE(table->ClientFiltering) << "switched on through the data set's client filter";
    TXDBGrid* grid = window->Grid();
    ASSERT_EQ(grid->Model()->rowCount(), 2);
    int name = 0;
    while (name < grid->Columns().Count() && grid->Columns().Items(name)->FieldName() != "NAME")
        ++name;
    EXPECT_EQ(grid->Model()->CellText(0, name), "Гайка");
    EXPECT_EQ(grid->Model()->CellText(1, name), "Шайба");
    SaveScreenshot(window, QStringLiteral("131_procedure_filters_rows"));

    // A constant that is no number, and a condition the server refuses (a
    // text longer than its statements take), are refused before the grid
    // shows a row the server never agrees with.
    const QString longText(70000, u'x');
    const struct {
        QString text;
        QString told;
    } refused[] = {
        {"GRUPPA = 2", "Поле 'GRUPPA' не найдено"},
        {"ID = 1 OR -- = NULL", "Выражение фильтра: '--' не является числом"},
        {"ID = 1 OR GRP = 2 --", "Выражение фильтра: '--' не является числом"},
        {"NAME <> '" + longText + "'", "Сервер не принял выражение фильтра:\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        boxes.clear();
        EXPECT_EQ(run(("UsedObject.Filter = \"" + c.text + "\"").toUtf8().constData()), 1);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].startsWith(QCoreApplication::applicationName() + "|Ошибка в строке 1:\n" + c.told))
            << boxes[0].left(300).toStdString();
        EXPECT_EQ(table->FilterText(), "GRP = 2 AND NAME <> 'Болт'");
        EXPECT_TRUE(table->Filtered());
        EXPECT_EQ(grid->Model()->rowCount(), 2) << "the rows as they were";
    }

    EXPECT_EQ(run("UsedObject.Filter = \"\"\nL.Add UsedObject.CountWithFilter", &seen), 0);
    EXPECT_EQ(seen, QStringList{"3"}) << "an empty text lets every row through";
    EXPECT_EQ(grid->Model()->rowCount(), 3);
}

// An OR list of marked records far longer than the engine parses (its parse
// would end the process) filters the rows all the same: in a child, so that
// a fault ends only the child.
TEST_F(TfWndProcedureMembers, ALongOrListOfRecordsNeverEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_NO_FATAL_FAILURE(OpenShown(Form("F1", "GOODS")));
    RegisterUsedObjectMaker();
    const auto release = qScopeGuard([] { ReleaseUsedObjectMaker(); });
    TXTable* table = window->DataSet();
    // The grid's rows and the server's count at each length, or the
    // failure, on the child's error output.
    const auto filterBy = [&](std::initializer_list<int> lengths) {
        bool agree = true;
        for (const int terms : lengths) {
            QStringList ids;
            for (int i = 0; i < terms; ++i)
                ids << QStringLiteral("ID = %1").arg(i % 3 == 0 ? 15 : 1000 + i);
            const QString text = ids.join(QStringLiteral(" OR "));
            BPPrg program(QStringLiteral("UsedObject.Filter = \"") + text + u'"', static_cast<TDataSet*>(table), true,
                          nullptr);
            if (program.RunProgram() != 0) {
                std::fprintf(stderr, "refused: %s\n", qPrintable(boxes.join(u'\n').left(300)));
                std::_Exit(2);
            }
            const int rows = window->Grid()->Model()->rowCount();
            // Sent to the server, the condition counts what the grid shows.
            const QString condition = table->FilterTextCondition(text, QString());
            int counted = rows;
            if (!condition.isEmpty()) {
                TQuery count;
                count.DatabaseName = table->DatabaseName;
                count.SetSQL("select count(*) from GOODS where " + condition);
                count.Open();
                counted = count.Fields(0)->AsInteger();
            }
            std::fprintf(stderr, "%d: rows %d, counted %d\n", terms, rows, counted);
            agree = agree && rows == 1 && counted == 1 && table->FilterText() == text && table->Filtered();
        }
        std::_Exit(agree ? 0 : 1);
    };
    EXPECT_EXIT(filterBy({25000, 60000}), ::testing::ExitedWithCode(0),
                "25000: rows 1, counted 1\n60000: rows 1, counted 1");
}

}  // namespace
