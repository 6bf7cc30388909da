// The calculation-month question of GM_RAS as the program's box shows it.
#include "../documents/AccountingDbFixture.h"
#include "Screenshots.h"
#include "commonwin/MessageBoxWindow.h"
#include "commonwin/WindowTestUtils.h"

#include <QMessageBox>
#include <QPushButton>

namespace accounting {
namespace {

// Changes the month twice and answers the real box each time, first with Yes and then with Cancel.
TEST_F(GmRas, QuestionInTheProgramsBox)
{
    struct TShown {
        QString Title, Text;
        QMessageBox::Icon Icon;
        QStringList Buttons;
    };
    QList<TShown> shown;
    // The presenter holds this by reference, so assigning it later changes the button pressed in
    // the next question.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    int shot = 0;
    TMessageBoxPresenterScope onScreen([&](const TMessageBoxRequest& request) {
        // Arranged before the box is shown. The handler copies out what the checks need and then
        // closes the box by its click.
        OnModal<QMessageBox>([&](QMessageBox* box) {
            QStringList buttons;
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            shown.append({box->windowTitle(), box->text(), box->icon(), buttons});
            SaveScreenshot(box, QStringLiteral("gmras_question") + QString::number(++shot));
            box->button(answer)->click();
        });
        return ShowWindowMessageBox(request);
    });
    TValidInfo info = Change("200901", "200902", IDYES);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Title, QStringLiteral("Расчетный месяц"));
    EXPECT_EQ(shown[0].Text, QStringLiteral("Заменить во всех строках документа месяц 200901 на 200902?"));
    EXPECT_EQ(shown[0].Icon, QMessageBox::Question);
    EXPECT_EQ(shown[0].Buttons.size(), 3);
    // Rows with other months, such as 200812 and 200903, are left alone.
    EXPECT_EQ(Stored(), "200902 200812 200902 200903 200902");
    answer = QMessageBox::Cancel;
    info = Change("200902", "200812", IDYES);
    // Cancel gives the field its former month back, and the rows stay as the first change left
    // them.
    EXPECT_EQ(info.Value.AsString(), "200902");
    EXPECT_EQ(Stored(), "200902 200812 200902 200903 200902");
}

}  // namespace
}  // namespace accounting
