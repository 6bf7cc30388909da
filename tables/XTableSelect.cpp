// The SELECT of the table data set and the text primitives its statements share.
#include "tables/XTable.h"

#include "tables/XLookupFields.h"

#include "common/FmtSQL.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "filters/FilterText.h"
#include "platform/db/Database.h"

#include <QRegularExpression>

namespace {
// The main, count and deferred statements all give the table this alias; columns and FROM must
// agree on it.
const QString Main = QStringLiteral("MAIN");
}

QString TXTable::ColumnReference(const QString& name, const QString& alias, bool qualify) const
{
    // The alias goes in the owner's place: "MAIN"."COL" without the table.
    return m_server->GetColumnReference(name, m_tblInfo.TableName, qualify, alias);
}

// Only fields of kind 0 stand in the table's own statements. The pointers belong to the table
// description and must not outlive it.
std::vector<TTblField*> TXTable::SelectFields() const
{
    std::vector<TTblField*> fields;
    for (const auto& field : GetTblInfo()->Fields)
        if (TblFieldKind(*field) == 0)
            fields.push_back(field.get());
    return fields;
}

QString TXTable::BuildColumnText(const TTblField& field, const QString& alias, bool mayDefer) const
{
    const QString reference = ColumnReference(field.FieldName, alias, true);
    // A deferred column gets the text of GetFieldTypeSql instead of its reference, and its value
    // is read later for the current record. One that the order, a filter or a colouring tests is
    // not deferred, since those need the real value in each row. BuildDeferredSelect passes
    // mayDefer as false because it is the statement that fetches those values.
    const bool deferred = mayDefer && DeferredFields.contains(field.FieldName, Qt::CaseInsensitive) && !LoadAllFields &&
                          !(Orders.Current && Orders.Current->HasField(field.FieldName)) &&
                          !UsesFieldInFilter(field.FieldName) && !ColorGroupsUseField(field.FieldName);
    if (deferred)
        return m_server->GetFieldTypeSql(field, field.FieldName, true).trimmed();
    const int serverType = GetTblInfo()->ServerType;
    // A GUID column reads as its text where the server keeps it otherwise;
    // elsewhere it is text already, and convert() is MS SQL Server's alone.
    if (field.SubType == 136 && (serverType == stOracle || serverType == stMssql)) {
        // The bare name follows the expression as its alias: MAIN.COL becomes
        // convert(char(36),MAIN.COL) COL. Without it the result column would not carry the field's
        // name, by which fields are found.
        const QString column = ColumnReference(field.FieldName, alias, false);
        if (serverType == stOracle)
            return QStringLiteral("to_char(") + reference + QStringLiteral(") ") + column;
        return QStringLiteral("convert(char(36),") + reference + QStringLiteral(") ") + column;
    }
    if (field.SubType == 135) {
        // The cast rewrites the expression in place, so the column name is added afterwards and
        // stays outside it.
        QString expression = reference;
        m_server->CastFieldExpression(expression, &field, nullptr);
        return expression + u' ' + ColumnReference(field.FieldName, alias, false);
    }
    return reference;
}

QString TXTable::BuildColumnList(const QString& names, const QString& alias) const
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    QStringList items;
    // Semicolons, commas and blanks all separate, and runs of them count once: "A; B" gives two
    // columns. A name that is unknown or not of kind 0 throws, so no caller gets a shorter list
    // than it asked for.
    for (const QString& name : names.split(separators, Qt::SkipEmptyParts)) {
        const TTblField* field = FindDescriptionField(name);
        if (!field || TblFieldKind(*field) != 0)
            throw Exception(QStringLiteral("Не найдено поле: ") + name);
        items << BuildColumnText(*field, alias);
    }
    return items.join(u',');
}

void TXTable::GetServerColumns(QStringList& list)
{
    if (!m_server)
        throw EXTableError::Res(TableName, XTS_NoTableAlias);
    m_server->SetModes(0x400).GetColumnList(list);
}

// The key values stand in the text as literals, so the statement serves only the record that is
// current now and has to be built again after a move. Without key fields or columns the query
// keeps its former text.
void TXTable::BuildDeferredSelect()
{
    if (GetKeyFields().isEmpty())
        return;
    QStringList items;
    for (TTblField* field : SelectFields())
        items << BuildColumnText(*field, Main, false);
    if (items.isEmpty())
        return;
    DeferredQuery.SetSQL(m_server->MakeSelectSql(items.join(QStringLiteral(", ")), GetFromText(Main, true, false, true),
                                                 BuildKeyList(true, false, Main, true, true)));
}

QString TXTable::GetFromText(const QString& alias, bool joins, bool useSaved, bool noLock) const
{
    // The handler's text replaces the whole FROM; joins and lock hint are then its own task, which
    // is why it gets the same arguments.
    if (OnGetFromText)
        return OnGetFromText(this, alias, joins, useSaved, noLock);
    return BuildFromText(alias, joins, useSaved, noLock);
}

QString TXTable::BuildFromText(const QString& alias, bool joins, bool useSaved, bool noLock) const
{
    // Asking for the saved table without one at hand falls back to the current table.
    const QString table = useSaved && SavedTblInfo ? SavedTblInfo->TableName : m_tblInfo.TableName;
    QString text = m_server->GetTableReference(table, QString()) + u' ' + alias;
    // The hint lets the read pass over other users' locks, at the price of seeing rows not yet
    // committed. It belongs to the table just named, so it must come before the joins: "T MAIN
    // WITH (NOLOCK) " and then each JoinText.
    if (noLock && m_tblInfo.ServerType == stMssql)
        text += QStringLiteral(" WITH (NOLOCK) ");
    // Join texts are added without a separator, so each must bring its own leading blank.
    if (joins && LookupFields)
        for (int i = 0; i < LookupFields->Count(); ++i)
            text += LookupFields->Items(i)->JoinText;
    return text;
}

QString TXTable::CheckedDirection(const QString& field, const QString& direction) const
{
    // The order comes from a settings file any user can write: only a known
    // column with ASC or DESC goes into the statement.
    if (!FindDescriptionField(field))
        throw EXTableError::ResFmt(TableName, field, XTS_NoTableField);
    // " desc " gives "DESC", and an empty direction stays empty, which the server takes as
    // ascending. "DESC, X" is refused, as the whole text must be one of the two words.
    const QString word = direction.trimmed().toUpper();
    if (!word.isEmpty() && word != QLatin1String("ASC") && word != QLatin1String("DESC"))
        throw EXTableError(TableName, QStringLiteral("Недопустимое направление сортировки '%1' для поля '%2'")
                                          .arg(direction.trimmed(), field));
    return word;
}

QString TXTable::BuildOrderBy(bool qualify, const QString& alias) const
{
    const TOrder* order = Orders.Current;
    if (!order)
        return QString();
    QStringList items;
    for (int i = 0; i < order->FieldCount(); ++i) {
        const QString name = order->GetFieldName(i).trimmed();
        if (name.isEmpty())
            continue;
        const QString direction = CheckedDirection(name, order->GetDirection(i));
        // The lookup cannot be null here: CheckedDirection has already thrown for an unknown name.
        // The spelling of the description goes into the statement, not that of the order.
        QString item = ColumnReference(FindDescriptionField(name)->FieldName, alias, qualify);
        if (!direction.isEmpty())
            item += u' ' + direction;
        items << item;
    }
    return items.join(QStringLiteral(", "));
}

// Keys A = 1 and B = 2 give "A = 1 AND B = 2" with conditions and literals, and "A, B" without
// conditions. A table without key fields gives an empty text; BuildKeyCondition is the one with a
// fallback.
QString TXTable::BuildKeyList(bool conditions, bool useOld, const QString& alias, bool literal, bool qualify)
{
    QStringList items;
    for (const QString& name : GetKeyFields()) {
        if (conditions)
            items << BuildFieldCondition(name, useOld, false, alias, literal, qualify);
        else
            items << ColumnReference(name, alias, qualify);
    }
    return items.join(conditions ? QStringLiteral(" AND ") : QStringLiteral(", "));
}

QString TXTable::BuildFieldCondition(const QString& name, bool useOld, bool skipNull, const QString& alias,
                                     bool literal, bool qualify) const
{
    // The value is either a literal from the current record or a parameter name: A gives ":A", or
    // ":OLD_A" for the old value. An old literal exists only in an edit; in other states the
    // current value is used.
    QString value;
    if (literal) {
        const TField* field = FieldByName(name);
        value = FieldToSqlText(*field, useOld && State() == dsEdit);
    } else {
        value = (useOld ? QStringLiteral(":OLD_") : QStringLiteral(":")) + name;
    }
    if (skipNull && value == QLatin1String("NULL"))
        return QString();
    const QString column = ColumnReference(name, alias, qualify);
    // In SQL a comparison with "= NULL" is never true, so a null literal becomes IS NULL. A
    // parameter keeps "=", because its value is not known while the text is built.
    return value == QLatin1String("NULL") ? column + QStringLiteral(" IS NULL") : column + QStringLiteral(" = ") + value;
}

// Tries what identifies the row best first: the key fields, then the auto-increment column, then
// the remaining comparable columns. That last form takes the current values as qualified literals,
// whatever useOld, qualify and literal say.
QString TXTable::BuildKeyCondition(bool useOld, bool qualify, const QString& alias, bool literal)
{
    if (!GetKeyFields().isEmpty())
        return BuildKeyList(true, useOld, alias, literal, qualify);
    const QString autoInc = GetAutoIncField();
    if (autoInc.isEmpty())
        return BuildAllFieldsCondition(true, alias);
    return BuildFieldCondition(autoInc, useOld, false, alias, literal, qualify);
}

QString TXTable::BuildAllFieldsCondition(bool skipNull, const QString& alias) const
{
    QStringList items;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* field = Fields(i);
        const TTblField* described = GetTblField(field);
        if (!described || TblFieldKind(*described) != 0 || field->DataType() == ftBlob)
            continue;
        const TFieldType type = field->DataType();
        // Text, date and memo columns take part by their type; others must pass the test on the
        // description below.
        const bool always = type == ftString || type == ftDate || type == ftDateTime || type == ftMemo;
        if (!always && described->SubType != 136 && described->FieldType != 1)
            continue;
        // With skipNull a null column adds nothing, so the condition can match several rows, and
        // it is empty when all the columns are null. ServerRow therefore checks the number of rows
        // it gets.
        const QString item = BuildFieldCondition(field->FieldName(), false, skipNull, alias, true, true);
        if (!item.isEmpty())
            items << item;
    }
    return items.join(QStringLiteral(" AND "));
}

QString TXTable::FilterTextCondition(const QString& text, const QString& alias) const
{
    // The callback answers with an empty name for a column the server does not have, such as a
    // calculated one. BuildFilterWhere takes an empty condition as a sign that the text is tested
    // on the client.
    return FilterTextToSql(*this, text, QString(), [this, &alias](const QString& name) {
        const TField* field = FindField(name);
        const TTblField* described = field && !field->Calculated() ? GetTblField(field) : nullptr;
        if (!described || TblFieldKind(*described) != 0)
            return QString();
        // Named as the data set's own statements name the column.
        return ColumnReference(described->FieldName, alias, !alias.trimmed().isEmpty());
    });
}

// Lets the server parse the filter before it is used, so a text it refuses is reported here with
// the server's own message and not at a later count or search.
void TXTable::CheckFilterTextOnServer(const QString& text) const
{
    if (text.trimmed().isEmpty() || FieldCount() == 0 || !m_server)
        return;
    QString condition;
    try {
        condition = FilterTextCondition(text, QString());
    } catch (const std::exception&) {
        // A text the data set cannot apply is refused by its compiling.
        return;
    }
    // Nothing goes to the server for such a text, so there is nothing to ask it.
    if (condition.isEmpty())
        return;
    // Prepared as the count prepares it, not run.
    const QString statement =
        m_server->MakeSelectSql(QStringLiteral("COUNT(*)"), GetFromText(Main, true, false, true), condition);
    // The last accepted statement is remembered and not prepared again. It is stored only after
    // Prepare succeeds, so a refused one is asked again each time.
    if (statement == m_conditionServerTook)
        return;
    TKQuery check;
    check.DatabaseName = DatabaseName;
    check.SetSQL(statement);
    try {
        check.Prepare();
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const Exception*>(&e);
        throw EDatabaseError(QStringLiteral("Сервер не принял выражение фильтра:\n") +
                             (own ? own->Message() : QString::fromUtf8(e.what())));
    }
    m_conditionServerTook = statement;
}

QString TXTable::BuildFilterWhere(int kind, const QString& alias, bool* clientPart) const
{
    bool onClient = false;
    QString where;
    // The text filters the rows only while the data set is filtered.
    if (Filtered() && !FilterText().trimmed().isEmpty()) {
        // A text that throws here is treated like one that gives no SQL: it is left to the client,
        // and the caller sees no error.
        try {
            where = FilterTextCondition(FilterText(), alias);
        } catch (const std::exception&) {
            where.clear();
        }
        // A text the server cannot test (a calculated column in it) is the
        // client's; the code filters still go to the server.
        if (where.isEmpty())
            onClient = true;
        else
            where = u'(' + where + u')';
    }
    const QString codes = CodeFilters.BuildWhereText(kind, alias).trimmed();
    if (!codes.isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral(" AND ")) + codes;
    else if (CodeFilters.HasActive())
        onClient = true;
    // Tells a caller that asks for it that the WHERE does not cover all the filtering: either the
    // text or the active code filters gave no SQL.
    if (clientPart)
        *clientPart = onClient;
    return where;
}

bool TXTable::UsesFieldInFilter(const QString& fieldName) const
{
    // The filter text counts even while the data set is not filtered, so its columns are already
    // loaded when filtering is switched on.
    return (FilterActive && FilterGroup.UsesField(fieldName)) || FilterTextNamesField(fieldName);
}

bool TXTable::FilterTextNamesField(const QString& fieldName) const
{
    // The names are parsed once for each text, because BuildColumnText can ask for every column.
    // The text is stored last: if parsing throws, the next call parses again.
    if (m_filterTextNames.Text != FilterText()) {
        m_filterTextNames.Names = FilterTextFieldNames(FilterText());
        m_filterTextNames.Text = FilterText();
    }
    return m_filterTextNames.Names.contains(fieldName, Qt::CaseInsensitive);
}

bool TXTable::ColorGroupsUseField(const QString& fieldName) const
{
    // Depends on EditColorGroups(false) having been run after the groups changed; until then an
    // old flag decides.
    if (!ColorGroupsUsed)
        return false;
    for (const auto* groups : {&UserColorGroups, &FormColorGroups})
        for (const auto& group : *groups)
            if (group && group->UsesField(fieldName))
                return true;
    return false;
}

// Leaves the parts of the statement in SelectColumns, SelectWhere and SelectOrder, where
// ServerSearch and GetRecordCount pick them up. With rebuild it also closes the data set and sets
// the whole text; opening is left to the caller.
void TXTable::PrepareSelect(bool rebuild)
{
    QStringList columns;
    for (const TTblField* field : SelectFields())
        columns << BuildColumnText(*field, Main);
    if (LookupFields)
        for (int i = 0; i < LookupFields->Count(); ++i) {
            // Lookup columns come from the joined tables, so the FROM must be built with joins on.
            // The quoted name makes each one findable as a field.
            const TXLookupField* item = LookupFields->Items(i);
            columns << item->ColumnExpr + u' ' + m_server->QuoteIdentifier(item->LookupFieldName);
        }
    SelectColumns = columns.join(QStringLiteral(", "));

    SelectWhere.clear();
    for (const auto& filter : ServFilters) {
        // A blank condition would put "()" into the WHERE, which is not valid SQL. Two filters A =
        // 1 and B = 2 give "(A = 1) AND (B = 2)".
        if (!filter->Active || filter->Condition.trimmed().isEmpty())
            continue;
        SelectWhere += (SelectWhere.isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (")) + filter->Condition +
                       u')';
    }

    const TOrder* order = Orders.Current;
    // A chosen order wins, and otherwise the rows come by key. The exception is server type 1 with
    // a column of FieldType 4 or higher, which gets no ORDER BY.
    if (order && order->FieldCount() > 0 && !order->GetOrderText().isEmpty())
        SelectOrder = BuildOrderBy(true, Main);
    else if (GetTblInfo()->ServerType == 1 && [this] {
                 for (const TTblField* field : SelectFields())
                     if (field->FieldType >= 4)
                         return true;
                 return false;
             }())
        SelectOrder.clear();
    else
        SelectOrder = BuildKeyList(false, false, Main, false, true);

    if (rebuild) {
        // The data set is closed before its statement is replaced.
        Close();
        SetSQL(m_server->MakeSelectSql(SelectColumns, GetFromText(Main, true, false, NoLock), SelectWhere, QString(),
                                       QString(), SelectOrder));
    }
}

int TXTable::GetRecordCount()
{
    // An open data set answers from its own rows; only a closed one sends a COUNT.
    if (Active())
        return RecordCount();
    QString condition = BuildFilterWhere(3, QString());
    // Refreshes SelectWhere without touching the data set's statement; it has to run before
    // SelectWhere is read below.
    PrepareSelect(false);
    if (!condition.isEmpty() && !SelectWhere.isEmpty())
        condition = SelectWhere + QStringLiteral(" AND ") + condition;
    else if (condition.isEmpty())
        condition = SelectWhere;
    TKQuery query;
    query.DatabaseName = DatabaseName;
    query.SetSQL(m_server->MakeSelectSql(QStringLiteral("COUNT(*)"), GetFromText(Main, true, false, true), condition));
    CopyParamsTo(query);
    query.Open();
    return query.Fields(0)->AsInteger();
}

// Call it after SetSQL, since it walks the parameters the query already has. One without a
// namesake in this data set is left as it is, and the master's values are filled in last.
void TXTable::CopyParamsTo(TQuery& query)
{
    for (int i = 0; i < query.Params().Count(); ++i) {
        TParam* param = query.Params().Items(i);
        if (const TParam* own = Params().FindParam(param->Name()))
            param->SetTyped(own->DataType, own->Value());
    }
    FillMasterParams(query);
}

QString TXTable::GetSelectText()
{
    // Built for the current record, with its key values as literals and neither alias nor
    // qualified names. The table must have key fields, because the condition is made from them
    // alone.
    return QStringLiteral("SELECT * FROM ") + m_server->GetTableReference(m_tblInfo.TableName, QString()) +
           QStringLiteral(" WHERE ") + BuildKeyList(true, false, QString(), true, false);
}
