/*
 * Puts one value into a column across the rows of a table form, or replaces one given value by
 * another. FillTargetField turns the column the user sees into the data field that is really
 * written, and CanFillColumn adds the read-only checks, which FillColumn does not repeat.
 * FillColumn asks for the value, writes the current row through the data set, and then treats the
 * other rows either with one prepared UPDATE run per key or by editing them one after another. The
 * counts and the cancel state go back in the result; the UPDATE way ends with a requery, as it
 * changes rows behind the data set.
 */
#include "tables/ColumnFill.h"

#include "common/FieldAccess.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "common/WaitBox.h"
#include "common/WaitClick.h"
#include "configbase/TfInfoBase.h"
#include "database/KQuery.h"
#include "database/ServerError.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tables/DataSetTools.h"
#include "tables/XTable.h"

#include <QElapsedTimer>

namespace {

// Groups the field types that are asked for, compared and bound alike. None stands for a type that
// cannot be filled.
enum class TKind { None, Text, Integer, Logical, Number, Date };

TKind KindOf(const TField& field)
{
    switch (field.DataType()) {
    case ftString:
    case ftMemo:
        return TKind::Text;
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        return TKind::Integer;
    case ftBoolean:
        return TKind::Logical;
    case ftFloat:
    case ftBCD:
    case ftCurrency:
        return TKind::Number;
    case ftDate:
    case ftDateTime:
        return TKind::Date;
    default:
        return TKind::None;
    }
}

// An empty date is written as NULL in the statement's text instead of being bound as a parameter.
bool IsEmptyDate(TKind kind, const TMValue& value) { return kind == TKind::Date && value.AsDate().IsNull(); }

// The text used to compare values when replacing. Both sides must be brought to this form, dates
// in particular, where an empty date gives an empty text.
QString TextOf(const TMValue& value, TKind kind)
{
    if (kind == TKind::Date)
        return value.AsDate().IsNull() ? QString() : NullDateToYmd(value.AsDate());
    return value.AsString();
}

QString FieldText(const TField& field, TKind kind)
{
    // A null date gives the same empty text as an empty date to be found, so a replacement can
    // also fill in missing dates.
    if (kind == TKind::Date)
        return field.IsNull() ? QString() : TextOf(TMValue(field), kind);
    return field.AsString();
}

void BindValue(TParam* param, const TMValue& value, TKind kind)
{
    switch (kind) {
    case TKind::Integer:
        SetParamInteger(param, value.AsInteger());
        break;
    case TKind::Number:
        SetParamFloat(param, value.AsFloat());
        break;
    case TKind::Date:
        SetParamDate(param, value.AsDate());
        break;
    // Only text gets here in practice: FillColumn does not use the statement for logical fields.
    default:
        SetParamText(param, value.AsString());
        break;
    }
}

// Posts at once, so the table is out of edit mode before the caller moves to the next row.
void WriteByEdit(TXTable& table, TField* field, const TMValue& value)
{
    if (table.State() != dsEdit && table.State() != dsInsert)
        table.Edit();
    SetFieldValue(field, value, false);
    table.Post();
}

}  // namespace

// Returns the data field to write for a displayed column, or null when the column cannot be
// filled. A link column leads to its key and a decoded column to the field it decodes; the field
// found must then pass the checks at the end by itself.
TField* FillTargetField(TXTable& table, TField* field)
{
    if (!field)
        return nullptr;
    const TTblField* described = table.GetTblField(field);
    TField* target = field;
    // A link column whose key is written only through its reference book
    // (link type 1) may fill that key even when the key's input format
    // forbids writing it from outside.
    bool formatChecked = false;
    if (described) {
        switch (described->ColumnKind) {
        case 1:
            return nullptr;
        case 2: {
            // A link may have several keys separated by semicolons; the first one is written, so
            // "A;B" gives A. If no such field exists the target is null and the check after the
            // switch refuses it.
            target = table.FindField(QString(described->LookupOwnKeys).section(u';', 0, 0).trimmed());
            const TTblField* link = target ? table.GetTblField(target) : nullptr;
            if (link && link->InputFormatFlag && described->LookupLink != 1)
                return nullptr;
            formatChecked = true;
            break;
        }
        case 3:
            if (described->InputFormatFlag)
                return nullptr;
            target = table.FindField(QString(described->DecodedField).trimmed());
            break;
        default:
            break;
        }
    }
    // Only a stored, writable field can take the value, so calculated, read-only and non-data
    // fields are refused, as is a target that was not found.
    if (!target || target->Calculated() || target->ReadOnly || target->FieldKind() != fkData)
        return nullptr;
    const TTblField* own = table.GetTblField(target);
    // The target must itself be an ordinary described field. One link or decoded column is
    // followed, not a chain of them, and a field without a description is refused.
    if (!own || own->ColumnKind != 0 || (own->InputFormatFlag && !formatChecked))
        return nullptr;
    // A field filled from a group of reference values by a checking link.
    if (own->LookupGroup != 0 && own->LookupLink != 0 && own->LookupLink != 4)
        return nullptr;
    return target;
}

bool CanFillColumn(TXTable& table, TField* field)
{
    if (table.ReadOnly)
        return false;
    TField* target = FillTargetField(table, field);
    if (!target)
        return false;
    // Needs no null test, because FillTargetField returns only fields that have a description.
    const TTblField* own = table.GetTblField(target);
    if (!own->FormColumn || !own->FormColumn->ReadOnly)
        return true;
    // A key that is read-only in the form can still be filled when the user works through a link
    // column of type 1, which sets the key from its reference book.
    const TTblField* shown = table.GetTblField(field);
    return shown && shown->ColumnKind == 2 && shown->LookupLink == 1;
}

// Until the user confirms the dialog the result goes back with Asked unset, and no row has been
// touched. In replace mode only rows holding the value to be found are changed.
TColumnFillResult FillColumn(TXTable& table, TField* shown, bool replace)
{
    TColumnFillResult result;
    if (table.IsEmpty())
        return result;
    TColumnFillAsk ask;
    ask.Replace = replace;
    ask.Prompt = QStringLiteral("Новое значение");
    ask.Notice = QStringLiteral("Во всех строках табличной формы значение\nв текущей колонке будет заменено на новое");
    if (replace) {
        ask.Prompt = QStringLiteral("и заменить на");
        ask.Notice = QStringLiteral("Во всех строках табличной формы значение\nв текущей колонке будет заменено на новое,\n"
                                    "если оно совпадает с указанным");
    }
    TField* field = FillTargetField(table, shown);
    const TTblField* described = field ? table.GetTblField(field) : nullptr;
    const TKind kind = field ? KindOf(*field) : TKind::None;
    if (kind == TKind::None) {
        // The message carries the caption of the column the user sees, as there may be no target
        // field to name.
        const TTblField* caption = shown ? table.GetTblField(shown) : nullptr;
        ShowMessageBox(QStringLiteral("В этой колонке замена не производится"),
                       caption ? caption->Caption : QString(), MB_ICONINFORMATION);
        return result;
    }
    ask.Field = described;
    ask.Caption = described ? described->Caption : field->FieldName();
    switch (kind) {
    case TKind::Text:
        // The dialog starts from the current record's value; for the other kinds a null field is
        // offered as zero, false or an empty date.
        ask.Value = TMValue(field->AsString());
        // When filling, a text field longer than 10 characters or a memo is asked for without a
        // prompt. The year-and-month case below puts the prompt back before adding its format to
        // it.
        if (!replace && (field->Size() > 10 || (described && described->IsMemo())))
            ask.Prompt.clear();
        // A year-and-month field: the dialog asks in that format.
        if (described && QString(described->InputFormat).contains(QStringLiteral("ггггмм")))
            ask.Prompt = (ask.Prompt.isEmpty() ? QStringLiteral("Новое значение") : ask.Prompt) +
                         QStringLiteral(" (ггггмм)");
        break;
    case TKind::Integer:
        ask.Value = TMValue(field->IsNull() ? 0 : field->AsInteger());
        break;
    case TKind::Logical:
        ask.Value = TMValue(!field->IsNull() && field->AsBoolean());
        break;
    case TKind::Number:
        ask.Value = TMValue(field->IsNull() ? 0.0 : field->AsFloat());
        break;
    case TKind::Date:
        ask.Value = field->IsNull() ? TMValue(TNullDate(TDateTime(0.0), true)) : TMValue(*field);
        ask.Value.Type = vtDate;
        // Leaving the date empty is suggested only where neither the field nor its description
        // requires a value.
        if (!field->Required && !(described && described->NotNull))
            ask.Prompt = QStringLiteral("Дата или пусто");
        break;
    default:
        break;
    }
    // The value to be found starts as the current row's, so the dialog proposes replacing what the
    // cursor stands on.
    if (replace)
        ask.Find = ask.Value;
    IColumnFillRequest* request = TService<IColumnFillRequest>::Find();
    if (!request)
        throw EServiceMissing(IColumnFillRequest::ServiceName());
    if (!request->Call(ask))
        return result;
    result.Asked = true;
    // Read only after the call, because the dialog returns its answers in ask.
    const TMValue value = ask.Value;
    const QString findText = TextOf(ask.Find, kind);

    TWaitClick& stop = WaitClick();
    TWaitBox wait(QStringLiteral("Замена значения..."), QStringLiteral("Проверка"), stop.GetCancelHandler(1));
    bool currentChanged = false;
    // The current row is written first and outside the try block below: an exception raised here
    // leaves the method before any other row is changed. The flag keeps both loops from treating
    // this row a second time.
    if (!replace || FieldText(*field, kind) == findText) {
        if (table.State() != dsEdit && table.State() != dsInsert)
            table.Edit();
        SetFieldValue(field, value, false);
        currentChanged = true;
    }
    // Also posts an edit the user had left open on a row that did not match, since the walk needs
    // the table in browse state.
    if (table.State() == dsEdit || table.State() == dsInsert)
        table.Post();
    if (table.State() != dsBrowse)
        return result;

    // Rows changed past the data set; any at all make its loaded rows out of date.
    int changedBySql = 0;
    try {
        TSaveArea saved(&table, saGoBack);
        const TTblField* first = UniqueFirstField(*table.GetTblInfo());
        TDatabase* database = table.GetDatabase();
        // The statement needs an SQL database, a description that is not kept in its original
        // form, a kind other than logical, and a unique field to address one row by. If any of
        // these is missing, or the key is not in the data set, the rows are edited one by one.
        const bool bySql = !table.KeepsOriginalTblInfo() && database && database->IsSQLBased() &&
                           kind != TKind::Logical && first != nullptr;
        TKQuery statement;
        TField* keyField = first ? table.FindField(first->FieldName) : nullptr;
        if (bySql && keyField) {
            statement.DatabaseName = table.GetDatabaseName();
            // For field F and key K this gives "UPDATE T SET F=:val WHERE K=:key", or "SET F=NULL"
            // for an empty date, where there is no val parameter to bind. The value is bound once;
            // only the key changes from row to row.
            statement.SetSQL(QStringLiteral("UPDATE ") + table.GetPhysicalName() + QStringLiteral(" SET ") +
                             field->FieldName() +
                             (IsEmptyDate(kind, value) ? QStringLiteral("=NULL") : QStringLiteral("=:val")) +
                             QStringLiteral(" WHERE ") + first->FieldName + QStringLiteral("=:key"));
            statement.Prepare();
            if (!IsEmptyDate(kind, value))
                BindValue(statement.ParamByName(QStringLiteral("val")), value, kind);
        }
        const bool useStatement = bySql && keyField;
        // The count shown at the first change and then a few times a second.
        QElapsedTimer shown;
        // Differs from any real count, so the first call shows its number without waiting. After
        // that a call is ignored if the count is unchanged or less than 200 ms have passed.
        int lastShown = -1;
        const auto showProgress = [&] {
            if (result.Changed == lastShown || (lastShown >= 0 && shown.isValid() && shown.elapsed() < 200))
                return;
            lastShown = result.Changed;
            shown.start();
            wait.SetStatus(QStringLiteral("Обработано ") + QString::number(result.Changed));
        };
        // Taken before either loop starts, as the editing loop moves the cursor and has to
        // recognise this row by its number.
        const int currentRow = table.ViewCurrentRow();
        const int rows = table.ViewRowCount();
        if (currentChanged)
            ++result.Changed;
        if (useStatement) {
            // Rows read by position: the cursor stays where it is.
            TParam* key = statement.ParamByName(QStringLiteral("key"));
            const TFieldType keyType = keyField->DataType();
            // The stop flag is tested before each row; rows already written keep their new value.
            for (int row = 0; row < rows && !stop.Stopped; ++row) {
                if (row == currentRow && currentChanged)
                    continue;
                if (replace) {
                    // The cell is brought to the same text form as the value to be found. A null
                    // cell gives an empty text.
                    const QVariant cell = table.ViewCell(row, field);
                    const QString text = kind == TKind::Date
                                             ? (cell.isNull() ? QString() : TextOf(TMValue(cell), kind))
                                             : cell.toString();
                    if (text != findText) {
                        ++result.Skipped;
                        continue;
                    }
                }
                key->SetTyped(keyType, table.ViewCell(row, keyField));
                statement.ExecSQL();
                // A row the statement did not reach, for instance because its key no longer
                // exists, counts neither as changed nor as skipped.
                if (statement.RowsAffected() > 0) {
                    ++changedBySql;
                    ++result.Changed;
                }
                showProgress();
            }
        } else {
            // Here the cursor really walks through the table, so the controls are detached to keep
            // the grid from following each step.
            TLocal_DisableControls held(&table);
            table.First();
            while (!table.Eof() && !stop.Stopped) {
                const bool isCurrent = table.ViewCurrentRow() == currentRow;
                if (!(isCurrent && currentChanged)) {
                    if (replace && FieldText(*field, kind) != findText) {
                        ++result.Skipped;
                    } else {
                        WriteByEdit(table, field, value);
                        ++result.Changed;
                    }
                }
                showProgress();
                table.Next();
            }
        }
        result.Cancelled = stop.Stopped;
        // Only the statement leaves the data set behind the database. The saved position is
        // restored before the requery, and rows changed by editing need no refresh.
        if (changedBySql > 0) {
            wait.SetStatus(QStringLiteral("Обновление данных"));
            saved.Restore();
            table.Requery();
        }
    } catch (const EDatabaseError& e) {
        // The wait box is taken down before the error is shown. The result returned afterwards
        // holds the counts reached up to the failure.
        wait.PopAll();
        // Built only to be shown: it puts the column and table names in front of the engine's own
        // text and is not thrown.
        const EServerError shown(EngineFailureText(QStringLiteral("Ошибка при заполнении колонки ") +
                                                       field->FieldName() + QStringLiteral(" таблицы ") +
                                                       table.GetTblInfo()->Alias,
                                                   e),
                                 QString(), -1, &e);
        ShowExceptionMessage(&shown);
        return result;
    } catch (const std::exception& e) {
        wait.PopAll();
        ShowExceptionMessage(&e);
        return result;
    }
    // Only an interrupted run reports its counts here; after a complete one the caller learns them
    // from the result.
    if (result.Cancelled) {
        wait.PopAll();
        ShowMessageBox(QStringLiteral("Произведена замена значения в ") + QString::number(result.Changed) +
                           FormatCountWithNoun(QStringLiteral(" строке; строках"), result.Changed) +
                           QStringLiteral(" таблицы.\nПропущен") +
                           FormatCountWithNoun(QStringLiteral("а @ строка;о @ строки;о @ строк"), result.Skipped) +
                           QStringLiteral(" с запретом на корректировку.") +
                           QStringLiteral("\nОперация прервана оператором"),
                       QStringLiteral("Результаты замены"), MB_ICONEXCLAMATION);
    }
    return result;
}
