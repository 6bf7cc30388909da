// The windows of the structure check as the user sees them: the question
// about a leftover temporary table and the structure-error window of a
// table opened on Firebird whose description has changed.
#include "../tables/StructureFixture.h"
#include "Screenshots.h"

#include "admin/UserReg.h"
#include "commonwin/CommonWindows.h"
#include "commonwin/ModalRun.h"
#include "controls/SmallPickers.h"
#include "database/CallRestrCond.h"
#include "database/ServerError.h"
#include "database/ServerErrorView.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// The base fixture is built first, so the windows registered here replace what it set up. The
// destructor body runs before the base destructor and withdraws them in the reverse order.
class StructureWindows : public TStructureFixture {
protected:
    StructureWindows()
    {
        // The windows take the boxes over from the fixture's recorder.
        RegisterCommonWindows();
        RegisterSmallPickers();
    }
    ~StructureWindows() override
    {
        ReleaseSmallPickers();
        ReleaseCommonWindows();
    }
};

}  // namespace

TEST_F(StructureWindows, TheLeftoverQuestionShowsBothCounts)
{
    MakeOldTable();
    // A leftover table with one record beside the three in GOODS: the different counts show that
    // the question puts each number with its own table.
    Db.Exec("CREATE TABLE GOODS__ (ID INT, NAME VARCHAR(10))");
    Db.Exec("INSERT INTO GOODS__ VALUES (1, 'старое')");
    TInterbaseStoredObject object(&Old, false);
    object.SetInitModes(0x422);
    QString text;
    QString title;
    // Queued beforehand because CheckTempTable does not return until the box is answered; the
    // timer fires in the box's event loop and finds it as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        SaveScreenshot(box, QStringLiteral("RestructureLeftoverQuestion"));
        // The button is found by its Russian caption, and pressing it must come back to the caller
        // as IDNO.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Нет"))
                button->click();
    });
    EXPECT_EQ(object.CheckTempTable(nullptr), IDNO);
    EXPECT_EQ(title, QStringLiteral("Реструктуризация"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Для изменения структуры таблицы GOODS (3 записей)\nнеобходима "
                                               "временная таблица с именем GOODS__ (1 записей)")))
        << text.toStdString();
}

TEST_F(StructureWindows, AChangedDescriptionShowsTheStructureErrorWindowAtOpening)
{
    MakeOldTable();
    // This parameter and the logon flag are set before Open, because the window appears during
    // that call; the restructure button stays disabled without the flag.
    services.Params[QStringLiteral("kfg_AutoStruct")] = 1;
    SetUserRegApplied(true);
    QStringList lines;
    bool buttonEnabled = false;
    // Called in place of running the dialog. It collects the lines and the button state while the
    // form exists, then cancels, so the table keeps its old structure and Open has to fail.
    TModalPresenterScope modal([&](QDialog& dialog) {
        auto& form = dynamic_cast<TTblStruErrForm&>(dialog);
        form.show();
        QApplication::processEvents();
        for (int i = 0; i < form.DetailList->count(); ++i)
            lines << form.DetailList->item(i)->text();
        buttonEnabled = form.RestructBtn->isEnabled();
        SaveScreenshot(&form, QStringLiteral("TblStruErrForm_opening"));
        form.CancelBtn->click();
        return form.result();
    });
    TXTable table;
    table.SetTblInfo(&New);
    QString error;
    // The handler sees the error before it reaches the caller. It keeps the text for the check
    // below, and with this answer Open still throws.
    table.OnOpenServerError = [&error](TXTable*, const std::exception& e, int& answer) {
        error = QString::fromUtf8(e.what());
        answer = esAnswerNone;
    };
    EXPECT_THROW(table.Open(), EServerError);
    // Put back right after the opening, since the flag outlives this test.
    SetUserRegApplied(false);
    EXPECT_TRUE(buttonEnabled);
    EXPECT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_EQ(error, QStringLiteral("Невозможно открыть таблицу 'GOODS'"));
}
