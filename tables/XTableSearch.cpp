// The table data set's filter, search and row colouring: the condition
// dialogs with the settings saved per form, the search on the server with
// the client's record-by-record search behind it, and the colouring groups.
#include "tables/XTable.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "database/ServerStoredObject.h"
#include "filters/CondDialogs.h"
#include "filters/CondSearch.h"
#include "filters/CondText.h"
#include "tables/DataSetTools.h"
#include "tables/DataSetUtils.h"

#include <QCoreApplication>

namespace {

// PrepareSelect builds SelectOrder with a constant of the same value, and the search statement
// reuses that text. If the two differed, ORDER BY would name an alias that is not in the FROM.
const QString kSearchMain = QStringLiteral("MAIN");

QString NotFoundText(bool first)
{
    return first ? QStringLiteral("Нет записей,\nсоответствующих условиям поиска!")
                 : QStringLiteral("Нет больше записей,\nсоответствующих условиям поиска!");
}

// A condition joined to the WHERE text being built: " (" first, " AND ("
// after, and its closing bracket.
void JoinCondition(QString& where, const QString& condition)
{
    // From an empty text, "A = 1" gives " (A = 1)" and then "B = 2" gives " (A = 1) AND (B = 2)".
    // The brackets keep an OR inside one condition from reaching into its neighbours.
    const QString text = condition.trimmed();
    if (text.isEmpty())
        return;
    where += where.isEmpty() ? QStringLiteral(" (") : QStringLiteral(" AND (");
    where += text + QLatin1Char(')');
}

} // namespace

// Without the dialog the filter is switched on with the conditions it has. With it, only OK gives
// true: No switches the filter off, and any other answer leaves it as the dialog's callback set
// it.
bool TXTable::EditFilter(bool showDialog)
{
    if (!showDialog) {
        SetConditionFilter(true);
        return true;
    }
    CheckBrowseMode();
    if (State() != dsBrowse)
        return false;
    if (FieldCount() > 0)
        FilterGroup.BindFields(this);
    const int answer = FilterGroup.ExecuteDialog(
        SettingsBase, SettingsSection + QStringLiteral("TABLE_FILTER\\"), this, [this](bool on) { SetConditionFilter(on); },
        false, true, {}, nullptr, nullptr);
    if (answer == IDNO)
        SetConditionFilter(false);
    return answer == IDOK;
}

void TXTable::ApplyFilterSetting(const QString& name)
{
    try {
        FilterGroup.ApplyScheme(name, SettingsBase, SettingsSection + QStringLiteral("TABLE_FILTER\\"));
    } catch (const std::exception& e) {
        // Refused or unread: the rows, the totals and the conditions stay.
        ShowExceptionMessage(&e);
        return;
    }
    // Reached only when the scheme was applied, so a failed load does not switch the filter on.
    SetConditionFilter(true);
}

// A first search asks for the conditions; a later one reuses them and goes on after the current
// record. The server is tried when it can express the whole search, and the walk through the
// records takes over when it cannot or when ServerSearch answers 6. True means the cursor stands
// on a match.
bool TXTable::Find(bool first)
{
    // A post sets DataChanged, which keeps the following searches on the client. Starting anew
    // clears it and lets the server be asked again.
    if (first)
        DataChanged = false;
    CheckBrowseMode();
    if (State() != dsBrowse)
        return false;
    // The dialog offers each item by the kind of its field.
    if (first && FieldCount() > 0)
        SearchGroup.BindFields(this);
    if (first && !SearchGroup.Edit(SettingsBase, SettingsSection + QStringLiteral("FIND_COND\\"), false, false, this,
                                   nullptr))
        return false;
    if (!SearchGroup.HasConditions())
        return false;
    // Pending events, such as the repaint after the dialog, are handled now, before the controls
    // are frozen and the query holds the thread.
    QCoreApplication::processEvents();
    TLocal_DisableControls held(this);
    TWaitCursor wait;
    try {
        // One reason is enough for the client: conditions without SQL, a filter that runs only in
        // code here, rows posted since the search began, or SearchOption switched off.
        const bool onClient = !SearchOption || !SearchGroup.CanBuildSql() || DataChanged || OnFilterRecord ||
                              CodeFilters.HasClientOnly() || !FilterGroup.CanBuildSql();
        if (!onClient) {
            switch (ServerSearch(first)) {
            case 2:
                ShowMessageBox(first && !SearchText.isEmpty() ? SearchText : NotFoundText(first), QStringLiteral(" "),
                               MB_OK | MB_ICONINFORMATION);
                return false;
            case 6: break;
            case 1: return true;
            default: return false; // the user declined the client search, or it ended silently
            }
        }
        // RefreshDeferredFields returns at once while this is set, so walking the rows does not
        // send a query for each of them.
        TLocal_Change_Bool noRefresh(&NoAutoRefresh, true);
        // Fields left out of loading that the search tests are loaded for it.
        bool loadAll = false;
        if (!LoadAllFields)
            for (const QString& name : DeferredFields)
                if (SearchGroup.UsesField(name)) {
                    loadAll = true;
                    break;
                }
        // Puts the loading of fields back on every way out, by return or by exception. It is
        // created before LoadAllFields is set, so a failing Requery below is undone too, and
        // destroyed before noRefresh, so its own Requery still runs without automatic rereads. Its
        // errors must stay inside: a throw from a destructor ends the program.
        struct TLoadAll {
            TXTable* Table;
            bool On;
            ~TLoadAll()
            {
                if (!On)
                    return;
                Table->LoadAllFields = false;
                try {
                    Table->Requery();
                } catch (...) {
                    // The search's own outcome stands; the next move re-reads.
                }
            }
        } restore{this, loadAll};
        if (loadAll) {
            LoadAllFields = true;
            Requery();
        }
        // Needed here even after the binding above: a continued search skipped that one, and the
        // data set may have been requeried since.
        SearchGroup.BindFields(this);
        if (SearchRecords(*this, SearchGroup, first))
            return true;
        ShowMessageBox(NotFoundText(first), QStringLiteral(" "), MB_OK | MB_ICONINFORMATION);
        return false;
    } catch (const EAbort&) {
        // An abort ends the search without a message. This handler must stand before the general
        // one, which would show it.
        return false;
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const Exception*>(&e);
        ShowTableMessageBox(own ? own->Message() : QString::fromUtf8(e.what()), this, QString(), MB_OK | MB_ICONHAND);
        return false;
    }
}

// Answers 1 when the cursor was placed on a match, 2 when there is none, 6 when the client must
// search, and 7 when the search ends without a word. The numbers 6 and 7 are also IDYES and IDNO,
// so the user's reply after a failed query is returned as it is.
int TXTable::ServerSearch(bool first)
{
    TKQuery query;
    query.DatabaseName = DatabaseName;
    const TBookmark start = GetBookmark();
    try {
        QString where = SelectWhere;
        const int serverType = GetTblInfo()->ServerType;
        if (FilterActive && FilterGroup.CanBuildSql())
            JoinCondition(where, BuildWhereText(FilterGroup, serverType, QString(), false, true));
        JoinCondition(where, BuildFilterWhere(2, QString()));
        where += where.isEmpty() ? QStringLiteral(" ((") : QStringLiteral(" AND ((");
        where += BuildWhereText(SearchGroup, serverType, QString(), false, true).trimmed() + QLatin1Char(')');
        // A first search ends as "((conditions))". A continued one becomes "((conditions) OR (key
        // of the current record))": the current record is then in the result even if it does not
        // meet the conditions, and shows where to go on.
        if (first)
            where += QLatin1Char(')');
        else
            where += QStringLiteral(" OR (") + BuildKeyList(true, false, kSearchMain, true, true) +
                     QStringLiteral("))");
        // Larger than the server takes: the client walks the rows.
        if (!ServerTakesCondition(where))
            return 6;
        // Keys A and B give "A;B", which BuildColumnList splits again at the semicolon.
        QString keys;
        for (const QString& key : GetKeyFields())
            keys += (keys.isEmpty() ? QString() : QStringLiteral(";")) + key;
        // The data set's own order is used, so the next row of the result is also the next one the
        // user sees.
        query.SetSQL(m_server->MakeSelectSql(BuildColumnList(keys, kSearchMain), GetFromText(kSearchMain, true, false, true),
                                             where, QString(), QString(), SelectOrder));
        CopyParamsTo(query);
        query.Open();
        if (query.IsEmpty()) {
            query.Close();
            return 2;
        }
        std::unique_ptr<QVariantList> values;
        if (!first) {
            // The current record is in the result: the search goes on after it.
            std::unique_ptr<QVariantList> current;
            SaveKeyValues(current);
            bool found = false;
            for (; !query.Eof(); query.Next()) {
                SaveKeyValues(values, &query);
                if (values && current && *values == *current) {
                    found = true;
                    break;
                }
            }
            // Without the current record in the result there is no place to continue from, so the
            // client takes over.
            if (!found) {
                query.Close();
                return 6;
            }
            // Steps past the current record, which would otherwise be found again.
            query.Next();
        }
        for (; !query.Eof(); query.Next()) {
            if (!SaveKeyValues(values, &query))
                continue;
            // Moves the data set itself to the row with these keys. A row it does not hold is
            // passed over and the next one is tried.
            if (LocateKeyValues(values)) {
                query.Close();
                return 1;
            }
        }
        // Rows were there but none could be reached in the data set (a
        // client filter hides them): the client search decides.
        query.Close();
        return 6;
    } catch (const EAbort&) {
        // Stopped by someone who told the user already: the search ends
        // where it started, and the server stays allowed for the next one.
        query.Close();
        try {
            if (BookmarkValid(start))
                GotoBookmark(start);
        } catch (...) {
        }
        return 7;
    } catch (const Exception& e) {
        // Whatever the user answers, later searches go straight to the client while this stays
        // off.
        SearchOption = false;
        query.Close();
        return ShowTableMessageBox(QStringLiteral("Ошибка в запросе поиска.\n") + e.Message() +
                                       QStringLiteral("\n Произвести поиск на клиентском компьютере?"),
                                   this, QStringLiteral("Менеджер таблиц"), MB_YESNO | MB_ICONEXCLAMATION);
    } catch (...) {
        query.Close();
        return 2;
    }
}

TCondGroup* TXTable::GetColorGroup(int index) const
{
    // A null result stands both for an empty place and for an index outside 0 to 15. The array
    // keeps ownership of the group.
    return index >= 0 && index < 16 ? UserColorGroups[size_t(index)].get() : nullptr;
}

TCondGroup* TXTable::GetFormColorGroup(int index) const
{
    return index >= 0 && index < 16 ? FormColorGroups[size_t(index)].get() : nullptr;
}

// Takes ownership and destroys the group held in that place before. With an index out of range the
// group passed in is destroyed on return.
void TXTable::SetColorGroup(int index, std::unique_ptr<TCondGroup> group)
{
    if (index >= 0 && index < 16)
        UserColorGroups[size_t(index)] = std::move(group);
}

void TXTable::SetFormColorGroup(int index, std::unique_ptr<TCondGroup> group)
{
    if (index >= 0 && index < 16)
        FormColorGroups[size_t(index)] = std::move(group);
}

// Called with false, it only binds the groups and works out ColorGroupsUsed, and the result is
// false. Called with true, it runs the dialog and tells whether it was confirmed.
bool TXTable::EditColorGroups(bool edit)
{
    if (!edit) {
        ColorGroupsUsed = false;
        for (auto* places : {&UserColorGroups, &FormColorGroups})
            for (const auto& group : *places) {
                if (!group)
                    continue;
                group->BindFields(this);
                group->PrepareItems(false, false);
                // Number 0 marks the template the dialog starts from, which must not count as a
                // colouring in use.
                if (group->Active && group->Number != 0)
                    ColorGroupsUsed = true;
            }
        return false;
    }
    bool confirmed = false;
    try {
        // With the first place empty, the dialog gets a copy of InitialGroup with the same items
        // but no operators or values, so the initial group itself is not changed.
        if (!UserColorGroups[0]) {
            auto group = std::make_unique<TCondGroup>();
            group->Assign(InitialGroup);
            group->Name.clear();
            for (const auto& item : *group) {
                item->Operator = coNone;
                item->Negated = false;
                item->Values.Clear();
            }
            group->Number = 0;
            group->BindFields(this);
            UserColorGroups[0] = std::move(group);
        }
        confirmed = UserColorGroups[0]->EditColorSettings(SettingsBase, SettingsSection + QStringLiteral("COLOR_COND\\"),
                                                          UserColorGroups, nullptr, this, UserColorGroups[0].get(),
                                                          nullptr);
        if (confirmed) {
            // Comes before the Requery: ColorGroupsUseField relies on the flag when it decides
            // which columns can stay deferred.
            EditColorGroups(false);
            if (Active() && !IsEmpty())
                Requery();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    // A template still numbered 0 is taken out again, also after a cancel or an error.
    if (UserColorGroups[0] && UserColorGroups[0]->Number == 0)
        UserColorGroups[0].reset();
    return confirmed;
}
