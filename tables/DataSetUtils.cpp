/*
 * Works between live data sets and the table descriptions behind them: it builds captions and SQL
 * fragments, checks values against value lists, writes defaults and tidies indexes. The helpers
 * are free functions that keep no state of their own; a cast to TXTable decides whether a data set
 * has a description, and a plain data set takes a fallback path. The two index helpers change only
 * the description passed in and leave saving to the caller, while RenameTablePrimaryKeys loads and
 * saves through the global catalogue. SubType 15 marks an auto-increment field, and a TblFieldKind
 * other than 0 a calculated or lookup one.
 */
#include "tables/DataSetUtils.h"

#include "common/FmtSQL.h"
#include "common/MessageBox.h"
#include "common/MValue.h"
#include "common/PlatformInfo.h"
#include "database/KeyService.h"
#include "database/Logon.h"
#include "database/ServerStoredObject.h"
#include "database/XTableRecord.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QCoreApplication>
#include <QScopeGuard>

QString TableMessageCaption(const TDataSet* dataSet, const QString& caption)
{
    QString text;
    if (const auto* table = dynamic_cast<const TXTable*>(dataSet); table && !table->TableName.isEmpty())
        text = QStringLiteral("Таблица ") + table->TableName;
    return text + QStringLiteral(". ") + (caption.isEmpty() ? QCoreApplication::applicationName() : caption);
}

int ShowTableMessageBox(const QString& text, const TDataSet* dataSet, const QString& caption, quint16 flags)
{
    return ShowMessageBox(text, TableMessageCaption(dataSet, caption), flags);
}

int SplitTrimmedText(QStringList* list, const QString& text, const QString& separator)
{
    // Empty pieces are kept, so "A; B" gives 2, "A;;B" gives 3 and an empty text still gives 1.
    // BuildValuesCondition uses this count to tell a single value from a list.
    const QStringList pieces = text.split(separator);
    if (list)
        for (const QString& piece : pieces)
            *list << piece.trimmed();
    return int(pieces.size());
}

bool HasValueList(const TTblField* field)
{
    // The tab divides a value from its caption, so a list of bare values answers false here
    // although IsInValueList still enforces it.
    return field && field->HasValueList && !field->ValueList.trimmed().isEmpty() && field->ValueList.contains(u'\t');
}

bool IsInValueList(const TTblField& field, const QString& text)
{
    if (!field.HasValueList || field.ValueList.trimmed().isEmpty())
        return true;
    const QString value = text.trimmed();
    const QStringList lines = field.ValueList.split(u'\n');
    // For the list "1\tYes\n2\tNo" the text "2" matches and "No" does not; a line without a tab is
    // a value as a whole. The comparison is case-sensitive after trimming, and a blank text passes
    // only when some line has a blank value.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        QString line = lines[i];
        const qsizetype tab = line.indexOf(u'\t');
        if (tab >= 0)
            line.truncate(tab);
        if (line.trimmed() == value)
            return true;
    }
    return false;
}

QString ValueListDefaultText(const TTblField& field)
{
    const QString wanted = field.DefaultValue.trimmed();
    if (!field.HasValueList || !field.HasDefault || wanted.isEmpty())
        return QString();
    const QStringList lines = field.ValueList.split(u'\n');
    for (const QString& line : lines) {
        const QString value = line.section(u'\t', 0, 0).trimmed();
        if (value == wanted)
            return value;
    }
    return QString();
}

bool IsInValueList(const TField* field)
{
    if (!field)
        return false;
    const auto* table = dynamic_cast<const TXTable*>(field->DataSet());
    const TTblField* described = table ? table->GetTblField(field) : nullptr;
    // Without a description there is no list to break, so a field of a plain data set passes.
    return !described || IsInValueList(*described, field->AsString());
}

QString BuildQuotedFieldList(const TServerStoredObject& server, const TTblInfoBase* info, bool withAutoInc)
{
    if (!info)
        return QString();
    QStringList names;
    for (const auto& fieldItem : info->Fields) {
        const TTblField* field = fieldItem.get();
        if (TblFieldKind(*field) != 0 || (!withAutoInc && field->SubType == 15))
            continue;
        names << server.GetColumnReference(field->FieldName, QString(), false, QString());
    }
    return names.join(u',');
}

QString BuildValuesCondition(const QString& names, const QVariant& values)
{
    try {
        QStringList list;
        const int count = SplitTrimmedText(&list, names, QStringLiteral(";"));
        // One name takes the variant whole, while several names need a list: a plain number there
        // converts to an empty list and fails the size check below. Surplus values are ignored.
        const QVariantList array = count > 1 ? values.toList() : QVariantList{values};
        if (array.size() < count)
            throw Exception(QStringLiteral("Значений меньше, чем полей"));
        QStringList items;
        for (int i = 0; i < count; ++i)
            items << list[i] + u'=' + FmtSQL(TMValue(array[i]));
        return items.join(QStringLiteral(" AND "));
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("Ошибка при формировании условия фильтрации:\n") + QString::fromUtf8(e.what()));
    }
}

bool IsFieldValueChanged(const TField& field)
{
    TDataSet* dataSet = field.DataSet();
    if (field.IsNull())
        return false;
    const QString text = field.AsString();
    // A new record has no earlier value to compare with, so any text that is not blank counts as a
    // change.
    if (dataSet && dataSet->State() == dsInsert)
        return !text.trimmed().isEmpty();
    const QVariant old = field.OldValue();
    if (old.isNull())
        return !text.trimmed().isEmpty();
    return old.toString().compare(text, Qt::CaseInsensitive) != 0;
}

bool TrimPrimaryKeyFromIndexes(TTblInfo& info)
{
    const TTblIndex* primary = info.Indexes.FindPrimary();
    if (!primary)
        return false;
    // The leading ";" makes the match start at a field boundary and spares an index made of the
    // key fields alone. With the primary key "ID", "NAME;ID" becomes "NAME", while "ID" stays as
    // it is.
    const QString tail = u';' + primary->KeyFields;
    bool changed = false;
    for (const auto& indexItem : info.Indexes) {
        TTblIndex* index = indexItem.get();
        if (index == primary)
            continue;
        const qsizetype at = index->KeyFields.indexOf(tail);
        // The match must reach the end of the text: in "NAME;ID2" the tail ";ID" is found at 4,
        // but 4 + 3 is not 8, so the index is kept.
        if (at >= 0 && at + tail.size() == index->KeyFields.size()) {
            index->KeyFields.truncate(at);
            changed = true;
        }
    }
    return changed;
}

// An index that ends with the auto-increment key is unique through that key alone, so the flag
// adds nothing. Call this before TrimPrimaryKeyFromIndexes: that one cuts the tail looked for here
// and leaves Unique set, so a unique "NAME;ID" would end up demanding unique NAME values.
bool DropUniqueOverAutoInc(TTblInfo& info)
{
    const TTblIndex* primary = info.Indexes.FindPrimary();
    if (!primary || primary->KeyFields.contains(u';'))
        return false;
    const TTblField* field = info.TTblInfoBase::FindField(primary->KeyFields.trimmed());
    if (!field || field->SubType != 15)
        return false;
    const QString tail = u';' + field->FieldName;
    bool changed = false;
    for (int i = info.Indexes.Count() - 1; i >= 0; --i) {
        TTblIndex* index = info.Indexes.GetItem(i);
        if (index == primary)
            continue;
        const qsizetype at = index->KeyFields.indexOf(tail);
        if (at >= 0 && at + tail.size() == index->KeyFields.size() && index->Unique) {
            index->Unique = false;
            changed = true;
        }
    }
    return changed;
}

namespace {

bool IsAutoIncField(const TTblField& field)
{
    return field.FieldType == 0 && field.SubType == 15;
}

// A GUID the server makes itself: its default is the date keyword.
bool IsServerGuidField(const TTblField& field)
{
    return field.FieldType == 4 && field.SubType == 136 && field.DefaultValue == QStringLiteral("\t<дата>\t");
}

}  // namespace

void BuildFieldAssignList(const TDataSet* source, const TDataSet* target, QStringList& list, bool copyAll)
{
    list.clear();
    if (!source || !target)
        return;
    const auto* sourceTable = dynamic_cast<const TXTable*>(source);
    QStringList names;
    if (sourceTable) {
        for (const auto& field : sourceTable->GetTblInfo()->Fields)
            names << field->FieldName;
    } else {
        for (int i = 0; i < source->FieldCount(); ++i)
            names << source->Fields(i)->FieldName();
    }
    const auto* targetTable = dynamic_cast<const TXTable*>(target);
    for (const QString& name : names) {
        // A closed table is matched through its description, and the line takes the spelling found
        // there for the target side.
        if (targetTable && !targetTable->Active()) {
            const TTblField* described = targetTable->GetTblInfo()->FindField(name);
            if (!described || TblFieldKind(*described) != 0)
                continue;
            if (!copyAll && (IsAutoIncField(*described) || IsServerGuidField(*described)))
                continue;
            list << described->FieldName + u'=' + name;
            continue;
        }
        const TField* field = target->FindField(name);
        if (!field || field->Calculated())
            continue;
        // A plain target has no description, so the source table's one serves to recognise
        // auto-increment and GUID fields. With two plain data sets nothing is known, and such
        // fields are copied even without copyAll.
        const TTblField* described = targetTable ? targetTable->GetTblField(field) : nullptr;
        if (!described && sourceTable)
            described = sourceTable->GetTblInfo()->FindField(name);
        if (targetTable && (!described || TblFieldKind(*described) != 0))
            continue;  // calculated or lookup
        if (!copyAll && described && (IsAutoIncField(*described) || IsServerGuidField(*described)))
            continue;
        list << name + u'=' + name;
    }
}

void RenameTablePrimaryKeys()
{
    TTblMan& catalogue = GlobalTblMan();
    catalogue.LoadCatalog();
    QStringList aliases;
    // The aliases are copied out first, so the loop below does not walk the catalogue's items
    // while it loads and saves descriptions.
    for (int i = 0; i < catalogue.GetItems().Count(); ++i)
        aliases << catalogue.GetItems().GetItem(i)->TblInfo->Alias;
    for (const QString& alias : aliases) {
        try {
            TTblInfo info;
            catalogue.LoadTblInfo(alias, info, 0);
            QString table = info.TableName;
            // The schema prefix is dropped for the comparison, so an index "Orders" on the table
            // "dbo.Orders" is recognised and becomes "PK_Orders". A second run finds no such name
            // and saves nothing.
            if (info.ServerType == 3 && table.contains(QLatin1String("dbo.")))
                table = table.mid(4);
            bool changed = false;
            for (const auto& index : info.Indexes)
                if (index->Primary && index->IndexName.compare(table, Qt::CaseInsensitive) == 0) {
                    index->IndexName = QStringLiteral("PK_") + index->IndexName;
                    changed = true;
                }
            if (changed)
                catalogue.SaveTblInfo(info, false);
        } catch (const Exception&) {
            // one description that cannot be read or saved stops no other
        }
    }
}

bool ApplyFieldDefault(const TTblField& described, TField& field)
{
    // The default is written also into a read-only field.
    const bool readOnly = field.ReadOnly;
    field.ReadOnly = false;
    // The guard puts the flag back on every way out, including the early returns and a failed
    // assignment.
    const auto restore = qScopeGuard([&field, readOnly] { field.ReadOnly = readOnly; });
    try {
        const QString text = described.DefaultValue;
        const int type = described.FieldType;
        // The keyword is handled whole here: a field of a type not listed below is left as it was,
        // and the answer is still true.
        if (text == QStringLiteral("\t<дата>\t")) {
            const QDateTime now = QDateTime::currentDateTime();
            if (type == 2)
                field.SetValue(field.DataType() == ftDateTime ? QVariant(now) : QVariant(now.date()));
            else if (type == 1)  // the time whatever the user's format
                field.SetValue(now.time().toString(QStringLiteral("hh:mm:ss")));
            else if (type == 4 && described.SubType == 136)
                field.SetValue(NewGuidText());
            return true;
        }
        // For a field that is not a character field this keyword falls through to the plain
        // conversion at the end.
        if (text == QStringLiteral("\t<пользователь>\t") && type == 1) {
            QString user, password;
            if (ILogonUsers* users = TService<ILogonUsers>::Find())
                users->CurrentUser(user, password);
            // A field that may be empty stays empty when nobody is logged on; only a not-null
            // field needs the substitute name.
            if (user.isEmpty() && described.NotNull) {
                QString stamp;
                GetUserAndTimeStamp(user, stamp);
            }
            field.SetValue(user);
            return true;
        }
        if (text == QStringLiteral("\t<уник>\t")) {
            const auto* table = dynamic_cast<const TXTable*>(field.DataSet());
            // The key is drawn for the table's name and database alias, so a plain data set gets
            // none; the field is left alone and this is not reported as a failure.
            if (!table || (type != 0 && type != 1))
                return true;
            const TTblInfoBase* info = table->GetTblInfo();
            const int key = GetNewKey(info->TableName, info->DbAlias, described.FieldName, false, 1);
            field.SetValue(type == 0 ? QVariant(key) : QVariant(QString::number(key)));
            return true;
        }
        // Only an empty default clears; blanks alone are no value for a number or a date.
        if (text.isEmpty() && !IsTextField(field.DataType())) {
            field.SetValue(QVariant());
        } else {
            // Numbers and dates are converted from the trimmed text, so " 7 " gives an integer
            // field 7, and a text that does not convert answers false with the field unchanged. A
            // text field takes the default with its blanks.
            QVariant value(text.trimmed());
            if (!IsTextField(field.DataType()) && !value.convert(MetaTypeOfField(field.DataType())))
                return false;
            field.SetValue(IsTextField(field.DataType()) ? QVariant(text) : value);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
