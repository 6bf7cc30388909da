/*
 * Runs a query's result window, or a chooser over a caller's data set, apart from the widgets,
 * which it reaches through callbacks. The constructor picks the data set and registers the
 * commands; Create or CreateLookup then builds columns and condition groups and sets the filter.
 * Commands come in through RunCommand, and edits gather as cached updates until ApplyUpdates
 * writes them. A reopening has to pass through Close and AfterReopen, because columns, the tree
 * field and the condition groups are bound to the fields of the open data set.
 */
#include "queries/QueryForm.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/SysUtils.h"
#include "common/WaitBox.h"
#include "configbase/TfInfoBase.h"
#include "database/RecordSql.h"
#include "filters/CondMatch.h"
#include "queries/QueryCom.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "tables/DataSetTools.h"

#include "dataset/DataSetModel.h"

#include <QCoreApplication>

#include <optional>

namespace {

const QString kTreeError = QStringLiteral("Не удалось сформировать дерево для запросной формы");
const QString kSettingsFile = QStringLiteral("CONFIG.DAT");

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsNumberField(const TField* field)
{
    // Decides which fields are formatted and summed as numbers directly; totals read other types
    // through their text.
    switch (field->DataType()) {
    case ftSmallint: case ftInteger: case ftLargeint: case ftFloat: case ftBCD: case ftCurrency:
        return true;
    default:
        return false;
    }
}

bool IsDateField(const TField* field)
{
    return field->DataType() == ftDate || field->DataType() == ftTime || field->DataType() == ftDateTime;
}

// The query of the window: its own hooks on a new row and on deletes.
class TQueryFormQuery : public TKQuery {
public:
    std::function<void()> NewRecord;
    std::function<void()> BeforeDelete;
    std::function<void()> AfterDelete;

protected:
    void DoOnNewRecord() override
    {
        if (NewRecord)
            NewRecord();
    }
    void DoBeforeDelete() override
    {
        if (BeforeDelete)
            BeforeDelete();
    }
    void DoAfterDelete() override
    {
        if (AfterDelete)
            AfterDelete();
    }
};

// Parameter values of a query by position, kept over a change of its text.
std::vector<std::pair<QString, QVariant>> TakeParams(TQuery& q)
{
    // Has to be called before SetSQL, since the parameter list belongs to the text being replaced.
    std::vector<std::pair<QString, QVariant>> values;
    for (int i = 0; i < q.Params().Count(); ++i)
        values.emplace_back(q.Params().Items(i)->Name(), q.Params().Items(i)->Value());
    return values;
}

void PutParams(TQuery& q, const std::vector<std::pair<QString, QVariant>>& values)
{
    // Matching by name lets a parameter that the new text lacks drop out quietly.
    for (const auto& [name, value] : values)
        if (TParam* p = q.Params().FindParam(name))
            p->SetValue(value);
}

}  // namespace

// ---------------------------------------------------------------- helpers

QString TitleCaptionText(const QString& text)
{
    // The carriage return becomes the separator and the line feed goes: "Sum\r\ntotal" gives
    // "Sum;total". A line feed alone disappears without a trace.
    QString s = text + u'\n';
    s.replace(u'\r', u';');
    s.remove(u'\n');
    return s;
}

bool QueryExportAllowed(int mode, const QString& users, const QString& user)
{
    if (mode != 0 && mode != 1)
        return false;
    // In mode 0 the list names those refused, in mode 1 those allowed. With "clerk; boss" and the
    // user BOSS, listed is true, so mode 0 refuses and mode 1 allows. A blank user counts as not
    // listed, and any other mode refuses outright.
    bool listed = false;
    if (!user.trimmed().isEmpty())
        for (const QString& item : users.split(u';'))
            if (item.trimmed().compare(user.trimmed(), Qt::CaseInsensitive) == 0)
                listed = true;
    return mode == 0 ? !listed : listed;
}

QString QueryWindowName(const TQueryInfoBase& info)
{
    // This name is both the key for finding the component and a part of the settings section, so a
    // change to it loses touch with both.
    return info.Group.isEmpty() ? info.Alias : info.Group + u'.' + info.Alias;
}

bool IncrementalMatch(const QString& shownText, const QString& typed)
{
    // startsWith accepts an empty text, so without this test each row would match.
    if (typed.isEmpty())
        return false;
    // Only the shown text is trimmed: "  Apple" matches "ap", while a blank typed first has to be
    // found in the text.
    return shownText.trimmed().toUpper().startsWith(typed.toUpper());
}

QString ChosenQueryName(const TQueryInfoBase& info)
{
    // The default group is left out, so such a query is named by its alias alone.
    if (info.Group.isEmpty() || info.Group == DefaultQueryGroup)
        return info.Alias;
    return info.Group + u'.' + info.Alias;
}

QString TotalsLine(const QString& caption, const QString& value)
{
    // Fills the line to 53 characters: a caption of 3 and a value of 5 get 45 blanks between them.
    // Longer pairs get none.
    const int pad = 53 - int(caption.size()) - int(value.size());
    return caption + QString(std::max(0, pad), u' ') + value;
}

QString TotalValueText(const TQueryTotal& total)
{
    // Once a column is not numeric, Sum is shown as a number of rows, set to the right in ten
    // places: "25" gets eight blanks before it.
    if (!total.Numeric) {
        const QString count = FormatFloat(QStringLiteral("0"), total.Sum);
        return QStringLiteral("число строк: ") + QString(std::max(0, 10 - int(count.size())), u' ') + count;
    }
    // -1 stands for no precision given. Precision 2 makes the format "0.00", and 0 makes it "0".
    const int precision = total.Desc ? total.Desc->Precision : -1;
    if (precision == 0)
        return FormatFloat(QStringLiteral("0"), total.Sum);
    if (precision > 0)
        return FormatFloat(QStringLiteral("0.") + QString(precision, u'0'), total.Sum);
    // Without a precision a number field shows two decimals; a text field whose values read as
    // numbers shows the sum as it is.
    if (total.Field && IsNumberField(total.Field))
        return FormatFloat(QStringLiteral("0.00"), total.Sum);
    return FloatToStr(total.Sum);
}

const std::vector<TQueryFormCommand>& QueryFormCommands()
{
    // The ids are what RunCommand compares; one it does not handle itself goes to WindowCommand.
    // The table is built once and shared by the windows.
    static const std::vector<TQueryFormCommand> rows = {
        {"mnScreenForm", "btScrForm", "Экранная\r\nформа ", "Экранная форма", "F9"},
        {"mnIns", "btIns", "Вставить\r\nзапись", "&Новая строка", "Ctrl+N"},
        {"mnDel", "btDel", "Удалить\r\nзапись", "&Удалить строку", "F4"},
        {"nItog", "btSum", "Итоги", "Подсчет итогов", "F2"},
        {"nRefresh", "btRefresh", "Обновить запрос", "Обновить запрос", "Ctrl+R"},
        {"nFind", "btFind", "Поиск", "Поиск ...", "F5"},
        {"nFindNext", "btFindNext", "Поиск\r\nследующего", "Поиск следующего", "Alt+F5"},
        {"nFindIncr", "btFindIncr", "Поиск по мере ввода", "Поиск по мере ввода", "Ctrl+F5"},
        {"nSpr", "btF7", "Выбор из\r\nсправочника", "Справочник", "F7"},
        {"mnPrintForm", "btPrint", "Печать", "Печать...", "F8"},
        {"mnPost", "SaveBtn", "Сохранить запись|", "&Записать", "Ctrl+S"},
        {"mnEsc", "CancelBtn", "Отменить изменения|", "&Отменить", ""},
        {"mnCopy", "", "", "&Копировать", "Ctrl+Ins"},
        {"mnPaste", "", "", "&Вставить", "Shift+Ins"},
        {"MSExcel", "btExcel", "Экспорт в\r\nMS Excel", "Экспорт в MS Excel", ""},
        {"mnFilter", "btFilter", "Фильтр", "Фильтр ...", "F6"},
        {"btHelp", "btHelp", "Справка", "Справка", ""},
        {"btExit", "btExit", "Закрыть форму", "Закрыть форму", ""},
    };
    return rows;
}

// ---------------------------------------------------------------- the logic

TQueryFormLogic::TQueryFormLogic(std::shared_ptr<TQueryInfo> source, TDataSet* lookupDataSet)
    : m_source(std::move(source)), m_info(std::make_unique<TQueryInfo>(*m_source))
{
    // The window works on its own copy of the description, so the SQL that SortBy rewrites does
    // not reach the source. A data set passed in stays the caller's; otherwise m_ownData owns it
    // and m_query only points to it.
    if (lookupDataSet) {
        m_query = lookupDataSet;
        m_lookupMode = true;
    } else if (m_info->Kind == 1) {
        // A stored procedure runs as one; it has no text to sort or check.
        m_ownData = m_info->CreateDataSet();
        if (!m_ownData)
            throw Exception(QStringLiteral("Не задано имя хранимой процедуры запроса ") + m_info->GetFullName());
        m_query = m_ownData.get();
    } else {
        auto query = std::make_unique<TQueryFormQuery>();
        query->NewRecord = [this] { NewRecord(); };
        query->BeforeDelete = [this] {
            if (m_component && m_component->BeforeDelete)
                m_component->BeforeDelete(m_query);
        };
        query->AfterDelete = [this] {
            if (m_component && m_component->AfterDelete)
                m_component->AfterDelete(m_query);
        };
        // The typed pointer is taken before the move; moving the unique_ptr does not move the
        // object, so it stays valid.
        m_ownQuery = query.get();
        m_ownData = std::move(query);
        m_query = m_ownData.get();
    }
    m_filterGroup = std::make_unique<TCondGroup>(QStringLiteral("Фильтр"), 0xFFFFFF);
    m_searchGroup = std::make_unique<TCondGroup>(QStringLiteral("Поиск"), 0xFFFFFF);

    std::vector<TCommandDef> defs;
    for (const TQueryFormCommand& row : QueryFormCommands()) {
        TCommandDef def = CommandDef(QString::fromUtf8(row.Id), QString::fromUtf8(row.Caption),
                                     QString::fromUtf8(row.Shortcut));
        // Copied for the handler, because def is moved into the list right after.
        const QString id = def.Id;
        def.Handler = [this, id] { RunCommand(id); };
        defs.push_back(std::move(def));
    }
    m_registrations = m_commands.RegisterAll(std::move(defs));
    // These start disabled until something gives them a use: a handler of the component, a totals
    // field, a search or a column with a reference.
    for (const QString& id : {QfCmd::ScrForm, QfCmd::Totals, QfCmd::FindNext, QfCmd::Lookup})
        m_commands.SetEnabled(id, false);
}

TQueryFormLogic::~TQueryFormLogic()
{
    // The handlers hold this, and the caller's data set outlives the window, so they have to be
    // taken off before the members go.
    if (m_query) {
        if (m_lookupMode && m_query->Active()) {
            // The caller's data set keeps its row, without our filter.
            const TBookmark at = m_query->GetBookmark();
            m_query->SetFiltered(false);
            m_query->SetFilterHandler({});
            if (m_query->BookmarkValid(at))
                m_query->GotoBookmark(at);
        } else {
            m_query->SetFilterHandler({});
        }
        // The field handlers hold this as well.
        for (int i = 0; i < m_query->FieldCount(); ++i) {
            m_query->Fields(i)->OnChange = nullptr;
            m_query->Fields(i)->OnValidate = nullptr;
        }
        if (!m_lookupMode) {
            m_query->AfterPost = nullptr;
            m_query->BeforePost = nullptr;
            m_query->OnUpdateError = nullptr;
        }
    }
    m_registrations.clear();
}

void TQueryFormLogic::RunCommand(const QString& id)
{
    // The result of a search decides whether FindNext stays enabled. Ids not listed here belong to
    // the window.
    if (id == QfCmd::Insert) InsertRow();
    else if (id == QfCmd::Delete) DeleteRow();
    else if (id == QfCmd::Totals) TotalsCommand();
    else if (id == QfCmd::Refresh) Refresh();
    else if (id == QfCmd::Find) m_commands.SetEnabled(QfCmd::FindNext, FindFirst());
    else if (id == QfCmd::FindNext) m_commands.SetEnabled(QfCmd::FindNext, FindNext());
    else if (id == QfCmd::FindIncr) SwitchIncremental();
    else if (id == QfCmd::Lookup) LookupCommand();
    else if (id == QfCmd::Post) PostRows();
    else if (id == QfCmd::Cancel) CancelRows();
    else if (id == QfCmd::Filter) FilterCommand();
    else if (id == QfCmd::ScrForm) {
        if (m_component && m_component->OnCallScrForm)
            m_component->OnCallScrForm(Window);
    } else if (WindowCommand)
        WindowCommand(id);
}

QString TQueryFormLogic::Caption() const
{
    // The description's window caption comes first, then the component's, then the description's
    // general caption.
    if (!m_info->WindowCaption.isEmpty())
        return m_info->WindowCaption;
    if (m_component && !m_component->Caption.isEmpty())
        return m_component->Caption;
    return m_info->Caption;
}

void TQueryFormLogic::CheckTreeFields() const
{
    if (!m_info->DrawTree)
        return;
    // The three fields are given as positions counted from 1. Create checks them before opening,
    // so a bad tree setting does not cost a run of the query.
    for (int n : {m_info->KeyField, m_info->GroupField, m_info->DisplayField})
        if (n < 1 || n > 256)
            throw Exception(kTreeError);
}

void TQueryFormLogic::Create()
{
    // Looked up first, because the handlers set below and the command states depend on it. It may
    // be null, hence the test before each use.
    m_component = TQueryMan::FindQueryComponent(QueryWindowName(*m_info));
    if (m_component && m_component->OnInit)
        m_component->OnInit(Window);

    if (m_ownQuery) {
        m_info->PrepareDataSet(m_ownQuery);
        // The update statements are tied to the query before it opens; BuildGrid later reads them
        // to decide whether the grid may be edited.
        m_update.SetModifySQL(m_info->ModifySQL);
        m_update.SetInsertSQL(m_info->InsertSQL);
        m_update.SetDeleteSQL(m_info->DeleteSQL);
        m_update.DataSet = m_ownQuery;
        m_ownQuery->UpdateObject = &m_update;
        m_ownQuery->OnUpdateError = [this](TDataSet* ds, const EDatabaseError& e, TUpdateKind kind,
                                           TUpdateAction& action) { UpdateError(ds, e, kind, action); };
    }
    m_query->BeforePost = [this](TDataSet* ds) {
        if (m_component && m_component->BeforePost)
            m_component->BeforePost(ds);
    };
    m_query->AfterPost = [this](TDataSet* ds) {
        // The component hears of the post first; DataChanged may then write the row to the
        // database at once.
        if (m_component && m_component->AfterPost)
            m_component->AfterPost(ds);
        DataChanged();
    };

    QString user;
    // Without a login service the user stays empty, so an export list of mode 0 allows and one of
    // mode 1 refuses.
    if (TService<ICurrentLogin>::Find())
        user = CurrentLogin();
    m_commands.SetEnabled(QfCmd::Excel, QueryExportAllowed(m_info->ExcelAccess, m_info->ExcelAccessList, user));

    if (m_component && m_component->OnCallScrForm)
        m_commands.SetEnabled(QfCmd::ScrForm, true);

    CheckTreeFields();
    m_query->Open();

    // Attached after Open, when the fields can be walked, and only for an editable query.
    if (m_info->Editable)
        for (int i = 0; i < m_query->FieldCount(); ++i) {
            TField* f = m_query->Fields(i);
            f->OnChange = [this](TField* field) { FieldChange(field); };
            f->OnValidate = [this](TField* field) { FieldValidate(field); };
        }

    // The checker is a second query with the same text and parameters, so UniqueCheck can read the
    // stored rows without moving the window's own row. A stored procedure has no text to copy and
    // gets no checker.
    if (auto* q = dynamic_cast<TQuery*>(m_query)) {
        m_initialSql = q->SQLText();
        m_checker = std::make_unique<TKQuery>();
        m_checker->DatabaseName = q->DatabaseName;
        m_checker->SetSQL(q->SQL());
        PutParams(*m_checker, TakeParams(*q));
    }

    BuildGrid(false);

    // The conditional covers the whole "or": a handler of the component or an editable query is
    // needed, and in both cases the first column has to have a reference.
    m_commands.SetEnabled(QfCmd::Lookup, (m_component && m_component->OnCallLookup) || m_info->Editable
                                             ? (!m_columns.empty() && HasLookup(m_columns.front().Field))
                                             : false);
    CreateCondGroups();
    UpdateEditCommands();
    TakeTreeField();

    if (m_component && m_component->OnFormCreate)
        m_component->OnFormCreate(Window);

    m_query->SetFilterHandler([this](TDataSet* ds) { return FilterRecord(ds); });
    // At the start only the component's own filter calls for filtering; the tree and the
    // conditions switch it on later through ApplyFiltered.
    m_filteredState = m_component && m_component->OnFilterRecord;
    m_query->SetFiltered(m_filteredState);
}

bool TQueryFormLogic::CreateLookup()
{
    // A data set the caller has already opened is used as it stands. A failure to open is shown to
    // the user and answered with false instead of being thrown.
    if (!m_query->Active()) {
        try {
            if (auto* q = dynamic_cast<TQuery*>(m_query))
                TQueryMan::PrepareDataSet(q, *m_info);
            m_query->Open();
        } catch (const std::exception& e) {
            ShowMessageBox(QStringLiteral("Ошибка при открытии запроса ") + m_info->GetFullName() +
                               QStringLiteral(" [") + m_info->Caption + QStringLiteral("]: ") +
                               QString::fromUtf8(e.what()),
                           QStringLiteral("Выбор из справочника"), MB_ICONEXCLAMATION);
            return false;
        }
    }
    m_query->SetFilterHandler([this](TDataSet* ds) { return FilterRecord(ds); });
    BuildLookupColumns();
    CreateCondGroups();
    UpdateEditCommands();
    CheckTreeFields();
    TakeTreeField();
    // Filtering is on from the start; FilterRecord lets rows through until a tree code, a
    // condition or the component refuses them.
    m_filteredState = true;
    m_query->SetFiltered(true);
    if (auto* q = dynamic_cast<TQuery*>(m_query))
        m_initialSql = q->SQLText();
    return true;
}

void TQueryFormLogic::TakeTreeField()
{
    m_treeField = nullptr;
    // Turns a position counted from 1 into an index: GroupField 3 takes Fields(2). A position past
    // the last field leaves null, and FilterRecord then skips the tree test.
    if (m_info->DrawTree && m_info->GroupField >= 1 && m_info->GroupField <= m_query->FieldCount())
        m_treeField = m_query->Fields(m_info->GroupField - 1);
}

void TQueryFormLogic::UpdateEditCommands()
{
    // In incremental search the keys typed make up the search text, so the commands that change
    // rows are held back until it ends.
    const bool on = m_info->Editable && !m_incMode;
    for (const QString& id : {QfCmd::Post, QfCmd::Cancel, QfCmd::Insert, QfCmd::Delete})
        m_commands.SetEnabled(id, on);
    m_commands.SetEnabled(QfCmd::Paste, m_info->Editable);
}

// ---------------------------------------------------------------- columns

void TQueryFormLogic::PrepareLookupQuery(const TTfColumn& column)
{
    // Queries are kept by the column's entry text, so columns with the same reference share one.
    // It is only prepared here; the first check or choice opens it.
    const QString entry = column.LookupForm;
    if (entry.trimmed().isEmpty() || LookupQuery(entry))
        return;
    // A reference query nobody knows leaves the column without a lookup.
    std::shared_ptr<TQueryInfo> info = GlobalQueryMan().FindQueryInfo(TQueryMan::AliasFromListText(entry), 0);
    if (!info)
        return;
    auto query = std::make_unique<TKQuery>();
    TQueryMan::PrepareDataSet(query.get(), *info);
    m_lookups.emplace_back(entry, std::move(query));
}

TKQuery* TQueryFormLogic::LookupQuery(const QString& entry) const
{
    for (const auto& [text, query] : m_lookups)
        if (text == entry)
            return query.get();
    return nullptr;
}

namespace {

// Display format of a column for its field: numbers with the negative and
// zero parts, dates the format alone.
QString ColumnFormat(const TTfColumn& c, const TField* field)
{
    if (IsNumberField(field)) {
        // With no part set, the empty result keeps the field out of m_formats, and CellText falls
        // back to the default text. With "0.00" and "-0.00" the result is "0.00;-0.00;".
        if (c.DisplayFormat.isEmpty() && c.NegativeFormat.isEmpty() && c.NullFormat.isEmpty())
            return QString();
        return c.DisplayFormat + u';' + c.NegativeFormat + u';' + c.NullFormat;
    }
    if (IsDateField(field))
        return c.DisplayFormat;
    return QString();
}

}  // namespace

void TQueryFormLogic::AddColumn(TTfColumn& c, TField* field)
{
    TQueryColumn col;
    // Points into m_info, so a column is valid only as long as the description keeps that entry.
    col.Desc = &c;
    col.Field = field;
    col.Title = TitleCaptionText(c.Caption);
    col.TitleAlignment = c.TitleAlignment;
    col.ReadOnly = c.ReadOnly || field->ReadOnly;
    // The stored codes 1, 2 and 3 become 0, 1 and 2; anything else becomes -1.
    col.Alignment = c.Alignment == 1 ? 0 : c.Alignment == 2 ? 1 : c.Alignment == 3 ? 2 : -1;
    col.EditMask = c.EditFormat;
    const QString format = ColumnFormat(c, field);
    if (!format.isEmpty())
        m_formats.insert(field, format);
    m_columns.push_back(col);
}

void TQueryFormLogic::BuildGrid(bool lookupMode)
{
    auto build = [this](bool lookup) {
        // Both lists hold field pointers and have to be emptied together, or a format could stay
        // under a field that is gone.
        m_columns.clear();
        m_formats.clear();
        for (const auto& cp : m_info->Columns) {
            TTfColumn& c = *cp;
            TField* field = m_query->FindField(c.FieldName);
            if (!field || !field->Visible)
                continue;
            if (lookup ? !c.LookupVisible : c.HiddenInEdit)
                continue;
            PrepareLookupQuery(c);
            AddColumn(c, field);
        }
        return !m_columns.empty();
    };
    // When no column is marked visible for lookups, the editing columns are shown rather than an
    // empty grid.
    if (!build(lookupMode) && lookupMode)
        build(false);
    m_query->CachedUpdates = true;
    // An editable description is not enough: at least one update statement has to be present, or
    // changes could not be written.
    m_gridEditing = m_info->Editable && !HasNoUpdateSql(m_update) && m_query->CachedUpdates;
}

void TQueryFormLogic::BuildLookupColumns()
{
    // Unlike BuildGrid this ignores the visibility flags of the description, prepares no reference
    // queries and leaves the grid closed to editing.
    m_columns.clear();
    m_formats.clear();
    for (const auto& cp : m_info->Columns) {
        TTfColumn& c = *cp;
        TField* field = m_query->FindField(c.FieldName);
        if (!field || !field->Visible)
            continue;
        AddColumn(c, field);
    }
    m_gridEditing = false;
}

bool HasNoUpdateSql(const TUpdateSQL& update)
{
    return update.ModifySQL().trimmed().isEmpty() && update.InsertSQL().trimmed().isEmpty() &&
           update.DeleteSQL().trimmed().isEmpty();
}

QString TQueryFormLogic::CellText(const TField* field, const QVariant& value) const
{
    const auto it = m_formats.constFind(field);
    // A null has no number or date to format, so it takes the default text even when the column
    // has a format.
    if (it == m_formats.constEnd() || value.isNull())
        return TDataSetModel::DisplayText(field, value);
    if (IsDateField(field))
        return FormatDateTime(*it, DateTimeFromQDateTime(value.toDateTime()));
    return FormatFloat(*it, value.toDouble());
}

void TQueryFormLogic::MoveColumn(int from, int to)
{
    // Moved in the source too, so the new order outlives this window's copy.
    m_info->Columns.Move(from, to);
    if (m_source.get() != m_info.get())
        m_source->Columns.Move(from, to);
}

// ---------------------------------------------------------------- condition groups

void TQueryFormLogic::CreateCondGroups()
{
    // Made anew, so conditions set before are dropped. The same walk enables the totals command
    // when some field asks for totals.
    m_filterGroup = std::make_unique<TCondGroup>(QStringLiteral("Фильтр"), 0xFFFFFF);
    m_searchGroup = std::make_unique<TCondGroup>(QStringLiteral("Поиск"), 0xFFFFFF);
    m_filterGroup->BindFields(m_query);
    m_searchGroup->BindFields(m_query);
    for (int i = 0; i < m_info->Fields.Count(); ++i) {
        const TFieldDesc* d = m_info->Fields.GetItem(i);
        if (d->Totals)
            m_commands.SetEnabled(QfCmd::Totals, true);
        TField* field = m_query->FindField(d->Name);
        if (!field || !d->Searchable)
            continue;
        for (TCondGroup* g : {m_filterGroup.get(), m_searchGroup.get()}) {
            TCondItem* item = g->Add();
            // The position in Fields identifies the item.
            item->Id = i;
            item->Caption = d->Description;
            item->FieldNames = d->Name;
            item->ValueKind = d->Type == 0 || d->Type == 4 || d->Type == 5 ? vkNumber : d->Type == 2 ? vkDate : vkText;
            item->BindFields(m_query);
            // Set again after binding, so that the type in the description decides whatever
            // BindFields has put there.
            item->ValueKind = d->Type == 0 || d->Type == 4 || d->Type == 5 ? vkNumber : d->Type == 2 ? vkDate : vkText;
        }
    }
}

QString TQueryFormLogic::SettingsSection(const QString& kind) const
{
    // For group G, alias A and kind FIND_COND this gives "QFORMS\G.A\FIND_COND\".
    return QStringLiteral("QFORMS\\") + QueryWindowName(*m_info) + u'\\' + kind + u'\\';
}

// ---------------------------------------------------------------- search

bool TQueryFormLogic::Matches()
{
    if (m_incMode) {
        TField* selected = SelectedField ? SelectedField() : nullptr;
        // Without a column there is nothing to compare: nothing is found.
        if (!selected)
            return false;
        // Compares the text as the cell shows it, column format included, so the user types what
        // is seen.
        return IncrementalMatch(CellText(selected, selected->Value()), m_incText);
    }
    return MatchRecord(*m_searchGroup, false);
}

bool TQueryFormLogic::Walk(bool fromFirst, const QString& failText)
{
    QCoreApplication::processEvents();
    TLocal_DisableControls off(m_query);
    TWaitCursor wait;
    const TBookmark at = m_query->GetBookmark();
    bool found = false;
    // A repeated search starts one row further on, or it would find the current row again.
    if (fromFirst)
        m_query->First();
    else
        m_query->Next();
    for (; !m_query->Eof(); m_query->Next())
        if (Matches()) {
            found = true;
            break;
        }
    // After a vain search the data set stands at its end, so the bookmark brings the user's row
    // back.
    if (!found) {
        if (m_query->BookmarkValid(at))
            m_query->GotoBookmark(at);
        ShowMessageBox(failText, QStringLiteral(" "), MB_ICONINFORMATION);
    }
    return found;
}

bool TQueryFormLogic::FindFirst()
{
    m_query->CheckBrowseMode();
    // A row still being edited stops the search here, since walking on would leave it.
    if (m_query->State() != dsBrowse)
        return false;
    if (!m_incMode) {
        if (!m_searchGroup->Edit(kSettingsFile, SettingsSection(QStringLiteral("FIND_COND")), false, false, m_query,
                                 this))
            return m_searchGroup->HasConditions();
        if (!m_searchGroup->HasConditions())
            return false;
    }
    return Walk(true, QStringLiteral("Нет записей,\nсоответствующих условиям поиска!"));
}

bool TQueryFormLogic::FindNext()
{
    m_query->CheckBrowseMode();
    if (m_query->State() != dsBrowse)
        return false;
    // Incremental search needs no conditions, because Matches then compares the typed text.
    if (!m_searchGroup->HasConditions() && !m_incMode) {
        ShowErrorBox(QStringLiteral("Сначала установите условия поиска!"), QStringLiteral("Поиск"), true);
        return false;
    }
    return Walk(false, QStringLiteral("Нет больше записей,\nсоответствующих условиям поиска!"));
}

void TQueryFormLogic::SwitchIncremental()
{
    if (!m_incMode) {
        m_incMode = true;
        if (ShowStatus)
            ShowStatus(QStringLiteral("Поиск: "), QString());
    } else {
        m_incText.clear();
        m_shownText.clear();
        if (ShowStatus)
            ShowStatus(QString(), QString());
        m_incMode = false;
        m_commands.SetEnabled(QfCmd::FindNext, false);
    }
    // Called after m_incMode has changed, since it reads the flag.
    UpdateEditCommands();
    if (IncrementalChanged)
        IncrementalChanged();
}

void TQueryFormLogic::IncrementalKey(QChar ch)
{
    if (!m_incMode)
        return;
    // Enter and Escape end the mode; neither joins the text.
    if (ch.unicode() == 13 || ch.unicode() == 27) {
        SwitchIncremental();
        return;
    }
    if (ch == u'-')
        return;
    m_commands.SetEnabled(QfCmd::FindNext, true);
    if (ch.unicode() == 8) {
        // Taking back the last character clears the text without a search, so the current row
        // stays.
        if (m_incText.size() <= 1) {
            m_incText.clear();
            m_shownText.clear();
            if (ShowStatus)
                ShowStatus(QStringLiteral("Поиск: "), QString());
            return;
        }
        m_incText.chop(1);
    } else {
        m_incText += ch;
    }
    if (ShowStatus)
        ShowStatus(QStringLiteral("Поиск: "), m_shownText);
    // m_incText is the attempt and m_shownText the last text that was found. With "ab" shown,
    // typing "x" tries "abx"; if no row matches, the text returns to "ab".
    if (!m_incText.isEmpty() && FindFirst()) {
        m_shownText = m_incText;
        if (ShowStatus)
            ShowStatus(QStringLiteral("Поиск: "), m_shownText);
    } else {
        m_incText = m_shownText;
    }
}

// ---------------------------------------------------------------- filter

void TQueryFormLogic::FilterCommand()
{
    m_query->CheckBrowseMode();
    if (m_query->State() != dsBrowse)
        return;
    // The dialog switches the filter through the callback while it runs, so the effect does not
    // wait for its result.
    const int result =
        m_filterGroup->ExecuteDialog(kSettingsFile, SettingsSection(QStringLiteral("QUERY_FILTER")), m_query,
                                     [this](bool on) { SwitchFilter(on); }, false, true, {}, nullptr, this);
    if (result == 7)
        SwitchFilter(false);
}

void TQueryFormLogic::ApplyFiltered()
{
    // Filtering is needed when a tree code, active conditions or the component's own handler can
    // refuse a row.
    bool filtered = !(m_treeCode.isEmpty() && !m_filterActive);
    if (!filtered)
        filtered = m_component && m_component->OnFilterRecord;
    m_filteredState = filtered;
    // If the flag stays on, the code or the conditions behind it may still have changed, so the
    // rows are filtered anew.
    if (m_query->Filtered() == filtered) {
        if (filtered && m_query->Active())
            m_query->Refilter();
    } else {
        m_query->SetFiltered(filtered);
    }
}

void TQueryFormLogic::SwitchFilter(bool on)
{
    try {
        QCoreApplication::processEvents();
        std::optional<TWaitCursor> wait;
        if (!on)
            wait.emplace();
        // Switching on without any condition counts as off.
        m_filterActive = on && m_filterGroup->HasConditions();
        ApplyFiltered();
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TQueryFormLogic::SetTreeCode(const QString& code)
{
    m_treeCode = code;
    ApplyFiltered();
}

bool TQueryFormLogic::FilterRecord(TDataSet* dataSet)
{
    bool accept = true;
    // The tests run from the tree to the conditions to the component. The component is asked only
    // about rows still accepted and has the last word on them.
    if (m_info->DrawTree && m_treeField && !m_treeCode.isEmpty() && m_treeField->AsString() != m_treeCode)
        accept = false;
    if (accept && m_filterActive)
        accept = MatchRecord(*m_filterGroup, false);
    if (accept && m_component && m_component->OnFilterRecord)
        m_component->OnFilterRecord(dataSet, accept);
    return accept;
}

// ---------------------------------------------------------------- totals

QStringList TQueryFormLogic::ComputeTotals(int& rows)
{
    std::vector<TQueryTotal> totals;
    for (const auto& d : m_info->Fields)
        if (d->Totals) {
            TQueryTotal t;
            t.Desc = d.get();
            // A totals field the query does not give is left out.
            t.Field = m_query->FindField(d->Name);
            if (t.Field)
                totals.push_back(t);
        }
    rows = 0;
    {
        TLocal_DisableControls off(m_query);
        const TBookmark at = m_query->GetBookmark();
        // Walks the rows as they are filtered now, so both the totals and the number of rows
        // describe what the user sees.
        for (m_query->First(); !m_query->Eof(); m_query->Next()) {
            ++rows;
            for (TQueryTotal& t : totals) {
                const QVariant& v = t.Field->CurrentCell();
                if (t.Numeric) {
                    double number = 0;
                    bool ok = true;
                    if (IsNumberField(t.Field))
                        number = v.isNull() ? 0 : v.toDouble();
                    else
                        ok = TryStrToFloat(FieldValueText(t.Field->DataType(), v).trimmed(), number);
                    if (ok) {
                        t.Sum += number;
                        continue;
                    }
                    t.Numeric = false;
                }
                if (!FieldValueText(t.Field->DataType(), v).isEmpty())
                    t.Sum += 1;
            }
        }
        if (m_query->BookmarkValid(at))
            m_query->GotoBookmark(at);
    }
    QStringList lines;
    for (const TQueryTotal& t : totals)
        lines << TotalsLine(t.Desc->Description, TotalValueText(t));
    return lines;
}

void TQueryFormLogic::TotalsCommand()
{
    int rows = 0;
    const QStringList lines = ComputeTotals(rows);
    if (ShowTotals)
        ShowTotals(lines, QStringLiteral(" Всего записей: ") + QString::number(rows));
}

// ---------------------------------------------------------------- sorting, refresh

QString TQueryFormLogic::KeyText(QString& keyField) const
{
    // The key is kept as text, because the field pointer does not survive a reopening. An empty
    // name makes LocateKey do nothing.
    keyField = TQueryMan::GetUniqueFieldName(*m_info);
    if (keyField.isEmpty())
        return QString();
    const TField* f = m_query->FindField(keyField);
    return f ? f->AsString() : QString();
}

void TQueryFormLogic::LocateKey(const QString& keyField, const QString& text)
{
    if (!keyField.isEmpty() && m_query->FindField(keyField))
        m_query->Locate(keyField, {text});
}

void TQueryFormLogic::Close()
{
    // Remembered before the filter is switched off; AfterReopen puts it back.
    m_filteredState = m_query->Filtered();
    m_query->SetFiltered(false);
    m_query->Close();
}

void TQueryFormLogic::AfterReopen()
{
    // The tree field and both groups are bound before the filter goes on, because FilterRecord
    // uses them for each row.
    TakeTreeField();
    m_filterGroup->BindFields(m_query);
    m_searchGroup->BindFields(m_query);
    m_query->SetFiltered(m_filteredState);
    if (m_lookupMode)
        BuildLookupColumns();
    else
        BuildGrid(false);
    if (ColumnsChanged)
        ColumnsChanged();
}

void TQueryFormLogic::SortBy(TField* field)
{
    // A stored procedure is no TQuery and is left unsorted.
    auto* q = dynamic_cast<TQuery*>(m_query);
    if (!q || !q->Active() || q->IsEmpty())
        return;
    TLocal_DisableControls off(m_query);
    if (!m_lookupMode)
        ApplyUpdates();
    QString keyField;
    // Key, text and parameters are taken while the query is still open and unchanged.
    const QString key = KeyText(keyField);
    const QStringList before = q->SQL();
    const auto params = TakeParams(*q);
    Close();
    // No field means back to the text the query had when the window opened.
    if (!field && !m_initialSql.isEmpty()) {
        q->SetSQL(m_initialSql.split(u'\n'));
    } else if (field) {
        QStringList lines = before;
        TQueryMan::AddOrderBy(lines, field->FieldName());
        q->SetSQL(lines);
    }
    m_info->SQL = q->SQLText();
    PutParams(*q, params);
    try {
        q->Open();
    } catch (const std::exception&) {
        // If the server refuses the sorted text, the former text and its parameters are put back
        // and opened, so the window keeps its rows.
        q->SetSQL(before);
        m_info->SQL = q->SQLText();
        PutParams(*q, params);
        q->Open();
    }
    AfterReopen();
    LocateKey(keyField, key);
}

void TQueryFormLogic::Refresh()
{
    // Rows a failed read left closed (a server that did not answer) are
    // read anew, filtered as they were.
    if (!m_query->Active()) {
        TLocal_DisableControls off(m_query);
        m_query->Open();
        AfterReopen();
        return;
    }
    m_query->CheckBrowseMode();
    if (m_query->State() != dsBrowse)
        return;
    TLocal_DisableControls off(m_query);
    QString keyField;
    // The key is read before writing and closing, while the current row is still there.
    const QString key = KeyText(keyField);
    ApplyUpdates();
    Close();
    m_query->Open();
    AfterReopen();
    LocateKey(keyField, key);
}

void TQueryFormLogic::Reread()
{
    // The bare reopening: unlike Refresh it writes no pending changes and does not look for the
    // former row.
    Close();
    m_query->Open();
    AfterReopen();
}

// ---------------------------------------------------------------- editing

void TQueryFormLogic::ApplyUpdates()
{
    // m_writing blocks a second entry while a write is under way, for instance from DataChanged
    // after a post.
    if (!m_query->Active() || !m_info->Editable || !m_query->CachedUpdates || m_writing)
        return;
    m_writing = true;
    m_updateErrorShown = false;
    try {
        m_query->ApplyUpdates();
        m_query->CommitUpdates();
    } catch (...) {
        // One failure drops the pending changes as a whole. If UpdateError has already told the
        // user, EAbort ends the operation without a second message; other errors go on as they
        // are.
        m_query->CancelUpdates();
        m_writing = false;
        if (m_updateErrorShown)
            throw EAbort();
        throw;
    }
    m_writing = false;
}

void TQueryFormLogic::DataChanged()
{
    // A query whose description does not ask for cached updates is written after each post;
    // otherwise the changes wait for the save command or a refresh.
    if (!m_info->CachedUpdates && m_info->Editable && m_query->State() == dsBrowse && m_query->CachedUpdates &&
        m_query->UpdatesPending())
        ApplyUpdates();
}

void TQueryFormLogic::InsertRow()
{
    if (m_info->Editable)
        m_query->Insert();
}

void TQueryFormLogic::PostRows()
{
    ApplyUpdates();
}

void TQueryFormLogic::CancelRows()
{
    if (!m_info->Editable || !m_query->CachedUpdates)
        return;
    // The row being edited is not among the pending changes yet, so it is cancelled on its own
    // first.
    if (m_query->State() == dsEdit || m_query->State() == dsInsert)
        m_query->Cancel();
    m_query->CancelUpdates();
}

void TQueryFormLogic::DeleteRow()
{
    if (!m_query->IsEmpty() &&
        ShowMessageBox(QStringLiteral("Удалить строку?"), QStringLiteral("Подтверждение"), MB_YESNO | MB_ICONQUESTION) ==
            IDYES)
        m_query->Delete();
    ApplyUpdates();
}

void TQueryFormLogic::Paste(const QString& text)
{
    TField* field = SelectedField ? SelectedField() : nullptr;
    if (!GridEditing() || text.isEmpty() || !field)
        return;
    // A field takes a value only in an edit state, so a browsed row is put into one first.
    if (m_query->State() == dsBrowse)
        m_query->Edit();
    field->SetAsString(text);
}

void TQueryFormLogic::NewRecord()
{
    // Defaults go in first, so the component's handler sees them and can replace them.
    for (const auto& d : m_info->Fields)
        if (!d->DefaultValue.isEmpty())
            if (TField* f = m_query->FindField(d->Name))
                f->SetAsString(d->DefaultValue);
    if (m_component && m_component->OnNewRecord)
        m_component->OnNewRecord(m_query);
}

void TQueryFormLogic::UpdateError(TDataSet*, const EDatabaseError& e, TUpdateKind kind, TUpdateAction& action)
{
    const QString verb = kind == ukModify   ? QStringLiteral("обновить")
                         : kind == ukInsert ? QStringLiteral("вставить")
                                            : QStringLiteral("удалить");
    ShowErrorMessage(QStringLiteral("Не удалось ") + verb + QStringLiteral(" запись. Причина:\n\n") + e.Message());
    // Tells ApplyUpdates that the reason has been shown; uaAbort then ends the write.
    m_updateErrorShown = true;
    action = uaAbort;
}

bool TQueryFormLogic::UniqueCheck(TField* field)
{
    const TFieldDesc* desc = nullptr;
    for (const auto& d : m_info->Fields)
        if (SameName(d->Name, field->FieldName()) && d->Unique) {
            desc = d.get();
            break;
        }
    // Fields not declared unique pass, as does a query without a checker.
    if (!desc || !m_checker)
        return true;
    // Values are compared in the rows the database holds; nothing typed
    // goes into a filter or an SQL text.
    const QString typed = FieldValueText(field->DataType(), field->Value());
    int same = 0;
    // Opened anew for each check, so it sees the rows as they are stored at that moment.
    m_checker->Open();
    if (TField* stored = m_checker->FindField(field->FieldName()))
        for (m_checker->First(); !m_checker->Eof(); m_checker->Next())
            if (FieldValueText(stored->DataType(), stored->Value()) == typed)
                ++same;
    m_checker->Close();
    // A row that keeps the value it has stored is no duplicate of itself.
    if (m_query->State() == dsEdit && FieldValueText(field->DataType(), field->OldValue()) == typed)
        --same;
    // With A and B stored, changing A to B counts one match and is refused; typing A again counts
    // one, less the row's own, and passes.
    if (same <= 0)
        return true;
    ShowMessageBox(QStringLiteral("Значение поля должно быть уникальным."), QString(), MB_OK);
    // Cancels the edit of the whole row, not only of this field.
    m_query->Cancel();
    return false;
}

void TQueryFormLogic::ReferenceCheck(TField* field)
{
    TTfColumn* column = SelectedColumn ? SelectedColumn() : nullptr;
    // The check applies only when the changed field is that of the selected column, so values set
    // from code in other columns are not looked up.
    if (!column || !SameName(column->FieldName, field->FieldName()) || column->LookupForm.trimmed().isEmpty() ||
        (column->LookupLink != 2 && column->LookupLink != 3))
        return;
    TKQuery* lookup = LookupQuery(column->LookupForm);
    if (!lookup)
        return;
    if (!lookup->Active())
        lookup->Open();
    const QString resultField = TQueryMan::AliasFromListText(column->LookupField);
    const QString text = field->AsString();
    // A hit leaves the reference query on the found row, and the loop at the end reads its other
    // fields from there.
    if (!lookup->Locate(resultField, {text})) {
        // With no callback to ask the user, the change is cancelled.
        const TNotFoundAnswer answer =
            AskNotFound ? AskNotFound(QStringLiteral("Значение '") + text + QStringLiteral("' не найдено в справочнике."),
                                      column->LookupLink == 2)
                        : TNotFoundAnswer::Cancel;
        if (answer == TNotFoundAnswer::Lookup) {
            LookupCommand();
            // The same text means that nothing else was chosen. A new choice was set while
            // m_checking was on and is not checked again.
            if (field->AsString() == text) {
                if (m_query->State() == dsBrowse)
                    m_query->Edit();
                // Nothing chosen: the same text is checked again.
                m_checking = false;
                field->SetAsString(text);
            }
        } else if (answer == TNotFoundAnswer::Cancel) {
            m_query->Cancel();
        }
        return;
    }
    if (column->LookupGroup == 0)
        return;
    // Columns of the same group and reference are filled from the found row, so a code can bring
    // its name along. Empty source values leave the target alone.
    for (const auto& cp : m_info->Columns) {
        const TTfColumn& other = *cp;
        if (other.LookupGroup != column->LookupGroup || other.LookupForm != column->LookupForm)
            continue;
        TField* source = lookup->FindField(TQueryMan::AliasFromListText(other.LookupField));
        TField* target = m_query->FindField(other.FieldName);
        if (!source || !target)
            continue;
        const QString value = source->AsString();
        if (!value.isEmpty() && value != target->AsString())
            target->SetAsString(value);
    }
}

void TQueryFormLogic::FieldChange(TField* field)
{
    // The checks set fields themselves, which calls this handler again; the flag stops that inner
    // round.
    if (m_checking)
        return;
    m_checking = true;
    try {
        // A refused duplicate has cancelled the row, so there is nothing left to look up.
        if (UniqueCheck(field))
            ReferenceCheck(field);
    } catch (...) {
        // Without this reset one failed check would switch off checking for the rest of the
        // window's life.
        m_checking = false;
        throw;
    }
    m_checking = false;
    if (m_component && m_component->OnFieldChange)
        m_component->OnFieldChange(field);
}

void TQueryFormLogic::FieldValidate(TField* field)
{
    if (m_component && m_component->OnFieldValidate)
        m_component->OnFieldValidate(field);
}

void TQueryFormLogic::LookupCommand()
{
    TField* field = SelectedField ? SelectedField() : nullptr;
    // A handler of the component takes the place of the built-in chooser altogether.
    if (m_component && m_component->OnCallLookup) {
        m_component->OnCallLookup(field);
        return;
    }
    QString text;
    // The chooser comes before the test for editing, so a read-only query can show its reference
    // but takes no value from it.
    if (!field || !GetLookupValue(field, text) || !m_info->Editable)
        return;
    if (m_query->State() == dsBrowse)
        m_query->Edit();
    if (!text.isEmpty())
        field->SetAsString(text);
}

void TQueryFormLogic::ColumnEntered(TTfColumn* column)
{
    // The same rule as in Create, applied to the column just entered.
    const bool can = (m_component && m_component->OnCallLookup) || m_info->Editable;
    bool has = false;
    if (column)
        for (const TQueryColumn& c : m_columns)
            if (c.Desc == column)
                has = HasLookup(c.Field);
    m_commands.SetEnabled(QfCmd::Lookup, can && has);
    if (m_component && m_component->OnColEnter)
        m_component->OnColEnter(Window);
}

const TQueryColumn* TQueryFormLogic::FindColumn(const TField* field) const
{
    for (const TQueryColumn& c : m_columns)
        if (c.Field == field)
            return &c;
    return nullptr;
}

bool TQueryFormLogic::HasLookup(TField* field)
{
    const TQueryColumn* c = FindColumn(field);
    // LookupLink 4 counts as having no reference for the command, even with a form entered.
    return c && c->Desc && !c->Desc->LookupForm.trimmed().isEmpty() && c->Desc->LookupLink != 4;
}

bool TQueryFormLogic::GetLookupValue(TField* field, QString& text)
{
    const TQueryColumn* c = FindColumn(field);
    if (!c || !c->Desc || c->Desc->LookupForm.trimmed().isEmpty())
        return false;
    TKQuery* lookup = LookupQuery(c->Desc->LookupForm);
    if (!lookup)
        return false;
    if (!lookup->Active())
        lookup->Open();
    if (!GlobalQueryMan().LookupByQuery(TQueryMan::AliasFromListText(c->Desc->LookupForm), *lookup, QString(),
                                        nullptr))
        return false;
    // Read from the row on which the chooser left the reference query.
    text = lookup->FieldByName(TQueryMan::AliasFromListText(c->Desc->LookupField))->AsString();
    return true;
}
