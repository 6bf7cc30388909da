/*
 * Exercises the dialogs that ask for print form parameters, define them and show their earlier
 * values, using one list of three parameters and a history store. FillRows builds a row for each
 * parameter that is to be asked, taking its value from the history if there is one, so it has to
 * run before a row is touched. Closing with mrOk carries entered rows back to the list and adds
 * the row values to the history, while mrCancel does neither. Message boxes are recorded and
 * answered automatically, so a test can check their texts without waiting for a user.
 */
#include "PrintFormsTestUtil.h"
#include "Screenshots.h"
#include "printforms/AnyParams.h"
#include "printforms/FAskAnyParams.h"
#include "printforms/FCreateAnyParams.h"
#include "printforms/FQPrmHist.h"
#include "common/MessageBox.h"
#include "commonwin/WindowPlacement.h"
#include "controls/GetButton.h"
#include "controls/GetEdit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <optional>

namespace {

class ParamDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The presenter is created here and declared last, so it goes away before the list of
        // texts its handler writes to.
        presenter.emplace([this](const TMessageBoxRequest& r) {
            boxes << r.text;
            // The low four bits of the flags hold the button set. Yes/No questions get Yes, so
            // confirmations go through; everything else gets OK.
            return (r.flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
        });
        AddAnyParam(list, QStringLiteral("SUM"))->SetValueText(QStringLiteral("10"), vtNumber);
        list.GetItem(0)->SetDescription(QStringLiteral("Сумма"));
        TAnyParam* preset = AddAnyParam(list, QStringLiteral("PRESET"));
        preset->SetValueText(QStringLiteral("задано"), vtText);
        preset->SetDescription(QStringLiteral("Задано процедурой"));
        // This parameter sits between the two that are asked, so row numbers and parameter indexes
        // differ from here on: row 1 belongs to parameter 2.
        preset->SetAsk(false);
        AddAnyParam(list, QStringLiteral("DAY"))->SetValueText(QStringLiteral("01.02.2024"), vtDate);
        list.GetItem(2)->SetDescription(QStringLiteral("Дата документа"));
    }

    // Loads through a fresh TParamHistory, so it shows what was really stored and not what a
    // dialog still holds. The key is the owner's title with the parameter's description, such as
    // "Сумма", not its name SUM.
    QStringList StoredHistory(const QString& owner, const QString& param)
    {
        TParamHistory h;
        h.LoadHistory(phPrintForm, owner, param);
        QStringList v;
        for (const THistoryLine& l : h.Lines)
            v << l.Value;
        return v;
    }

    THistoryStore store;
    TStringParams list;
    QStringList boxes;
    std::optional<TMessageBoxPresenterScope> presenter;
};

} // namespace

TEST_F(ParamDialogs, AskRowsCaptionsAndCancel)
{
    const struct {
        const char* Title;
        const char* Caption;
    } cases[] = {{"", "Заполнение параметров"},
                 {"Счёт", "Запрос параметров: Счёт"},
                 {"Счёт-фактура на оплату по договору поставки",
                  "Запрос параметров: Счёт-фактура на оплату по договору поставки"}};
    for (const auto& c : cases) {
        TFAskAnyParams dialog(list, QString::fromUtf8(c.Title));
        dialog.FillRows();
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.Caption));
        // The title is read whole.
        EXPECT_GE(dialog.width(), TitleWidthOnScreen(&dialog));
        // The preset parameter has no row.
        ASSERT_EQ(dialog.RowCount(), 2);
        EXPECT_EQ(dialog.Row(0)->Label->text(), QStringLiteral("Сумма"));
        EXPECT_EQ(dialog.Row(1)->ParamIndex, 2);
        EXPECT_EQ(dialog.Row(0)->Edit->toolTip(), QStringLiteral("SUM: Числовой"));
        dialog.Row(0)->Edit->SetValue(TMValue(99.0));
        // A value set from code doesn't count as typed, so the test marks the row itself. With the
        // mark set, only mrCancel can be what keeps 99 out of the list and the history.
        dialog.Row(0)->Entered = true;
        dialog.done(mrCancel);
    }
    EXPECT_DOUBLE_EQ(list.GetItem(0)->GetValue().AsFloat(), 10.0);
    EXPECT_EQ(StoredHistory(QStringLiteral("Счёт"), QStringLiteral("Сумма")), QStringList());
}

TEST_F(ParamDialogs, OkStoresEnteredValuesAndTheHistory)
{
    {
        TFAskAnyParams dialog(list, QStringLiteral("Счёт"));
        dialog.FillRows();
        dialog.Row(0)->Edit->SetValue(TMValue(25.0));
        dialog.Row(0)->Entered = true;
        dialog.done(mrOk);
    }
    EXPECT_DOUBLE_EQ(list.GetItem(0)->GetValue().AsFloat(), 25.0);
    EXPECT_EQ(list.GetItem(1)->GetValueText(), QStringLiteral("задано"));
    // A row never entered keeps its parameter, but its value is remembered.
    EXPECT_EQ(list.GetItem(2)->GetValueText(), QStringLiteral("01.02.2024"));
    EXPECT_EQ(StoredHistory(QStringLiteral("Счёт"), QStringLiteral("Сумма")), QStringList{QStringLiteral("25")});
    EXPECT_EQ(StoredHistory(QStringLiteral("Счёт"), QStringLiteral("Дата документа")).size(), 1);

    // The next opening starts from the latest value.
    TFAskAnyParams again(list, QStringLiteral("Счёт"));
    // The parameter is set to 1 before the rows are filled, so that 25 in the edit can only have
    // come from the history. A row filled this way already counts as entered, and a plain OK would
    // write it to the parameter.
    list.GetItem(0)->SetValueText(QStringLiteral("1"), vtNumber);
    again.FillRows();
    EXPECT_DOUBLE_EQ(again.Row(0)->Edit->Value().AsFloat(), 25.0);
    EXPECT_TRUE(again.Row(0)->Entered);
    EXPECT_TRUE(again.HistoryOn());

    // Cleared input: the parameter is emptied and keeps its type.
    again.Row(0)->Edit->SetValue(TMValue().SetEmpty(vtNumber));
    again.done(mrOk);
    EXPECT_EQ(list.GetItem(0)->GetType(), vtNumber);
    EXPECT_TRUE(IsEmptyValue(list.GetItem(0)->GetValue()));
}

// The history keeps what the edit shows: an empty date is its mask's
// separators, trimmed, and reads back as an empty date.
TEST_F(ParamDialogs, AnEmptyDateIsRememberedAsItsEditShowsIt)
{
    const QString day = QStringLiteral("Дата документа");
    {
        TFAskAnyParams dialog(list, QStringLiteral("Счёт"));
        dialog.FillRows();
        dialog.Row(1)->Edit->SetValue(TMValue(TextToNullDate(QString())));
        dialog.Row(1)->Entered = true;
        dialog.done(mrOk);
    }
    // The stored text is what remains of the date mask once the outer blanks are trimmed.
    EXPECT_EQ(StoredHistory(QStringLiteral("Счёт"), day), QStringList{QStringLiteral(".  .")});
    EXPECT_TRUE(IsEmptyValue(list.GetItem(2)->GetValue()));

    TFAskAnyParams again(list, QStringLiteral("Счёт"));
    again.FillRows();
    EXPECT_TRUE(IsEmptyValue(again.Row(1)->Edit->Value()));
    EXPECT_EQ(again.Row(1)->Edit->Type(), vtDate);
    again.Row(1)->Edit->SetValue(TMValue(TextToNullDate(QStringLiteral("03.04.2025"))));
    again.done(mrOk);
    // The newest value comes first, and the remembered empty date stays behind it as an entry of
    // its own.
    EXPECT_EQ(StoredHistory(QStringLiteral("Счёт"), day), (QStringList{QStringLiteral("03.04.2025"), QStringLiteral(".  .")}));
    // Reading the bare separators back must not raise a conversion error, which would have
    // appeared as a message box.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(ParamDialogs, HistoryErrorsAreShownWithThePrefixAndNeverStopTheDialog)
{
    // A record count that isn't a number makes the history work fail. The error is only shown: OK
    // still has to put 7 into the parameter.
    store.Settings.Values[QStringLiteral("cfg_HRecCount")] = QStringLiteral("много");
    TFAskAnyParams dialog(list, QStringLiteral("Счёт"));
    dialog.FillRows();
    dialog.Row(0)->Edit->SetValue(TMValue(7.0));
    dialog.Row(0)->Entered = true;
    dialog.done(mrOk);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.back().startsWith(QStringLiteral("Ошибка работы с историей значений:\n"))) << boxes.back().toStdString();
    EXPECT_DOUBLE_EQ(list.GetItem(0)->GetValue().AsFloat(), 7.0);

    // With the history off the button is hidden.
    store.Settings.Values[QStringLiteral("cfg_SaveHist")] = QStringLiteral("False");
    // A new dialog is opened after the setting is changed, and the button is checked once its rows
    // are filled.
    TFAskAnyParams off(list, QString());
    off.FillRows();
    EXPECT_TRUE(off.btnHistory->isHidden());
}

TEST_F(ParamDialogs, DefiningParameters)
{
    TStringParams defined;
    TFCreateAnyParams dialog(defined);
    EXPECT_FALSE(dialog.edParamName->isEnabled());
    for (int i = 0; i < 3; ++i)
        dialog.bnNewClick();
    QStringList names;
    for (int i = 0; i < defined.Count(); ++i)
        names << defined.GetItem(i)->GetName();
    EXPECT_EQ(names, (QStringList{"NEW_PARAM", "NEW_PARAM1", "NEW_PARAM2"}));
    EXPECT_EQ(dialog.bnOk->text(), QStringLiteral("Закрыть"));
    EXPECT_EQ(defined.GetItem(0)->GetType(), vtText);

    // A name another parameter has is refused; the old one stays.
    dialog.lbParamList->setCurrentRow(2);
    try {
        dialog.edParamNameValid(QStringLiteral("NEW_PARAM"));
        ADD_FAILURE() << "duplicate accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Параметр с таким именем уже существует"));
    }
    EXPECT_EQ(defined.GetItem(2)->GetName(), QStringLiteral("NEW_PARAM2"));
    // The handler is called directly, as the edit would do after input, and the edit is given the
    // same text first so that the two agree.
    dialog.edParamName->SetValue(TMValue(QStringLiteral("TOTAL")));
    dialog.edParamNameValid(QStringLiteral("TOTAL"));
    EXPECT_EQ(dialog.lbParamList->item(2)->text(), QStringLiteral("TOTAL"));

    // A type change empties the value.
    dialog.edDefaultValueValid(TMValue(QStringLiteral("abc")));
    dialog.cbParamTypeValid(2);
    EXPECT_EQ(defined.GetItem(2)->GetType(), vtDate);
    EXPECT_TRUE(IsEmptyValue(defined.GetItem(2)->GetValue()));

    dialog.edParamDesc->setText(QStringLiteral("Итог"));
    EXPECT_EQ(defined.GetItem(2)->GetDescription(), QStringLiteral("Итог"));

    // Each deletion asks first and gets Yes from the fixture. The selected TOTAL goes first, and
    // the selection must move to a remaining parameter by itself for the next two calls to empty
    // the list.
    for (int i = 0; i < 3; ++i)
        dialog.bnDeleteClick();
    EXPECT_EQ(defined.Count(), 0);
    EXPECT_FALSE(dialog.edParamName->isEnabled());
    EXPECT_EQ(boxes.first(), QStringLiteral("Удалить параметр TOTAL?"));
}

TEST_F(ParamDialogs, Screenshots)
{
    // The test has no expectations of its own and only produces pictures, so it is skipped when
    // there is no folder to put them in.
    if (ScreenshotFolder().isEmpty())
        GTEST_SKIP() << "TALVEK_SCREENSHOTS not set";
    {
        TFAskAnyParams dialog(list, QStringLiteral("Счёт на оплату"));
        dialog.FillRows();
        dialog.show();
        SaveScreenshot(&dialog, QStringLiteral("print_ask_params"));
    }
    {
        TFCreateAnyParams dialog(list);
        dialog.show();
        SaveScreenshot(&dialog, QStringLiteral("print_define_params"));
    }

    // Three values are stored beforehand, each through its own TParamHistory, so that the history
    // window has lines to show.
    for (const char* v : {"100", "250", "75"}) {
        TParamHistory h;
        h.AddValue(phPrintForm, QStringLiteral("Счёт"), QStringLiteral("Сумма"), QString::fromLatin1(v));
    }
    TFQPrmHist history;
    history.LoadHistory(phPrintForm, QStringLiteral("Счёт"), QStringLiteral("Сумма"));
    history.show();
    SaveScreenshot(&history, QStringLiteral("print_param_history"));
}
