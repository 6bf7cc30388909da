// "Изменение структуры таблицы" on an embedded Firebird: the pairing of the
// old columns (equal names first, a renamed field by its alias second, one
// column feeding two fields), the version question that changes nothing
// when declined, and the rows carried into the new structure.
#include "../Screenshots.h"
#include "../tables/StructureFixture.h"

#include "common/Version.h"
#include "commonwin/WindowPlacement.h"
#include "tables/TableRestructure.h"
#include "tables/XTable.h"
#include "tableswin/TblRestructForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <map>

namespace {

class TblRestructForm_ : public TStructureFixture {
protected:
    TblRestructForm_()
    {
        // NAME is now TITLE; its alias keeps the old column's name.
        TTblField* title = New.Fields.GetItem(1);
        title->FieldName = QStringLiteral("TITLE");
        title->Alias = QStringLiteral("NAME");
        New.Indexes.GetItem(1)->KeyFields = QStringLiteral("TITLE");
        MakeOldTable();
        table.SetTblInfo(&New);
        form.ReadVersionMark = [this](int record) { return Marks[record]; };
        form.WriteVersionMark = [this](int version, int record) { Marks[record] = version; };
    }
    void PressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w, &press);
    }
    std::vector<int> Map() const { return form.Mapping().FieldMap; }
    std::vector<int> Uses() const { return form.Mapping().SourceUsage; }

    TXTable table;
    TTblRestructForm form;
    std::map<int, int> Marks{{1, 0}, {2, 0}};
    TProgramVersion version{QStringLiteral("10.86")};
    TServiceScope<TProgramVersion> versionScope{&version};
};

}  // namespace

TEST_F(TblRestructForm_, PairsByNameThenAliasAndByHand)
{
    ASSERT_TRUE(form.Prepare(table, 0));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Изменение структуры таблицы:  GOODS"));
    EXPECT_EQ(form.OldNameCmb->currentText(), QStringLiteral("GOODS"));
    EXPECT_EQ(form.NewNameEdit->text(), QStringLiteral("GOODS"));
    // ID by its name, TITLE by its alias NAME; QTY and NOTE unpaired.
    EXPECT_EQ(Map(), (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ(form.DstStatusBar->text(), QStringLiteral("Полей: 4   Отмечено: 2"));
    EXPECT_EQ(form.SrcStatusBar->text(), QStringLiteral("Полей: 2   Отмечено: 2"));
    EXPECT_TRUE(form.OkBtn->isEnabled());
    SaveScreenshot(&form, "tblrestruct_names");
    form.Pages->setCurrentIndex(1);
    SaveScreenshot(&form, "tblrestruct_map");

    // NAME feeds NOTE as well: used twice, marked until both pairings go.
    form.DstFieldsList->setCurrentRow(3);
    form.SrcFieldsList->setCurrentRow(1);
    form.SelectSrcField();
    EXPECT_EQ(Map(), (std::vector<int>{0, 1, -1, 1}));
    EXPECT_EQ(Uses(), (std::vector<int>{1, 2}));
    EXPECT_EQ(form.DstStatusBar->text(), QStringLiteral("Полей: 4   Отмечено: 3"));
    form.SelectSrcField();  // the same column again only unpairs
    EXPECT_EQ(Map(), (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ(Uses(), (std::vector<int>{1, 1}));
    form.DstFieldsList->setCurrentRow(1);
    PressKey(form.DstFieldsList, Qt::Key_Delete);
    EXPECT_EQ(Uses(), (std::vector<int>{1, 0}));
    EXPECT_EQ(form.SrcStatusBar->text(), QStringLiteral("Полей: 2   Отмечено: 1"));
    form.SrcFieldsList->setCurrentRow(1);
    PressKey(form.SrcFieldsList, Qt::Key_Space);
    EXPECT_EQ(Map(), (std::vector<int>{0, 1, -1, -1}));

    // Without moving data the table chosen is enough.
    form.MoveDataChk->setChecked(false);
    form.MoveDataChkClick();
    EXPECT_EQ(Map(), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_TRUE(form.OkBtn->isEnabled());
    form.MoveDataChk->setChecked(true);
    form.MoveDataChkClick();
    EXPECT_EQ(Map(), (std::vector<int>{0, 1, -1, -1}));
}

// A long alias in the title widens the window: the title is read whole.
TEST_F(TblRestructForm_, ALongAliasWidensTheWindow)
{
    New.Alias = QStringLiteral("ДОГОВОРЫ_ПОСТАВЩИКОВ_ЗА_ОТЧЁТНЫЙ_ПЕРИОД");
    table.SetTblInfo(&New);
    ASSERT_TRUE(form.Prepare(table, 0));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Изменение структуры таблицы:  ") + New.Alias);
    EXPECT_GE(form.width(), TitleWidthOnScreen(&form));
}

TEST_F(TblRestructForm_, NoOldTableToLookFor)
{
    New.TableName.clear();
    TXTable unnamed;
    unnamed.SetTblInfo(&New);
    EXPECT_FALSE(form.Prepare(unnamed, 0));
}

TEST_F(TblRestructForm_, DecliningTheVersionQuestionChangesNothingAndTheRowsSurvive)
{
    // The guard asks only on the main base, when both marks are older.
    New.DbAlias = Old.DbAlias = QStringLiteral("TALVEK");
    TFbTestDatabase main{QStringLiteral("TALVEK")};
    TInterbaseStoredObject object(&Old, false);
    object.SetInitModes(0x422);
    ASSERT_TRUE(object.CreateTable(true, true, true, 1));
    for (int i = 1; i <= 3; ++i)
        main.Exec(QStringLiteral("INSERT INTO GOODS (NAME) VALUES ('товар %1')").arg(i));
    main.Db->Close();
    main.Db->Open();
    TXTable onMain;
    onMain.SetTblInfo(&New);
    ASSERT_TRUE(form.Prepare(onMain, 0));
    form.DstFieldsList->setCurrentRow(3);
    form.SrcFieldsList->setCurrentRow(1);
    form.SelectSrcField();

    Answers = {IDNO};
    form.OkBtnClick();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_NE(Boxes[0].text.indexOf(QStringLiteral("программы версии не ниже 10.86.")), -1);
    EXPECT_EQ(form.result(), QDialog::Rejected) << "the window stays open";
    EXPECT_EQ(Marks[1], 0);
    EXPECT_EQ(main.Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'GOODS' AND "
                          "RDB$FIELD_NAME = 'TITLE'")
                  .toInt(),
              0);

    Answers = {IDYES, IDOK};
    Boxes.clear();
    form.OkBtnClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Marks[1], ParseVersion(QStringLiteral("10.86")));
    EXPECT_EQ(Marks[2], 0);
    QStringList rows;
    TQuery q;
    q.DatabaseName = main.Alias;
    q.SetSQL(QStringLiteral("SELECT ID || ':' || TITLE || ':' || NOTE || ':' || QTY FROM GOODS ORDER BY ID"));
    for (q.Open(); !q.Eof(); q.Next())
        rows << q.Fields(0)->AsString();
    EXPECT_EQ(rows, (QStringList{"1:товар 1:товар 1:7", "2:товар 2:товар 2:7", "3:товар 3:товар 3:7"}));
}
