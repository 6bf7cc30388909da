/*
 * Lets a user tick which changed configuration parameters go to which other operators. All marks
 * live in Model: a tick or a mark-all button writes there first, then Refresh() rebuilds both
 * lists, the two counters and the state of OK from it. The widgets keep nothing of their own
 * except the current row. FormShow() has to run before the dialog is shown, because the
 * constructor leaves the lists empty. OK and Cancel only close the dialog; the choice stays in
 * Model.
 */
#include "adminwin/SelDescUsers.h"

#include "commonwin/Help.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Without root decoration the tree looks like a flat table of two columns. The list is a child of
// owner, so Qt deletes it together with the window.
QTreeWidget* CheckList(QWidget* owner, const QString& first, const QString& second)
{
    auto* list = new QTreeWidget(owner);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({first, second});
    list->setColumnWidth(0, 120);
    return list;
}
} // namespace

TSelDescUsers::TSelDescUsers(const std::vector<TDescript*>& changed, QWidget* owner)
    : QDialog(owner), Model(changed)
{
    setWindowTitle(u"Измененеие конфигурационных параметров для других операторов"_s);
    SelDesc = new QLabel(this);
    rclbSelDesc = CheckList(this, u"Обозначение"_s, u"Наименование конфигурационного параметра"_s);
    rclbSelUsers = CheckList(this, u"Код оператора"_s, u"Фамилия имя и отчество оператора"_s);
    SelUsers = new QLabel(this);
    buSelAllDesc = new QPushButton(u"Пометить все"_s, this);
    buClearAllDesc = new QPushButton(u"Очистить все"_s, this);
    buSelAllUsers = new QPushButton(u"Пометить все"_s, this);
    buClearAllUsers = new QPushButton(u"Очистить все"_s, this);
    buOK = new QPushButton(u"OK"_s, this);
    buOK->setDefault(true);
    buCancel = new QPushButton(u"Отмена"_s, this);
    buHelp = new QPushButton(u"Справка"_s, this);

    auto* grid = new QGridLayout;
    grid->addWidget(SelDesc, 0, 0);
    grid->addWidget(rclbSelDesc, 1, 0);
    auto* descButtons = new QVBoxLayout;
    descButtons->addWidget(buSelAllDesc);
    descButtons->addWidget(buClearAllDesc);
    descButtons->addStretch();
    grid->addLayout(descButtons, 1, 1);
    grid->addWidget(rclbSelUsers, 2, 0);
    auto* userButtons = new QVBoxLayout;
    userButtons->addWidget(buSelAllUsers);
    userButtons->addWidget(buClearAllUsers);
    userButtons->addStretch();
    grid->addLayout(userButtons, 2, 1);
    grid->addWidget(SelUsers, 3, 0);
    auto* bottom = new QHBoxLayout;
    auto* hint =
        new QLabel(u"Внесенные изменения в конфигурационных параметрах можно распространить на других операторов пакета"_s,
                   this);
    hint->setWordWrap(true);
    bottom->addWidget(hint, 1);
    bottom->addWidget(buOK);
    bottom->addWidget(buCancel);
    bottom->addWidget(buHelp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);
    resize(680, 460);

    // The position of a line in the widget is its index in the model, because Refresh() adds the
    // lines in model order. The flag picks the list: false for parameters, true for operators, as
    // in SetAll() and CountText().
    auto lines = [this](QTreeWidget* list, bool users) {
        connect(list, &QTreeWidget::itemChanged, this, [this, list, users](QTreeWidgetItem* item) {
            Model.SetChecked(users, list->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
            Refresh();
        });
    };
    lines(rclbSelDesc, false);
    lines(rclbSelUsers, true);
    const std::tuple<QPushButton*, bool, bool> all[] = {{buSelAllDesc, false, true},
                                                        {buClearAllDesc, false, false},
                                                        {buSelAllUsers, true, true},
                                                        {buClearAllUsers, true, false}};
    // Each row of the table gives the button, the list it works on and the mark it sets:
    // buClearAllUsers, for example, calls SetAll(true, false). The init captures copy the values,
    // so the handlers do not depend on the array after the constructor ends.
    for (const auto& [button, users, checked] : all)
        connect(button, &QPushButton::clicked, this, [this, users = users, checked = checked] {
            Model.SetAll(users, checked);
            Refresh();
        });
    connect(buOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(buCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The window's help context is 101.
    connect(buHelp, &QPushButton::clicked, this, [] { ApplicationHelpContext(101); });
}

void TSelDescUsers::FormShow()
{
    // The model goes first: the lines have to be in the lists before their first ones can be made
    // current.
    Model.FormShow();
    Refresh();
    if (rclbSelDesc->topLevelItemCount() > 0)
        rclbSelDesc->setCurrentItem(rclbSelDesc->topLevelItem(0));
    if (rclbSelUsers->topLevelItemCount() > 0)
        rclbSelUsers->setCurrentItem(rclbSelUsers->topLevelItem(0));
    rclbSelDesc->setFocus();
}

void TSelDescUsers::Refresh()
{
    auto fill = [](QTreeWidget* list, const std::vector<TCheckedLine>& lines) {
        // The list emits no signals while it is rebuilt, so nothing done here comes back through
        // itemChanged and starts another Refresh().
        const QSignalBlocker block(list);
        const int current = list->indexOfTopLevelItem(list->currentItem());
        list->clear();
        for (const TCheckedLine& line : lines) {
            auto* item = new QTreeWidgetItem({line.Text, line.Text2});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, line.Checked ? Qt::Checked : Qt::Unchecked);
            list->addTopLevelItem(item);
        }
        if (current >= 0 && current < list->topLevelItemCount())
            list->setCurrentItem(list->topLevelItem(current));
    };
    fill(rclbSelDesc, Model.Descs);
    fill(rclbSelUsers, Model.Users);
    SelDesc->setText(Model.CountText(false));
    SelUsers->setText(Model.CountText(true));
    buOK->setEnabled(Model.OkEnabled);
}
