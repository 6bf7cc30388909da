// The column chooser on its pop-up panel: every visible column checked with
// "Выделить все", one unchecked leaving the others, Cancel or a lost
// activation changing nothing, and the panel kept inside the screen.
#include "ControlsTestUtils.h"
#include "Screenshots.h"

#include "commonwin/ModalRun.h"
#include "configbase/TfInfoBase.h"
#include "controls/ContextFilter.h"
#include "controls/DBGrid.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

void Describe(TTfColumns& cols, std::initializer_list<const char*> captions)
{
    for (const char* c : captions)
        cols.Add()->Caption = QString::fromUtf8(c);
}

// One letter a column. Only a value above 0 means hidden; 0 and negative values count as visible.
QString Hidden(const TTfColumns& cols)
{
    QString s;
    for (int i = 0; i < cols.Count(); ++i)
        s += cols.GetItem(i)->LayoutHidden > 0 ? u'h' : u'v';
    return s;
}

// One mark a row, then the state of the box: three rows with the middle one unchecked read
// "x.x|some".
QString Checks(const TContextFilter& f)
{
    QString s;
    for (int i = 0; i < f.TreeViewResults->topLevelItemCount(); ++i)
        s += f.TreeViewResults->topLevelItem(i)->checkState(0) == Qt::Checked ? u'x' : u'.';
    return s + (f.ChkSelectAll->isChecked() ? QStringLiteral("|all") : QStringLiteral("|some"));
}

}  // namespace

// Each case acts on a fresh chooser and names both the result of the call and the columns hidden
// afterwards, so a refused dialog is seen to leave the columns alone.
TEST(ContextFilterWindow, ColumnChooserCases)
{
    struct TCase {
        const char* what;
        std::function<void(TContextFilter&)> act;
        bool result;
        const char* hidden;
    };
    const TCase cases[] = {
        {"all visible: every check and the box, OK keeps them",
         [](TContextFilter& f) {
             EXPECT_EQ(Checks(f), QStringLiteral("xxx|all"));
             f.btnOK->click();
         },
         true, "vvvv"},
        {"one unchecked leaves the others",
         [](TContextFilter& f) {
             // Row 1 of the tree is column 2 of the collection, since the second column is not
             // listed; hence "vvhv".
             f.TreeViewResults->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
             EXPECT_EQ(Checks(f), QStringLiteral("x.x|some"));
             SaveScreenshot(&f, QStringLiteral("column-chooser"));
             f.btnOK->click();
         },
         true, "vvhv"},
        {"the box checks all again",
         [](TContextFilter& f) {
             f.TreeViewResults->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
             f.ChkSelectAll->click();
             EXPECT_EQ(Checks(f), QStringLiteral("xxx|all"));
             // The box was checked by the click before, so this one clears every row. The unlisted
             // second column still stays visible, which gives "hvhh".
             f.ChkSelectAll->click();
             EXPECT_EQ(Checks(f), QStringLiteral("...|some"));
             f.btnOK->click();
         },
         true, "hvhh"},
        {"Cancel changes nothing",
         [](TContextFilter& f) {
             f.TreeViewResults->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
             f.btnCancel->click();
         },
         false, "vvvv"},
        {"lost activation changes nothing",
         [](TContextFilter& f) {
             f.TreeViewResults->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
             // The event is sent by hand, so the case does not depend on a window manager taking
             // the activation away.
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(&f, &deactivate);
             EXPECT_FALSE(f.isVisible());
         },
         false, "vvvv"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTfColumns cols;
        Describe(cols, {"Код", "Служебная", "Имя", "Сумма"});
        // Keeps this column out of the chooser: four columns are described, but three rows are
        // expected.
        cols.GetItem(1)->HiddenInEdit = true;
        TPreXDBGrid grid;
        grid.resize(300, 150);
        grid.show();
        // Stands in for the modal run: it shows the dialog, lets the case act on it and hands back
        // its result at once, with no nested event loop. The cast to a reference throws if some
        // other dialog is presented.
        TModalPresenterScope presenter{[&](QDialog& dialog) {
            auto& f = dynamic_cast<TContextFilter&>(dialog);
            f.show();
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Фильтр по ''"));
            c.act(f);
            return f.result();
        }};
        TContextSimpleControllerService service;
        EXPECT_EQ(service.Execute(&grid, &grid, nullptr, cols), c.result);
        EXPECT_EQ(Hidden(cols), QString::fromLatin1(c.hidden));
    }
}

TEST(ContextFilterWindow, OpenedAtTheScreenEdgeMovesInside)
{
    const QRect screen = QApplication::primaryScreen()->geometry();
    // The corner asked for is 10 pixels from the right and bottom edges, while the window is at
    // least 256 by 288, so it would hang over both edges unless it were moved.
    TContextFilter f(nullptr, QStringLiteral("Фильтр"), screen.right() - 10, screen.bottom() - 10);
    // The controller is handed over before the geometry is read, so the checks see the window as
    // it stands with its controller set.
    TContextSimpleController c;
    f.SetController(&c);
    EXPECT_LE(f.geometry().right(), screen.right());
    EXPECT_LE(f.geometry().bottom(), screen.bottom());
    EXPECT_GE(f.width(), 256);
    EXPECT_GE(f.height(), 288);
}
