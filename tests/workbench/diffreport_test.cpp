// The differences report and the change journal.
#include "CompareTestKind.h"

#include "commonwin/ModalRun.h"
#include "commonwin/Progress.h"
#include "commonwin/CashProtocol.h"
#include "commonwin/WindowTestUtils.h"
#include "platform/Registry.h"
#include "Screenshots.h"
#include "UserKeys.h"

#include <QFrame>
#include <QPushButton>
#include <QTextEdit>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {
// Compares two described object trees and checks the text made from their differences, first as
// plain lines and then in the protocol window. A fixture loads the new and the installed tree,
// Compare marks the differences, and only then is a report built for all objects, the selected one
// or the journal. The window tests run the same path through DiffReportCommand, with a handler set
// up beforehand because the command returns only once its dialog has ended.
const QString Hyphens(75, QLatin1Char('-'));

// Drops as many leading lines as DiffHeaderLines holds, so the expected lists contain the body
// alone.
QStringList Report(TWorkbenchFixture& f, TDiffSender sender)
{
    QStringList report;
    EXPECT_TRUE(f.Wb->BuildDiffReport(sender, report));
    return report.mid(f.Wb->DiffHeaderLines().size());
}

TEST(DiffReportTest, ReportsOfOneAndOfAllObjects)
{
    // In a tree, leading spaces give the depth and "name=value" a property; "\\n" inside a value
    // stands for a line break. The new value is printed on the left: "Длина=20" against "Длина=30"
    // gives "Длина: 20 <---> 30", and an empty value prints as "<нет>". The journal reads in the
    // same direction, so a field found only in the new tree appears as "удалено".
    struct {
        const char* name;
        QStringList newTree, curTree;
        TDiffSender sender;
        const char* select;
        QStringList lines;
    } cases[] = {
        {"no differences", {"T", " P=1"}, {"T", " P=1"}, TDiffSender::All, nullptr, {"Различий не выявлено."}},
        {"field length",
         {"T", " Поля", "  NAME", "   Длина=20"},
         {"T", " Поля", "  NAME", "   Длина=30"},
         TDiffSender::All,
         nullptr,
         {"T", "Поля", "    NAME", "        Длина: 20 <---> 30", Hyphens}},
        {"two properties of one field, heads once",
         {"T", " Поля", "  NAME", "   Длина=20", "   Тип=C"},
         {"T", " Поля", "  NAME", "   Длина=30", "   Тип="},
         TDiffSender::Object,
         "T",
         {"T", "Поля", "    NAME", "        Длина: 20 <---> 30", "        Тип: C <---> <нет>", Hyphens}},
        {"multi-line text",
         {"Q", " Текст=select a\\nfrom t"},
         {"Q", " Текст=select a"},
         TDiffSender::All,
         nullptr,
         {"Q", "Текст:", "    select a", "    from t", "    <--->", "    select a", Hyphens}},
        {"field only in one version",
         {"T", " Поля", "  NEW", "   Длина=1", "  A", "   Длина=1", "X", " P=1"},
         {"T", " Поля", "  A", "   Длина=1", "  OLD", "   Длина=1", "Y", " P=1"},
         TDiffSender::All,
         nullptr,
         {"T", "Поля", "    NEW <---> <отсутствует>", "    <отсутствует> <---> OLD", Hyphens,
          "Отсутствуют в обновляемой версии:", "X", Hyphens, "Отсутствуют в новой версии:", "Y", Hyphens}},
        {"change journal",
         {"T", " Поля", "  NAME", "   Длина=20", "  NEW", "   Длина=1", "X", " P=1"},
         {"T", " Поля", "  NAME", "   Длина=30", "Y", " P=1"},
         TDiffSender::Journal,
         nullptr,
         {"             - T", QString(19, ' ') + "Поля", QString(23, ' ') + "NAME",
          QString(27, ' ') + "Длина: 20 -> 30", QString(23, ' ') + "удалено: NEW",
          "Отсутствуют в обновляемой версии:", "             - X: описание удалено", Hyphens,
          "Отсутствуют в новой версии:", "             - Y: новое описание", Hyphens}},
    };
    for (const auto& c : cases) {
        // A fresh fixture for each case, so marks, selection and header lines do not carry over.
        TWorkbenchFixture f(Tt);
        f.Wb->DiffHeaderLines() << QStringLiteral("--- Сравнение описаний - Мастер ---");
        f.Load(c.newTree, c.curTree);
        f.Compare();
        // A command's recomparison marks installed-only parts as well.
        for (int i = 0; i < f.Wb->TreeOf(false)->RootCount(); ++i) {
            // Only objects already marked as differing are compared again. The case with the field
            // OLD expects such an installed-only part in its report.
            if (f.Wb->TreeOf(false)->Root(i)->State() == nsDiff)
                f.Wb->RecompareObject(f.Wb->TreeOf(false)->Root(i));
        }
        // TDiffSender::Object reports on the selection, so it has to be made before the report is
        // built.
        if (c.select)
            f.Wb->TreeOf(true)->Select(f.Cur(QString::fromUtf8(c.select)));
        EXPECT_EQ(Report(f, c.sender), c.lines) << c.name;
    }
}

TEST(DiffReportTest, ASwitchedOffSectionHidesItsOtherProperties)
{
    // The kind's rule: below "Связь со справочником", a type "Связь
    // отсутствует" on either side leaves the rest of the link out.
    struct TRules : TCompareServices {
        // True only for direct children of the link section. The Parent() test comes first because
        // a root has no parent to ask for its text.
        bool InSkippableSection(const TUpgradeNode* n) override
        {
            return n->Parent() && n->Parent()->Text() == QStringLiteral("Связь со справочником");
        }
        // Takes both values, so the skip starts whichever version has the link switched off. The
        // line that starts it is still reported.
        bool StartsSkip(const TUpgradeNode* n, const QString& cur, const QString& fresh) override
        {
            return InSkippableSection(n) && n->Text() == QStringLiteral("Тип связи со справочником") &&
                   (cur == QStringLiteral("Связь отсутствует") || fresh == QStringLiteral("Связь отсутствует"));
        }
    } rules;
    TWorkbenchFixture f(Tt);
    // The rules are set before loading and comparing. They are declared ahead of the fixture,
    // which holds a pointer to them, and so outlive it.
    f.Kind.Rules = &rules;
    f.Load({"F", " Поля", "  A", "   Связь со справочником", "    Тип связи со справочником=Связь отсутствует",
            "    Форма=", "  B", "   Ширина=2"},
           {"F", " Поля", "  A", "   Связь со справочником", "    Тип связи со справочником=Строгий контроль",
            "    Форма=CLI", "  B", "   Ширина=3"});
    f.Compare();
    QStringList report;
    ASSERT_TRUE(f.Wb->BuildDiffReport(TDiffSender::All, report));
    // "Форма" differs too (empty against "CLI") but follows the type line within the section, so
    // it is left out. "Ширина" of field B is reported, which shows that the skip ends with the
    // section.
    EXPECT_EQ(report, (QStringList{"F", "Поля", "    A", "        Связь со справочником",
                                   "            Тип связи со справочником: Связь отсутствует <---> Строгий контроль",
                                   "    B", "        Ширина: 2 <---> 3", Hyphens}));
}

TEST(DiffReportTest, TheCommandShowsTheReportInTheProtocolWindow)
{
    TWorkbenchFixture f(Tt);
    f.Wb->DiffHeaderLines() << QStringLiteral("--- Сравнение описаний - Мастер таблиц ---");
    f.Load({"T", " P=1"}, {"T", " P=2"});
    f.Compare();
    // A narrow place kept from an earlier window does not narrow the report.
    TTempUserSettings settings;
    RegWriteString("Software\\Talvek\\SQL\\Settings", "CashProtocol.Placement", "10,10,419,422");
    // The starting values are ones the expectations reject, so the test also fails if the dialog
    // never reaches the presenter.
    QString caption;
    int width = 0;
    bool strip = true;
    // Stands in for the modal loop: the dialog is shown just long enough to measure it, then
    // closed as rejected. isHidden tells whether pUp itself was hidden; isVisible would be false
    // for any child once the dialog is hidden.
    TModalPresenterScope modal([&](QDialog& d) {
        caption = d.windowTitle();
        d.show();
        width = d.width();
        d.hide();
        strip = !static_cast<TCashProtocol&>(d).pUp->isHidden();
        return int(QDialog::Rejected);
    });
    f.Wb->DiffReportCommand(TDiffSender::All);
    // The caption is the header line without its dashes.
    EXPECT_EQ(caption, QStringLiteral("Сравнение описаний - Мастер таблиц"));
    // For example, a screen 1920 wide gives 1680, far more than the kept placement would.
    EXPECT_EQ(width, QGuiApplication::primaryScreen()->geometry().width() * 7 / 8);
    EXPECT_FALSE(strip);
}

// The report shows what the program wrote: typing changes none of it, and
// Return presses OK, from the text as from anywhere in the window.
TEST(DiffReportTest, UnderAWindowManagerTheReportTakesNoTypingAndReturnPressesOk)
{
    TWorkbenchFixture f(Tt);
    f.Wb->DiffHeaderLines() << QStringLiteral("--- Сравнение описаний - Мастер таблиц ---");
    f.Load({"T", " P=1"}, {"T", " P=2"});
    f.Compare();
    TTempUserSettings settings;
    QString before, after;
    bool inTheText = false;
    int result = -1;
    OnModal<TCashProtocol>([&](TCashProtocol* d) {
        // Connected before any key is sent, so the result is caught whichever key closes the
        // dialog; it stays -1 if the dialog never finishes.
        QObject::connect(d, &QDialog::finished, [&](int r) { result = r; });
        EXPECT_TRUE(WaitUntilSettled(d));
        // Read only after the window has settled, since focus arrives with activation.
        inTheText = QApplication::focusWidget() == d->Protocol;
        before = d->Protocol->toPlainText();
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_1, Qt::Key_Space, Qt::Key_Down, Qt::Key_Return})
            if (d->isVisible()) {
                if (key == Qt::Key_Return) {
                    // Taken just before Return, when the other keys have had their chance to
                    // change the text.
                    after = d->Protocol->toPlainText();
                    SaveScreenshot(d, "diffreport-typed-into");
                }
                PressUserKey(key);
            }
        // If Return did not close the window, rejecting it lets the command return instead of
        // hanging, and the Accepted check then fails.
        if (!TurnUntil([&] { return !d->isVisible(); }))
            d->reject();
    });
    f.Wb->DiffReportCommand(TDiffSender::All);
    EXPECT_EQ(result, int(QDialog::Accepted)) << "Return pressed OK";
    // Without this, an empty report would equal an empty "after" and the next check would prove
    // nothing.
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(inTheText) << "the keyboard starts in the text";
}
}  // namespace
