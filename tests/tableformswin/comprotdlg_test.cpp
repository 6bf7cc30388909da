// "Протокол сравнения описаний": the buttons the options show, "Импорт"
// asked and answered, the title-bar close and Escape, and the codes a
// comparison gets back through the registered window.
#include "../Screenshots.h"
#include "../UserKeys.h"
#include "../common/RequestTestUtils.h"

#include "tableforms/TblCompare.h"
#include "tableformswin/ComProtDlg.h"
#include "tables/TblInfo.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>

namespace {

// Everything but the caption is fixed, so two calls with the same caption give equal descriptions
// and another caption makes the only difference.
void DescribeBanks(TTblInfo& info, const QString& caption)
{
    info.Alias = QStringLiteral("BANKS");
    info.Caption = caption;
    TTblField* f = info.Fields.Add();
    f->Alias = f->FieldName = QStringLiteral("CODE");
}

// Options 0 leave "Выход" alone on the window; the two flags together hide it and show the other
// three buttons, with PrintBtn relabelled "Дальше". Escape on the first window and "Дальше" on the
// second must both end as CMP_NEXT.
TEST(ComProtDlg, ButtonsByOptions)
{
    TComProtDlg single;
    single.Fill({QStringLiteral("1. Общие сведения - различий не выявлено")}, QStringLiteral("Результат сравнения описаний"),
                0, QStringLiteral("tblcomp.txt"));
    single.show();
    EXPECT_TRUE(single.ExitBtn->isVisible());
    // Joined with "or" under EXPECT_FALSE, so one visible button of the three is enough to fail.
    EXPECT_FALSE(single.PrintBtn->isVisible() || single.CancelBtn->isVisible() || single.ImportBtn->isVisible());
    EXPECT_EQ(single.windowTitle(), QStringLiteral("Результат сравнения описаний"));
    EXPECT_EQ(single.SaveFileName(), QStringLiteral("tblcomp.txt"));
    EXPECT_EQ(single.FontKey, QStringLiteral("COMP_FONT"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so visibility can be checked on the next line
    // without turning the event loop.
    QApplication::sendEvent(&single, &escape);  // as "Выход": go on
    EXPECT_FALSE(single.isVisible());
    EXPECT_EQ(ComparisonResultCode(single.Answer()), CMP_NEXT);

    TComProtDlg list;
    list.Fill({QStringLiteral("x")}, QStringLiteral("t"), CMP_OPT_MORE | CMP_OPT_DIFFERENCES, QString());
    list.show();
    EXPECT_TRUE(list.PrintBtn->isVisible() && list.CancelBtn->isVisible() && list.ImportBtn->isVisible());
    EXPECT_FALSE(list.ExitBtn->isVisible());
    EXPECT_EQ(list.PrintBtn->text(), QStringLiteral("Дальше"));
    list.PrintBtn->click();
    EXPECT_EQ(ComparisonResultCode(list.Answer()), CMP_NEXT);

    // The lines are saved without a heading.
    QStringList saved;
    list.WriteLines(saved);
    EXPECT_EQ(saved, QStringList({QStringLiteral("x")}));
}

// The protocol takes no typing: letters, Space and Return leave its lines as
// they are ("Дальше" is not the default button, so Return presses nothing);
// Esc goes on as "Выход".
TEST(ComProtDlg, UnderAWindowManagerTheProtocolTakesNoTyping)
{
    TComProtDlg window;
    const QStringList lines = {QStringLiteral("Сравнение описаний BANKS"), QStringLiteral("1. Общие сведения")};
    window.Fill(lines, QStringLiteral("Результат сравнения описаний"), 0, QString());
    window.show();
    window.activateWindow();
    // The key presses below mean nothing until the window has settled, so the test stops here if
    // it does not.
    ASSERT_TRUE(WaitUntilSettled(&window));
    // With the focus on a button, Space would press it; here the keys must reach the text itself.
    window.Protocol->setFocus();
    // Return comes a second time after Down, so it is also tried once the cursor has been told to
    // move. Both checks run after each key, and the key's number in the message tells which one
    // failed.
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_Return, Qt::Key_Space, Qt::Key_Down, Qt::Key_Return}) {
        PressUserKey(key);
        EXPECT_TRUE(window.isVisible()) << int(key);
        EXPECT_EQ(window.Protocol->toPlainText(), lines.join(QLatin1Char('\n'))) << int(key);
    }
    PressUserKey(Qt::Key_Escape);
    EXPECT_TRUE(TurnUntil([&] { return !window.isVisible(); }));
    EXPECT_EQ(ComparisonResultCode(window.Answer()), CMP_NEXT);
}

TEST(ComProtDlg, ImportAskedAndTitleBarClose)
{
    // The recorder answers the question in the user's place, so the click on ImportBtn returns; it
    // starts with No and is switched to Yes below.
    TBoxRecorder boxes(IDNO);
    TComProtDlg window;
    window.Fill({QStringLiteral("x")}, QStringLiteral("Результат сравнения описаний"),
                CMP_OPT_MORE | CMP_OPT_DIFFERENCES, QString());
    window.show();
    window.ImportBtn->click();
    // An assertion that ends the test, because the next lines index Boxes[0].
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Вы действительно хотите заменить\nсуществующее описание на новое?"));
    EXPECT_EQ(boxes.Boxes[0].caption, QStringLiteral("Результат сравнения описаний"));
    // The mask demands every bit of 0x124 and ignores any others that are set.
    EXPECT_EQ(boxes.Boxes[0].flags & 0x124, 0x124);
    EXPECT_TRUE(window.isVisible());  // No: the window stays
    boxes.SetAnswer(IDYES);
    window.ImportBtn->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ComparisonResultCode(window.Answer()), CMP_IMPORT);

    // Closing without a button gives CMP_STOP, while Escape gives CMP_NEXT, so the two ways of
    // dismissing the window must not be merged.
    TComProtDlg closed;
    closed.Fill({QStringLiteral("x")}, QStringLiteral("t"), 0, QString());
    closed.show();
    closed.close();  // the title-bar button
    EXPECT_EQ(ComparisonResultCode(closed.Answer()), CMP_STOP);
}

// The window is registered first, so that CompareTblInfo can bring it up, and released after the
// last case. Each comparison blocks in the modal window until the case's Answer closes it.
TEST(ComProtDlg, ComparisonsReachTheWindow)
{
    RegisterComparisonProtocolWindow();
    TTblInfo left;
    TTblInfo right;
    TTblInfo other;
    DescribeBanks(left, QStringLiteral("Банки"));
    DescribeBanks(right, QStringLiteral("Банки"));
    DescribeBanks(other, QStringLiteral("Банки и кассы"));

    // CodeIn goes into the comparison and CodeOut is what must come back in the same variable.
    // They differ in every case, so a comparison that left the code alone would fail.
    struct TCase {
        const char* Name;
        const TTblInfo* Right;
        int CodeIn;
        std::function<void(TComProtDlg&)> Answer;
        int CodeOut;
    };
    // In the second case "Банки" meets "Банки и кассы" with CMP_MORE going in: "Импорт" is
    // offered, and "Отмена" turns the code into CMP_STOP.
    const std::vector<TCase> cases = {
        {"single, no differences, Выход", &right, CMP_STOP, [](TComProtDlg& w) {
             SaveScreenshot(&w, "comprot_no_differences");
             EXPECT_FALSE(w.ImportBtn->isVisible());
             EXPECT_TRUE(w.Protocol->toPlainText().contains(QStringLiteral("3. Индексы - различий не выявлено")));
             w.ExitBtn->click();
         }, CMP_NEXT},
        {"list pair with differences, Отмена", &other, CMP_MORE, [](TComProtDlg& w) {
             SaveScreenshot(&w, "comprot_list_pair");
             EXPECT_TRUE(w.ImportBtn->isVisible());
             w.CancelBtn->click();
         }, CMP_STOP},
        {"list pair, title-bar close", &other, CMP_MORE, [](TComProtDlg& w) { w.close(); }, CMP_STOP},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        bool shown = false;
        // Queued before the comparison starts, since the call below does not return while the
        // window is open; the timer fires inside the window's own event loop.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<TComProtDlg*>(QApplication::activeModalWidget());
            // A failed assertion leaves only this lambda, so shown, checked after the call, is
            // what proves that the window was reached.
            ASSERT_NE(window, nullptr);
            shown = true;
            c.Answer(*window);
        });
        int code = c.CodeIn;
        CompareTblInfo(left, *c.Right, QStringLiteral("/a/TBLMAN.DAT"), QStringLiteral("/b/TBLMAN.DAT"), code);
        EXPECT_TRUE(shown);
        EXPECT_EQ(code, c.CodeOut);
    }
    ReleaseComparisonProtocolWindow();
}

} // namespace
