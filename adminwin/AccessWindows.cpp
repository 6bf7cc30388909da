#include "adminwin/AccessWindows.h"

#include "commonwin/ModalRun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QLineEdit* ReadOnlyLine(QWidget* owner)
{
    auto* line = new QLineEdit(owner);
    line->setReadOnly(true);
    return line;
}
} // namespace

// ---------------------------------------------------------------- one user

TFAcsUser::TFAcsUser(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(u"Права пользователя."_s);
    setMinimumWidth(340);
    Euser = ReadOnlyLine(this);
    Eitem = ReadOnlyLine(this);
    GBtype = new QGroupBox(u"Тип доступа"_s, this);
    RBfull = new QRadioButton(u"Полный"_s, GBtype);
    RBhalf = new QRadioButton(u"Только чтение "_s, GBtype);
    RBveto = new QRadioButton(u"Закрыт"_s, GBtype);
    auto* types = new QVBoxLayout(GBtype);
    types->addWidget(RBfull);
    types->addWidget(RBhalf);
    types->addWidget(RBveto);
    GBactiv = new QGroupBox(u"Параметр доступа активатора"_s, this);
    CBparactiv = new QComboBox(GBactiv);
    (new QVBoxLayout(GBactiv))->addWidget(CBparactiv);
    cbAutoriz = new QCheckBox(u"Авторизация записей\nв табличной форме"_s, this);
    BitBtn3 = new QPushButton(u"Применить"_s, this);
    BitBtn2 = new QPushButton(u"Отмена"_s, this);

    auto* form = new QFormLayout;
    form->addRow(u"Пользователь"_s, Euser);
    form->addRow(u"Пункт меню"_s, Eitem);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(GBtype);
    layout->addWidget(GBactiv);
    layout->addWidget(cbAutoriz);
    layout->addLayout(buttons);

    const std::pair<QRadioButton*, int> levels[] = {{RBfull, aclFull}, {RBhalf, aclReadOnly}, {RBveto, aclNone}};
    for (const auto& [button, level] : levels)
        connect(button, &QRadioButton::clicked, this, [this, level = level] {
            Edit.SetLevel(level);
            Refresh();
        });
    connect(CBparactiv, &QComboBox::currentTextChanged, this, [this](const QString& text) { Edit.SetActivator(text); });
    connect(cbAutoriz, &QCheckBox::clicked, this, [this](bool on) { Edit.SetRecordAuth(on); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        Edit.Applied = true;
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        Edit.Applied = false;
        reject();
    });
}

void TFAcsUser::FormShow()
{
    Edit.Show();
    {
        const QSignalBlocker block(CBparactiv);
        CBparactiv->clear();
        CBparactiv->addItems(Edit.Activators);
        CBparactiv->setCurrentIndex(Edit.ActivatorIndex);
    }
    if (Edit.Entry) {
        RBfull->setChecked(Edit.Entry->Level == aclFull);
        RBhalf->setChecked(Edit.Entry->Level == aclReadOnly);
        RBveto->setChecked(Edit.Entry->Level == aclNone);
        cbAutoriz->setChecked(Edit.Entry->RecordAuth);
    }
    Refresh();
}

void TFAcsUser::Refresh()
{
    GBactiv->setVisible(Edit.ActivatorShown);
    RBfull->setVisible(Edit.FullShown);
    RBfull->setText(Edit.FullCaption);
    RBhalf->setVisible(Edit.HalfShown);
    RBveto->setVisible(Edit.VetoShown);
    cbAutoriz->setEnabled(Edit.AuthEnabled);
}

// ---------------------------------------------------------------- the item

TFAccess::TFAccess(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(u"Права доступа к пункту меню."_s);
    Eitem = ReadOnlyLine(this);
    RGtype = new QGroupBox(u"Тип пункта"_s, this);
    auto* kinds = new QVBoxLayout(RGtype);
    const QString captions[3] = {u"\"Черный\" список"_s, u"\"Белый\" список"_s, u"Системный пункт"_s};
    for (int i = 0; i < 3; ++i) {
        RGitems[i] = new QRadioButton(captions[i], RGtype);
        kinds->addWidget(RGitems[i]);
        connect(RGitems[i], &QRadioButton::clicked, this, [this, i] {
            Edit.SetListKind(i);
            Refresh();
        });
    }
    Lspis = new QLabel(u"Список доступа"_s, this);
    LBalluser = new QListWidget(this);
    LBseluser = new QListWidget(this);
    SBAdd = new QToolButton(this);
    SBAdd->setText(u">"_s);
    SBremuv = new QToolButton(this);
    SBremuv->setText(u"<"_s);
    BBacsuser = new QPushButton(u"Права пользователя"_s, this);
    GBactiv = new QGroupBox(u"Параметр доступа"_s, this);
    CBactacs = new QComboBox(GBactiv);
    auto* activator = new QVBoxLayout(GBactiv);
    activator->addWidget(new QLabel(u"Доступ к активатору по умолчанию \"черного\" списка и системного пункта"_s, GBactiv));
    activator->addWidget(CBactacs);
    BitBtn3 = new QPushButton(u"Применить"_s, this);
    BitBtn2 = new QPushButton(u"Отмена"_s, this);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(u"Пользователи раздела"_s, this), 0, 0);
    lists->addWidget(Lspis, 0, 2);
    lists->addWidget(LBalluser, 1, 0);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(SBAdd);
    moves->addWidget(SBremuv);
    moves->addStretch();
    lists->addLayout(moves, 1, 1);
    lists->addWidget(LBseluser, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBacsuser);
    buttons->addStretch();
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Eitem);
    layout->addWidget(RGtype);
    layout->addLayout(lists);
    layout->addWidget(GBactiv);
    layout->addLayout(buttons);

    connect(LBalluser, &QListWidget::currentRowChanged, this, [this](int row) { Edit.AllIndex = row; });
    connect(LBseluser, &QListWidget::currentRowChanged, this, [this](int row) { Edit.SelIndex = row; });
    connect(SBAdd, &QToolButton::clicked, this, [this] {
        Edit.Add();
        Refresh();
    });
    connect(SBremuv, &QToolButton::clicked, this, [this] {
        Edit.Remove();
        Refresh();
    });
    connect(BBacsuser, &QPushButton::clicked, this, &TFAccess::BBacsuserClick);
    connect(CBactacs, &QComboBox::currentIndexChanged, this, [this](int index) { Edit.SetActivator(index); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        Edit.Applied = true;
        accept();
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        Edit.Applied = false;
        reject();
    });
}

void TFAccess::FormShow()
{
    Eitem->setText(Edit.ItemCaption);
    Edit.Show();
    {
        const QSignalBlocker block(CBactacs);
        CBactacs->clear();
        CBactacs->addItems(Edit.Activators);
        CBactacs->setCurrentIndex(Edit.ActivatorIndex);
    }
    Refresh();
}

void TFAccess::Refresh()
{
    const QSignalBlocker blockAll(LBalluser);
    const QSignalBlocker blockSel(LBseluser);
    for (int i = 0; i < 3; ++i)
        RGitems[i]->setChecked(Edit.ListKind() == i);
    Lspis->setText(Edit.ListCaption);
    GBactiv->setVisible(Edit.ActivatorShown);
    LBalluser->clear();
    LBalluser->addItems(Edit.AllUsers);
    LBalluser->setCurrentRow(Edit.AllIndex);
    LBseluser->clear();
    LBseluser->addItems(Edit.SelUsers);
    LBseluser->setCurrentRow(Edit.SelIndex);
    SBAdd->setEnabled(Edit.AddEnabled);
    SBremuv->setEnabled(Edit.RemoveEnabled);
}

void TFAccess::BBacsuserClick()
{
    TAcsUser* entry = Edit.SelectedEntry();
    if (!entry)
        return;
    TFAcsUser window(this);
    window.Euser->setText(Edit.SelUsers.value(Edit.SelIndex));
    window.Eitem->setText(Eitem->text());
    TAcsUser copy(*entry);
    window.Edit.Entry = &copy;
    window.Edit.ActivatorItem = Edit.ActivatorItem;
    window.Edit.Activators = Edit.Activators;
    window.Edit.AuthAllowed = Edit.AuthAllowed;
    window.Edit.BlackList = Edit.ListKind() == alkBlack;
    window.Edit.NotTableForm = Edit.NotTableForm;
    window.Edit.AdmList = Edit.ListKind() == alkAdmins;
    window.FormShow();
    if (RunUserWindow)
        RunUserWindow(window);
    else
        ExecModal(window);
    if (window.Edit.Applied)
        *entry = copy;
}
