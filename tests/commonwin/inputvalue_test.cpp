/*
 * Drives the value input dialog in two ways: constructed directly, with its widgets filled and its
 * OK handler called by hand, and through InputValue, which blocks in a modal loop until a queued
 * lambda clicks a button. The first way pins caption, geometry and the type of the result. The
 * second shows that the caller's variable changes on OK and stays as it was on Cancel, with the
 * return value telling the two apart.
 */
#include "commonwin/CommonWindows.h"
#include "commonwin/InputValueDlg.h"
#include "common/FieldAccess.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(InputValueDialog, CaptionLayoutAndResult)
{
    TInputValueDlg single("Сумма", TMValue(12.0), "  ", false);
    EXPECT_EQ(single.windowTitle(), QString::fromUtf8("Введите значение"));
    EXPECT_EQ(single.size(), QSize(287, 97));
    EXPECT_EQ(single.Prompt()->geometry().bottom() + 1, 27);
    EXPECT_EQ(single.OkButton()->geometry(), QRect(12, 64, 75, 25));
    EXPECT_EQ(single.CancelButton()->text(), QString::fromUtf8("Отмена"));
    single.Edit()->setText("34");
    single.OkBtnClick();
    EXPECT_EQ(single.result(), QDialog::Accepted);
    EXPECT_EQ(single.Result().GetType(), vtNumber);
    EXPECT_DOUBLE_EQ(single.Result().AsFloat(), 34.0);

    // The start value is a number here too, yet the multi-line form gives back text, so the line
    // break survives in the result.
    TInputValueDlg multi("Длинная подсказка, которая не помещается в одну строку и переносится на следующие",
                         TMValue(7.0), "Заголовок", true);
    EXPECT_EQ(multi.windowTitle(), QString::fromUtf8("Заголовок"));
    EXPECT_EQ(multi.size(), QSize(287, 150));
    EXPECT_EQ(multi.Prompt()->geometry().bottom() + 1, 27);
    EXPECT_EQ(multi.OkButton()->geometry().top(), 124);
    multi.Memo()->setPlainText("строка 1\nстрока 2");
    multi.OkBtnClick();
    EXPECT_EQ(multi.Result().GetType(), vtText);
    EXPECT_EQ(multi.Result().AsString(), QString::fromUtf8("строка 1\nстрока 2"));
    multi.grab().save("/tmp/db2_inputvalue.png");
}

TEST(InputValueDialog, CancelLeavesTheValueAndConfirmTakesIt)
{
    TCommonWindowsScope windows;
    for (bool confirm : {false, true}) {
        TMValue value(QStringLiteral("было"));
        // Queued before the blocking call, so it fires inside the dialog's own event loop; confirm
        // is captured by copy.
        QTimer::singleShot(0, [confirm] {
            auto* dlg = qobject_cast<TInputValueDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            if (confirm) {
                dlg->Edit()->setText(QStringLiteral("стало"));
                dlg->OkButton()->click();
            } else {
                dlg->CancelButton()->click();
            }
        });
        EXPECT_EQ(InputValue("Текст", value, "", false), confirm);
        EXPECT_EQ(value.AsString(), confirm ? QStringLiteral("стало") : QStringLiteral("было"));
    }
}
