// The four small pickers: their buttons and results, the field list's
// texts, widths and choice, and the restructure button's conditions.
#include "ControlsTestUtils.h"
#include "Screenshots.h"

#include "admin/UserReg.h"
#include "common/FieldAccess.h"
#include "common/StruErrRequest.h"
#include "commonwin/ModalRun.h"
#include "commonwin/WindowPlacement.h"
#include "configbase/TblInfoBase.h"
#include "configbase/TfInfoBase.h"
#include "controls/SelFieldForm.h"
#include "controls/SmallPickers.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QMouseEvent>
#include <QTimer>

namespace {

// Sends the event straight to the widget. The buttons argument is the state after the event, so a
// release must pass NoButton. A move names no causing button, as Qt does, but still reports the
// left one as held, which makes it a drag.
void Mouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Press and release at the same point, with the button already up in the release.
void Click(QWidget* target, const QPoint& at)
{
    Mouse(target, QEvent::MouseButtonPress, at);
    Mouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Runs the action once the dialog is up, then answers the dialog's result.
int RunModal(QDialog& dialog, const std::function<void()>& action)
{
    // The timer can fire only inside the event loop that exec starts, so the action finds the
    // dialog shown. If the action leaves it open, it is closed with -1, and the test fails on a
    // wrong result instead of hanging.
    QTimer::singleShot(0, &dialog, [&] {
        SaveScreenshot(&dialog, dialog.objectName());
        action();
        if (dialog.isVisible())
            dialog.done(-1);
    });
    return dialog.exec();
}

// Adds a field to the list and fills it in, using one name for both FieldName and Alias. The type
// is narrowed to a byte, so it has to lie in 0..255. Callers do not delete the returned pointer.
TTblField* TableField(TTblFields& fields, const char* name, int type, const QString& caption)
{
    TTblField* f = fields.Add();
    f->FieldName = f->Alias = QString::fromLatin1(name);
    f->FieldType = uint8_t(type);
    f->Caption = caption;
    return f;
}

}  // namespace

TEST(NotFoundForm, EachButtonClosesWithItsResult)
{
    struct TCase {
        const char* Button;
        int Result;
    };
    // The last two entries are keys, not buttons: Esc has to act as Cancel and Enter as the lookup
    // button. Each case gets a new form, so no result carries over.
    for (const TCase& c : {TCase{"LookupBtn", mrLookup}, TCase{"EnrollBtn", mrEnroll}, TCase{"CancelBtn", mrCancel},
                           TCase{"IgnoreBtn", mrIgnore}, TCase{"Esc", mrCancel}, TCase{"Enter", mrLookup}}) {
        SCOPED_TRACE(c.Button);
        TNotFoundForm form;
        form.MsgText->setText(QStringLiteral("Значение \"Москваа\" не найдено в справочнике \"Города\"."));
        EXPECT_FALSE(form.EnrollBtn->isEnabled());
        // The button starts disabled and click() on a disabled button does nothing, so without
        // this line the EnrollBtn case would never close with mrEnroll.
        form.EnrollBtn->setEnabled(true);
        const int result = RunModal(form, [&] {
            // Return goes to the widget that has the focus, as a real key press would, and to the
            // form itself when nothing has it.
            const QString which = QString::fromLatin1(c.Button);
            if (which == "Esc")
                SendKey(&form, Qt::Key_Escape);
            else if (which == "Enter")
                SendKey(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Return);
            else
                (which == "LookupBtn"   ? form.LookupBtn
                     : which == "EnrollBtn" ? form.EnrollBtn
                     : which == "CancelBtn" ? form.CancelBtn
                                            : form.IgnoreBtn)
                        ->click();
        });
        EXPECT_EQ(result, c.Result);
    }
    TNotFoundForm form;
    EXPECT_EQ(form.windowTitle(), "Ошибка!");
    EXPECT_EQ(form.size(), QSize(306, 171));
    EXPECT_EQ((QStringList{form.LookupBtn->text(), form.EnrollBtn->text(), form.CancelBtn->text(),
                           form.IgnoreBtn->text()}),
              (QStringList{"&Вызвать справочник", "&Добавить в справочник", "&Отменить", "&Игнорировать"}));
}

TEST(SvSchemaForm, OkFollowsTheTrimmedName)
{
    TSvSchemaForm form;
    form.NameEdit->addItems({QStringLiteral("Мои условия"), QStringLiteral("Отчет за год")});
    // Adding items to an empty combo box selects the first one and fills the edit line, so the
    // text is cleared before the cases start.
    form.NameEdit->setEditText(QString());
    const struct {
        const char* Text;
        bool Ok;
    } cases[] = {{"", false}, {"   ", false}, {"  Новая  ", true}, {"\t", false}, {"x", true}};
    // Only the trimmed text counts: spaces or a tab alone keep OK disabled, while "  Новая  "
    // enables it. The same form is used throughout, so the button has to switch both ways.
    for (const auto& c : cases) {
        form.NameEdit->setEditText(QString::fromUtf8(c.Text));
        EXPECT_EQ(form.OKBtn->isEnabled(), c.Ok) << c.Text;
    }
    const int result = RunModal(form, [&] {
        // The blanks around the typed name must be gone from Name(), which is what the caller
        // gets.
        form.NameEdit->lineEdit()->setText(QStringLiteral("  Новая настройка "));
        form.OKBtn->click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(form.Name(), "Новая настройка");
    TSvSchemaForm blank;
    EXPECT_EQ(RunModal(blank, [&] { SendKey(&blank, Qt::Key_Escape); }), mrCancel);
}

TEST(TblStruErrForm, RestructureFollowsTheLogonFlagAndThePermission)
{
    struct TCase {
        bool Logon;
        bool Allow;
    };
    // All four combinations are run, and the button may be enabled only when both flags are true.
    // Either flag alone has to leave Cancel as the only way out.
    for (const TCase& c : {TCase{false, true}, TCase{true, false}, TCase{true, true}, TCase{false, false}}) {
        SCOPED_TRACE(testing::Message() << c.Logon << c.Allow);
        // The logon flag lives outside the form, so it is set before the form is built and put
        // back to false after the loop; otherwise it would carry over into other tests.
        SetUserRegApplied(c.Logon);
        TTblStruErrForm form;
        form.setWindowTitle(QStringLiteral("Таблица DOCS"));
        form.DetailList->addItems({QStringLiteral("Поле NAME: размер 40, в описании 60"),
                                   QStringLiteral("Поле QTY отсутствует в таблице")});
        form.AllowRestructure = c.Allow;
        // -2 is a value currentRow() never gives, since no selection is -1. The check for row 0
        // therefore proves that the action ran and that the form chose the first line by itself.
        int current = -2;
        bool enabled = true;
        const int result = RunModal(form, [&] {
            current = form.DetailList->currentRow();
            enabled = form.RestructBtn->isEnabled();
            form.RestructBtn->click();  // a disabled button does nothing
            if (form.isVisible())
                form.CancelBtn->click();
        });
        EXPECT_EQ(current, 0);
        EXPECT_EQ(enabled, c.Logon && c.Allow);
        EXPECT_EQ(result, c.Logon && c.Allow ? mrOk : mrCancel);
    }
    SetUserRegApplied(false);
}

TEST(SelFieldForm, TypeLettersAndTextsOfEachKindOfLine)
{
    const struct {
        int Type;
        const char* Table;
        const char* Query;
    } letters[] = {{0, "N", "N"}, {1, "C", "C"}, {2, "D", "D"}, {3, "L", "L"}, {4, "*", "I"},
                   {5, "*", "M"}, {6, "*", "P"}, {7, "*", "*"}, {-1, "*", "*"}, {200, "*", "*"}};
    // Types 0 to 3 have the same letter in both functions. Types 4, 5 and 6 have letters only for
    // query fields and show "*" for table fields. Numbers outside the known range, such as -1 and
    // 200, must give "*" as well.
    for (const auto& l : letters) {
        EXPECT_EQ(TblTypeLetter(l.Type), l.Table) << l.Type;
        EXPECT_EQ(QueryTypeLetter(l.Type), l.Query) << l.Type;
    }
    TTblFields fields;
    const TTblField* field = TableField(fields, "NAME", 1, QStringLiteral("Наименование"));
    TTfColumn named, unnamed;
    named.FieldName = QStringLiteral("SUMMA");
    named.ResultType = 0;
    named.Caption = QStringLiteral("Сумма");
    unnamed.ResultType = 9;
    unnamed.Caption = QStringLiteral("Вычисляемая");
    const TQueryResultField query{QStringLiteral("ID_DOC"), 4, QStringLiteral("Документ")};
    const auto texts = [](const TSelFieldObject& o) {
        const TSelFieldTexts t = SelFieldTexts(o);
        return QStringList{t.Name, t.Type, t.Description};
    };
    EXPECT_EQ(texts(field), (QStringList{"NAME", "C", "Наименование"}));
    EXPECT_EQ(texts(&named), (QStringList{"SUMMA", "N", "Сумма"}));
    EXPECT_EQ(texts(&unnamed), (QStringList{"???", "*", "Вычисляемая"}));
    EXPECT_EQ(texts(&query), (QStringList{"ID_DOC", "I", "Документ"}));
    EXPECT_EQ(texts(TSelFieldObject{}), (QStringList{"", "", ""}));
}

// Fills the form with five lines of all three kinds: table fields at 0, 1 and 4, a form column at
// 2 and a query field at 3. The tests address lines by these numbers, so the order in AddLines
// matters. The form hands back pointers to the objects held here; it is declared last and so is
// destroyed before them.
class SelFieldFormTest : public ::testing::Test {
protected:
    SelFieldFormTest()
    {
        TableField(fields, "DOC_DATE", 2, QStringLiteral("Дата документа"));
        TableField(fields, "A_VERY_LONG_FIELD_NAME_OF_THE_TABLE", 0,
                   QStringLiteral("Очень длинное описание поля, которое не помещается в колонку описания никак"));
        TableField(fields, "FLAG", 3, QStringLiteral("Признак"));
        column.ResultType = 1;
        column.Caption = QStringLiteral("Колонка без поля");
        form.AddLines({fields.GetItem(0), fields.GetItem(1), &column, &query, fields.GetItem(2)});
        // Fixes the width that the section sizes and the shortened texts depend on, whatever the
        // added lines would ask for.
        form.resize(388, 293);
    }
    TTblFields fields;
    TTfColumn column;
    TQueryResultField query{QStringLiteral("TOTAL"), 5, QStringLiteral("Итог запроса")};
    TSelFieldForm form;
};

TEST_F(SelFieldFormTest, StatusLongTextsAndADraggedSection)
{
    int result = RunModal(form, [&] {
        EXPECT_EQ(form.StatusLabel->text(), "Полей:  5");
        // The first two sections take 110 + 40 = 150 pixels; the last one gets whatever the header
        // has left.
        EXPECT_EQ(form.HeaderControl->sectionSize(0), 110);
        EXPECT_EQ(form.HeaderControl->sectionSize(1), 40);
        // The last section fills the header.
        EXPECT_EQ(form.HeaderControl->sectionSize(2), form.HeaderControl->width() - 150);
        EXPECT_GT(form.StatusLabel->y(), form.Panel->geometry().bottom());
        EXPECT_EQ(form.ShownTexts(0), (QStringList{"DOC_DATE", "D", "Дата документа"}));
        const QStringList longLine = form.ShownTexts(1);
        EXPECT_TRUE(longLine[0].endsWith("...")) << longLine[0].toStdString();
        EXPECT_TRUE(longLine[2].endsWith("...")) << longLine[2].toStdString();
        EXPECT_EQ(form.ShownTexts(2), (QStringList{"???", "C", "Колонка без поля"}));
        // Dragging the first section wider shows the whole name.
        QHeaderView* header = form.HeaderControl;
        const int y = header->height() / 2;
        // The last pixel of section 0, one to the left of where section 1 begins. A press this
        // close to the border grabs it for resizing instead of pressing the section.
        const int edge = header->sectionViewportPosition(1) - 1;
        Mouse(header->viewport(), QEvent::MouseButtonPress, QPoint(edge, y));
        // The drag adds about 200 pixels to the 110 of the first section, roughly 310, so the
        // check for more than 250 leaves some room.
        Mouse(header->viewport(), QEvent::MouseMove, QPoint(edge + 200, y));
        Mouse(header->viewport(), QEvent::MouseButtonRelease, QPoint(edge + 200, y), Qt::NoButton);
        EXPECT_GT(header->sectionSize(0), 250);
        EXPECT_EQ(form.ShownTexts(1)[0], "A_VERY_LONG_FIELD_NAME_OF_THE_TABLE");
        form.SetCurrentLine(1);
        SaveScreenshot(&form, QStringLiteral("SelFieldForm_dragged"));
        form.CancelBtn->click();
    });
    EXPECT_EQ(result, mrCancel);
}

TEST_F(SelFieldFormTest, OkDoubleClickAndNoLine)
{
    // OK with no line chosen is a cancel.
    EXPECT_EQ(RunModal(form, [&] { form.OkBtn->click(); }), mrCancel);
    // The refused OK must leave no choice behind, as the same form is run again below.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(form.SelectedField));

    // A form column goes to SelectedColumn.
    EXPECT_EQ(RunModal(form, [&] {
                  form.SetCurrentLine(2);
                  form.OkBtn->click();
              }),
              mrOk);
    EXPECT_EQ(form.SelectedColumn, &column);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(form.SelectedField));

    // A double click on a query field chooses it.
    form.SelectedColumn = nullptr;
    form.cbSortDesc->show();
    form.cbNullsFirst->show();
    EXPECT_EQ(RunModal(form, [&] {
                  // Row 3 is the query field. Mouse events go to the viewport, because that is the
                  // widget of an item view that receives them, and visualRect is given in its
                  // coordinates.
                  const QRect line = form.ListBox->visualRect(form.ListBox->model()->index(3, 0));
                  Click(form.ListBox->viewport(), line.center());
                  // Ticked before the double click, so that the last check can show the mark
                  // survives the closing of the dialog.
                  form.cbSortDesc->setChecked(true);
                  SaveScreenshot(&form, QStringLiteral("SelFieldForm_checks"));
                  // Qt reports a double click as press, release, double click, release. Events
                  // sent by hand are not combined into one, so the whole series is written out.
                  Mouse(form.ListBox->viewport(), QEvent::MouseButtonPress, line.center());
                  Mouse(form.ListBox->viewport(), QEvent::MouseButtonRelease, line.center(), Qt::NoButton);
                  Mouse(form.ListBox->viewport(), QEvent::MouseButtonDblClick, line.center());
                  Mouse(form.ListBox->viewport(), QEvent::MouseButtonRelease, line.center(), Qt::NoButton);
              }),
              mrOk);
    // Has to stop the test on failure, since std::get on the next line would throw for another
    // alternative.
    ASSERT_TRUE(std::holds_alternative<const TQueryResultField*>(form.SelectedField));
    EXPECT_EQ(std::get<const TQueryResultField*>(form.SelectedField), &query);
    // The pointer was cleared before this run; choosing a query field must not set it again.
    EXPECT_EQ(form.SelectedColumn, nullptr);
    EXPECT_TRUE(form.cbSortDesc->isChecked());
}

TEST(SelFieldForm, AnEmptyListCountsZeroAndOkCancels)
{
    TSelFieldForm form;
    QString status;
    EXPECT_EQ(RunModal(form, [&] {
                  status = form.StatusLabel->text();
                  form.OkBtn->click();
              }),
              mrCancel);
    EXPECT_EQ(status, "Полей:  0");
    EXPECT_EQ(form.windowTitle(), "Поля таблицы");
    // The form's own size; the width 388 is what the next test compares with.
    EXPECT_EQ(form.size(), QSize(388, 293));
}

// A title that names a long table alias widens the form: the list, its
// status and the buttons follow the right edge; a short one gives the
// form its own width back.
TEST(SelFieldForm, ALongTitleWidensTheForm)
{
    TSelFieldForm form;
    form.setWindowTitle(QStringLiteral("Выбор поля таблицы: ДОГОВОРЫ_ПОСТАВЩИКОВ_ЗА_ПЕРИОД"));
    int result = RunModal(form, [&] {
        // The window has to be at least as wide as its title needs, and this title needs more than
        // the usual 388.
        EXPECT_GE(form.width(), TitleWidthOnScreen(&form));
        EXPECT_GT(form.width(), 388);
        // QRect::right() is x + width - 1, so the extra 1 is taken off to get the real gap of 6
        // pixels.
        EXPECT_EQ(form.width() - form.CancelBtn->geometry().right() - 1, 6) << "Cancel at the right edge";
        EXPECT_EQ(form.CancelBtn->x() - form.OkBtn->x(), 86);
        // The inner widths are tied to the form's: at a form width of 500 the panel would be 492,
        // the header 490 and the status label 484.
        EXPECT_EQ(form.Panel->width(), form.width() - 8);
        EXPECT_EQ(form.HeaderControl->width(), form.Panel->width() - 2);
        EXPECT_EQ(form.StatusLabel->width(), form.width() - 16);
        form.CancelBtn->click();
    });
    EXPECT_EQ(result, mrCancel);
    // The dialog is already closed here, so the width has to follow the title itself and not wait
    // for the next showing.
    form.setWindowTitle(QStringLiteral("Поля таблицы"));
    EXPECT_EQ(form.width(), 388);
}

TEST(TblStruErrForm, TheStructureQuestionShowsTheWindowOnceLent)
{
    const TStruErrQuestion question{QStringLiteral("Таблица DOCS"), {QStringLiteral("Поле QTY отсутствует в таблице")},
                                    true};
    EXPECT_FALSE(AskTableStructureChange(question));  // nobody to ask: the table stays
    RegisterSmallPickers();
    // The question allows the restructuring, but the button also needs the logon flag, so it is
    // set before anything is asked.
    SetUserRegApplied(true);
    QStringList seen;
    {
        // The presenter stands in for running the dialog: it shows the form, presses the button
        // and returns the result, with no event loop to wait in. The cast is to a reference, so
        // another dialog would throw std::bad_cast.
        TModalPresenterScope presenter{[&seen](QDialog& dialog) {
            auto& form = dynamic_cast<TTblStruErrForm&>(dialog);
            form.show();
            seen << form.windowTitle() << form.DetailList->item(0)->text();
            form.RestructBtn->click();
            return form.result();
        }};
        EXPECT_TRUE(AskTableStructureChange(question));
        // The same question without the permission. The presenter's click then meets a disabled
        // button, nothing accepts the form, and the answer is false.
        TStruErrQuestion refused = question;
        refused.AllowRestructure = false;
        EXPECT_FALSE(AskTableStructureChange(refused));
    }
    // Both questions added their texts to the list; the first two entries belong to the allowed
    // one.
    EXPECT_EQ(seen.mid(0, 2), (QStringList{"Таблица DOCS", "Поле QTY отсутствует в таблице"}));
    SetUserRegApplied(false);
    // With the registration withdrawn the question is answered false again without a window, as
    // before it was made.
    ReleaseSmallPickers();
    EXPECT_FALSE(AskTableStructureChange(question));
}
