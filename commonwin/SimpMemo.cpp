/*
 * Builds a resizable dialog with a text field over a row of two buttons. The text travels through
 * the public Memo: the caller fills it before exec and reads it afterwards, since the dialog
 * itself copies nothing back on either button.
 */
#include "commonwin/SimpMemo.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TSimpleMemoEdit::TSimpleMemoEdit(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SimpleMemoEdit"));
    setWindowTitle(QStringLiteral("Редактирование текста"));
    resize(480, 320);
    auto* root = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    // Lines are not wrapped, so the breaks seen are those in the text.
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    root->addWidget(Memo, 1);
    BottomPanel = new QWidget(this);
    auto* buttons = new QHBoxLayout(BottomPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    OkButton = new QPushButton(QStringLiteral("ОК"), BottomPanel);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), BottomPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    root->addWidget(BottomPanel);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    Memo->setFocus();
    // Needs the size set above. On a free area of 1920 by 1040 at the origin the centre (959, 519)
    // less (239, 159) gives position (720, 360).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
