/*
 * Lets an administrator keep the list of users, their types, roles and passwords, and import users
 * from Active Directory. ShowUserList() builds a TFListUser for one modal run; FormActivate()
 * loads its Model and FillGrid() copies the users into the grid. ShowRow() tells the model which
 * row is current and reads back the type and roles to show. Handlers change the model or
 * AdmUser(), then call FillGrid() or ShowRow() where the display has to follow. TFDescUser, the
 * card, only collects a TUserCard; the list window passes it to the model and reopens the card
 * while the model returns an error text.
 */
#include "adminwin/UserListWindow.h"
#include "adminwin/WindowKeys.h"

#include "adminwin/ADGroupSelect.h"

#include "admin/ADImport.h"
#include "admin/RoleEdit.h"
#include "common/ProtocolView.h"
#include "common/WaitBox.h"
#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds the three type buttons with ids 0 to 2. These ids are the TypeIndex of the card and of
// the list model, so the order of the texts must not change on its own. The button group comes
// back through the reference and belongs to the box. With two columns the third button lands in
// row 1, column 0; with one column they stand one under another.
QGroupBox* TypeGroup(const QString& caption, QButtonGroup*& buttons, QWidget* owner, int columns)
{
    auto* box = new QGroupBox(caption, owner);
    auto* grid = new QGridLayout(box);
    buttons = new QButtonGroup(box);
    const QString texts[3] = {u"Администратор"_s, u"Пользователь"_s, u"Доступ закрыт"_s};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(texts[i], box);
        buttons->addButton(radio, i);
        grid->addWidget(radio, i / columns, i % columns);
    }
    return box;
}

// Runs a handler of the window; an error of the users module is shown.
template <class F>
void Guarded(F&& f)
{
    // The caller goes on after the message, so a variable the handler was to set keeps its earlier
    // value. Only exceptions derived from std::exception are caught.
    try {
        f();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

} // namespace

// ---------------------------------------------------------------- the card

TFDescUser::TFDescUser(QWidget* owner) : QDialog(owner)
{
    EName = new QLineEdit(this);
    EName->setMaxLength(20);
    EFIO = new QLineEdit(this);
    EFIO->setMaxLength(35);
    edADIdentifier = new QLineEdit(this);
    edADIdentifier->setToolTip(u"Идентификатор пользователя в Active Directory"_s);
    BitBtn3 = new QPushButton(u"…"_s, this);
    BitBtn3->setToolTip(u"Выбрать пользователя"_s);
    BitBtn3->setFixedWidth(28);
    auto* adRow = new QHBoxLayout;
    adRow->addWidget(edADIdentifier, 1);
    adRow->addWidget(BitBtn3);
    RGAdm = TypeGroup(u"Признак по умолчанию"_s, Types, this, 2);
    BitBtn1 = new QPushButton(u"Сохранить"_s, this);
    BitBtn2 = new QPushButton(u"Отменить"_s, this);
    auto* form = new QFormLayout;
    form->addRow(u"Идентификатор пользователя :"_s, EName);
    form->addRow(u"Фамилия, Имя, Отчество пользователя :"_s, EFIO);
    form->addRow(u"Идентификатор в Active Directory"_s, adRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(RGAdm);
    layout->addLayout(buttons);
    setMinimumWidth(480);
    connect(BitBtn1, &QPushButton::clicked, this, &TFDescUser::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { Guarded([this] { BitBtn3Click(); }); });
    // Saved, not the result code of the dialog, tells RunCardWindow() how the card was closed.
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        Saved = false;
        reject();
    });
}

void TFDescUser::SetCard(const TUserCard& card)
{
    EName->setText(card.Login);
    EFIO->setText(card.FullName);
    edADIdentifier->setText(card.ADIdent);
    // An index without a button leaves the marked type as it was.
    if (QAbstractButton* button = Types->button(card.TypeIndex))
        button->setChecked(true);
}

TUserCard TFDescUser::Card() const
{
    // The type is -1 when no button is marked.
    return {EName->text(), EFIO->text(), edADIdentifier->text(), Types->checkedId()};
}

void TFDescUser::BitBtn1Click()
{
    const QString caption = u"Администрирование модуля"_s;
    // Only the login and the full name are required; the directory identifier may stay empty. Both
    // checks leave the card open, so nothing typed is lost.
    if (EName->text().isEmpty() || EFIO->text().isEmpty()) {
        ShowMessageBox(u"Не заполнены основные реквизиты карточки. Сохранение невозможно."_s, caption, MB_OK);
        return;
    }
    if (ShowMessageBox(u"Вы действительно хотите сохранить карточку пользователя ?"_s, caption, MB_OKCANCEL) != IDOK)
        return;
    Saved = true;
    accept();
}

void TFDescUser::BitBtn3Click()
{
    // The chooser starts from the identifier already in the card.
    TFADGroupSelect chooser(this, 0);
    chooser.edGroupName->setText(edADIdentifier->text());
    if (ExecModal(chooser) == QDialog::Rejected)
        return;
    // OK without the list keeps the name typed in the chooser.
    const TDirectoryObject& chosen = chooser.Selected;
    edADIdentifier->setText(chosen.DN.isEmpty() ? chooser.edGroupName->text() : chosen.DN);
    // Only empty fields are filled, so a login or name already entered is kept. The directory's
    // values are cut to the field limits: an account of 26 characters gives a login of its first
    // 20.
    if (EName->text().isEmpty())
        EName->setText(chosen.Account.left(EName->maxLength()));
    if (EFIO->text().isEmpty())
        EFIO->setText(chosen.Display.left(EFIO->maxLength()));
}

// ---------------------------------------------------------------- the list

TFListUser::TFListUser(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(u"Список пользователей"_s);
    pcPages = new QTabWidget(this);
    auto* users = new QWidget(pcPages);
    tsOptions = new QWidget(pcPages);
    pcPages->addTab(users, u"Пользователи"_s);
    pcPages->addTab(tsOptions, u"Настройки"_s);

    btnName = new QPushButton(u"Имя"_s, users);
    btnFIO = new QPushButton(u"Фамилия, имя, отчество"_s, users);
    SG = new QTableWidget(0, 2, users);
    // The buttons btnName and btnFIO stand above the grid in place of column headings and sort by
    // their column.
    SG->horizontalHeader()->hide();
    SG->verticalHeader()->hide();
    SG->setColumnWidth(0, 119);
    SG->horizontalHeader()->setStretchLastSection(true);
    SG->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG->setSelectionMode(QAbstractItemView::SingleSelection);
    SG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG->verticalHeader()->setDefaultSectionSize(SG->fontMetrics().height() + 4);
    BitBtn1 = new QPushButton(u"Добавить"_s, users);
    BitBtn5 = new QPushButton(u"Изменить"_s, users);
    BitBtn2 = new QPushButton(u"Удалить"_s, users);
    BitBtn3 = new QPushButton(u"Пароль"_s, users);
    RGAdm = TypeGroup(u" Признак"_s, Types, users, 1);
    clbRoles = new QListWidget(users);
    AddRoleBtn = new QPushButton(u"Добавить роль"_s, users);
    DeleteRoleBtn = new QPushButton(u"Удалить роль"_s, users);
    btnModules = new QPushButton(u"По модулям"_s, users);
    btnImport = new QPushButton(u"Импорт"_s, users);

    auto* heads = new QHBoxLayout;
    heads->setSpacing(0);
    // Same width as column 0 of the grid, so that the button sits exactly over its column; change
    // both together.
    btnName->setFixedWidth(119);
    heads->addWidget(btnName);
    heads->addWidget(btnFIO, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(heads);
    left->addWidget(SG, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(u"Функции администратора"_s, users));
    for (QPushButton* b : {BitBtn1, BitBtn5, BitBtn2, BitBtn3})
        right->addWidget(b);
    right->addWidget(RGAdm);
    right->addWidget(new QLabel(u"Роли пользователя"_s, users));
    right->addWidget(clbRoles, 1);
    auto* roleButtons = new QHBoxLayout;
    roleButtons->addWidget(AddRoleBtn);
    roleButtons->addWidget(DeleteRoleBtn);
    right->addLayout(roleButtons);
    auto* lastButtons = new QHBoxLayout;
    lastButtons->addWidget(btnImport);
    lastButtons->addWidget(btnModules);
    right->addLayout(lastButtons);
    auto* page = new QHBoxLayout(users);
    page->addLayout(left, 3);
    page->addLayout(right, 2);

    edMinPasswordLength = new QSpinBox(tsOptions);
    edMinPasswordLength->setRange(0, 99);
    edPeriodOfValidity = new QSpinBox(tsOptions);
    edPeriodOfValidity->setRange(0, 9999);
    auto* options = new QFormLayout(tsOptions);
    options->addRow(u"Минимальная длина пароля"_s, edMinPasswordLength);
    options->addRow(u"Срок действия паролей (дней)"_s, edPeriodOfValidity);

    BitBtn4 = new QPushButton(u"Выход"_s, this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn4);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcPages);
    layout->addLayout(bottom);
    resize(760, 480);

    BindHelpKey(this, 3);
    // Moving to another row by mouse or keyboard passes through ShowRow(), which keeps the model's
    // selection in step with the grid.
    connect(SG, &QTableWidget::currentCellChanged, this, [this](int row) { ShowRow(row); });
    connect(SG, &QTableWidget::cellDoubleClicked, this, [this] { BitBtn5Click(); });
    // Sorting happens in the model; the grid is then refilled in the new order, because row i must
    // always show Model.User(i).
    connect(btnName, &QPushButton::clicked, this, [this] {
        Model.SortByLogin();
        FillGrid();
    });
    connect(btnFIO, &QPushButton::clicked, this, [this] {
        Model.SortByName();
        FillGrid();
    });
    connect(BitBtn1, &QPushButton::clicked, this, &TFListUser::BitBtn1Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFListUser::BitBtn5Click);
    connect(BitBtn2, &QPushButton::clicked, this, [this] {
        // The grid is refilled only when the model reports that it deleted the user.
        Guarded([this] {
            if (Model.DeleteCurrent())
                FillGrid();
        });
    });
    connect(BitBtn3, &QPushButton::clicked, this, [this] {
        // The grid shows nothing about passwords, so it is not refilled. Without a current user
        // the button does nothing.
        Guarded([this] {
            if (TDescUser* user = Model.CurrentUser())
                AdmUser().EditPassword(*user);
        });
    });
    connect(Types, &QButtonGroup::idClicked, this, [this](int id) {
        Guarded([this, id] {
            Model.TypeFocused = true;
            Model.SetTypeIndex(id);
            Model.TypeFocused = false;
        });
    });
    connect(btnImport, &QPushButton::clicked, this, &TFListUser::btnImportClick);
    connect(btnModules, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            Model.ByModules();
            ShowRow(Model.Current);
        });
    });
    connect(AddRoleBtn, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // Without a registered role window the button does nothing. A null role means that
            // none was chosen; ShowRow() then simply shows the same roles again.
            IRoleWindows* windows = TService<IRoleWindows>::Find();
            if (!windows)
                return;
            if (const TRoleItemPtr role = windows->ChooseRole(GlobalRoleMan()))
                Model.AddRole(role->Info.RoleName);
            ShowRow(Model.Current);
        });
    });
    connect(DeleteRoleBtn, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The line number equals the index in Model.RoleLines, since ShowRow() adds the lines
            // in that order; it is -1 when no role is current.
            Model.DeleteRole(clbRoles->currentRow());
            ShowRow(Model.Current);
        });
    });
    // editingFinished comes on Enter or on loss of focus, not on each keystroke, so typing 12 does
    // not store 1 on the way.
    connect(edMinPasswordLength, &QSpinBox::editingFinished, this,
            [this] { Guarded([this] { AdmUser().SetMinPasswordLength(edMinPasswordLength->value()); }); });
    connect(edPeriodOfValidity, &QSpinBox::editingFinished, this,
            [this] { Guarded([this] { AdmUser().SetPasswordValidity(edPeriodOfValidity->value()); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] {
        // Leave() goes first: if it throws, the error is shown and the window stays open.
        Guarded([this] {
            Model.Leave();
            accept();
        });
    });
}

void TFListUser::FormActivate()
{
    // Each step is guarded on its own, so an error in one is shown and the rest still run. The
    // model has to be activated before FillGrid() reads it.
    Guarded([this] { Model.Activate(); });
    FillGrid();
    Guarded([this] {
        // Setting the values in code does not raise editingFinished, so what was just read is not
        // written back.
        edMinPasswordLength->setValue(AdmUser().GetMinPasswordLength());
        edPeriodOfValidity->setValue(AdmUser().GetPasswordValidity());
    });
    pcPages->setCurrentIndex(0);
    Guarded([] { AdmUser().MigrateRoles(); });
}

void TFListUser::FillGrid()
{
    // Changing the row count or the current cell could otherwise call ShowRow() in the middle of
    // filling and select a row in the model too early. ShowRow() is called once, at the end,
    // instead.
    const QSignalBlocker block(SG);
    const int count = Model.Count();
    SG->setUpdatesEnabled(false);
    SG->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        const TDescUser* user = Model.User(i);
        for (int c = 0; c < 2; ++c) {
            const QString& text = c == 0 ? user->Login : user->FullName;
            // Existing cells are reused and only get a new text; new ones pass into the ownership
            // of the table.
            if (QTableWidgetItem* item = SG->item(i, c))
                item->setText(text);
            else
                SG->setItem(i, c, new QTableWidgetItem(text));
        }
    }
    SG->setUpdatesEnabled(true);
    // Keeps the model's current user if that row still exists, otherwise takes the first, or -1
    // for an empty list. If the last of eight users was current (row 7) and seven remain, row 7 is
    // out of range and row 0 is taken.
    const int row = Model.Current >= 0 && Model.Current < count ? Model.Current : (count > 0 ? 0 : -1);
    SG->setCurrentCell(row, 0);
    ShowRow(row);
}

// Takes -1 for no row. Select() has to come before the rest, because the type, the role lines and
// RolesEditable are read from the model for the selected row. Handlers also call this with
// Model.Current to show changed roles again.
void TFListUser::ShowRow(int row)
{
    Model.Select(row);
    const QSignalBlocker block(Types);
    if (QAbstractButton* button = Types->button(Model.TypeIndex))
        button->setChecked(true);
    clbRoles->clear();
    clbRoles->addItems(Model.RoleLines);
    AddRoleBtn->setEnabled(Model.RolesEditable);
    DeleteRoleBtn->setEnabled(Model.RolesEditable);
}

bool TFListUser::RunCardWindow(TFDescUser& card)
{
    // The same card is run again after an error; without the reset, a save from the previous round
    // would make a later cancel count as saved.
    card.Saved = false;
    // RunCard, when set, takes the place of the modal run; it reports the outcome through
    // card.Saved too.
    if (RunCard)
        RunCard(card);
    else
        ExecModal(card);
    return card.Saved;
}

void TFListUser::BitBtn1Click()
{
    TFDescUser card(this);
    card.setWindowTitle(u"Ввод нового пользователя"_s);
    card.SetCard(TUserCard());
    // The card is one object for all rounds, so after an error it reopens with what was typed. The
    // loop ends when the card is cancelled or when no error text comes back.
    while (RunCardWindow(card)) {
        QString error;
        Guarded([&] { error = Model.AddUser(card.Card()); });
        if (error.isEmpty())
            break;
        ShowMessageBox(error, u"Ошибка ввода"_s, MB_OK | MB_ICONINFORMATION);
    }
    // Runs after a cancel as well; the grid is simply filled again from the model.
    FillGrid();
}

void TFListUser::BitBtn5Click()
{
    const TDescUser* user = Model.CurrentUser();
    if (!user)
        return;
    TFDescUser card(this);
    card.setWindowTitle(u"Редактирование карточки пользователя"_s);
    // MapUserType() counts from 1 and the button ids from 0: a mapped value of 1 gives id 0, the
    // first button.
    card.SetCard({user->Login, user->FullName, user->ADIdent, MapUserType(user->GeneralType) - 1});
    // An existing user keeps the login; the other fields can be edited.
    card.EName->setReadOnly(true);
    while (RunCardWindow(card)) {
        QString error;
        Guarded([&] { error = Model.EditUser(card.Card()); });
        if (error.isEmpty())
            break;
        ShowMessageBox(error, u"Ошибка ввода"_s, MB_OK | MB_ICONINFORMATION);
    }
    FillGrid();
}

void TFListUser::btnImportClick()
{
    // Held false while the import opens windows of its own. Each return below has to set it back
    // to true, so a new exit from this method must do the same.
    ClearOnDeactivate = false;
    TWaitBox wait;
    // Declared outside the try block because the same chooser serves both dialogs, and its
    // directory client serves the import itself.
    std::unique_ptr<TFADGroupSelect> chooser;
    try {
        chooser = std::make_unique<TFADGroupSelect>(this, 1);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        ClearOnDeactivate = true;
        return;
    }
    if (ExecModal(*chooser) != QDialog::Accepted) {
        ClearOnDeactivate = true;
        return;
    }
    TADImport import;
    // Finish() has to come before the view is opened on the protocol. Used both after a full run
    // and after an error.
    auto showProtocol = [&import] {
        import.Finish();
        TProtocolView view(&import.Protocol, u"Импорт пользователей из Active Directory"_s);
        view.Execute(0x110, 800);
    };
    try {
        // The group is copied before the chooser is switched to its second mode.
        const QString group = chooser->edGroupName->text().trimmed();
        wait.Push(u"Импорт пользователей из Active Directory"_s);
        const int loginLength = TADImport::LoginLength();
        QApplication::processEvents();
        // The client belongs to the chooser, so the chooser must live until the import has run.
        TLDAP& ldap = chooser->Client();
        ldap.FindDomainController();
        // The remembered unit is what the chooser offers.
        ldap.SetSearchBase(ldap.GetUserBaseUnit());
        chooser->SetMode(2);
        // Cancelling the choice of the unit ends the import before anything is read into the list.
        if (ExecModal(*chooser) == QDialog::Rejected) {
            ClearOnDeactivate = true;
            return;
        }
        // The chosen unit is remembered for the next import and becomes the search base for this
        // one; both have to happen before Run().
        ldap.SetUserBaseUnit(chooser->cbOU->text());
        ldap.SetSearchBase(chooser->cbOU->text());
        import.Run(ldap, group, loginLength);
        showProtocol();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        // Those stored before the error are listed.
        if (!import.Protocol.isEmpty())
            showProtocol();
    }
    // Reached after an error too, since users stored before it belong in the list.
    FillGrid();
    ClearOnDeactivate = true;
}

// ---------------------------------------------------------------- service

namespace {
// Builds a new window for each call, so no selection or sorting carries over between two openings.
class TUserListWindow : public IUserListWindow {
public:
    void ShowUserList(const QString& parameter) override
    {
        TFListUser window(QApplication::activeWindow());
        // With this parameter the settings page, tab 1, is hidden, leaving only the page with the
        // users.
        if (parameter == u"Частичный доступ"_s)
            window.pcPages->setTabVisible(1, false);
        window.FormActivate();
        ExecModal(window);
        // Done only after the modal run has ended, because the window works with these users while
        // it is open.
        AdmUser().ClearUsers();
    }
};
// One object without state serves all calls. It has static lifetime, so the registered address
// stays valid until ReleaseUserListWindow() takes it back.
TUserListWindow g_userListWindow;
} // namespace

void RegisterUserListWindow()
{
    TService<IUserListWindow>::Register(&g_userListWindow);
}

void ReleaseUserListWindow()
{
    TService<IUserListWindow>::Unregister(&g_userListWindow);
}
