/*
 * Builds a small fixed-size dialog with one drop-down list, closed as accepted or rejected by its
 * two buttons. Nothing here fills the list or reads the selection back, so that falls to the
 * caller through the public cbDB.
 */
#include "databasewin/frmSelectDB.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

TfrmSelectDB::TfrmSelectDB(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmSelectDB"));
    setWindowTitle(QStringLiteral("Выбор БД"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(257, 105);

    Label1 = new QLabel(QStringLiteral("Выберите БД"), this);
    Label1->setGeometry(8, 8, 241, 16);
    cbDB = new QComboBox(this);
    cbDB->setObjectName(QStringLiteral("cbDB"));
    cbDB->setToolTip(QStringLiteral("Список доступных БД"));
    cbDB->setGeometry(8, 28, 241, 22);
    // Typed text is accepted as far as it picks an item: only the selected
    // item is taken.
    cbDB->setEditable(true);
    // Without this, pressing Enter on typed text would add that text to the list as a new item.
    cbDB->setInsertPolicy(QComboBox::NoInsert);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setGeometry(86, 68, 75, 27);
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setGeometry(174, 68, 75, 27);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    cbDB->setFocus();

    // The window's own half size is subtracted because move() places its top left corner. With no
    // screen, the position is left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
