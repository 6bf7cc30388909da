// The table editor's page "Триггеры" and the physical-table chooser.
#include "tableswin/TblEditForm.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "database/ServerStoredObject.h"
#include "platform/db/Database.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "querieswin/QuerySmallWindows.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tableswin/TblNameForm.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

void TTblEditForm::BuildTriggersPage()
{
    auto* lay = new QVBoxLayout(tsTriggers);
    auto* group = new QGroupBox(QStringLiteral("Список триггеров"));
    auto* row = new QHBoxLayout(group);
    TriggersList = new QListWidget;
    row->addWidget(TriggersList, 1);
    auto* buttons = new QVBoxLayout;
    auto add = [&](const QString& caption, bool enabled) {
        auto* b = new QPushButton(caption);
        b->setAutoDefault(false);
        b->setEnabled(enabled);
        buttons->addWidget(b);
        return b;
    };
    bNewTrigger = add(QStringLiteral("&Добавить"), true);
    bDropTrigger = add(QStringLiteral("&Удалить"), false);
    bTriggerChange = add(QStringLiteral("&Заменить"), false);
    bTriggerEdit = add(QStringLiteral("&Просмотр"), false);
    buttons->addSpacing(16);
    bCreateTrigger = add(QStringLiteral("&Создать триггер"), false);
    bCreateAllTriggers = add(QStringLiteral("Создать &все"), true);
    bDeleteTrigger = add(QStringLiteral("Удалить  триггер"), false);
    bDropTriggers = add(QStringLiteral("Удалить все"), false);
    buttons->addStretch();
    row->addLayout(buttons);
    lay->addWidget(group);
    connect(TriggersList, &QListWidget::itemClicked, this, &TTblEditForm::SelectTrigger);
    connect(bNewTrigger, &QPushButton::clicked, this, &TTblEditForm::bNewTriggerClick);
    connect(bDropTrigger, &QPushButton::clicked, this, &TTblEditForm::bDropTriggerClick);
    connect(bTriggerChange, &QPushButton::clicked, this, &TTblEditForm::bTriggerChangeClick);
    connect(bTriggerEdit, &QPushButton::clicked, this, &TTblEditForm::bTriggerEditClick);
    connect(bCreateTrigger, &QPushButton::clicked, this, &TTblEditForm::bCreateTriggerClick);
    connect(bCreateAllTriggers, &QPushButton::clicked, this, &TTblEditForm::bCreateAllTriggersClick);
    connect(bDeleteTrigger, &QPushButton::clicked, this, &TTblEditForm::bDeleteTriggerClick);
    connect(bDropTriggers, &QPushButton::clicked, this, &TTblEditForm::bDropTriggersClick);
    TriggersList->installEventFilter(this);
}

void TTblEditForm::EnableTriggerCommands(bool on)
{
    for (QPushButton* b : {bDropTrigger, bCreateTrigger, bDeleteTrigger, bCreateAllTriggers, bTriggerEdit,
                           bTriggerChange, bDropTriggers})
        b->setEnabled(on);
    if (!on) {
        TriggersList->setCurrentRow(-1);
        m_curTrigger = nullptr;
    }
}

void TTblEditForm::SelectTrigger()
{
    if (TriggersList->count() == 0)
        return;
    if (TriggersList->currentRow() < 0)
        TriggersList->setCurrentRow(0);
    TTblTrigger* trigger = m_editor.Info().Triggers.GetItem(TriggersList->currentRow());
    if (trigger == m_curTrigger)
        return;
    if (!m_readOnly)
        EnableTriggerCommands(true);
    m_curTrigger = trigger;
}

TTblTrigger* TTblEditForm::ChooseTrigger(TTblTrigger* trigger)
{
    QString name;
    if (ChooseTriggerQuery) {
        name = ChooseTriggerQuery(this);
    } else {
        TSelQueryForm form(this, false, ResolveQueryDatPath(QStringLiteral("trigger.dat")));
        form.setWindowTitle(QStringLiteral("Запросы"));
        if (form.exec() == QDialog::Accepted)
            name = form.ChosenName;
    }
    if (name.isEmpty())
        return nullptr;
    const TTblEditCheck check = CheckTriggerName(m_editor.Info(), name);
    if (!check.Ok) {
        ShowOwnedMessageBox(this, check.Message, check.Title,
                            check.Kind == TTblEditCheck::Error ? MB_ICONHAND : MB_ICONQUESTION);
        return nullptr;
    }
    if (trigger) {
        trigger->TriggerName = name;
        if (QListWidgetItem* line = TriggersList->item(m_editor.Info().Triggers.IndexOf(trigger)))
            line->setText(name);
    } else {
        trigger = m_editor.Info().Triggers.Add();
        trigger->TriggerName = name;
        TriggersList->addItem(name);
        TriggersList->setCurrentRow(TriggersList->count() - 1);
    }
    SelectTrigger();
    MarkChanged();
    return trigger;
}

void TTblEditForm::bNewTriggerClick()
{
    if (m_readOnly)
        return;
    if (ChooseTrigger(nullptr))
        EnableTriggerCommands(true);
}

void TTblEditForm::bTriggerChangeClick()
{
    if (m_curTrigger && !m_readOnly)
        ChooseTrigger(m_curTrigger);
}

void TTblEditForm::bDropTriggerClick()
{
    if (!m_curTrigger || m_readOnly)
        return;
    const int row = m_editor.Info().Triggers.IndexOf(m_curTrigger);
    m_editor.Info().Triggers.Delete(row);
    m_curTrigger = nullptr;
    delete TriggersList->takeItem(row);
    const int next = RowAfterRemoval(row, TriggersList->count());
    if (next < 0) {
        EnableTriggerCommands(false);
    } else {
        TriggersList->setCurrentRow(next);
        SelectTrigger();
    }
    MarkChanged();
}

void TTblEditForm::bTriggerEditClick()
{
    if (!m_curTrigger)
        return;
    try {
        TQueryInfo info;
        TriggerQueryMan().LoadQuery(m_curTrigger->TriggerName, info);
        EditQueryInWizard(TriggerQueryMan(), info, nullptr, 0);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTblEditForm::RunTriggerCommand(const std::function<bool(TTblMan&, const TTblInfo&)>& command)
{
    try {
        // Only after a successful save does the server see anything.
        if (!SaveBeforeCommand())
            return;
        command(*m_editor.Man(), m_editor.Info());
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
}

void TTblEditForm::bCreateTriggerClick()
{
    if (!m_curTrigger)
        return;
    const QString name = m_curTrigger->TriggerName;
    RunTriggerCommand([&name](TTblMan& man, const TTblInfo& info) {
        const TTblTrigger* trigger = info.Triggers.FindByName(name);
        return trigger && man.CreateTrigger(info, *trigger);
    });
}

void TTblEditForm::bCreateAllTriggersClick()
{
    RunTriggerCommand([](TTblMan& man, const TTblInfo& info) { return man.CreateTriggers(info); });
}

void TTblEditForm::bDeleteTriggerClick()
{
    if (!m_curTrigger)
        return;
    const QString name = m_curTrigger->TriggerName;
    RunTriggerCommand([&name](TTblMan& man, const TTblInfo& info) {
        const TTblTrigger* trigger = info.Triggers.FindByName(name);
        return trigger && man.DropTrigger(info, *trigger);
    });
}

void TTblEditForm::bDropTriggersClick()
{
    RunTriggerCommand([](TTblMan& man, const TTblInfo& info) { return man.DropTriggers(info); });
}

// ---- the physical-table chooser

void TTblEditForm::SelTblNameBtnClick()
{
    TTblNameForm form(this);
    form.FTableName = PresetTableName(TblNameEdit->text(), SelectedServerType());
    for (int i = 0; i < DbAliasCmb->count(); ++i)
        form.AliasesCmb->addItem(DbAliasCmb->itemText(i));
    form.FDatabaseIndex = DbAliasCmb->currentIndex();
    form.FFieldAction = ProposedFieldAction(m_editor.Info());
    form.PrepareTblNameForm();
    if (form.exec() != QDialog::Accepted)
        return;
    QApplication::processEvents();
    if (form.FDatabaseIndex != DbAliasCmb->currentIndex()) {
        DbAliasCmb->setCurrentIndex(form.FDatabaseIndex);
        MarkChanged();
    }
    const QString database = TrimText(DbAliasCmb->currentText());
    FillDbmsCombo(database);
    TDbAliasFacts facts;
    facts.Known = TSession::Default().IsAlias(database);
    if (facts.Known)
        facts.DriverType = TSession::Default().GetAliasDriverName(database);
    const bool standard = FillDbmsList(facts, SelectedServerType()).StandardAlias;
    const TChosenTable chosen = ChosenTableName(form.FTableName, standard);
    if (chosen.ServerType >= 0)
        DBMSCmb->setCurrentIndex(DBMSCmb->findData(chosen.ServerType));
    TblNameEdit->setText(chosen.TableName);
    MarkChanged();
    if (form.FFieldAction == 0)
        return;
    if (!StoreField())
        return;
    m_editor.StoreTablePage(TablePage());
    // The columns are read first: a failed read leaves the fields as they were.
    TTblInfo columns;
    try {
        TXTable& table = m_editor.Man()->GetWorkTable();
        table.Close();
        table.SetTblInfo(&m_editor.Info());
        table.Server()->ReadFields(columns, chosen.TableName, false);
    } catch (const std::exception& e) {
        ShowCommandError(e);
        return;
    }
    ApplyTableColumns(m_editor.Info(), columns, form.FFieldAction);
    m_editor.Info().TableName = chosen.TableName;
    LoadControls();
    MarkChanged();
}
