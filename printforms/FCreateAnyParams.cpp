/*
 * Edits a caller's parameter list in a modal dialog, writing every accepted field straight into
 * that list, so closing the dialog undoes nothing. Rows of the list box and entries of m_list are
 * matched by index, and the handlers find their parameter through the current row, so both must
 * grow and shrink together. ShowParam carries data from the list to the fields, and the validation
 * handlers carry it back. m_loading is raised while the program itself fills widgets. The first
 * real change turns the cancel button into an OK button, which is how EditAnyParams learns the
 * outcome.
 */
#include "printforms/FCreateAnyParams.h"

#include "printforms/AnyParams.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "controls/GetButton.h"
#include "controls/GetEdit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

namespace {

// Keeps a flag set for a scope.
struct TFlagScope {
    bool& Flag;
    // The earlier value is put back rather than false, so scopes can nest: ShowParam called from
    // the constructor ends its own scope with the flag still true.
    bool Old;
    explicit TFlagScope(bool& flag) : Flag(flag), Old(flag) { Flag = true; }
    ~TFlagScope() { Flag = Old; }
};

} // namespace

TFCreateAnyParams::TFCreateAnyParams(TAnyParams& list, QWidget* parent) : TKGetForm(parent), m_list(list)
{
    setWindowTitle(QStringLiteral("Параметры"));
    setFixedSize(458, 265);

    gbParamList = new QGroupBox(QStringLiteral(" Список параметров "), this);
    gbParamList->setGeometry(8, 4, 170, 220);
    lbParamList = new QListWidget(gbParamList);
    lbParamList->setGeometry(8, 18, 154, 194);
    lbParamList->installEventFilter(this);

    gbParamProps = new QGroupBox(QStringLiteral(" Свойства параметра "), this);
    gbParamProps->setGeometry(186, 4, 264, 220);
    auto label = [this](const QString& text, int y) {
        auto* l = new QLabel(text, gbParamProps);
        l->move(10, y + 3);
        return l;
    };
    label(QStringLiteral("Имя:"), 22);
    edParamName = new TGetEdit(gbParamProps);
    edParamName->setGeometry(90, 22, 164, 21);
    edParamName->setMaxLength(15);
    label(QStringLiteral("Тип:"), 52);
    cbParamType = new QComboBox(gbParamProps);
    cbParamType->setGeometry(90, 52, 164, 21);
    // The position in this box is the stored type code, 0 to 3: cbParamTypeValid saves the index
    // and ShowParam selects by it. Reordering the items would change the meaning of saved
    // parameters.
    cbParamType->addItems({QStringLiteral("Числовой"), QStringLiteral("Символьный"), QStringLiteral("Дата"),
                           QStringLiteral("Логический")});
    label(QStringLiteral("Значение:"), 82);
    edDefaultValue = new TGetEdit(gbParamProps);
    edDefaultValue->setGeometry(90, 82, 164, 21);
    label(QStringLiteral("Описание:"), 112);
    edParamDesc = new QLineEdit(gbParamProps);
    edParamDesc->setGeometry(90, 112, 164, 21);

    bnNew = new QPushButton(QStringLiteral("Новый"), this);
    bnNew->setGeometry(8, 232, 85, 25);
    bnDelete = new QPushButton(QStringLiteral("Удалить"), this);
    bnDelete->setGeometry(99, 232, 85, 25);
    bnOk = new TGetButton(QStringLiteral("Отмена"), this);
    bnOk->setGeometry(365, 232, 85, 25);
    bnOk->AutoClose = true;
    bnOk->Cancel = true;
    bnOk->ModalResult = mrCancel;

    connect(bnNew, &QPushButton::clicked, this, &TFCreateAnyParams::bnNewClick);
    connect(bnDelete, &QPushButton::clicked, this, &TFCreateAnyParams::bnDeleteClick);
    connect(lbParamList, &QListWidget::itemClicked, this, &TFCreateAnyParams::lbParamListClick);
    // Covers moves by keyboard, which give no itemClicked. A click on the row that is already
    // current gives no row change, so both signals are connected.
    connect(lbParamList, &QListWidget::currentRowChanged, this, [this] {
        if (!m_loading)
            lbParamListClick();
    });
    connect(edParamName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText puts the cursor at the end, so its place is kept to allow typing in the middle
        // of a name. textEdited is not sent for setText, so this does not call itself.
        const int cursor = edParamName->cursorPosition();
        edParamName->setText(UpperText(text));
        edParamName->setCursorPosition(cursor);
    });
    edParamName->OnValid = [this](QObject*, TValidInfo& info) { edParamNameValid(info.Value.AsString()); };
    edDefaultValue->OnValid = [this](QObject*, TValidInfo& info) { edDefaultValueValid(info.Value); };
    connect(cbParamType, &QComboBox::activated, this, &TFCreateAnyParams::cbParamTypeValid);
    connect(edParamDesc, &QLineEdit::textChanged, this, &TFCreateAnyParams::edParamDescChange);

    // Held to the end of the constructor, because selecting the first row and filling the fields
    // send the same signals as the user's work.
    TFlagScope loading(m_loading);
    if (m_list.Count() == 0) {
        EnableProps(false);
        // Has to follow EnableProps(false), which sets the box to -1.
        cbParamType->setCurrentIndex(0);
    } else {
        // Rows hold upper-case names while the list's own names stay as they are until edited. The
        // duplicate check compares with the row texts.
        for (int i = 0; i < m_list.Count(); ++i)
            lbParamList->addItem(UpperText(m_list.GetItem(i)->GetName()));
        lbParamList->setCurrentRow(0);
        EnableProps(true);
        ShowParam();
    }
}

void TFCreateAnyParams::ShowParam()
{
    const int row = lbParamList->currentRow();
    if (row < 0 || row >= m_list.Count())
        return;
    TFlagScope loading(m_loading);
    TAnyParam* p = m_list.GetItem(row);
    edParamName->SetValue(TMValue(p->GetName()));
    const qint16 type = p->GetType();
    // A type outside 0 to 3 leaves the box blank: 2 selects the third item, 7 gives -1.
    cbParamType->setCurrentIndex(type >= 0 && type <= 3 ? type : -1);
    edDefaultValue->SetValue(p->GetValue());
    edParamDesc->setText(p->GetDescription());
}

// Switching off also empties the fields. Switching on leaves them as they are, so ShowParam has to
// follow. The button for a new parameter is not touched and works with an empty list.
void TFCreateAnyParams::EnableProps(bool on)
{
    if (!on) {
        TFlagScope loading(m_loading);
        edParamName->SetValue(TMValue(QString()));
        cbParamType->setCurrentIndex(-1);
        edDefaultValue->SetValue(TMValue(QString()));
        edParamDesc->clear();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{bnDelete, edParamName, cbParamType, edDefaultValue, edParamDesc})
        w->setEnabled(on);
}

void TFCreateAnyParams::lbParamListClick()
{
    if (lbParamList->count() > 0)
        ShowParam();
}

void TFCreateAnyParams::bnNewClick()
{
    QStringList names;
    for (int i = 0; i < lbParamList->count(); ++i)
        names << lbParamList->item(i)->text();
    const QString name = MakeUniqueName(QStringLiteral("NEW_PARAM"), names);
    // A disabled field cannot take the focus, so this comes before setFocus below.
    EnableProps(true);
    // The parameter must exist before its row is selected, since ShowParam looks it up by row
    // number.
    TAnyParam* p = AddAnyParam(m_list, name);
    p->SetValue(TMValue(QString()));
    {
        TFlagScope loading(m_loading);
        lbParamList->addItem(name);
        lbParamList->setCurrentRow(lbParamList->count() - 1);
    }
    ShowParam();
    edParamName->setFocus();
    edParamName->SetEditMode(true);
    // Reached with the loading scope closed. Inside it SetModified would return without doing
    // anything.
    SetModified(true);
}

void TFCreateAnyParams::bnDeleteClick()
{
    const int row = lbParamList->currentRow();
    if (row < 0 || row >= m_list.Count())
        return;
    if (ShowMessageBox(QStringLiteral("Удалить параметр ") + edParamName->text() + QStringLiteral("?"),
                       QStringLiteral("Внимание"), MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    m_list.Delete(row);
    {
        // With the entry gone from the list but its row still shown, the indexes disagree. The
        // flag keeps the row change sent by takeItem from loading a wrong parameter.
        TFlagScope loading(m_loading);
        delete lbParamList->takeItem(row);
    }
    if (lbParamList->count() == 0) {
        EnableProps(false);
    } else {
        {
            TFlagScope loading(m_loading);
            // The following parameter becomes current, or the new last one. With three rows,
            // deleting row 0 selects 0, and deleting row 2 selects min(2, 1) = 1.
            lbParamList->setCurrentRow(std::min(row, lbParamList->count() - 1));
        }
        ShowParam();
    }
    SetModified(true);
}

void TFCreateAnyParams::edParamNameValid(const QString& name)
{
    const int row = lbParamList->currentRow();
    if (row < 0 || row >= m_list.Count())
        return;
    // The parameter's own row is left out, so confirming an unchanged name passes. The exception
    // comes before anything is stored, leaving list and row as they were.
    for (int i = 0; i < lbParamList->count(); ++i)
        if (i != row && lbParamList->item(i)->text() == name)
            throw Exception(QStringLiteral("Параметр с таким именем уже существует"));
    m_list.GetItem(row)->SetName(name);
    lbParamList->item(row)->setText(name);
    SetModified(true);
}

void TFCreateAnyParams::cbParamTypeValid(int index)
{
    const int row = lbParamList->currentRow();
    if (row < 0 || row >= m_list.Count() || index < 0)
        return;
    TAnyParam* p = m_list.GetItem(row);
    p->SetType(qint16(index));
    {
        TFlagScope loading(m_loading);
        // Read back after the type is set, so the field shows what the parameter holds under its
        // new type.
        edDefaultValue->SetValue(p->GetValue());
    }
    SetModified(true);
}

void TFCreateAnyParams::edDefaultValueValid(const TMValue& value)
{
    const int row = lbParamList->currentRow();
    if (row < 0 || row >= m_list.Count())
        return;
    m_list.GetItem(row)->SetValue(value);
    SetModified(true);
}

void TFCreateAnyParams::edParamDescChange(const QString& text)
{
    const int row = lbParamList->currentRow();
    // textChanged is also sent when ShowParam or EnableProps sets the text, so m_loading is tested
    // here to avoid storing it as an edit.
    if (m_loading || row < 0 || row >= m_list.Count())
        return;
    m_list.GetItem(row)->SetDescription(text);
    SetModified(true);
}

void TFCreateAnyParams::SetModified(bool on)
{
    // Changes made while loading do not count, and repeated calls leave the button alone.
    if (m_loading || on == m_modified)
        return;
    m_modified = on;
    bnOk->setText(on ? QStringLiteral("Закрыть") : QStringLiteral("Отмена"));
    bnOk->Cancel = !on;
    bnOk->ModalResult = on ? mrOk : mrCancel;
}

void TFCreateAnyParams::keyPressEvent(QKeyEvent* event)
{
    if (lbParamList->hasFocus()) {
        if (event->key() == Qt::Key_Insert && bnNew->isEnabled()) {
            bnNewClick();
            return;
        }
        if (event->key() == Qt::Key_Delete && bnDelete->isEnabled()) {
            bnDeleteClick();
            return;
        }
    }
    TKGetForm::keyPressEvent(event);
}

bool EditAnyParams(TAnyParams& list)
{
    auto dialog = std::make_unique<TFCreateAnyParams>(list);
    // The list has already been changed by now. The result only tells whether the dialog closed
    // with mrOk, which the button gives after a modification.
    return dialog->exec() == mrOk;
}
