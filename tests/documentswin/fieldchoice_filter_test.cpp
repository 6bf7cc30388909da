// The filter dialog's "···" beside a value: a money field's value comes
// from the calculator into the condition, the record left alone.
#include "../Screenshots.h"
#include "../filters/AnsweredCondDialogs.h"
#include "../tables/XTableWriteFixture.h"

#include "commonwin/ModalRun.h"
#include "common/ConfigAccess.h"
#include "documents/QueryLookup.h"
#include "documentswin/FieldChoiceWindows.h"
#include "tableswin/CondForms.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Follows a value from the calculator into a filter condition. The fixture opens a table whose
// single condition is on the money field QTY and registers the windows involved. Two modal dialogs
// are nested: a timer reaches the filter form inside its own loop, and its choice button opens the
// calculator, which the presenter answers. The test ends by cancelling the filter and checking the
// table's state.
class FieldChoiceInFilter : public xwrite::TWriteFixture {
protected:
    FieldChoiceInFilter()
    {
        RegisterDatFilePath("CONFIG.DAT", dir.path() + "/");
        RegisterCondDialogWindows();
        RegisterQueryLookupServices();
        RegisterFieldChoiceWindows();
        // The subtype makes QTY a money field and is set before the table is opened.
        Info.FindField("QTY")->SubType = 14;
        OpenW(t);
        t.SettingsSection = "TFORMS\\W\\";
        TCondItem* item = t.InitialGroup.Add();
        item->FieldNames = "QTY";
        item->Caption = "Сумма";
        t.FilterGroup.Assign(t.InitialGroup);
        owner.resize(400, 300);
        owner.show();
        owner.activateWindow();
    }
    ~FieldChoiceInFilter() override
    {
        // Released in the reverse order of registration.
        ReleaseFieldChoiceWindows();
        ReleaseQueryLookupServices();
        ReleaseCondDialogWindows();
        ClearDatFilePaths();
    }
    QTemporaryDir dir;
    TFilterCallbackParams params;
    TServiceScope<IConfigParams> paramsScope{&params};
    TXTable t;
    QWidget owner;
};

TEST_F(FieldChoiceInFilter, TheChoiceButtonFillsTheConditionsValue)
{
    bool calculated = false;
    // Only the calculator is answered; a different dialog is refused, so calculated stays false.
    TModalPresenterScope presenter([&](QDialog& dialog) {
        auto* calculator = qobject_cast<TCalculatorForm*>(&dialog);
        if (!calculator)
            return int(QDialog::Rejected);
        calculated = true;
        for (const char* key : {"2", "0", "+", "5", "="})
            calculator->Press(QString::fromLatin1(key));
        calculator->OKBtn->click();
        return calculator->result();
    });
    bool seen = false;
    // Queued first because EditFilter does not return until its dialog closes.
    QTimer::singleShot(0, [&] {
        auto* f = qobject_cast<TCondFilterForm*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only the lambda; seen then stays false.
        ASSERT_NE(f, nullptr);
        seen = true;
        f->CondList->setCurrentRow(0);
        f->Radios[coEqual]->click();
        EXPECT_TRUE(f->bAll->isVisible()) << "a money field offers its choice";
        SaveScreenshot(f, "filter-dialog-choice-button");
        // The click returns after the calculator has closed, so its result, 20 + 5 = 25, can be
        // looked for at once.
        f->bAll->click();
        EXPECT_TRUE(calculated);
        QList<QLineEdit*> edits = f->ScrollBox1->widget()->findChildren<QLineEdit*>();
        bool filled = false;
        for (QLineEdit* edit : edits)
            filled = filled || edit->text() == QLatin1String("25");
        EXPECT_TRUE(filled);
        // Without this the modal loop would never end.
        f->CancelBtn->click();
    });
    t.EditFilter(true);
    EXPECT_TRUE(seen);
    EXPECT_EQ(t.State(), dsBrowse) << "the condition's choice leaves the record alone";
}

}  // namespace
