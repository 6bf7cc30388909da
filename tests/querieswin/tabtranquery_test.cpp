// Translator functions over stored queries on a real embedded Firebird, with
// "QUERTRAN.DAT" made in the test and the parameter dialog on screen
// (offscreen): once and summed, an empty result, the three uses of a value
// text, "*" arguments, the dialog for the values still missing and its
// Cancel.
#include "Screenshots.h"
#include "evaluator/TabTranFixture.h"

#include "commonwin/ModalRun.h"
#include "evaluator/TabTranQuery.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/TabTranQueryLender.h"
#include "querieswin/AskParams.h"
#include "querieswin/QueryWindowServices.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Evaluates translator functions whose values come from stored queries. The constructor registers
// the windows and the query lender and writes Q_ONE and Q_SUM to the query file; a test adds
// functions with AddFunction, evaluates calls with Run and compares most sums with Sum, which asks
// the same table directly.
class TabTranQuery_ : public TabTranFixture {
protected:
    TabTranQuery_()
    {
        RegisterQueryWindows();
        RegisterTabTranQueries();
        folder.QueryDatFolder = dir.path();
        TConfigBase base;
        EXPECT_TRUE(base.Create(dir.filePath("QUERTRAN.DAT"), 512));
        base.SetVersion(86, "QR");
        Describe(base, "Q_ONE", "SELECT SUMMA FROM G_X WHERE ID = :ID", {{"ID", 4}});
        // MINSUM is added before PFX, and the dialog test relies on that: row 0 is the sum, row 1
        // the prefix.
        Describe(base, "Q_SUM", "SELECT KOD, SUMMA FROM G_X WHERE SUMMA >= :MINSUM AND KOD STARTING WITH :PFX",
                 {{"MINSUM", 0}, {"PFX", 1}});
        base.Close();
    }
    ~TabTranQuery_() override
    {
        // Released in the reverse order of registration, so the windows are still there while the
        // queries are let go.
        ReleaseTabTranQueries();
        ReleaseQueryWindows();
    }
    void Describe(TConfigBase& base, const QString& alias, const QString& sql,
                  const std::vector<std::pair<QString, int>>& params)
    {
        // Saves one query into the base, which must be open; the parameters keep the order of the
        // list given.
        TQueryInfo info;
        info.Alias = alias;
        info.DbAlias = Db.Alias;
        info.SQL = sql;
        for (const auto& [name, type] : params) {
            TQueryParam* p = info.Params.Add();
            p->Name = name;
            p->Type = int8_t(type);
        }
        info.SaveToBase(base);
    }
    QString Sum(const QString& where) const
    {
        // SUM over no rows is NULL and is turned into 0, which is also what a summing function
        // gives when nothing matches. Fifteen significant digits in the 'g' form write a whole sum
        // without a decimal part, as "60".
        const QVariant v = Db.Scalar("SELECT SUM(SUMMA) FROM G_X WHERE " + where);
        return QString::number(v.isNull() ? 0.0 : v.toDouble(), 'g', 15);
    }

    QTemporaryDir dir;
    TQueryDatFolder folder;
    TServiceScope<TQueryDatFolder> folderScope{&folder};
};

using TRow = std::map<QString, QString>;

}  // namespace

// Adds four functions, two that work and two that must fail on the type of their result, then runs
// all calls from one table of cases.
TEST_F(TabTranQuery_, OnceAndSummedOverTheQuerysRows)
{
    // A name the stored query does not know takes the first place of the
    // value uses and is left out.
    AddFunction({{"LATNAME", "QONE"}, {"RETTYPE", "N"}, {"FORMULA", "SUMMA * 2"}, {"ARG1TYPE", "N"},
                 {"SQL_NAME", "Q_ONE"}, {"SQL_PRM_NAME1", "NOPE"}, {"SQL_PRM_VALUE1", "not a number"},
                 {"SQL_PRM_NAME3", "ID"}, {"SQL_PRM_VALUE3", "@1"}, {"SQL_PRM_ISVAL", "13"}});
    // MINSUM is the literal 10 and PFX comes from the second argument; both go into the query. The
    // SBORJFPK conditions then narrow its rows: the first compares KOD with the first argument,
    // the third keeps sums under 25, though no second one is given. ARG1ALL lets the first
    // argument be "*", which drops the comparison with KOD.
    AddFunction({{"LATNAME", "QSUM"}, {"RETTYPE", "N"}, {"FORMULA", "Q_SUM.SUMMA"}, {"ARG1TYPE", "C"},
                 {"ARG1ALL", "1"}, {"ARG2TYPE", "C"}, {"SQL_NAME", "Q_SUM"}, {"SQL_DOSUM", "1"},
                 {"SQL_PRM_NAME1", "MINSUM"}, {"SQL_PRM_VALUE1", "10"}, {"SQL_PRM_NAME2", "PFX"},
                 {"SQL_PRM_VALUE2", "@2"}, {"SQL_PRM_ISVAL", "1"}, {"SBORJFPK1", "KOD = @1"},
                 {"SBORJFPK3", "SUMMA < 25"}, {"SBORJFPK6", "NOSUCH"}});
    // Declared as text while its formula yields a number, so the value is found but refused for
    // its type.
    AddFunction({{"LATNAME", "QTEXT"}, {"RETTYPE", "C"}, {"FORMULA", "SUMMA"}, {"SQL_NAME", "Q_ONE"},
                 {"SQL_PRM_NAME1", "ID"}, {"SQL_PRM_VALUE1", "1"}, {"SQL_PRM_ISVAL", "1"}});
    // Sums KOD, a text column, which has to end in an error and not in 0. With no SQL_PRM_ISVAL
    // given, the quoted "A" is taken as an expression and its value becomes the prefix.
    AddFunction({{"LATNAME", "QKOD"}, {"RETTYPE", "N"}, {"FORMULA", "KOD"}, {"SQL_NAME", "Q_SUM"},
                 {"SQL_DOSUM", "1"}, {"SQL_PRM_NAME1", "MINSUM"}, {"SQL_PRM_VALUE1", "0"},
                 {"SQL_PRM_NAME2", "PFX"}, {"SQL_PRM_VALUE2", "\"A\""}, {"SBORJFPK1", "1 = 1"}});
    struct TCase {
        const char* Call;
        QString Expected;
    };
    // QONE(3) gives 60 because the formula doubles the SUMMA of 30 found for ID 3. The expected
    // sums repeat the query's own conditions and the function's conditions in one WHERE; for "ZZ"
    // no row passes and the sum is 0.
    const TCase cases[] = {
        {"QONE(3)", "60"},
        {"QONE(99)", "0"},  // no row: the fields read empty
        {"QSUM(\"A1\", \"A\")", Sum("SUMMA >= 10 AND KOD STARTING WITH 'A' AND KOD = 'A1' AND SUMMA < 25")},
        {"QSUM(\"ZZ\", \"A\")", "0"},
        {"QSUM(*, \"A\")", Sum("SUMMA >= 10 AND KOD STARTING WITH 'A' AND SUMMA < 25")},
        {"QTEXT", "error -1: Неверный тип выражения после вычисления по результатам SQL-запроса"},
        {"QKOD", "error -1: SQL-запрос выдал не число"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Run(QString::fromUtf8(c.Call)), c.Expected) << c.Call;
}

TEST_F(TabTranQuery_, TheDialogAsksForTheValuesStillMissing)
{
    // In SQL_PRM_ISVAL each character belongs to the parameter at the same place: "1" takes the
    // text of MINSUM as its value, "2" leaves PFX to the dialog, so its own text is not used.
    AddFunction({{"LATNAME", "QASK"}, {"RETTYPE", "N"}, {"FORMULA", "SUMMA"}, {"SQL_NAME", "Q_SUM"},
                 {"DESCR", "Сумма по префиксу"}, {"SQL_DOSUM", "1"}, {"SBORJFPK1", "SUMMA > 0"},
                 {"SQL_PRM_NAME1", "MINSUM"}, {"SQL_PRM_VALUE1", "10"}, {"SQL_PRM_NAME2", "PFX"},
                 {"SQL_PRM_VALUE2", "\"unused\""}, {"SQL_PRM_ISVAL", "12"}});
    QString caption;
    QString proposed;
    // Lets one presenter play both parts: the first evaluation is confirmed, the second is
    // cancelled.
    bool cancel = false;
    int shown = 0;
    TModalPresenterScope scope([&](QDialog& d) {
        auto& dlg = dynamic_cast<TfmAskParamsDlg&>(d);
        ++shown;
        dlg.show();
        QApplication::processEvents();
        caption = dlg.windowTitle();
        proposed = dlg.sgParams->item(0, 1)->text();
        if (cancel) {
            dlg.btnCancel->click();
        } else {
            // Only row 1 is filled in; row 0 keeps the proposed 10.
            dlg.sgParams->item(1, 1)->setText("A1");
            SaveScreenshot(&dlg, "tabtran_query_params");
            dlg.btnOK->click();
        }
        return dlg.result();
    });
    // The condition SUMMA > 0 is absent from the expected sum because SUMMA >= 10 already implies
    // it.
    EXPECT_EQ(Run("QASK"), Sum("SUMMA >= 10 AND KOD STARTING WITH 'A1'"));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, "Параметры запроса для функции 'Сумма по префиксу'");
    EXPECT_EQ(proposed, "10") << "the literal given is proposed";
    cancel = true;
    EXPECT_EQ(Run("QASK"), "error -1: Пользователь отказался от заполнения параметров запроса");
    // The second evaluation asks again, so the values entered the first time are not kept for it.
    EXPECT_EQ(shown, 2);
}
