/*
 * Ties a detail form to the current row of its master by chaining handlers onto the detail's
 * component. Creating an entry takes over OnInit; LinkOnInit then restricts the detail by the
 * master's key values and hooks OnFormCreate, and LinkFormCreate in turn hooks the table's
 * OnNewRecord. InstallRelease, called once the window is open, lets the component's end remove the
 * entry. From then on FollowMaster compares the master's key values with those stored in the
 * detail's TRestrictInfo and reapplies them when they differ. The list owns the entries, while an
 * entry only watches its component through a QPointer.
 */
#include "tableforms/SlaveForms.h"

#include "common/FieldAccess.h"
#include "common/MessageBox.h"
#include "common/PlatformInfo.h"
#include "configbase/TfInfoBase.h"
#include "platform/Exception.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariant>

namespace {

// A handler an entry installs, known again by its entry.
template <class Arg>
struct TSlaveHandler {
    // A named type rather than a lambda, because std::function::target can find a stored callable
    // only by its exact type.
    TSlaveTF* Slave;
    void (TSlaveTF::*Run)(Arg*);
    void operator()(Arg* arg) const { (Slave->*Run)(arg); }
};

template <class Arg>
bool IsSlaveHandler(const std::function<void(Arg*)>& handler, const TSlaveTF* slave)
{
    // Null when the handler is empty or holds another kind of callable; the Slave test then tells
    // this entry's handler from that of another entry.
    const auto* own = handler.template target<TSlaveHandler<Arg>>();
    return own && own->Slave == slave;
}

QString ButtonText(const TTfToolItem& button)
{
    QString text = button.ButtonId;
    if (!button.Hint.isEmpty())
        text += QStringLiteral(" (") + button.Hint + QLatin1Char(')');
    return text;
}

const TTblInfo* TableInfo(const TXTable* table)
{
    return table ? static_cast<const TTblInfo*>(table->GetTblInfo()) : nullptr;
}

// Ends a pending edit: a changed record posted, an unchanged one cancelled.
void EndEdit(TXTable& table)
{
    table.CheckBrowseMode();
}

} // namespace

TSlaveKeys SplitSlaveKeys(const TTfToolItem& button)
{
    TSlaveKeys keys;
    // Splitting an empty string still gives one empty part, so the first() calls below always have
    // an element. "ID; KIND" gives ID and KIND after trimming.
    keys.Master = button.MasterKey.split(QLatin1Char(';'));
    keys.Slave = button.DetailKey.split(QLatin1Char(';'));
    for (QStringList* list : {&keys.Master, &keys.Slave})
        for (QString& name : *list)
            name = name.trimmed();
    if (button.MasterKey.isEmpty() || button.DetailKey.isEmpty() || keys.Master.first().isEmpty() ||
        keys.Slave.first().isEmpty())
        throw Exception(QStringLiteral("Не заданы ключевые поля для кнопки ") + ButtonText(button));
    if (keys.Master.size() != keys.Slave.size())
        throw Exception(QStringLiteral("Количество ключевых полей основной и подчиненной таблиц не совпадают для кнопки ") +
                        ButtonText(button));
    // The restriction holds four keys: a fifth would be dropped unseen.
    if (keys.Master.size() > TRestrictInfo::MaxKeys)
        throw Exception(QStringLiteral("Для кнопки ") + ButtonText(button) +
                        QStringLiteral(" задано больше четырех ключевых полей"));
    return keys;
}

TSlaveTF::TSlaveTF(TSlaveTFList* list, TTfCom* component, const TTfToolItem* button, TXTable* master)
    : m_list(list), m_component(component), m_button(button), m_master(master)
{
    // The handler must be in place before the component runs OnInit, since the whole link starts
    // there. The former handler is kept and called from LinkOnInit.
    if (component) {
        m_savedInit = component->OnInit;
        component->OnInit = TSlaveHandler<TTfCom>{this, &TSlaveTF::LinkOnInit};
        m_initInstalled = true;
    }
}

TSlaveTF::~TSlaveTF()
{
    TTfCom* component = m_component.data();
    // The QPointer is null once the component is destroyed, and its handlers went with it.
    if (!component)
        return;
    // Only handlers still in place go back: another may have taken over since.
    PutHandlersBack(component);
    if (m_releaseInstalled && IsSlaveHandler(component->SlaveDestroy, this))
        component->SlaveDestroy = nullptr;
}

void TSlaveTF::PutHandlersBack(TTfCom* component)
{
    // If something else has replaced the handler since, it stays; restoring the saved one would
    // silently cut the newcomer off.
    if (m_initInstalled && IsSlaveHandler(component->OnInit, this))
        component->OnInit = m_savedInit;
    if (m_newRecordInstalled && component->Table && IsSlaveHandler(component->Table->OnNewRecord, this))
        component->Table->OnNewRecord = m_savedNewRecord;
}

QString TSlaveTF::GetAlias() const
{
    const TTfCom* component = m_component.data();
    // A component without TfInfo gets the same marker as a destroyed one, and FindSlave drops
    // both.
    return component && component->TfInfo ? component->TfInfo->Alias : DeletedSlaveAlias;
}

bool TSlaveTF::Visible() const
{
    const TTfCom* component = m_component.data();
    return component && component->Window && component->Window->property("visible").toBool();
}

bool TSlaveTF::Activate() const
{
    if (!Visible())
        return false;
    // Called by name through the meta-object, so the window is needed only as a QObject here.
    QMetaObject::invokeMethod(m_component->Window.data(), "raise");
    return true;
}

QString TSlaveTF::Evaluate(const QString& formula) const
{
    IDataSetFormulas* formulas = TService<IDataSetFormulas>::Find();
    // Every failure leaves as EAbort. UpdateCaption swallows it, whereas a key expression that
    // fails lets it pass out through MasterKeyValue to the caller.
    if (!formulas || !m_master)
        throw EAbort();
    try {
        return formulas->EvaluateForDataSet(formula, *m_master).Value.toString();
    } catch (const Exception&) {
        throw EAbort();
    }
}

QString TSlaveTF::MasterKeyValue(int n) const
{
    const QString name = MasterKeys.value(n);
    // The name is tried as a field of the master first; only when there is none is it evaluated as
    // an expression, so a key may be "ID" or a formula.
    if (TField* field = m_master ? m_master->FindField(name) : nullptr) {
        const TTblField* described = m_master->GetTblField(field);
        if (field->IsNull() && described && described->SubType == 136)
            return NewGuidText();
        return FieldAsText(field, false);
    }
    return Evaluate(name);
}

bool TSlaveTF::KeysChanged() const
{
    const TTfCom* component = m_component.data();
    if (!component || !component->TfInfo)
        return false;
    const TRestrictInfo& restrict = component->TfInfo->Restrict;
    // KeyVals is indexed without a bound check: SplitSlaveKeys has already refused more than
    // MaxKeys names.
    for (int i = 0; i < MasterKeys.size(); ++i)
        if (MasterKeyValue(i) != restrict.KeyVals[size_t(i)])
            return true;
    return false;
}

void TSlaveTF::ApplyKeys(bool withNames)
{
    TTfCom* component = m_component.data();
    if (!component || !component->TfInfo)
        return;
    TRestrictInfo& restrict = component->TfInfo->Restrict;
    const int count = int(std::min<qsizetype>(MasterKeys.size(), TRestrictInfo::MaxKeys));
    // The names are written once, at opening. Later calls from FollowMaster replace only the
    // values, so a master moving from ID 17 to 18 changes KeyVals[0] from "17" to "18" and leaves
    // KeyFields[0] alone.
    if (withNames)
        restrict.NumKeyFields = count;
    restrict.NumKeyVals = count;
    for (int i = 0; i < count; ++i) {
        if (withNames)
            restrict.KeyFields[size_t(i)] = SlaveKeys.value(i);
        const QString value = MasterKeyValue(i);
        // An empty master value is stored as "0", so the restriction never receives an empty key
        // value from here.
        restrict.KeyVals[size_t(i)] = value.isEmpty() ? QStringLiteral("0") : value;
    }
    // The table may not exist yet; the values then simply stay in the form's TRestrictInfo.
    if (component->Table)
        component->Table->SetRestriction(&restrict);
    UpdateCaption();
}

void TSlaveTF::UpdateCaption()
{
    TTfCom* component = m_component.data();
    if (!component || CaptionFormula.isEmpty())
        return;
    try {
        component->SetCaption(Evaluate(CaptionFormula));
    } catch (const EAbort&) {
    }
}

void TSlaveTF::LinkOnInit(TTfCom* component)
{
    const TSlaveKeys keys = SplitSlaveKeys(*m_button);
    MasterKeys = keys.Master;
    SlaveKeys = keys.Slave;
    CaptionFormula = m_button->DetailCaption;
    ApplyKeys(true);
    const TRestrictInfo& restrict = component->TfInfo->Restrict;
    const TTblInfo* slaveTable = TableInfo(component->Table);
    // A snapshot of the condition before the form's own OnInit runs. The alias "aaa" only has to
    // be the same in both BuildWhere calls for the texts to be comparable.
    const QString condition = restrict.BuildWhere(QStringLiteral("aaa"), slaveTable);
    if (m_savedInit)
        m_savedInit(component);
    // The restriction is held by reference, so the second text reflects whatever the form's
    // handler did to it. A form that changes its own restriction could show rows not belonging to
    // the master, and is refused like one that aborts opening.
    if (component->AbortOpen || restrict.BuildWhere(QStringLiteral("aaa"), slaveTable) != condition)
        throw Exception(QStringLiteral("Табличную форму ") + m_button->DetailForm + QStringLiteral(" (") +
                        component->TfInfo->Caption + QStringLiteral(") нельзя открывать в качестве подчиненной"));
    m_savedFormCreate = component->OnFormCreate;
    component->OnFormCreate = [this](QObject* form) { LinkFormCreate(form); };
}

void TSlaveTF::LinkFormCreate(QObject* form)
{
    if (m_savedFormCreate) {
        try {
            m_savedFormCreate(form);
        } catch (const std::exception& e) {
            // The error is shown and not passed on, so the new-record check below is still
            // installed.
            ShowExceptionMessage(&e);
        }
    }
    TTfCom* component = m_component.data();
    if (!component || !component->Table)
        return;
    m_savedNewRecord = component->Table->OnNewRecord;
    component->Table->OnNewRecord = TSlaveHandler<TDataSet>{this, &TSlaveTF::CheckNewRecord};
    m_newRecordInstalled = true;
}

QString TSlaveTF::MasterCaption() const
{
    const TTblInfo* info = TableInfo(m_master);
    return info ? info->Caption : QString();
}

void TSlaveTF::CheckNewRecord(TDataSet* dataSet)
{
    // The master's row must be saved first: until then its key values may still change or be
    // discarded, and the new detail row would refer to nothing.
    if (m_master && m_master->State() != dsBrowse)
        throw Exception(QStringLiteral("Сначала надо сохранить запись в таблице '") + MasterCaption() +
                        QLatin1Char('\''));
    for (const QString& name : MasterKeys) {
        TField* field = m_master ? m_master->FindField(name) : nullptr;
        // Keys that are expressions have no field and are not checked here.
        if (field && field->IsNull()) {
            const TTblField* described = m_master->GetTblField(field);
            throw Exception(QStringLiteral("В таблице '") + MasterCaption() + QStringLiteral("' не заполнено поле ") +
                            (described ? described->Caption : name));
        }
    }
    // The form's own handler runs last, so it does not fill a row that is about to be refused.
    if (m_savedNewRecord)
        m_savedNewRecord(dataSet);
}

void TSlaveTF::SaveSlaveChanges()
{
    TTfCom* component = m_component.data();
    TXTable* table = component ? component->Table : nullptr;
    if (!table || !table->Active())
        return;
    try {
        EndEdit(*table);
    } catch (const std::exception& e) {
        // Outside edit and insert there is no pending row to give up, so the error goes to the
        // caller.
        if (table->State() != dsEdit && table->State() != dsInsert)
            throw;
        const QString caption = component->TfInfo ? component->TfInfo->Caption : QString();
        ShowMessageBox(QStringLiteral("Не удалось сохранить изменения в табличной форме '") + caption +
                           QStringLiteral("':\n") + QString::fromUtf8(e.what()) +
                           QStringLiteral("\nИзменения, внесенные в текущую строку, будут отменены"),
                       QStringLiteral(" "), MB_ICONEXCLAMATION);
        // Drops the row that could not be posted, so the change of keys that follows in
        // FollowMaster does not meet the same pending edit again.
        table->Cancel();
    }
}

void TSlaveTF::InstallRelease()
{
    if (TTfCom* component = m_component.data()) {
        component->SlaveDestroy = TSlaveHandler<TTfCom>{this, &TSlaveTF::Release};
        m_releaseInstalled = true;
    }
}

void TSlaveTF::Release(TTfCom*)
{
    // The entry goes below: the component must not call it again (the
    // destructor takes its handler out before calling it).
    if (TTfCom* component = m_component.data()) {
        PutHandlersBack(component);
        if (m_releaseInstalled && IsSlaveHandler(component->SlaveDestroy, this))
            component->SlaveDestroy = nullptr;
    }
    // With the flags lowered and the pointer cleared, the destructor started by Remove finds
    // nothing left to undo.
    m_releaseInstalled = false;
    m_initInstalled = m_newRecordInstalled = false;
    m_component.clear();
    // Must stay the last statement: the list owns this entry through a unique_ptr, so the call
    // destroys the object.
    m_list->Remove(this);
}

TSlaveTF* TSlaveTFList::AddSlave(TTfCom* component, const TTfToolItem* button, TXTable* master)
{
    m_items.push_back(std::make_unique<TSlaveTF>(this, component, button, master));
    // The pointer stays valid while the vector grows, because the entries are allocated
    // separately; it ends when the entry is removed.
    return m_items.back().get();
}

void TSlaveTFList::Remove(TSlaveTF* slave)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->get() == slave) {
            m_items.erase(it);
            return;
        }
}

TSlaveTF* TSlaveTFList::FindSlave(const QString& alias)
{
    // Going backwards, erasing entry i shifts only entries already visited.
    for (int i = Count() - 1; i >= 0; --i) {
        TSlaveTF* slave = GetItem(i);
        const QString own = slave->GetAlias();
        if (own == DeletedSlaveAlias)
            m_items.erase(m_items.begin() + i);
        else if (own == alias)
            return slave;
    }
    return nullptr;
}

void TSlaveTFList::FollowMaster()
{
    for (int i = 0; i < Count(); ++i) {
        TSlaveTF* slave = GetItem(i);
        if (!slave->Visible())
            continue;
        if (slave->KeysChanged()) {
            // Must come before ApplyKeys: the pending row belongs to the old key values, and the
            // new restriction takes the detail to other rows.
            slave->SaveSlaveChanges();
            slave->ApplyKeys(false);
        } else {
            // The caption formula may use master fields that are not keys, so it is refreshed even
            // when the keys are the same.
            slave->UpdateCaption();
        }
    }
}

bool TSlaveTFList::CanCloseSlaves()
{
    for (int i = Count() - 1; i >= 0; --i) {
        TTfCom* component = GetItem(i)->Component();
        auto* window = component ? dynamic_cast<ITfComWindow*>(component->Window.data()) : nullptr;
        // The first refusal ends the round. A detail whose window is gone or does not implement
        // ITfComWindow raises no objection.
        if (window && !window->CanClose())
            return false;
    }
    return true;
}

void TSlaveTFList::CloseSlaves()
{
    QCoreApplication::processEvents();
    for (int i = Count() - 1; i >= 0; --i)
        if (i < Count())
            if (TTfCom* component = GetItem(i)->Component())
                component->Close();
    QCoreApplication::processEvents();
}
