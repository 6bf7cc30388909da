/*
 * Shows three dialogs that set who may use a menu item: one for a single user's access level, one
 * for the list-based rights and one for roles with a separate ban list. Each dialog keeps its
 * state in an Edit model: handlers pass the user's choice to Edit, then Refresh copies the
 * resulting lists, captions and enabled states back to the controls. A caller fills Edit, calls
 * FormShow, runs the window and reads Edit.Applied. Both item windows open the user window through
 * EditEntryRights, which works on a copy of the entry.
 */
#include "adminwin/AccessWindows.h"
#include "adminwin/WindowKeys.h"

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

// "Применить" sets the flag and closes; "Отмена" clears it and closes.
void ConnectApplyCancel(QDialog* dialog, bool& applied, QPushButton* apply, QPushButton* cancel)
{
    // The flag is captured by reference, so it must live as long as the dialog; the callers pass a
    // field of their own Edit member. Escape and the title bar's close button reach neither
    // handler, so they leave the flag as it was.
    QObject::connect(apply, &QPushButton::clicked, dialog, [dialog, &applied] {
        applied = true;
        dialog->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, &applied] {
        applied = false;
        dialog->reject();
    });
}

void FillActivators(QComboBox* box, const QStringList& activators, int index)
{
    // Signals are blocked because clear and addItems change the current entry, and the connected
    // handlers would write those passing values into the model before the wanted index is set. An
    // index of -1 leaves the box with no choice.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(activators);
    box->setCurrentIndex(index);
}

// The rights of one listed entry in "Права пользователя.", on a copy that
// is written back only when applied.
void EditEntryRights(QWidget* owner, TAcsUser& entry, const QString& login, const QString& item,
                     const TAcsUserEdit& flags, const std::function<int(TFAcsUser&)>& runner)
{
    TFAcsUser window(owner);
    window.Euser->setText(login);
    window.Eitem->setText(item);
    // The window edits this copy, so a cancelled window leaves entry as it was. The entry
    // reference must stay valid until the window returns, because it is written after that.
    TAcsUser copy(entry);
    window.Edit = flags;
    // Set after the flags are assigned, since that assignment replaces the whole Edit, Entry
    // included. FormShow comes later still, as it reads the level and the record flag through
    // Entry.
    window.Edit.Entry = &copy;
    window.FormShow();
    // A supplied runner takes the place of the modal loop and its result is ignored; in both cases
    // only Edit.Applied decides whether the copy is kept.
    if (runner)
        runner(window);
    else
        ExecModal(window);
    if (window.Edit.Applied)
        entry = copy;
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
    // The three buttons share GBtype as parent, which makes them exclude one another without a
    // button group.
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

    // Ties each button to the level it stands for. The level is copied into the handler, as this
    // table is gone once the constructor returns. The clicked signal comes from the user only, so
    // the setChecked calls in FormShow do not run SetLevel.
    const std::pair<QRadioButton*, int> levels[] = {{RBfull, aclFull}, {RBhalf, aclReadOnly}, {RBveto, aclNone}};
    for (const auto& [button, level] : levels)
        connect(button, &QRadioButton::clicked, this, [this, level = level] {
            Edit.SetLevel(level);
            Refresh();
        });
    // The activator is passed on by its text here, while the two item windows pass its index.
    // FillActivators blocks this signal, so only a later change of the box reaches the model.
    connect(CBparactiv, &QComboBox::currentTextChanged, this, [this](const QString& text) { Edit.SetActivator(text); });
    connect(cbAutoriz, &QCheckBox::clicked, this, [this](bool on) { Edit.SetRecordAuth(on); });
    ConnectApplyCancel(this, Edit.Applied, BitBtn3, BitBtn2);
}

void TFAcsUser::FormShow()
{
    // The model works out its lists and visibility flags first, because the lines below and
    // Refresh read them. With no Entry the radio buttons and the check box keep their state, but
    // Refresh still sets what is visible.
    Edit.Show();
    FillActivators(CBparactiv, Edit.Activators, Edit.ActivatorIndex);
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
    // Copies only visibility, the caption of the full level and the enabled state. The checked
    // states are set in FormShow and afterwards follow the user's clicks, so a level change needs
    // no more than this.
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
    // The order matters: a button's position is the kind number given to SetListKind and compared
    // with ListKind in Refresh. Moving a caption without changing those numbers would give it
    // another kind's meaning.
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
    SpeedButton1 = new QPushButton(u"Справка"_s, this);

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
    buttons->addWidget(SpeedButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Eitem);
    layout->addWidget(RGtype);
    layout->addLayout(lists);
    layout->addWidget(GBactiv);
    layout->addLayout(buttons);

    // The row is -1 when the list has no current row, and the model's index then becomes -1 too.
    // Add and Remove take no arguments, so they depend on these two indexes being up to date.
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
    ConnectApplyCancel(this, Edit.Applied, BitBtn3, BitBtn2);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { ShowFrameworkHelp(this, 5); });
    // The help key opens the same topic number as the help button; change both together.
    BindHelpKey(this, 5);
}

void TFAccess::FormShow()
{
    Eitem->setText(Edit.ItemCaption);
    // Show prepares the activators, captions and user lists, so it must come before FillActivators
    // and Refresh. Edit has to be filled by the caller before this method runs.
    Edit.Show();
    FillActivators(CBactacs, Edit.Activators, Edit.ActivatorIndex);
    Refresh();
}

void TFAccess::Refresh()
{
    // Without the blockers clear would report row -1, and the handlers would store it in AllIndex
    // and SelIndex before setCurrentRow reads them. With AllIndex at 2, the list would come back
    // with nothing selected.
    const QSignalBlocker blockAll(LBalluser);
    const QSignalBlocker blockSel(LBseluser);
    // Qt ignores unchecking the checked button of an exclusive set, but checking another one
    // clears it. Going from kind 0 to 1, the first pass changes nothing and the second checks
    // button 1 and clears button 0.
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
    // With no selected entry there is nothing to edit, and the click does nothing.
    TAcsUser* entry = Edit.SelectedEntry();
    if (!entry)
        return;
    // The user window gets only the facts it needs about the item and the list kind. BlackList and
    // AdmList are both taken from ListKind, so at most one of them is true; for any other kind
    // both are false.
    TAcsUserEdit flags;
    flags.ActivatorItem = Edit.ActivatorItem;
    flags.Activators = Edit.Activators;
    flags.AuthAllowed = Edit.AuthAllowed;
    flags.BlackList = Edit.ListKind() == alkBlack;
    flags.NotTableForm = Edit.NotTableForm;
    flags.AdmList = Edit.ListKind() == alkAdmins;
    // SelUsers.value gives an empty string if SelIndex is out of range, where at would not allow
    // it. The changed entry goes into this window's model at once, without a Refresh.
    EditEntryRights(this, *entry, Edit.SelUsers.value(Edit.SelIndex), Eitem->text(), flags, RunUserWindow);
}

// ---------------------------------------------------------------- role model

TFAccessNew::TFAccessNew(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(u"Права доступа к пункту меню."_s);
    Eitem = ReadOnlyLine(this);
    LBalluser = new QListWidget(this);
    LBseluser = new QListWidget(this);
    LBbanuser = new QListWidget(this);
    auto button = [this](const QString& text) {
        auto* b = new QToolButton(this);
        b->setText(text);
        return b;
    };
    SBAdd = button(u">"_s);
    SBremuv = button(u"<"_s);
    SBAddBan = button(u">"_s);
    SBRemoveBan = button(u"<"_s);
    BBacsuser = new QPushButton(u"Права пользователя"_s, this);
    GBactiv = new QGroupBox(u"Параметр доступа"_s, this);
    CBactacs = new QComboBox(GBactiv);
    (new QVBoxLayout(GBactiv))->addWidget(CBactacs);
    BitBtn3 = new QPushButton(u"Применить"_s, this);
    BitBtn2 = new QPushButton(u"Отмена"_s, this);
    SpeedButton1 = new QPushButton(u"Справка"_s, this);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u"Пользователи и роли"_s, this), 0, 0);
    // The list of users and roles spans three rows, so it stands beside both the allowed list in
    // row 1 and the banned list in row 3.
    grid->addWidget(LBalluser, 1, 0, 3, 1);
    grid->addWidget(new QLabel(u"Разрешение"_s, this), 0, 2);
    auto* allow = new QVBoxLayout;
    allow->addStretch();
    allow->addWidget(SBAdd);
    allow->addWidget(SBremuv);
    allow->addStretch();
    grid->addLayout(allow, 1, 1);
    grid->addWidget(LBseluser, 1, 2);
    grid->addWidget(new QLabel(u"Запрет"_s, this), 2, 2);
    auto* ban = new QVBoxLayout;
    ban->addStretch();
    ban->addWidget(SBAddBan);
    ban->addWidget(SBRemoveBan);
    ban->addStretch();
    grid->addLayout(ban, 3, 1);
    grid->addWidget(LBbanuser, 3, 2);
    auto* top = new QFormLayout;
    top->addRow(u"Пункт меню"_s, Eitem);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BBacsuser);
    buttons->addStretch();
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(SpeedButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    layout->addWidget(GBactiv);
    layout->addLayout(buttons);
    resize(560, 480);

    connect(LBalluser, &QListWidget::currentRowChanged, this, [this](int row) { Edit.AllIndex = row; });
    connect(LBseluser, &QListWidget::currentRowChanged, this, [this](int row) { Edit.SelIndex = row; });
    connect(LBbanuser, &QListWidget::currentRowChanged, this, [this](int row) { Edit.BanIndex = row; });
    // Maps each arrow button to the model method it runs, so all four share one handler: call the
    // method, then Refresh. A new button needs only a line here and its enabled state in Refresh.
    const std::pair<QToolButton*, void (TAccessNewEdit::*)()> moves[] = {{SBAdd, &TAccessNewEdit::Add},
                                                                         {SBremuv, &TAccessNewEdit::Remove},
                                                                         {SBAddBan, &TAccessNewEdit::AddBan},
                                                                         {SBRemoveBan, &TAccessNewEdit::RemoveBan}};
    for (const auto& [b, move] : moves)
        connect(b, &QToolButton::clicked, this, [this, move = move] {
            (Edit.*move)();
            Refresh();
        });
    connect(BBacsuser, &QPushButton::clicked, this, &TFAccessNew::BBacsuserClick);
    connect(CBactacs, &QComboBox::currentIndexChanged, this, [this](int index) { Edit.SetActivator(index); });
    ConnectApplyCancel(this, Edit.Applied, BitBtn3, BitBtn2);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { ShowFrameworkHelp(this, 120); });
    BindHelpKey(this, 120);
}

void TFAccessNew::FormShow()
{
    Eitem->setText(Edit.ItemCaption);
    // The same order as in the list window: the model prepares its state, the activators are
    // filled with signals blocked, and Refresh draws the rest.
    Edit.Show();
    FillActivators(CBactacs, Edit.Activators, Edit.ActivatorIndex);
    Refresh();
}

void TFAccessNew::Refresh()
{
    // Pairs each list widget with its lines and its current index from the model. The blocker
    // inside the loop keeps clear from sending row -1 to the handlers, which would overwrite
    // AllIndex, SelIndex or BanIndex.
    const std::tuple<QListWidget*, const QStringList*, int> lists[] = {
        {LBalluser, &Edit.AllUsers, Edit.AllIndex}, {LBseluser, &Edit.SelUsers, Edit.SelIndex},
        {LBbanuser, &Edit.BanUsers, Edit.BanIndex}};
    for (const auto& [list, lines, index] : lists) {
        const QSignalBlocker block(list);
        list->clear();
        list->addItems(*lines);
        list->setCurrentRow(index);
    }
    GBactiv->setVisible(Edit.ActivatorShown);
    SBAdd->setEnabled(Edit.AddEnabled);
    SBremuv->setEnabled(Edit.RemoveEnabled);
    SBAddBan->setEnabled(Edit.AddBanEnabled);
    SBRemoveBan->setEnabled(Edit.RemoveBanEnabled);
}

void TFAccessNew::BBacsuserClick()
{
    TAcsUser* entry = Edit.SelectedEntry();
    if (!entry)
        return;
    TAcsUserEdit flags;
    // The flags come from HasActivator and HasTableForm in this model. Activators are handed over
    // only when the item has one, and BlackList is left at its default. Edit.Access is
    // dereferenced below, so it must be set by the time an entry can be selected.
    flags.ActivatorItem = Edit.HasActivator;
    if (Edit.HasActivator)
        flags.Activators = Edit.Activators;
    flags.AuthAllowed = Edit.HasTableForm;
    flags.NotTableForm = Edit.NotTableForm;
    flags.AdmList = Edit.Access->ListKind == alkAdmins;
    EditEntryRights(this, *entry, Edit.SelUsers.value(Edit.SelIndex), Eitem->text(), flags, RunUserWindow);
}
