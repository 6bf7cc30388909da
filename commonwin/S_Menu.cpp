/*
 * Builds the chooser dialog: a prompt on top, the list in the middle and two buttons below. The
 * constructor does the whole work; afterwards the dialog runs on its signal connections, and the
 * pick is whatever row of ListBox1 is current when it is accepted.
 */
#include "commonwin/S_Menu.h"

#include "commonwin/Glyphs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// CustomizeWindowHint limits the title bar to the parts named here. An empty prompt is replaced on
// the label, while Prompt keeps it as given.
TS_Menu::TS_Menu(const QStringList* items, const QString& prompt, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      Items(items), Prompt(prompt)
{
    setObjectName(QStringLiteral("S_Menu"));
    setWindowTitle(QStringLiteral("Выбор"));
    resize(300, 320);

    Panel2 = new QFrame(this);
    Label1 = new QLabel(prompt.isEmpty() ? QStringLiteral("Выберите:") : prompt, Panel2);
    auto* topRow = new QHBoxLayout(Panel2);
    topRow->setContentsMargins(8, 6, 8, 2);
    topRow->addWidget(Label1);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    if (items)
        ListBox1->addItems(*items);
    // The first row is preselected so that Enter alone gives a choice. With a null or empty list
    // no row is current, yet OK still accepts.
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);

    Panel1 = new QFrame(this);
    bOk = new QPushButton(MakeGlyph(TGlyph::Ok), QStringLiteral("OK"), Panel1);
    bOk->setDefault(true);
    bCancel = new QPushButton(MakeGlyph(TGlyph::Cancel), QStringLiteral("Отмена"), Panel1);
    // Keeps Enter on OK even while the cancel button has the focus.
    bCancel->setAutoDefault(false);
    auto* bottomRow = new QHBoxLayout(Panel1);
    bottomRow->setContentsMargins(8, 4, 8, 8);
    bottomRow->addStretch(1);
    bottomRow->addWidget(bOk);
    bottomRow->addWidget(bCancel);
    bottomRow->addStretch(1);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Panel2);
    lay->addWidget(ListBox1, 1);
    lay->addWidget(Panel1);

    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}
