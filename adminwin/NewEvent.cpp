/*
 * Asks for the name and class of an audit event in one dialog, used both for a new definition and
 * for changing an existing one. The constructor fills the class box from LoadEventClasses(),
 * keeping the class number as the line's data, and the two functions at the end run the dialog and
 * read it back. OK closes it only when the name is not blank.
 */
#include "adminwin/NewEvent.h"

#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFNewEvent::TFNewEvent(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FNewEvent"));
    setWindowTitle(QStringLiteral("Новое событие"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("Наименование"), this);
    edDescription = new QLineEdit(this);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edDescription->setMinimumWidth(320);
    Label2 = new QLabel(QStringLiteral("Класс"), this);
    cbClass = new QComboBox(this);
    cbClass->setObjectName(QStringLiteral("cbClass"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(edDescription, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(cbClass, 1, 1);
    root->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TFNewEvent::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    std::vector<TDescClass> classes;
    LoadEventClasses(classes);
    for (const TDescClass& c : classes)
        cbClass->addItem(c.Description, c.Number);
    // With an empty class list this is index -1, meaning no selection, and SelectedClass() then
    // answers 99.
    cbClass->setCurrentIndex(cbClass->count() - 1);
    // The size is fixed last because sizeHint() depends on the class texts already in the box.
    setFixedSize(sizeHint());
}

QString TFNewEvent::EventName() const
{
    QString name = edDescription->text();
    return name.replace(u'\t', u' ');
}

int TFNewEvent::SelectedClass() const
{
    return cbClass->currentIndex() < 0 ? 99 : cbClass->currentData().toInt();
}

void TFNewEvent::SelectClass(int number)
{
    // findData() gives -1 for a number that is not in the box, which clears the selection.
    cbClass->setCurrentIndex(cbClass->findData(number));
}

void TFNewEvent::btnOkClick()
{
    // Trimming serves the test alone: a name typed with blanks around it passes and keeps them in
    // EventName().
    if (edDescription->text().trimmed().isEmpty()) {
        ShowMessageBox(QStringLiteral("Название события не должно быть пустым"), QStringLiteral("Ввод нового события"),
                       MB_ICONHAND);
        return;
    }
    accept();
}

std::optional<TDefEvent> AskNewEvent()
{
    TFNewEvent dialog(QApplication::activeWindow());
    if (ExecModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return TDefEvent(dialog.EventName(), dialog.SelectedClass());
}

bool EditDefEvent(TDefEvent& def)
{
    try {
        // Constructed inside the try because the constructor loads the classes: a std::exception
        // from there is shown too and ends in false.
        TFNewEvent dialog(QApplication::activeWindow());
        dialog.setWindowTitle(QStringLiteral("Редактирование события"));
        dialog.edDescription->setText(def.Name);
        dialog.SelectClass(def.EventClass);
        if (ExecModal(dialog) != QDialog::Accepted)
            return false;
        def.Name = dialog.EventName();
        // An event whose class is not in the box keeps it unless the user picks another; otherwise
        // the 99 that stands for no selection would overwrite it.
        if (dialog.cbClass->currentIndex() >= 0)
            def.EventClass = EventClassByte(dialog.SelectedClass());
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}
