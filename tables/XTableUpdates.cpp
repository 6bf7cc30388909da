// The statements a table data set writes its records with: UPDATE, INSERT
// and DELETE generated from its description and fields, and the copy insert,
// literal insert script and BLOB row select built beside them.
#include "tables/XTable.h"

#include "common/FmtSQL.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "tables/DataSetTools.h"
#include "tables/DataSetUtils.h"

#include <QVarLengthArray>

namespace {

// Both codes must match. The insert builders pass the value of such a field through
// CastFieldExpression, and BuildModifySQL gives it a change test of its own and leaves it out of
// the read check.
bool IsGuidField(const TTblField& field)
{
    return field.FieldType == 4 && field.SubType == 136;
}

bool IsDateField(const TField& field)
{
    return field.DataType() == ftDate || field.DataType() == ftDateTime;
}

// Items joined by "," into lines of at most 70 characters; a value longer
// than that is cut into literals of 70 characters joined by the server's
// concatenation, each on a line of its own.
QString BreakIntoLines(const QStringList& items, const QStringList& longTexts, const QString& concat)
{
    constexpr int width = 70;
    QStringList lines;
    QString line;
    for (int i = 0; i < items.size(); ++i) {
        const QString separator = i + 1 < items.size() ? QStringLiteral(",") : QString();
        // longTexts must run parallel to items. An empty entry means the item is taken as it
        // stands, any other entry replaces the item altogether.
        const QString& longText = longTexts[i];
        if (!longText.isEmpty()) {
            // The line gathered so far is closed first, so that the pieces keep their place in the
            // list and start on a line of their own.
            if (!line.isEmpty())
                lines << line;
            line.clear();
            QStringList pieces;
            // A text of 150 characters gives literals of 70, 70 and 10. The length counts
            // characters of the text itself, not the quotes SqlTextLiteral adds.
            for (qsizetype at = 0; at < longText.size(); at += width)
                pieces << SqlTextLiteral(longText.mid(at, width));  // every blank of a piece is the text's
            lines << pieces.join(concat) + separator;
            continue;
        }
        // The separator counts too: a line of 65 characters takes a last item of 5, but an item of
        // 5 with its comma makes 71 and starts a new line. The test for an empty line lets an item
        // wider than the limit stand alone, uncut.
        if (!line.isEmpty() && line.size() + items[i].size() + separator.size() > width) {
            lines << line;
            line.clear();
        }
        line += items[i] + separator;
    }
    if (!line.isEmpty())
        lines << line;
    // The leading line break sets the list apart from the text that the caller's statement puts
    // before it.
    return u'\n' + lines.join(u'\n').trimmed();
}

}  // namespace

// Once the record was refreshed and DeferredQuery holds a row, the field is measured against that
// row, otherwise IsFieldValueChanged decides. BuildModifySQL relies on this for GUID fields only,
// other fields go through ChangedSinceRead.
bool TXTable::FieldValueChanged(const TField& field)
{
    if (RecordRefreshed && DeferredQuery.Active() && !DeferredQuery.IsEmpty()) {
        if (field.IsNull())
            return false;
        // An insert has no earlier value to compare with, so a text that isn't empty counts as a
        // change.
        if (State() == dsInsert)
            return !field.AsString().isEmpty();
        const TField* read = DeferredQuery.FindField(field.FieldName());
        // A field the query doesn't return counts as changed. Letter case is ignored, so "ab12"
        // against "AB12" is no change.
        return !read || field.AsString().compare(read->AsString(), Qt::CaseInsensitive) != 0;
    }
    return IsFieldValueChanged(field);
}

// Gives the value the record had when it was read, which BuildModifySQL puts into the read check.
// m_readValues is indexed by field position, so it serves only fields of this data set, while
// editing and within its size. In other cases the field's own OldValue answers.
QVariant TXTable::ReadValue(const TField& field) const
{
    if (State() == dsEdit && field.DataSet() == this && field.Index() < m_readValues.size())
        return m_readValues[field.Index()];
    return field.OldValue();
}

// Leaves the modify text empty when there is nothing to write: on an internal post, or when no
// column changed. The text and m_readCheck are cleared before any exit, so neither a return nor
// the exception for a missing key leaves parts of an earlier post behind.
void TXTable::BuildModifySQL()
{
    QString& text = UpdateSQL.SQL(ukModify);
    text.clear();
    m_readCheck.Clear();
    if (InternalPost)
        return;
    if (GetKeyFields().isEmpty())
        throw Exception(XTableStringFmt(XTS_NoPrimaryKey, m_tblInfo.Alias));
    TLocal_Change_Bool running(&UpdateRunning, true);
    const QString condition = BuildKeyCondition(true, false, QString(), true);
    const QString autoInc = GetAutoIncField();
    const QStringList& keys = GetKeyFields();
    QStringList lines;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = Fields(i);
        const TTblField* described = GetTblField(field);
        if (!described || TblFieldKind(*described) != 0 || IsBlobField(field))
            continue;
        const bool guid = IsGuidField(*described);
        // Only what this edit changed is written: a column left as read
        // keeps whatever another user wrote into it meanwhile.
        if (guid ? described->DefaultValue == QStringLiteral("\t<дата>\t") || !FieldValueChanged(*field)
                 : !ChangedSinceRead(*field))
            continue;
        const QString column = ColumnReference(described->FieldName, QString(), false);
        // The column takes its name from the description but the parameter takes the field's name,
        // as the two may differ. Each entry ends in a comma, and the last one is removed after the
        // loop.
        lines << column + QStringLiteral(" = :") + field->FieldName() + u',';
        const bool key = keys.contains(described->FieldName, Qt::CaseInsensitive);
        // A changed key gives the record another identity: the cache is
        // committed after this post.
        if (key && FieldToSqlText(*field, false) != FieldToSqlText(*field, true))
            CommitPending = true;
        // The row is found only while each changed column still holds what
        // was read; the key condition names the key, and a value the post
        // sets by itself each time (who changed it, when) is no one's edit.
        const bool setByPost = described->HasDefault && described->DefaultOnChange;
        if (!key && !guid && !setByPost && described->FieldName.compare(autoInc, Qt::CaseInsensitive) != 0)
            m_readCheck.Add(column, *field, ReadValue(*field));
    }
    // m_readCheck is empty here as well, since a column is added to it only after its assignment
    // was added to lines.
    if (lines.isEmpty())
        return;
    // This has to come before the WHERE line is appended, while the last entry is still an
    // assignment. With Name and City changed the text reads UPDATE, "Name = :Name,", "City =
    // :City", WHERE with the key condition, then AND with the read check.
    lines.last().chop(1);
    lines.prepend(QStringLiteral("UPDATE ") + m_server->GetTableReference(m_tblInfo.TableName, QString()) +
                  QStringLiteral(" SET"));
    lines << QStringLiteral("WHERE ") + condition;
    if (!m_readCheck.IsEmpty())
        lines << QStringLiteral("AND ") + m_readCheck.Text();
    text = lines.join(u'\n');
}

// First collects the columns to write, then either reuses the text of the row before or builds a
// new one. The text holds parameters and no values, which is why rows with different values can
// share it.
void TXTable::BuildInsertSQL(bool withIdentity)
{
    QString& text = UpdateSQL.SQL(ukInsert);
    text.clear();
    const QString autoInc = GetAutoIncField();
    // The columns written: their description and the field that gives the value.
    QVarLengthArray<std::pair<const TTblField*, TField*>, 32> written;
    bool castNeeded = false;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = Fields(i);
        const TTblField* described = GetTblField(field);
        if (!described || TblFieldKind(*described) != 0 || IsBlobField(field))
            continue;
        // The server numbers this column itself unless the caller supplies key values explicitly.
        if (!ExplicitKeyValues && described->FieldName.compare(autoInc, Qt::CaseInsensitive) == 0)
            continue;
        // A null field is left out, but one whose description has a default stays in the column
        // list.
        if (field->IsNull() && !described->HasDefault)
            continue;
        const bool guid = IsGuidField(*described);
        if (guid && field->AsString().isEmpty())
            continue;
        castNeeded = castNeeded || guid;
        // These pointers are used only within this call. m_lastInsert outlives it and so keeps
        // copies of the names instead.
        written.push_back({described, field});
    }
    // Rows appended one after another write the same columns: the text of
    // the row before serves again. Whatever it was made of is compared; a
    // cast of a value depends on more, so such texts are always made anew.
    TInsertText& last = m_lastInsert;
    // Names are compared position by position, so the order counts as well. If one row writes Name
    // and City and the next has a null City without a default, the sizes 2 and 1 differ and the
    // text is built again.
    auto sameAsLast = [&] {
        if (castNeeded || last.Server != m_server.get() || last.WithIdentity != withIdentity ||
            last.Table != m_tblInfo.TableName || last.Names.size() != size_t(written.size()))
            return false;
        for (qsizetype i = 0; i < written.size(); ++i)
            if (last.Names[size_t(i)].first != written[i].first->FieldName ||
                last.Names[size_t(i)].second != written[i].second->FieldName())
                return false;
        return true;
    };
    if (sameAsLast()) {
        text = last.Text;
        return;
    }
    // The stored entry is dropped before building, so an exception or the early return below
    // leaves a blank entry and not the former statement.
    last = TInsertText();
    QStringList columns, values;
    for (const auto& [described, field] : written) {
        QString value = u':' + field->FieldName();
        if (IsGuidField(*described))
            value = m_server->CastFieldExpression(value, described, field);
        columns << ColumnReference(described->FieldName, QString(), false);
        values << value;
    }
    // SCOPE_IDENTITY() gives the last identity value made in the same session and scope, so the
    // SELECT has to travel in one batch with the INSERT.
    const QString tail = withIdentity ? QStringLiteral("SELECT SCOPE_IDENTITY()") : QString();
    const QString table = m_server->GetTableReference(m_tblInfo.TableName, QString());
    // Without columns there is no list to write, so the server object supplies its own form of
    // insert.
    text = columns.isEmpty() ? m_server->BuildInsert(table, tail)
                             : m_server->BuildInsertValuesSql(table, columns.join(u','), values.join(u','), tail);
    if (castNeeded || columns.isEmpty())
        return;
    last.Server = m_server.get();
    last.WithIdentity = withIdentity;
    last.Table = m_tblInfo.TableName;
    for (const auto& [described, field] : written)
        last.Names.emplace_back(described->FieldName, field->FieldName());
    last.Text = text;
}

// Uses the same key condition as the UPDATE but no read check, so the row is deleted even if other
// columns changed since it was read. Without a key nothing would limit the statement to one
// record, hence the exception.
QString TXTable::BuildDeleteSQL()
{
    if (GetKeyFields().isEmpty())
        throw Exception(XTableStringFmt(XTS_NoPrimaryKey, m_tblInfo.Alias));
    return QStringLiteral("DELETE FROM ") + m_server->GetTableReference(m_tblInfo.TableName, QString()) +
           QStringLiteral("\n WHERE ") + BuildKeyCondition(true, false, QString(), true);
}

// Each pair is "Target=Source", or one name for both. "CustID=ID" writes column CustID from the
// source field ID through the parameter :ID. Pairs whose source is missing, null, BLOB or memo are
// skipped, and with none left the result is empty and target keeps its statement.
QString TXTable::BuildCopyInsertSQL(const TDataSet& source, const QStringList& pairs, TQuery* target)
{
    if (target)
        target->Params();
    const QString autoInc = GetAutoIncField();
    QStringList columns, values;
    QList<QPair<QString, const TField*>> bound;
    for (const QString& pair : pairs) {
        QString targetName, sourceName;
        const qsizetype at = pair.indexOf(u'=');
        targetName = (at < 0 ? pair : pair.left(at)).trimmed();
        sourceName = at < 0 ? targetName : pair.mid(at + 1).trimmed();
        const TField* from = source.FindField(sourceName);
        if (!from || from->IsNull() || from->DataType() == ftBlob || from->DataType() == ftMemo)
            continue;
        if (!ExplicitKeyValues && sourceName.compare(autoInc, Qt::CaseInsensitive) == 0)
            continue;
        const TTblField* described = FindDescriptionField(targetName);
        if (!described || TblFieldKind(*described) != 0)
            continue;
        QString value = u':' + sourceName;
        if (IsGuidField(*described))
            value = m_server->CastFieldExpression(value, described, from);
        columns << ColumnReference(described->FieldName, QString(), false);
        values << value;
        bound << qMakePair(sourceName, from);
    }
    if (columns.isEmpty())
        return QString();
    const QString text = m_server->BuildInsertValuesSql(m_server->GetTableReference(m_tblInfo.TableName, QString()),
                                                        columns.join(QStringLiteral(", ")),
                                                        values.join(QStringLiteral(", ")), QString());
    if (target) {
        // The same statement as the row before keeps its preparation.
        if (target->SQL().size() != 1 || target->SQL().first() != text)
            target->SetSQL(text);
        // Values are set for every row, even when the statement stayed the same. Parameters are
        // looked up by source name, because that is the name written into the text.
        for (const auto& [name, from] : bound)
            if (TParam* param = target->Params().FindParam(name))
                param->SetTyped(from->DataType(), from->Value());
    }
    return text;
}

// Writes the values into the statement as literals, so the text can run without parameters. With
// allFields, null fields and empty GUIDs are kept in the list too. The shared insert text is
// cleared on the way, and BuildInsertSQL fills it again for the next post.
QString TXTable::BuildInsertScript(bool allFields)
{
    UpdateSQL.SQL(ukInsert).clear();
    const int serverType = GetTblInfo()->ServerType;
    QStringList columns, values, longTexts;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = Fields(i);
        const TTblField* described = GetTblField(field);
        if (!described || TblFieldKind(*described) != 0)
            continue;
        // Memo fields pass, as their content can be written as a text literal. Other BLOB fields
        // are left out.
        if (IsBlobField(field) && field->DataType() != ftMemo)
            continue;
        if (field->IsNull() && !allFields)
            continue;
        if (IsGuidField(*described) && field->AsString().isEmpty() && !allFields)
            continue;
        // This literal stands unless a branch below replaces it. A null date keeps it, and so does
        // a date on a server type other than the two named.
        QString value = VariantToSqlText(field->Value());
        QString longText;
        if (IsGuidField(*described)) {
            value = m_server->CastFieldExpression(value, described, field);
        } else if (IsDateField(*field) && !field->IsNull()) {
            if (serverType == stMssql)
                value = QStringLiteral("convert(datetime,") + value + u')';
            else if (serverType == stOracle)
                value = QStringLiteral("to_date(") + value +
                        QStringLiteral(",'dd-mon-yyyy','NLS_DATE_LANGUAGE = AMERICAN')");
        } else if (IsTextField(field->DataType()) && field->AsString().size() > 70) {
            // The whole text goes to BreakIntoLines, which then ignores value. With 71 characters
            // it becomes two literals, of 70 and 1.
            longText = field->AsString();
        }
        columns << ColumnReference(described->FieldName, QString(), false);
        values << value;
        // The three lists grow together, one entry per column, as BreakIntoLines reads values and
        // longTexts by the same index.
        longTexts << longText;
    }
    if (columns.isEmpty())
        return QString();
    // MS SQL Server joins texts with "+", the others with "||".
    const QString concat = serverType == stMssql ? QStringLiteral(" +\n") : QStringLiteral(" ||\n");
    // Column names get a list of empty long texts, so they are wrapped between items but never
    // cut.
    return m_server->BuildInsertValuesSql(m_server->GetTableReference(GetTblInfo()->TableName, QString()),
                                          BreakIntoLines(columns, QStringList(columns.size()), concat),
                                          BreakIntoLines(values, longTexts, concat), QString());
}

// Selects the whole row by its key, and returns an empty text when the table has no BLOB fields,
// so the caller has to check for that before running it.
QString TXTable::BuildBlobSelect()
{
    if (BlobFields.empty())
        return QString();
    const QString name = m_tblInfo.TableName;
    QString text = m_server->MakeSelectSql(QStringLiteral("*"), m_server->QuoteIdentifier(name),
                                           BuildKeyCondition(false, true, name, true));
    text.remove(u'[');
    text.remove(u']');
    return text.trimmed();
}
