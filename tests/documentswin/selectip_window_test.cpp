// The dialog that chooses among the document types of one register: shown
// over the rows, the remembered row selected, closed by OK, a double click
// or Cancel.
#include "Screenshots.h"

#include "commonwin/ModalRun.h"
#include "documentswin/SelecTip.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace {

// Each row is a type number and a name parted by a tab, matching the two columns whose headers are
// checked below.
const QStringList kTypeRows{QStringLiteral("3\tСчет-фактура"), QStringLiteral("7\tТоварная накладная"),
                            QStringLiteral("12\tАкт выполненных работ")};

TEST(SelecTip, LayoutAndResize)
{
    TSelecTip dialog;
    dialog.SetRows(kTypeRows, 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор типа документа"));
    EXPECT_EQ(dialog.minimumSize(), QSize(379, 214));
    EXPECT_EQ(dialog.DBGrid1->horizontalHeaderItem(0)->text(), QStringLiteral("Тип"));
    EXPECT_EQ(dialog.DBGrid1->horizontalHeaderItem(1)->text(), QStringLiteral("Наименование документа"));
    EXPECT_EQ(dialog.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(dialog.bnOk->isDefault());
    EXPECT_EQ(dialog.CurrentRow(), 1);
    dialog.resize(500, 300);
    dialog.show();
    // The second column takes what the first leaves, less 44 pixels: at a width of 500 the two
    // columns together fill 456. The check comes after show() because Qt holds back a hidden
    // widget's resize event until then.
    EXPECT_EQ(dialog.DBGrid1->columnWidth(1), dialog.width() - dialog.DBGrid1->columnWidth(0) - 44);
    dialog.resize(379, 214);
    SaveScreenshot(&dialog, "selectip");
}

TEST(SelecTip, HowTheDialogCloses)
{
    struct TCase {
        const char* Name;
        std::function<void(TSelecTip&)> Act;
        int Row;
    };
    const TCase cases[] = {
        {"OK on the remembered row", [](TSelecTip& d) { d.bnOk->click(); }, 2},
        {"a double click on another row",
         [](TSelecTip& d) {
             d.DBGrid1->selectRow(0);
             // Emitting the signal by hand moves no selection as a real click would, so row 0 is
             // selected first.
             emit d.DBGrid1->cellDoubleClicked(0, 1);
         },
         0},
        {"Cancel", [](TSelecTip& d) { d.bnCancel->click(); }, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The presenter takes the place of the modal loop, so nothing waits for a user: it acts on
        // the dialog and hands back its result.
        TModalPresenterScope presenter([&](QDialog& dialog) {
            auto& tip = dynamic_cast<TSelecTip&>(dialog);
            c.Act(tip);
            return dialog.result();
        });
        // Row 2 is remembered in every case, so a result of 2 proves the preselection, while 0 and
        // -1 can only come from the action.
        EXPECT_EQ(SelectDocTypeRow(kTypeRows, 2), c.Row);
    }
}

}  // namespace
