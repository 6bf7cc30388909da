/*
 * Edits the connection settings of the logical databases through a TDbSettings object that stands
 * between the widgets and the stored aliases. On the first show FormShow loads Settings and fills
 * the widgets; after that, widget signals write each edit into Settings. Choosing another database
 * selects its item and shows it through cbLogAliasesChange. OK runs FormClose, which checks the
 * workstation number and stores, and may keep the window open. While code fills the widgets,
 * m_filling or a signal blocker keeps some handlers from taking this for user input.
 */
#include "databasewin/DBForm.h"

#include "common/DbmsKind.h"
#include "common/MessageBox.h"
#include "commonwin/Help.h"
#include "database/AliasMan.h"
#include "database/Logon.h"
#include "database/MainConnection.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "tables/DataSetTools.h"
#include "tables/TblMan.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The captions become check boxes in this order. They are decoded as UTF-8, so the source file has
// to keep that encoding.
const char* const kParamCaptions[] = {
    "Дублировать кластерные индексы (MS SQL)", "Серверные фильтры", "Округление",
    "Числовой формат Excel", "Медленная выгрузка в Excel 2007", "Расширенный аудит",
    "Очищать таблицы отчетов", "Создание и реструктуризация таблиц \"на ходу\"",
    "Обновлять перед печатными формами", "Ширина колонки по умолчанию",
};
const char* const kOperatorParamCaptions[] = {
    "Формат даты", "Региональные настройки", "Прерываемая фильтрация", "Граница двузначного года",
    "История запросов", "Обновлять после изменяющих запросов",
};

}  // namespace

namespace {

// Closes the document windows of the application's main window; false
// when there is no main window.
bool CloseAllMdiChildren()
{
    // The first main window found ends the search. True says only that there is one: it is
    // returned even when the window has no MDI area.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(top)) {
            if (auto* area = main->findChild<QMdiArea*>())
                area->closeAllSubWindows();
            return true;
        }
    return false;
}

}  // namespace

// Builds the pages and connects the signals, but loads nothing: the start name and the mode are
// kept until FormShow uses them.
TDBForm::TDBForm(std::uint8_t mode, const QString& startName, QWidget* owner) : QDialog(owner), m_mode(mode)
{
    Settings.StartName = startName;
    setObjectName(QStringLiteral("DBForm"));
    setWindowTitle(QStringLiteral("Администратор базы данных"));
    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);

    auto* dbPage = new QWidget;
    auto* dbForm = new QFormLayout(dbPage);
    cbLogAliases = new QComboBox(dbPage);
    cbAliases = new QComboBox(dbPage);
    cbTrans = new QComboBox(dbPage);
    // The index is passed unchanged to SetTransIsolation and set from prm.TI, so the order of the
    // texts is the numbering: 0, 1, 2. Filling an empty combo box selects its first item, which
    // goes unrecorded because the handler is connected further down.
    cbTrans->addItems({QStringLiteral("Dirty Read"), QStringLiteral("Read Commited"),
                       QStringLiteral("Repeatable Read")});
    Memo = new QPlainTextEdit(dbPage);
    Memo->setFixedHeight(70);
    cbTerminalMode = new QCheckBox(QStringLiteral("Терминальный режим"), dbPage);
    cbOneConnect = new QCheckBox(QStringLiteral("Одно соединение с сервером БД"), dbPage);
    geCOMP = new QSpinBox(dbPage);
    // Any two-digit text may be typed; the range check tells what is wrong.
    geCOMP->setRange(-99, 999);
    dbForm->addRow(QStringLiteral("База данных:"), cbLogAliases);
    dbForm->addRow(QStringLiteral("Псевдоним BDE:"), cbAliases);
    dbForm->addRow(QStringLiteral("Режим транзакций:"), cbTrans);
    dbForm->addRow(QStringLiteral("Параметры"), Memo);
    dbForm->addRow(cbTerminalMode);
    dbForm->addRow(cbOneConnect);
    dbForm->addRow(QStringLiteral("Уникальный номер рабочей станции"), geCOMP);
    Tabs->addTab(dbPage, QStringLiteral("База данных "));

    auto* userPage = new QWidget;
    auto* userLayout = new QVBoxLayout(userPage);
    auto* credentials = new QGroupBox(QStringLiteral(" Учетные данные пользователя, для соединения с СУБД "), userPage);
    auto* credForm = new QFormLayout(credentials);
    cbPrompt = new QCheckBox(QStringLiteral("Запрашивать учетные данные при старте"), credentials);
    edUserName = new QLineEdit(credentials);
    mePassword = new QLineEdit(credentials);
    mePassword->setEchoMode(QLineEdit::Password);
    mePassword->setMaxLength(30);
    credForm->addRow(cbPrompt);
    credForm->addRow(QStringLiteral("Имя:"), edUserName);
    credForm->addRow(QStringLiteral("Пароль:"), mePassword);
    userLayout->addWidget(credentials);
    gbOwner = new QGroupBox(QStringLiteral(" Владелец БД (ORACLE) "), userPage);
    auto* ownerLayout = new QVBoxLayout(gbOwner);
    rbCurrentUser = new QRadioButton(QStringLiteral("Пользователь для соединения с СУБД"), gbOwner);
    rbAnotherUser = new QRadioButton(QStringLiteral("Другой пользователь:"), gbOwner);
    edOwnerBase = new QLineEdit(gbOwner);
    ownerLayout->addWidget(rbCurrentUser);
    ownerLayout->addWidget(rbAnotherUser);
    ownerLayout->addWidget(edOwnerBase);
    userLayout->addWidget(gbOwner);
    userLayout->addStretch();
    Tabs->addTab(userPage, QStringLiteral("Пользователь БД"));

    ParamsPage = new QTabWidget;
    auto* forAll = new QWidget;
    auto* forAllLayout = new QVBoxLayout(forAll);
    for (const char* caption : kParamCaptions)
        forAllLayout->addWidget(new QCheckBox(QString::fromUtf8(caption), forAll));
    auto* forOperator = new QWidget;
    auto* forOperatorLayout = new QVBoxLayout(forOperator);
    for (const char* caption : kOperatorParamCaptions)
        forOperatorLayout->addWidget(new QCheckBox(QString::fromUtf8(caption), forOperator));
    // ParamsPage is created above as a QTabWidget, and both casts rely on that.
    static_cast<QTabWidget*>(ParamsPage)->addTab(forAll, QStringLiteral("Для всех операторов"));
    static_cast<QTabWidget*>(ParamsPage)->addTab(forOperator, QStringLiteral("Для текущего оператора"));
    Tabs->addTab(ParamsPage, QStringLiteral("Параметры"));

    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отменить"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Справка"), this);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(BitBtn3);
    layout->addLayout(buttons);
    resize(480, 420);

    connect(OkBtn, &QPushButton::clicked, this, &TDBForm::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this,
            [this] { OpenHtmlHelp(this, QStringLiteral("..\\help\\Talvek2.chm"), 15, 36); });
    // Select has to come before cbLogAliasesChange, which shows whatever Settings.Selected()
    // returns and whose setters write back into Settings.
    connect(cbLogAliases, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) {
            Settings.Select(cbLogAliases->currentIndex());
            cbLogAliasesChange();
        }
    });
    // No choice is stored as an empty alias name.
    connect(cbAliases, &QComboBox::currentIndexChanged, this,
            [this] { Settings.SetBdeAlias(cbAliases->currentIndex() < 0 ? QString() : cbAliases->currentText()); });
    connect(cbTrans, &QComboBox::currentIndexChanged, this, [this](int i) { Settings.SetTransIsolation(i); });
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] {
        Settings.SetParams(Memo->toPlainText().replace(QStringLiteral("\r"), QString()));
    });
    connect(edOwnerBase, &QLineEdit::textChanged, this, [this](const QString& t) { Settings.SetOwnerBase(t); });
    connect(cbOneConnect, &QCheckBox::toggled, this, [this](bool on) { Settings.SetOneConnect(on); });
    // With the prompt on, name and password are asked for at start, so their fields are closed.
    connect(cbPrompt, &QCheckBox::toggled, this, [this](bool on) {
        Settings.SetPrompt(on);
        edUserName->setEnabled(!on);
        mePassword->setEnabled(!on);
    });
    connect(edUserName, &QLineEdit::textChanged, this, [this](const QString& t) { Settings.SetUserName(t); });
    // Only what is typed replaces the stored password; it is never shown.
    connect(mePassword, &QLineEdit::textEdited, this, [this](const QString& t) { Settings.SetPassword(t); });
    // The radio buttons use clicked, which setChecked doesn't emit, so cbLogAliasesChange can set
    // them without running these handlers.
    connect(rbCurrentUser, &QRadioButton::clicked, this, [this] {
        edOwnerBase->setEnabled(false);
        Settings.Changed = true;
    });
    connect(rbAnotherUser, &QRadioButton::clicked, this, [this] {
        edOwnerBase->setEnabled(true);
        Settings.Changed = true;
    });
    // FormShow sets this box from Settings; the guard keeps that from being written back as an
    // edit.
    connect(cbTerminalMode, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            Settings.SetTerminalMode(on);
    });
}

// Loads on the first show only. Hiding the window and showing it again keeps the edits made so
// far.
void TDBForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

// Frees the tables, refills the alias lists, loads Settings and shows the current database. The
// mode is applied after the try block, so its limits hold even when loading fails.
void TDBForm::FormShow()
{
    m_shown = true;
    try {
        Tabs->setCurrentIndex(0);
        // The databases may be reconnected: nothing may hold their tables.
        if (CloseAllMdiChildren())
            GlobalTblMan().ReleaseUnusedTables();
        // The choice is carried over the refill by its text; if the name is gone, findText gives
        // -1 and nothing is chosen.
        const QString kept = cbAliases->currentText();
        {
            // Clearing and refilling would otherwise fire the handler and put passing values into
            // Settings through SetBdeAlias.
            const QSignalBlocker block(cbAliases);
            cbAliases->clear();
            cbAliases->addItems(TSession::Default().GetAliasNames());
            cbAliases->setCurrentIndex(cbAliases->findText(kept));
        }
        QString mainName;
        // Without a main connection or its database the name stays empty, and Load is called with
        // that.
        if (TDBDop* dop = MainConnection(); dop && dop->MainDatabase)
            mainName = dop->MainDatabase->DatabaseName;
        // Clearing the list and adding to it changes its current index. Unguarded, the first added
        // item would call Settings.Select(0) before Settings.Current is read below, and the loaded
        // choice would be lost.
        m_filling = true;
        Settings.Load(AliasMan(), Settings.StartName, mainName);
        cbLogAliases->clear();
        for (const TDbSettings::TItem& item : Settings.Items)
            cbLogAliases->addItem(item.Name);
        cbTerminalMode->setChecked(Settings.TerminalMode);
        cbLogAliases->setCurrentIndex(Settings.Current);
        m_filling = false;
        CancelBtn->setText(Settings.CancelCaption);
        // The handler was muted while the list was filled, so the chosen database is shown by a
        // direct call.
        if (Settings.Current >= 0)
            cbLogAliasesChange();
        const QSignalBlocker block(geCOMP);
        geCOMP->setValue(Settings.ComputerNumber);
    } catch (const Exception& e) {
        // If the flag stayed set after a failure, later choices in the database list would be
        // ignored.
        m_filling = false;
        ShowExceptionMessage(&e);
    }
    // Mode 0 closes the terminal switch and the whole parameters page; other modes leave them
    // open.
    if (m_mode == 0) {
        cbTerminalMode->setEnabled(false);
        ParamsPage->setEnabled(false);
    }
}

// Shows the selected database in the widgets, or blanks when none is selected. Call it after
// Settings has its new selection: apart from the two blocked lists, the setters here fire handlers
// that write the shown values back into Settings.
void TDBForm::cbLogAliasesChange()
{
    TDbSettings::TItem* item = Settings.Selected();
    const TAliasPrm blank;
    // This is a reference to the item's own settings and not a copy, so what the handlers change
    // in the item during this method shows in prm too.
    const TAliasPrm& prm = item ? item->Prm : blank;
    {
        // Choosing an item in code is no edit of the drop-down lists.
        const QSignalBlocker blockAliases(cbAliases);
        const QSignalBlocker blockTrans(cbTrans);
        cbAliases->setCurrentIndex(cbAliases->findText(prm.BdeAlias));
        // Without an item the blank record's TI must not pass for a choice, hence -1.
        cbTrans->setCurrentIndex(item ? prm.TI : -1);
    }
    edOwnerBase->setText(prm.OwnerBase);
    cbOneConnect->setChecked(prm.OneConnect);
    cbPrompt->setChecked(prm.LP);
    // The toggled signal comes only when the box changes. Two databases in a row with the same
    // setting give none, so both fields are set directly.
    edUserName->setEnabled(!prm.LP);
    mePassword->setEnabled(!prm.LP);
    Memo->setPlainText(prm.Params);
    edUserName->setText(prm.Credentials.UserName);
    // Clearing in code doesn't emit textEdited, so the stored password stays as it is.
    mePassword->clear();
    // The owner counts as the connecting user when it is empty or equals the user name in any
    // case: owner "SCOTT" with user "scott" selects the first button, owner "HR" with the same
    // user the second.
    const bool current = prm.OwnerBase.isEmpty() ||
                         prm.OwnerBase.compare(prm.Credentials.UserName, Qt::CaseInsensitive) == 0;
    rbCurrentUser->setChecked(current);
    rbAnotherUser->setChecked(!current);
    edOwnerBase->setEnabled(!current);
    // The owner group opens only for a selected database whose DBMS name is exactly "ORACLE". If
    // the lookup throws, it stays closed, and so do the fields inside it, whatever was enabled
    // above.
    bool oracle = false;
    try {
        oracle = item && GetAliasDbmsName(prm.BdeAlias) == QStringLiteral("ORACLE");
    } catch (const Exception&) {
        Settings.Changed = true;
    }
    gbOwner->setEnabled(oracle);
    // Showing a database counts as an edit.
    Settings.Changed = true;
}

// Checks and stores; true lets the window close. A refused workstation number or a KeepOpen answer
// returns false, while an Exception during storing is shown and the method still returns true.
bool TDBForm::FormClose()
{
    if (const QString message = CheckComputerNumber(geCOMP->value()); !message.isEmpty()) {
        ShowMessageBox(message, QString(), MB_OK);
        geCOMP->setFocus();
        return false;
    }
    // The number goes into Settings before Store is called, so Store works with the value just
    // checked.
    Settings.ComputerNumber = geCOMP->value();
    try {
        // Store gets the connecting and the writing of the alias file as callbacks, so it decides
        // when, and if, each of them runs.
        const auto result = Settings.Store(
            AliasMan(), [](const QString& name) { return ConnectAlias(name, true, true); }, [] { SaveAliasIni(); });
        GetComputerNumber(true);
        if (result == TDbSettings::TStoreResult::KeepOpen) {
            // The list follows the item that Settings now holds as current. The flag stops the
            // handler from selecting again, and the page is then refreshed by a direct call.
            m_filling = true;
            cbLogAliases->setCurrentIndex(Settings.Current);
            m_filling = false;
            cbLogAliasesChange();
            CancelBtn->setText(Settings.CancelCaption);
            return false;
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
    }
    return true;
}

// OK ends up here, so the dialog can't be accepted before FormClose agrees. Cancel goes to reject
// and skips both the check and the storing.
void TDBForm::accept()
{
    if (FormClose())
        QDialog::accept();
}
