/*
 * Tests document numbers against the register and proposes the next one for a type. NextDocNumber
 * reads the type and hands over to NextDocNumberOfType, which takes the counter from the template
 * and its group, builds a number and counts up until IsDocNumberFree finds no clash;
 * CheckDocNumber goes through CheckDocNumberOfType to the same test once. The document's values
 * and the register columns are both reached through the places of the TMasOb, which must be bound
 * to a table. The TReeInfo is passed along by reference, so a change made to it in one step is
 * seen by the next.
 */
#include "documents/DocNumbers.h"

#include "common/FieldAccess.h"
#include "common/FmtSQL.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "database/KQuery.h"
#include "documents/DocNumbering.h"
#include "documents/NumberingCounters.h"
#include "documents/SqlNames.h"
#include "filters/CondText.h"
#include "screenforms/MasOb.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <QRegularExpression>

namespace {

const QString kTypePlace = QStringLiteral("DOC@TYP_D");
const QString kNumberPlace = QStringLiteral("DOC@NOM_D");
const QString kDatePlace = QStringLiteral("DOC@DATA_D");

void Warn(const QString& text)
{
    ShowMessageBox(text, QStringLiteral(" "), MB_ICONEXCLAMATION);
}

const TTblInfo& DocumentTable(TMasOb& masOb)
{
    const TTblInfo* info = masOb.GetTblInfo();
    if (!info)
        throw Exception(QStringLiteral("Набор мест документа не связан с таблицей"));
    return *info;
}

QString PlaceColumn(const TTblInfo& info, const TMesto* place)
{
    return RegisterColumn(info, place->FullName());
}

bool HasColumn(const TTblInfo& info, const QString& name)
{
    for (const auto& f : info.Fields)
        if (f->FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The place of a name: the changed place when it is that one.
TMesto* PlaceOf(TMasOb& masOb, const QString& name, TMesto* changed)
{
    if (changed && changed->FullName().compare(name, Qt::CaseInsensitive) == 0)
        return changed;
    return masOb.FindMesto(name);
}

// A type place that holds no code (or text that is none) gives 0.
int TypeCodeOf(const TMesto* place)
{
    return place ? place->AsText().trimmed().toInt() : 0;
}

TNullDate DateOfPlace(const TMesto* place)
{
    return place && !place->Value.IsEmptyOrNull() ? place->Value.AsDate() : TNullDate();
}

// False leaves first, end and text untouched, so callers must not read the bounds then.
bool PeriodOf(const QString& nTime, const TNullDate& date, TNullDate& first, TNullDate& end, QString* text = nullptr)
{
    const QChar letter = NumberingLetter(nTime);
    if (!HasNumberingPeriod(letter) || date.IsNull())
        return false;
    QString t;
    GetNumberingPeriod(letter, date, first, end, t);
    if (text)
        *text = t;
    return true;
}

}  // namespace

QString RegisterColumn(const TTblInfo& table, const QString& place)
{
    const TTblField* field = table.FindFieldByPlace(place);
    if (!field)
        throw Exception(QStringLiteral("Таблица:  %1\n").arg(table.Alias) +
                        QStringLiteral("Место %1 не связано с полем").arg(place));
    return field->FieldName;
}

// A row clashes when it has the same type, another id, the same period and branch where these
// apply, and the same number text, numeric value or number rebuilt from the template. Only the
// first row found is looked at. On true the message may still hold the period text, so the result
// decides, not the message.
bool IsDocNumberFree(TReeInfo& info, TMesto* numberPlace, TMesto* datePlace, TMesto* typePlace, TMasOb& masOb,
                     QString& message, const QString& number, qint64 numberValue)
{
    message.clear();
    const TTblInfo& table = DocumentTable(masOb);
    const TNullDate date = DateOfPlace(datePlace);
    TNullDate first, end;
    QString periodText;
    const bool period = datePlace && PeriodOf(info.N_TIME, date, first, end, &periodText);
    if (period)
        message = QStringLiteral(" за ") + periodText;

    const QString numberColumn = PlaceColumn(table, numberPlace);
    // Firebird compares texts without their trailing blanks already; the
    // bare column keeps its index usable.
    const QString trimmedColumn =
        table.ServerType == stInterbase ? numberColumn : QStringLiteral("RTRIM(%1)").arg(numberColumn);
    TKQuery query;
    query.DatabaseName = table.DbAlias;
    QStringList sql{QStringLiteral("Select ") + numberColumn, QStringLiteral("From ") + table.TableName,
                    QStringLiteral(" Where ") + PlaceColumn(table, typePlace) + QStringLiteral("=:tip")};
    TMesto* idPlace = masOb.FindMesto(QStringLiteral("DOC@ID"));
    // The document's own stored row must not count as a clash when it is checked again.
    if (idPlace)
        sql << QStringLiteral(" And ") + PlaceColumn(table, idPlace) + QStringLiteral("<>:id");
    if (period) {
        const QString dateColumn = PlaceColumn(table, datePlace);
        sql << QStringLiteral(" And ") + dateColumn + QStringLiteral(">=:first_day")
            << QStringLiteral(" And ") + dateColumn + QStringLiteral("<:end_day");
    }
    // The branch narrows the search only if the type record carries one and the register has the
    // column; naming a column that is not there would fail the query.
    const bool branch = info.CounterBranch != 0 && HasColumn(table, QStringLiteral("X_BRANCH_OFFICE"));
    if (branch)
        sql << QStringLiteral(" And X_BRANCH_OFFICE=:branch");
    sql << QStringLiteral(" And (") + trimmedColumn + QStringLiteral("=:num");
    TMesto* numPlace = masOb.FindMesto(QStringLiteral("DOC@NUM"));
    // The tests by value and by template join only when DOC@NUM holds something. With template
    // "АБ-001" a number typed as "15" then also meets a stored "АБ-015".
    const bool byValue = numPlace && !numPlace->Value.IsEmptyOrNull();
    QString applied;
    if (byValue) {
        applied = ApplyNumericPart(info, QString::number(numberValue));
        sql << QStringLiteral(" or ") + PlaceColumn(table, numPlace) + QStringLiteral("=:num_value")
            << QStringLiteral(" or ") + numberColumn + QStringLiteral("=:num_template");
    }
    sql << QStringLiteral(")");
    query.SetSQL(sql);
    // Parameters are set under the same conditions that put their names into the SQL; the two sets
    // of tests must change together.
    query.ParamByName(QStringLiteral("tip"))->SetTyped(ftInteger, info.TIP);
    if (idPlace)
        query.ParamByName(QStringLiteral("id"))->SetTyped(ftInteger, idPlace->AsInteger());
    if (period) {
        SetParamDate(query.ParamByName(QStringLiteral("first_day")), first);
        SetParamDate(query.ParamByName(QStringLiteral("end_day")), end);
    }
    if (branch)
        query.ParamByName(QStringLiteral("branch"))->SetTyped(ftInteger, info.CounterBranch);
    query.ParamByName(QStringLiteral("num"))->SetTyped(ftString, TrimTextRight(number));
    if (byValue) {
        query.ParamByName(QStringLiteral("num_value"))->SetTyped(ftLargeint, numberValue);
        query.ParamByName(QStringLiteral("num_template"))->SetTyped(ftString, applied);
    }
    query.Open();
    const QString found = query.IsEmpty() ? QString() : query.Fields(0)->AsString();
    // A matching row whose own number is blank does not occupy the number.
    const bool free = query.IsEmpty() || found.trimmed().isEmpty();
    // The wording tells the caller which case it is: "15 уже есть в реестре" for the same text, "
    // имеется документ с номером АБ-015" for a clash by value. CheckDocNumberOfType looks for " с
    // номером " in it.
    if (found.trimmed() == number.trimmed() && !found.trimmed().isEmpty())
        message = found.trimmed() + QStringLiteral(" уже есть в реестре") + message;
    else if (!free)
        message += QStringLiteral(" имеется документ с номером ") + found.trimmed();
    return free;
}

// Raises the counter to the highest next number among the other types with the same N_GRUP and
// does not lower it. With 8 passed in and another type's template at 011, the counter comes back
// as 12.
void GetGroupCounter(TReeInfo& info, const TNullDate& date, qint64& counter)
{
    const std::shared_ptr<TTblInfo> types = GlobalTblMan().GetTblInfo(QStringLiteral("SPR_DOK"));
    const TSqlNames names(*types);
    const QString pos = names.Column("N_POS"), time = names.Column("N_TIME"), group = names.Column("N_GRUP"),
                  tip = names.Column("TIP"), start = names.Column("N_START"), nDate = names.Column("N_DATE");
    TKQuery query;
    query.DatabaseName = info.DatabaseName;
    query.SetSQL(QStringList{QStringLiteral("SELECT ") + pos, QStringLiteral(", %1, %2, %3").arg(start, time, nDate),
                             QStringLiteral(", ") + tip, QStringLiteral(" FROM ") + info.TableName,
                             QStringLiteral(" WHERE ") + group + QStringLiteral(" = :n_grup"),
                             QStringLiteral(" AND ") + tip + QStringLiteral(" <> :tip")});
    query.ParamByName(QStringLiteral("n_grup"))->SetTyped(ftString, TrimTextRight(info.N_GRUP));
    query.ParamByName(QStringLiteral("tip"))->SetTyped(ftInteger, info.TIP);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        TReeInfo other;
        other.N_POS = query.FieldByName(pos)->AsInteger();
        other.N_START = TrimTextRight(query.FieldByName(start)->AsString());
        other.N_TIME = query.FieldByName(time)->AsString();
        other.N_DATE = FieldAsDate(query.FieldByName(nDate));
        other.TIP = query.FieldByName(tip)->AsInteger();
        // The period test and the split work on the record as this call leaves it, so it comes
        // before both.
        LoadNumberingCounter(other, date);
        const QChar letter = NumberingLetter(other.N_TIME);
        if (!date.IsNull() && HasNumberingPeriod(letter)) {
            // A periodic type with no counting date, or whose period does not hold the document's
            // date, has no say in this number.
            if (other.N_DATE.IsNull())
                continue;
            TNullDate first, end;
            QString text;
            GetNumberingPeriod(letter, other.N_DATE, first, end, text);
            if (date < first || date >= end)
                continue;
        }
        // Zero asks SplitDocNumber for the template's value plus 1; a template without digits
        // leaves 0, which the maximum below drops.
        qint64 next = 0;
        QString prefix, suffix, numeric;
        SplitDocNumber(other, prefix, suffix, numeric, next);
        counter = std::max(counter, next);
    }
}

// False comes with an empty number: there is no type, it cannot be read, or it yields no number.
bool NextDocNumber(QString& number, TMasOb& masOb, int options, TMesto* changed, const TValidInfo* validInfo)
{
    number.clear();
    TMesto* typePlace = PlaceOf(masOb, kTypePlace, changed);
    int docType = TypeCodeOf(typePlace);
    if (docType == 0) {
        if (!(options & 1))
            Warn(QStringLiteral("Не задан тип документа."));
        return false;
    }
    TReeInfo info;
    if (!ReadDocType(docType, options, info))
        return false;
    number = NextDocNumberOfType(masOb, info, options, changed, validInfo);
    return !number.isEmpty();
}

// An empty result means that no number is given. With validInfo the call follows a change of the
// date, OldValue being the date before it, and a new number is made only if the numbering period
// changes too.
QString NextDocNumberOfType(TMasOb& masOb, TReeInfo& info, int options, TMesto* changed, const TValidInfo* validInfo)
{
    const bool quiet = options & 1;
    TMesto* typePlace = PlaceOf(masOb, kTypePlace, changed);
    TMesto* datePlace = PlaceOf(masOb, kDatePlace, changed);
    if (info.TIP <= 0)
        return QString();
    if (info.N_GRUP.trimmed() == u"*") {
        if (!quiet)
            Warn(QStringLiteral("Для этого вида документов автоматической нумерации нет."));
        return QString();
    }
    const TNullDate date = DateOfPlace(datePlace);
    LoadNumberingCounter(info, date);
    qint64 counter = 0;
    const QChar letter = NumberingLetter(info.N_TIME);
    if (!HasNumberingPeriod(letter)) {
        // Without periods a changed date has no effect on the number.
        if (validInfo)
            return QString();
    } else {
        if (validInfo) {
            const TNullDate before =
                validInfo->OldValue.IsEmptyOrNull() ? TNullDate() : validInfo->OldValue.AsDate();
            if (before.IsNull())
                return QString();
            TNullDate f1, e1, f2, e2;
            QString text;
            GetNumberingPeriod(letter, before, f1, e1, text);
            // A cleared date has no period of its own, so the old date stands in to keep the call
            // valid, and the test below lets the case through.
            GetNumberingPeriod(letter, date.IsNull() ? before : date, f2, e2, text);
            if (!date.IsNull() && f1 == f2)
                return QString();
        }
        // N_DATE places the counter in its period. By month with N_DATE in May, a date in May
        // continues from the template's value, one in April is refused and one in June starts
        // again from 1.
        if (!info.N_DATE.IsNull()) {
            if (date.IsNull()) {
                if (!quiet)
                    Warn(QStringLiteral("Не задана дата документа."));
                return QString();
            }
            TNullDate first, end;
            QString text;
            GetNumberingPeriod(letter, info.N_DATE, first, end, text);
            if (date < first) {
                if (!quiet)
                    Warn(QStringLiteral("Дата документа за периодом нумерации."));
                return QString();
            }
            if (date >= end)
                counter = 1;
        }
    }
    QString prefix, suffix, numeric;
    // A counter of 1 set above passes through unchanged; 0 is replaced by the template's value
    // plus 1.
    int width = SplitDocNumber(info, prefix, suffix, numeric, counter);
    // A template without digits leaves the counter at 0, and numbering starts from 1.
    if (counter == 0)
        counter = 1;
    // The group can raise even a counter that was just restarted at 1.
    if (!info.N_GRUP.trimmed().isEmpty())
        GetGroupCounter(info, date, counter);

    TMesto* numberPlace = masOb.FindMesto(kNumberPlace);
    // The comparison is of text: a level of "0" skips the register test, and the first number
    // built is taken.
    const bool noCheck = !info.D_LEVEL.trimmed().isEmpty() && info.D_LEVEL < QStringLiteral("1");
    QString number;
    // Prefix and width go by reference and keep their change from round to round: once 1000 has
    // taken a character of the prefix, 1001 finds the wider field. Each taken number costs one
    // more query.
    for (;;) {
        number = BuildDocNumber(info, prefix, width, numeric, suffix, QString::number(counter));
        if (noCheck || !numberPlace)
            break;
        QString unused;
        if (IsDocNumberFree(info, numberPlace, datePlace, typePlace, masOb, unused, number, counter))
            break;
        ++counter;
    }
    return number;
}

// Type, number and date are required in that order, and the first one missing is reported. An
// Exception from the register lookup, such as a place bound to no column, is shown and refuses the
// number as well.
bool CheckDocNumberOfType(TMasOb& masOb, const QString& number, TReeInfo& info)
{
    TMesto* numberPlace = masOb.FindMesto(kNumberPlace);
    TMesto* typePlace = masOb.FindMesto(kTypePlace);
    TMesto* datePlace = masOb.FindMesto(kDatePlace);
    int docType = TypeCodeOf(typePlace);
    if (docType == 0) {
        Warn(QStringLiteral("Не задан тип документа."));
        return false;
    }
    if (!numberPlace || number.trimmed().isEmpty()) {
        Warn(QStringLiteral("Не задан номер документа."));
        return false;
    }
    const TNullDate date = DateOfPlace(datePlace);
    if (date.IsNull()) {
        Warn(QStringLiteral("Не задана дата документа."));
        return false;
    }
    // The caller's record is reused when it already describes this type and is read anew
    // otherwise.
    if (info.TIP != docType && !ReadDocType(docType, 0, info))
        return false;
    try {
        if (info.MaxNumberLength == 0)
            LoadNumberingCounter(info, date);
        QString prefix, suffix, numeric;
        qint64 counter = 0;
        // Only the numeric part of this split is used; its value feeds the test by value.
        SplitDocNumber(info, prefix, suffix, numeric, counter, number);
        // Level 0 accepts the number without asking the register.
        if (info.D_LEVEL == u"0")
            return true;
        bool ok = false;
        const qint64 value = numeric.trimmed().toLongLong(&ok);
        QString message;
        // A numeric part that does not convert, such as a blank one, is tested as 0.
        if (IsDocNumberFree(info, numberPlace, datePlace, typePlace, masOb, message, number, ok ? value : 0))
            return true;
        // A clash by value reads "В реестре имеется документ с номером 15!", with the message's
        // leading blank cut off. A clash by text starts with the type's name and goes on " с
        // номером 15 уже есть в реестре!".
        if (message.contains(QStringLiteral(" с номером ")))
            Warn(QStringLiteral("В реестре ") + message.mid(message.indexOf(QRegularExpression(QStringLiteral("\\S")))) +
                 QStringLiteral("!\n"));
        else
            Warn(TrimTextRight(info.NAME_D) + QStringLiteral(" с номером ") + message + QStringLiteral("!\n"));
        return false;
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        return false;
    }
}

// Reads the type record for callers that hold none; the remaining tests are left to
// CheckDocNumberOfType.
bool CheckDocNumber(TMasOb& masOb, const QString& number)
{
    TMesto* typePlace = masOb.FindMesto(kTypePlace);
    int docType = TypeCodeOf(typePlace);
    if (docType == 0) {
        Warn(QStringLiteral("Не задан тип документа."));
        return false;
    }
    TReeInfo info;
    if (!ReadDocType(docType, 0, info))
        return false;
    return CheckDocNumberOfType(masOb, number, info);
}
