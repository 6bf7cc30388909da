// The editor's list pages in the window: conditions of each source, orders
// over the table's indexes, totals, tool buttons with their hot-key
// questions, the events; what the editor saves reads back as its working
// copy, and orders the store would confuse are refused with nothing written.
#include "../HostileEntries.h"
#include "../Screenshots.h"
#include "../common/RequestTestUtils.h"
#include "../evaluator/EvalTestUtils.h"
#include "TfEditFormFixture.h"

#include "common/FileDialogs.h"
#include "commonwin/MessageBoxWindow.h"
#include "platform/PlainFile.h"
#include "platform/ShortCut.h"
#include "controls/SelFieldForm.h"
#include "tableformswin/TTypeEditForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TfEditPagesWindowTest : public TfEditFormTest {
protected:
    void SetUp() override
    {
        TfEditFormTest::SetUp();
        TTblInfo goods;
        tblMan.LoadTblInfo("GOODS", goods, 0);
        for (auto [name, caption, keys] : {std::tuple{"IX_NAME", "По наименованию", "NAME"},
                                           {"IX_KOD", "По коду", "KOD"}}) {
            TTblIndex* x = goods.Indexes.Add();
            x->IndexName = name;
            x->Caption = caption;
            x->KeyFields = keys;
        }
        TConfigBase base;
        ASSERT_TRUE(base.Open(tblDat, false, QString(), 0));
        goods.WriteParts(base, -1, false);
        base.Close();
        tblMan.SetDatFiles({{tblDat, 50}});

        TTfInfo f;
        man.LoadTfInfo("GOODS_TF", f, false, true, false);
        TCondItem* c = f.Conds.Add();
        c->Id = 0;
        c->Caption = "Товар по справочнику";
        c->FieldNames = "KOD";
        c->LookupLink = true;
        c->LookupForm = "GOODS_TF";
        c->LookupField = "NAME";
        c->LookupRestriction = "'A'";
        c = f.Conds.Add();
        c->Id = 3;
        c->Caption = "По запросу";
        c->FieldNames = "NAME";
        c->LookupLink = true;
        c->LookupSource = 2;
        c->LookupForm = "Q_GONE";
        c->LookupField = "KOD";
        c->LookupRestriction = "P\n1\n";
        TOrder* o = f.Orders.Add();
        o->Name = "IX_KOD";
        o->Caption = "По коду";
        o->SetOrderText("KOD");
        TXTotal* t = f.Totals.Add();
        t->Number = 0;
        t->Name = "Сумма";
        t->Expression = "PRICE";
        TTfToolItem* b = f.ToolBar.GetItem(0);
        b->Action = "x := 1;\n";
        TTfToolItem* inherited = f.ToolBar.Add();
        inherited->ButtonId = "TYPE_BTN";
        inherited->Hint = "От типа";
        inherited->Origin = 0;
        f.Events[6].Text = "GONE_PROC";
        f.Events[6].Mode = 1;
        TConfigBase forms;
        ASSERT_TRUE(forms.Open(dat, false, QString(), 0));
        f.WriteParts(forms, -1, false);
        forms.Close();
        man.LoadCatalog();
    }
    void Page(TTfEditForm& form, TTfEditPage page)
    {
        form.TfPage->setCurrentIndex(static_cast<int>(page));
        QApplication::processEvents();
    }
};

TEST_F(TfEditPagesWindowTest, EachPageShownAndPictured)
{
    TBoxRecorder boxes;
    TTfInfo info;
    auto form = Open(info);
    form->resize(900, 640);

    Page(*form, TTfEditPage::Conditions);
    ASSERT_EQ(form->CondList->count(), 2);
    EXPECT_EQ(form->DopLinkTfEdit->text(), "GOODS_TF - [Товары]");
    EXPECT_EQ(form->DopLinkFieldEdit->text(), "NAME - [Поле NAME]");
    EXPECT_EQ(form->DopLinkTfLabel->text(), "Табличная форма справочника:");
    SaveScreenshot(form.get(), "tfedit_conditions");
    form->CondList->setCurrentRow(1);
    EXPECT_EQ(form->DopLinkTfEdit->text(), "Q_GONE - [???]");
    EXPECT_EQ(form->DopLinkFieldEdit->text(), "KOD - [???]");
    EXPECT_EQ(form->DopLinkTfLabel->text(), "Псевдоним запросной формы:");
    SaveScreenshot(form.get(), "tfedit_cond_query");
    // A new condition takes the next number and is named from the list.
    form->NewCondBtn->click();
    EXPECT_EQ(info.Conds.GetItem(2)->Id, 4);
    form->CondNameEdit->setText("Новое");
    form->CondFieldsEdit->setText("PRICE");
    form->CondList->setCurrentRow(0);
    EXPECT_EQ(info.Conds.GetItem(2)->FieldNames, "PRICE");

    Page(*form, TTfEditPage::Orders);
    ASSERT_EQ(form->OrderIndexCmb->count(), 2);
    EXPECT_EQ(form->OrderIndexCmb->itemText(0), "IX_KOD (По коду)");
    EXPECT_EQ(form->OrderIndexCmb->currentIndex(), 0);
    SaveScreenshot(form.get(), "tfedit_orders");

    Page(*form, TTfEditPage::Totals);
    EXPECT_EQ(form->TotlExprEdit->text(), "PRICE");
    EXPECT_TRUE(form->TotlExprCheckBtn->isEnabled());
    SaveScreenshot(form.get(), "tfedit_totals");

    Page(*form, TTfEditPage::Tools);
    EXPECT_EQ(form->ToolsList->count(), 2);
    EXPECT_TRUE(form->ActionBtn[2]->isChecked());
    EXPECT_EQ(form->Memo1->toPlainText(), "x := 1;\n");
    SaveScreenshot(form.get(), "tfedit_tools");
    form->ToolPropPage->setCurrentIndex(1);
    SaveScreenshot(form.get(), "tfedit_tools_action");
    form->EvList->setCurrentRow(6);
    EXPECT_EQ(form->edEventBPName->text(), "GONE_PROC - [???]");
    EXPECT_TRUE(form->RadioError->isVisible());
    EXPECT_TRUE(form->RadioErrorBtn[1]->isChecked());
    SaveScreenshot(form.get(), "tfedit_events");
    form->ToolsList->setCurrentRow(1);
    EXPECT_FALSE(form->ToolIDEdit->isEnabled());
    EXPECT_FALSE(form->DelToolBtn->isEnabled());
    form->ToolPropPage->setCurrentIndex(0);
    SaveScreenshot(form.get(), "tfedit_tools_inherited");
    EXPECT_TRUE(boxes.Boxes.empty()) << (boxes.Boxes.empty() ? "" : boxes.Boxes[0].text.toStdString());
}

// A tool button's picture is read through the one door: what is no plain
// file, or more than the memory left, is refused at once, naming the file
// and why, and the button keeps its picture. Each in a child that an alarm
// ends should the button wait.
TEST_F(TfEditPagesWindowTest, APictureFileThatIsNoPlainFileIsRefusedNamingIt)
{
    TBoxRecorder boxes;
    QString chosen;
    THookScope<IFileDialogPresenter> files([&chosen](TFileDialogRequest& r) {
        r.FileName = chosen;
        return true;
    });
    TTfInfo info;
    auto form = Open(info);
    Page(*form, TTfEditPage::Tools);
    form->ToolsList->setCurrentRow(0);
    ASSERT_TRUE(form->PictLoadBtn->isEnabled());
    EXPECT_EQ(HostileFindingsOfEach(QStringLiteral("кнопка.bmp"),
                                    [&](const QString& path) {
                                        chosen = path;
                                        boxes.Boxes.clear();
                                        const qint64 before = form->PictBtn->icon().cacheKey();
                                        form->PictLoadBtn->click();
                                        if (form->PictBtn->icon().cacheKey() != before)
                                            return QStringLiteral("the picture changed");
                                        return boxes.Boxes.empty() ? QStringLiteral("no box") : boxes.Boxes.back().text;
                                    }),
              QStringList());
    // As the user reads it, in the program's own box: a folder chosen.
    QTemporaryDir dir;
    chosen = dir.path();
    bool seen = false;
    TMessageBoxPresenterScope onScreen([&](const TMessageBoxRequest& request) {
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->text(), FileReadFailedText(chosen, QStringLiteral("Это папка, а не файл.")));
            SaveScreenshot(box, "tfedit_picture_refused");
            box->button(QMessageBox::Ok)->click();
        });
        return ShowWindowMessageBox(request);
    });
    form->PictLoadBtn->click();
    EXPECT_TRUE(seen);
}

TEST_F(TfEditPagesWindowTest, WhatIsSavedReadsBackAsTheWorkingCopy)
{
    TBoxRecorder boxes;
    TTfInfo info;
    auto form = Open(info);
    Page(*form, TTfEditPage::Tools);
    // An inherited button's program: the edit makes it the form's changed copy.
    form->ToolsList->setCurrentRow(1);
    form->ActionBtn[2]->click();
    form->Memo1->setPlainText("y := 2;");
    form->EvList->setCurrentRow(1);
    form->EventKindBtn[2]->click();
    form->Memo2->setPlainText("z := 3;");
    Page(*form, TTfEditPage::Totals);
    form->NewTotlBtn->click();
    form->TotlNameEdit->setText("Второй");
    form->SaveBtn->click();
    ASSERT_FALSE(form->SaveBtn->isEnabled()) << (boxes.Boxes.empty() ? "" : boxes.Boxes[0].text.toStdString());

    TTfInfo back;
    man.LoadTfInfo("GOODS_TF", back, false, true, false);
    ASSERT_EQ(back.ToolBar.Count(), 2);
    EXPECT_EQ(back.ToolBar.GetItem(1)->Origin, 1);
    EXPECT_EQ(back.ToolBar.GetItem(1)->Action, "y := 2;\n");
    EXPECT_EQ(back.Events[1].Text, "z := 3;\n");
    EXPECT_EQ(back.Events[1].Mode, 1);
    EXPECT_EQ(back.Events[6].Text, "GONE_PROC");
    ASSERT_EQ(back.Totals.Count(), 2);
    EXPECT_EQ(back.Totals.GetItem(1)->Number, 1);
    ASSERT_EQ(back.Conds.Count(), 2);
    // The condition whose query is missing keeps its link.
    EXPECT_EQ(back.Conds.GetItem(1)->LookupForm, "Q_GONE");
    EXPECT_EQ(back.Conds.GetItem(1)->LookupField, "KOD");
    EXPECT_EQ(back.Conds.GetItem(1)->LookupRestriction, "P\n1\n");
    for (int i = 0; i < info.Conds.Count(); ++i) {
        EXPECT_EQ(back.Conds.GetItem(i)->Caption, info.Conds.GetItem(i)->Caption);
        EXPECT_EQ(back.Conds.GetItem(i)->LookupForm, info.Conds.GetItem(i)->LookupForm);
    }
    EXPECT_EQ(back.Orders.GetItem(0)->Name, info.Orders.GetItem(0)->Name);
}

// The totals' calculation mode goes to the description and comes back.
TEST_F(TfEditPagesWindowTest, TotalsCalculationModeIsStored)
{
    TBoxRecorder boxes;
    for (const bool byLoop : {true, false}) {
        SCOPED_TRACE(byLoop);
        TTfInfo info;
        auto form = Open(info);
        Page(*form, TTfEditPage::Totals);
        EXPECT_EQ(form->TotalsMode->currentText(), byLoop ? "через SQL-запрос" : "цикл по записям");
        const int chosen = form->TotalsMode->findData(byLoop ? 1 : 0);
        form->TotalsMode->setCurrentIndex(chosen);
        emit form->TotalsMode->activated(chosen);  // as the user's choice
        form->SaveBtn->click();
        ASSERT_FALSE(form->SaveBtn->isEnabled()) << (boxes.Boxes.empty() ? "" : boxes.Boxes[0].text.toStdString());
        TTfInfo back;
        man.LoadTfInfo("GOODS_TF", back, false, true, false);
        EXPECT_EQ(back.TotalsByLoop, byLoop);
    }
}

// The totals' field chooser writes a column as the formula names it: a
// column named like a function of the formulas (VAL) under the table's key,
// any other bare.
TEST_F(TfEditPagesWindowTest, TheTotalsFieldChooserWritesTheColumnAsTheFormulaNamesIt)
{
    TTblInfo goods;
    tblMan.LoadTblInfo("GOODS", goods, 0);
    TTblField* val = goods.Fields.Add();
    val->FieldName = val->Alias = "VAL";
    val->Caption = "Значение";
    TConfigBase base;
    ASSERT_TRUE(base.Open(tblDat, false, QString(), 0));
    goods.WriteParts(base, -1, false);
    base.Close();
    tblMan.SetDatFiles({{tblDat, 50}});

    TEvalGlobals globals;  // the built-in functions, as the program has them
    TBoxRecorder boxes;
    TTfInfo info;
    auto form = Open(info);
    Page(*form, TTfEditPage::Totals);
    for (auto [field, expected] : {std::pair{"VAL", "GOODS.VAL"}, {"PRICE", "PRICE"}}) {
        form->TotlExprEdit->clear();
        QTimer::singleShot(0, [field] {
            auto* chooser = qobject_cast<TSelFieldForm*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            for (int line = 0; line < chooser->LineCount(); ++line)
                if (chooser->ShownTexts(line).contains(QString::fromUtf8(field)))
                    chooser->SetCurrentLine(line);
            chooser->accept();
        });
        emit form->TotlExprEdit->customContextMenuRequested(QPoint());
        EXPECT_EQ(form->TotlExprEdit->text(), expected);
    }
}

TEST_F(TfEditPagesWindowTest, OrdersTheStoreWouldConfuseAreRefusedNamingBoth)
{
    TBoxRecorder boxes;
    TTfInfo info;
    auto form = Open(info);
    Page(*form, TTfEditPage::Orders);
    form->NewOrderBtn->click();
    form->OrderNameEdit->setText("ix_kod");
    form->IndexKeysEdit->setText("NAME");
    const QByteArray before = FileBytes(dat);
    form->SaveBtn->click();
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_EQ(boxes.Boxes.back().text,
              "Сортировки 'По коду' и 'ix_kod' хранятся под одним именем 'ix_kod': сохранить их нельзя.");
    EXPECT_TRUE(form->SaveBtn->isEnabled());
    EXPECT_EQ(FileBytes(dat), before);

    // The keys edited away from the index: the warning once, an own key.
    boxes.Boxes.clear();
    form->OrderList->setCurrentRow(0);
    form->IndexKeysEdit->setText("KOD DESC");
    form->OrderList->setCurrentRow(1);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].text.startsWith("Внимание! Список полей сортировки"));
    EXPECT_EQ(info.Orders.GetItem(0)->Name, "По коду");
    form->OrderList->setCurrentRow(0);
    form->OrderList->setCurrentRow(1);
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    // An order without index or keys cannot be left.
    form->IndexKeysEdit->setText("");
    form->OrderIndexCmb->setCurrentIndex(-1);
    form->OrderList->setCurrentRow(0);
    EXPECT_EQ(form->OrderList->currentRow(), 1);
    EXPECT_EQ(boxes.Boxes.back().text, "Не задан индекс!");
}

TEST_F(TfEditPagesWindowTest, HotKeyQuestions)
{
    struct Case {
        const char* name;
        uint16_t key;
        bool answer;
        bool asked, passed;
        QString box;
    } const cases[] = {
        {"standard, confirmed", 0x78, true, true, true, ""},
        {"standard, cancelled", 0x78, false, true, false, ""},
        {"reserved", scCtrl | 'S', true, false, false, "Комбинация клавиш Ctrl+S уже используется в системе Талвек"},
        {"none", 0, true, false, true, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TBoxRecorder boxes;
        TTfInfo info;
        auto form = Open(info);
        bool asked = false;
        form->ConfirmHotKey = [&](const QString&) {
            asked = true;
            return k.answer;
        };
        Page(*form, TTfEditPage::Tools);
        form->ToolPropPage->setCurrentIndex(2);
        form->LocalMenuChkBox->click();
        form->HotKeyCmb->setKeySequence(SequenceOfShortCut(k.key));
        emit form->HotKeyCmb->editingFinished();
        if (k.box.size())
            SaveScreenshot(form.get(), "tfedit_tools_menu_item");
        const bool passed = form->Tools().Commit([&](const QString& t) { return form->ConfirmHotKey(t); }).Failed == false;
        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(passed, k.passed);
        (void)boxes;
        if (!k.box.isEmpty()) {
            form->Tools().Changed(false);
            form->SaveBtn->click();
            ASSERT_FALSE(boxes.Boxes.empty());
            EXPECT_EQ(boxes.Boxes.back().text, k.box);
            EXPECT_EQ(form->ToolPropPage->currentIndex(), 2);
        }
    }
}

TEST_F(TfEditPagesWindowTest, LeavingTheButtonTabsCommitsTheButton)
{
    // Where the focus goes from the typed identifier: other controls of the
    // editor commit; the list, its buttons and the frame's buttons commit (or
    // drop) the button themselves and are left to do so.
    struct Case {
        const char* name;
        QString typed;
        std::function<QWidget*(TTfEditForm&)> target;
        bool committed;
        QString stored, box;
    } const cases[] = {
        {"the events' list", "knopka", [](TTfEditForm& f) { return f.EvList; }, true, "KNOPKA", ""},
        {"the button list", "knopka", [](TTfEditForm& f) { return f.ToolsList; }, false, "B1", ""},
        {"the save button", "knopka", [](TTfEditForm& f) { return f.SaveBtn; }, false, "B1", ""},
        {"an empty identifier", "", [](TTfEditForm& f) { return f.EvList; }, false, "B1",
         "Не задан идентификатор кнопки"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBoxRecorder boxes;
        TTfInfo info;
        auto form = Open(info);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 30000));
        Page(*form, TTfEditPage::Tools);
        form->ToolPropPage->setCurrentIndex(0);
        form->ToolIDEdit->setFocus();
        form->ToolIDEdit->selectAll();
        if (c.typed.isEmpty())
            QTest::keyClick(form->ToolIDEdit, Qt::Key_Delete);
        else
            QTest::keyClicks(form->ToolIDEdit, c.typed);
        ASSERT_TRUE(form->Tools().Pending);
        c.target(*form)->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(form->Tools().Pending == nullptr, c.committed);
        EXPECT_EQ(info.ToolBar.GetItem(0)->ButtonId, c.stored);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.Boxes.empty());
        } else {
            ASSERT_EQ(boxes.Boxes.size(), 1u);
            EXPECT_EQ(boxes.Boxes.back().text, c.box);
            EXPECT_EQ(QApplication::focusWidget(), form->ToolIDEdit) << "back on the edit to mend";
        }
    }
}

TEST_F(TfEditPagesWindowTest, FieldChoosersOfferTheColumnsBeingEdited)
{
    // Columns added in this editing session, not yet stored: a calculated
    // one and one computed from another table.
    struct Case {
        const char* name;
        TTfEditPage page;
        std::function<QPushButton*(TTfEditForm&)> button;
        std::function<QLineEdit*(TTfEditForm&)> edit;
        int lines;  // the table's four fields and the further entries
        QString chosenLast;
    } const cases[] = {
        {"condition fields", TTfEditPage::Conditions, [](TTfEditForm& f) { return f.CondFieldsBtn; },
         [](TTfEditForm& f) { return f.CondFieldsEdit; }, 6, "KOD;X_OWNER"},
        {"order keys", TTfEditPage::Orders, [](TTfEditForm& f) { return f.IndexKeyBtn; },
         [](TTfEditForm& f) { return f.IndexKeysEdit; }, 5, "KOD;X_OWNER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTfInfo info;
        auto form = Open(info);
        TTfColumn* calc = info.Columns.Add();
        calc->ColumnKind = 1;
        calc->CalcName = "X_SUM";
        calc->Title = "Сумма";
        TTfColumn* owner = info.Columns.Add();
        owner->ColumnKind = 2;
        owner->CalcName = "X_OWNER";
        owner->Title = "Владелец";
        Page(*form, c.page);
        int lines = -1;
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<TSelFieldForm*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            lines = chooser->LineCount();
            chooser->SetCurrentLine(lines - 1);
            chooser->accept();
        });
        c.button(*form)->click();
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(c.edit(*form)->text(), c.chosenLast);
    }
}

TEST_F(TfEditPagesWindowTest, ReadOnlyPagesOfferNoEditing)
{
    TTfInfo info;
    auto form = Open(info, true);
    Page(*form, TTfEditPage::Conditions);
    EXPECT_FALSE(form->NewCondBtn->isEnabled());
    EXPECT_FALSE(form->DelCondBtn->isEnabled());
    Page(*form, TTfEditPage::Tools);
    EXPECT_FALSE(form->NewToolBtn->isEnabled());
    EXPECT_TRUE(form->Memo1->isReadOnly());
    SaveScreenshot(form.get(), "tfedit_ro_tools");
}

// ---- row colouring over a real embedded Firebird

#include "../filters/AnsweredCondDialogs.h"
#include "../tableforms/TfOpenFixture.h"
#include "tableswin/CondForms.h"
#include "../commonwin/WindowTestUtils.h"
#include "commonwin/MessageBoxWindow.h"
#include "tableformswin/TfWndForm.h"

#include <QMessageBox>
#include <QToolButton>

class TfEditRowColors_ : public tfopen::TfOpenFixture {
protected:
    // The form's condition on the goods' name.
    static void NameCondition(TTfInfo& info)
    {
        TCondItem* c = info.Conds.Add();
        c->Id = 0;
        c->Caption = "Наименование";
        c->FieldNames = "NAME";
    }
};

TEST_F(TfEditRowColors_, ColouringOpensOverTheFormsConditionsAndMarksTheChange)
{
    Form("GOODS_TF", "GOODS", [](TTfInfo& info) {
        NameCondition(info);
        info.RowColors[0] = std::make_unique<TCondGroup>("Красные", 0x0000FF, true, 1, true);
        TCondItem* old = info.RowColors[0]->Add();
        old->FieldNames = "NAME";
        old->Operator = coEqual;
        TValueItem::SetText(old->Values.Add()->Value, "Болт");
        TCondItem* gone = info.RowColors[0]->Add();
        gone->FieldNames = "GRP";
        gone->Operator = coEqual;
    });
    TTfInfo info;
    info.Item = Man.FindItem("GOODS_TF");
    Man.LoadTfInfoFromItem(info.Item.lock(), info, false, true, false);
    info.SetNew(false);
    TTfEditForm form(Man, info, false);
    form.show();
    QApplication::processEvents();
    form.TfPage->setCurrentIndex(static_cast<int>(TTfEditPage::Conditions));

    TAnsweredCondDialogs dialogs;
    TServiceScope<ICondDialogs> dialogsScope{&dialogs};
    QString section;
    bool ownGroups = false;
    dialogs.Color = [&](TCondColorDialog& d) {
        section = d.Section;
        ownGroups = d.FormGroups == &info.RowColors;
        TCondColorForm window(d, nullptr);
        window.BeforeShowModal();
        window.show();
        SaveScreenshot(&window, "tfedit_row_colors");
        return IDCANCEL;
    };
    form.CondDrawBtn->click();
    EXPECT_EQ(section, "GOODS_TF\\ROW_COLORS\\");
    EXPECT_TRUE(ownGroups);
    EXPECT_FALSE(form.SaveBtn->isEnabled()); // cancelled
    // The colouring follows the conditions: the gone condition's setting dropped.
    ASSERT_TRUE(info.RowColors[0]);
    ASSERT_EQ(info.RowColors[0]->Count(), 1);
    EXPECT_EQ(info.RowColors[0]->GetItem(0)->Operator, coEqual);

    dialogs.Color = [](TCondColorDialog&) { return IDOK; };
    form.CondDrawBtn->click();
    EXPECT_TRUE(form.SaveBtn->isEnabled());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    // A failing window is reported, and the colourings keep no field of
    // the data set that is gone.
    boxes.clear();
    dialogs.Color = [](TCondColorDialog&) -> int { throw Exception(QStringLiteral("Окно раскраски не открылось")); };
    form.CondDrawBtn->click();
    EXPECT_TRUE(boxes.join('\n').contains("Окно раскраски не открылось")) << boxes.join('\n').toStdString();
    for (const auto& group : info.RowColors)
        if (group)
            for (const auto& item : *group) {
                EXPECT_EQ(item->FieldCount, 0);
                EXPECT_TRUE(std::all_of(item->Fields.begin(), item->Fields.end(), [](auto* f) { return !f; }));
            }

    // Without conditions only the message.
    info.Conds.Clear();
    form.CondDrawBtn->click();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), "Мастер табличных форм|Для раскраски необходимо описать условия");
}

// The editor as a table-form window's description command opens it, with
// the hot-key questions as the boxes the user sees.
TEST_F(TfEditRowColors_, TheDescriptionCommandOpensTheEditorWithItsHotKeyQuestions)
{
    Form("GOODS_TF", "GOODS", [](TTfInfo& info) {
        NameCondition(info);
        TTfToolItem* b = info.ToolBar.Add();
        b->ButtonId = "B1";
        b->Hint = "Кнопка";
    });
    FreeGlobalTfMan();
    GlobalTfMan().AddDatFile(Dir.filePath("TFMAN.DAT"), 50);
    GlobalTfMan().Tables = &GlobalTblMan();
    GlobalTfMan().LoadCatalog();
    RegisterTfWindows();
    RegisterTfEditWindow();
    const TTfItemPtr item = GlobalTfMan().FindItem("GOODS_TF");
    ASSERT_TRUE(item);
    ASSERT_TRUE(GlobalTfMan().OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any))
        << boxes.join('\n').toStdString();
    std::unique_ptr<QWidget> window(qobject_cast<QWidget*>(item->OpenWindow.data()));
    ASSERT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(900, 420);
    window->show();

    TMessageBoxPresenterScope real{ShowWindowMessageBox};
    // Every box is answered, so that an unexpected one is counted, not waited for.
    QStringList shown;
    const std::vector<std::pair<QString, QMessageBox::StandardButton>> answers = {
        {"tfedit_hotkey_standard", QMessageBox::Cancel}, {"tfedit_hotkey_reserved", QMessageBox::Ok}};
    QTimer boxTimer;
    QObject::connect(&boxTimer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Boxes of services this fixture does not lend are not the editor's.
        if (box->windowTitle() != "Мастер табличных форм") {
            box->reject();
            return;
        }
        const size_t n = size_t(shown.size());
        shown << box->windowTitle() + '|' + box->text();
        QAbstractButton* button = nullptr;
        if (n < answers.size()) {
            SaveScreenshot(box, answers[n].first);
            button = box->button(answers[n].second);
        }
        if (button)
            button->click();
        else
            box->reject();
    });
    boxTimer.start(20);
    bool opened = false;
    OnModal<TTfEditForm>([&](TTfEditForm* f) {
        opened = true;
        f->TfPage->setCurrentIndex(static_cast<int>(TTfEditPage::Conditions));
        SaveScreenshot(f, "tfedit_from_window_conditions");
        f->TfPage->setCurrentIndex(static_cast<int>(TTfEditPage::Tools));
        f->ToolPropPage->setCurrentIndex(2);
        f->LocalMenuChkBox->click();
        for (uint16_t key : {uint16_t(0x78), uint16_t(scCtrl | 'S')}) {
            f->HotKeyCmb->setKeySequence(SequenceOfShortCut(key));
            emit f->HotKeyCmb->editingFinished();
            f->SaveBtn->click();
        }
        SaveScreenshot(f, "tfedit_from_window_tools");
        f->reject();
    });
    window->findChild<QToolButton*>("TfEditButton")->click();
    boxTimer.stop();
    EXPECT_TRUE(opened);
    EXPECT_EQ(shown, (QStringList{"Мастер табличных форм|Клавиша F9 используется для вызова экранной формы.\n"
                                  "Если ее назначить для пользовательского пункта локального меню,\n"
                                  "он будет использоваться вместо стандартного алгоритма операции",
                                  "Мастер табличных форм|Комбинация клавиш Ctrl+S уже используется в системе Талвек"}));
    window->close();
    window.reset();
    ReleaseTfEditWindow();
    ReleaseTfWindows();
    FreeGlobalTfMan();
}
