/*
 * Shows a fixed-size dialog for naming, changing and deleting the sorts held in a TOrders object.
 * The decisions are left to the model: each click passes the user's input to it, and ShowState
 * then redraws both lists and the buttons from what the model reports. Widgets therefore hold no
 * state of their own beyond the text being typed and the check box. The places are absolute, so
 * the texts are fitted to the room they have. Other code reaches the dialog through a registered
 * service that runs it modally.
 */
#include "tableformswin/ManageSortsForm.h"

#include <algorithm>

#include "common/MessageBox.h"
#include "dataset/Orders.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Returns the widget it was given, so that creating, naming and placing fit in one expression. A
// negative width, the default, moves the widget and leaves its size alone.
template <class W>
W* Place(W* widget, const char* name, int left, int top, int width = -1, int height = -1)
{
    widget->setObjectName(QString::fromLatin1(name));
    if (width < 0)
        widget->move(left, top);
    else
        widget->setGeometry(left, top, width, height);
    return widget;
}

// The label's letter made smaller until its text fits its width.
void FitLabel(QLabel* label, const QString& text)
{
    QFont font = label->font();
    // Steps down one pixel at a time and stops at 8 even if the text is still too wide. A font set
    // in points reports a pixel size of -1 and would not be shrunk, so the dialog sets its font in
    // pixels beforehand.
    while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(text) > label->width()) {
        font.setPixelSize(font.pixelSize() - 1);
        label->setFont(font);
    }
}

} // namespace

// Needs the labels' final widths, so it runs after they are fixed. FitLabel can only shrink a
// letter, hence two calls on Label2 end with a size that suits the wider of its captions.
void TfrmManageSorts::FitTexts()
{
    // Both captions of the field list's title must fit.
    FitLabel(Label2, QStringLiteral("Список полей добавляемой сортировки"));
    FitLabel(Label2, QStringLiteral("Список полей выделенной сортировки"));
    FitLabel(Label3, Label3->text());
    // The check box may grow up to the button beside it.
    const int wanted = cbDefault->sizeHint().width();
    // The button starts at 133 and the box at 14, so the box may reach 133 - 14 - 4 = 115. A
    // wanted width of 108 is granted, one of 130 is cut to 115.
    if (wanted > cbDefault->width())
        cbDefault->setFixedWidth(std::min(wanted, btnAdd->x() - cbDefault->x() - 4));
}

TfrmManageSorts::TfrmManageSorts(TOrders& orders, QWidget* owner) : QDialog(owner), m_model(orders)
{
    setObjectName(QStringLiteral("frmManageSorts"));
    setWindowTitle(QStringLiteral("Управление сортировками"));
    setFixedSize(443, 285);
    // The places were measured for the small dialog font.
    QFont small = font();
    // Set on the dialog before any child exists, so the children inherit it.
    small.setPixelSize(11);
    setFont(small);
    Label2 = Place(new QLabel(QStringLiteral("Список полей добавляемой сортировки"), this), "Label2", 15, 8);
    lstTempFields = Place(new QListWidget(this), "lstTempFields", 13, 30, 210, 161);
    lstTempFields->setFocusPolicy(Qt::NoFocus);
    Label1 = Place(new QLabel(QStringLiteral("Название новой сортировки"), this), "Label1", 16, 199);
    edNewName = Place(new QLineEdit(QStringLiteral("<Новая>"), this), "edNewName", 13, 218, 210, 21);
    cbDefault = Place(new QCheckBox(QStringLiteral("По умолчанию"), this), "cbDefault", 14, 250, 100, 17);
    cbDefault->setLayoutDirection(Qt::RightToLeft);
    btnAdd = Place(new QPushButton(QStringLiteral("&Добавить"), this), "btnAdd", 133, 248, 89, 25);
    Label3 = Place(new QLabel(QStringLiteral("Список существующих сортировок"), this), "Label3", 241, 8);
    lstOrders = Place(new QListWidget(this), "lstOrders", 239, 30, 193, 209);
    btnDelete = Place(new QPushButton(QStringLiteral("Удалить"), this), "btnDelete", 240, 248, 89, 25);
    btnClose = Place(new QPushButton(QStringLiteral("Закрыть"), this), "btnClose", 343, 248, 89, 25);
    for (QLabel* label : {Label1, Label2, Label3})
        label->adjustSize();
    // The two list titles share the top line: each keeps to its list, in a
    // smaller letter where the font in use is wider than the one measured.
    Label2->setFixedWidth(222);
    // Label3 starts at 241, so Label2 from 15 to 237 stays clear of it, and Label3 itself ends at
    // 437, within the dialog's 443.
    Label3->setFixedWidth(196);
    FitTexts();
    setTabOrder(edNewName, cbDefault);
    setTabOrder(cbDefault, btnAdd);
    setTabOrder(btnAdd, lstOrders);
    setTabOrder(lstOrders, btnClose);
    setTabOrder(btnClose, btnDelete);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmManageSorts::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmManageSorts::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstOrders, &QListWidget::currentRowChanged, this, &TfrmManageSorts::lstOrdersClick);
    // While a new sort is being named, the proposed name is selected so that typing replaces it,
    // and Enter presses the add button.
    if (!m_model.EditMode()) {
        edNewName->selectAll();
        btnAdd->setDefault(true);
    }
    ShowState();
}

void TfrmManageSorts::ShowState()
{
    // Refilling the list changes its current row. Without the blocker that would call
    // lstOrdersClick, which comes back here.
    const QSignalBlocker quiet(lstOrders);
    lstOrders->clear();
    lstOrders->addItems(m_model.Lines());
    lstOrders->setCurrentRow(m_model.Selected());
    lstOrders->setEnabled(m_model.OrdersEnabled());
    lstTempFields->clear();
    lstTempFields->addItems(m_model.FieldCaptions());
    // In edit mode the same controls describe the selected sort instead of a new one, and Enter
    // closes the dialog. The name and the check box are reloaded from the model, so what was typed
    // but not applied is lost at each redraw.
    if (m_model.EditMode()) {
        btnAdd->setText(QStringLiteral("&Изменить"));
        btnAdd->setDefault(false);
        btnClose->setDefault(true);
        Label1->setText(QStringLiteral("Название сортировки"));
        Label2->setText(QStringLiteral("Список полей выделенной сортировки"));
        Label1->adjustSize();
        edNewName->setText(m_model.Name());
        cbDefault->setChecked(m_model.Default());
        // The model decides whether the selected sort may be changed; if not, its name and mark
        // can be seen but not altered.
        const bool editing = m_model.EditingEnabled();
        for (QWidget* w : std::initializer_list<QWidget*>{cbDefault, edNewName, btnAdd, btnDelete})
            w->setEnabled(editing);
    } else {
        // While a sort is being added there is no selected one to delete.
        btnDelete->setEnabled(false);
    }
}

void TfrmManageSorts::lstOrdersClick()
{
    m_model.Select(lstOrders->currentRow());
    ShowState();
}

void TfrmManageSorts::btnAddClick()
{
    // An empty answer means the model accepted the change; otherwise it is the reason to show. The
    // dialog is redrawn in both cases.
    const QString refused = m_model.Apply(edNewName->text(), cbDefault->isChecked());
    if (!refused.isEmpty())
        ShowMessageBox(refused, QString(), MB_OK);
    ShowState();
    btnClose->setFocus();
}

void TfrmManageSorts::btnDeleteClick()
{
    m_model.DeleteSelected();
    ShowState();
}

namespace {
// Runs the dialog on the caller's own orders, so changes are in place when Call returns. An owner
// that is not a widget leaves the dialog without a parent.
class TManageSortsWindow : public IManageSortsWindow {
public:
    void Call(TOrders& orders, QObject* owner) override
    {
        TfrmManageSorts window(orders, qobject_cast<QWidget*>(owner));
        window.exec();
    }
};
TManageSortsWindow g_manageSorts;
} // namespace

// Hands out the address of a static object; ReleaseManageSortsWindow must withdraw it while that
// object still exists.
void RegisterManageSortsWindow()
{
    TService<IManageSortsWindow>::Register(&g_manageSorts);
}

void ReleaseManageSortsWindow()
{
    TService<IManageSortsWindow>::Unregister(&g_manageSorts);
}
