// Writing a parameter's value: the row valid today is changed, or the gap
// between the rows that ended before today and those that begin after it is
// filled. One transaction per write: a refused or failed write leaves the
// rows as they were.
#include "database/ConfigDB.h"

#include "common/MessageBox.h"
#include "common/NullDate.h"
#include "common/NumUtils.h"
#include "database/KQuery.h"
#include "database/Transaction.h"
#include "platform/Exception.h"

namespace {

// A null date becomes an invalid QDate, which WriteValue takes as a period open on that side.
QDate DateOf(const TField* field)
{
    return field->IsNull() ? QDate() : field->AsDateTime().date();
}

// A cut text, or a single blank for an empty one.
QString OperatorText(const QString& text, int width)
{
    const QString cut = text.left(width);
    return cut.isEmpty() ? QStringLiteral(" ") : cut;
}

// The wording of a value for the event log; it is not the text stored in the table. A type not
// listed gives an empty text.
QString ShownValue(const TDescript& d, const TMValue& value)
{
    switch (d.ValueType) {
    case cfgInteger: return QString::number(value.AsInteger());
    case cfgFloat: return FloatToStr(value.AsFloat());
    case cfgText: return value.AsString();
    case cfgDate: return NullDateToDisplayText(value.AsDate());
    case cfgLogical: return value.AsBool() ? QStringLiteral("да") : QStringLiteral("нет");
    default: return QString();
    }
}

}  // namespace

// All the setters below end here. True also covers the cases that need no statement: the row holds
// the text already, or a default is skipped. False means that the text is too long or that no row
// was affected; database errors leave as exceptions. The flag and the two dates are accepted but
// not used.
bool TConfigDB::WriteValue(TDescript& descript, const QString& text, int /*flag*/, TDateTime /*begin*/,
                           TDateTime /*end*/, const QString& operCode, const QString& operName, bool skipDefault)
{
    IConfigOperator& oper = TService<IConfigOperator>::Get();
    bool branchTried = false;
    TMValue branchValue;
    // The operator service may take the value for the branch. A result other than 0 means it did,
    // and X_VALUE is then left alone and no event is written. On 0 the write goes on below, and
    // the parsed value is kept for the end.
    if ((descript.BranchFlags & 2) != 0 && Generation >= 0) {
        ParseValueText(descript, branchValue, text);
        descript.ValueText = text;
        branchTried = true;
        if (oper.WriteBranchValue(descript, branchValue) != 0) {
            descript.Value = branchValue;
            descript.CacheStamp = Generation;
            return true;
        }
    }

    QString code = operCode;
    QString name = operName;
    // The name passed in counts only together with a code. Without a code, both come from the
    // current operator.
    if (code.isEmpty()) {
        code = oper.OperatorCode();
        name = oper.OperatorName();
    }
    code = OperatorText(code, 20);
    name = OperatorText(name, 25);
    const bool operDependent = IsOperatorDependent(descript);

    // Every return before Commit gives up what was done under this transaction.
    TLocXTransaction transaction(DatabaseName);
    const QDate today = QDate::currentDate();
    QDate begin, end;
    // 0: no row is valid today; 1: one is, with another text; 2: one is, with this text already;
    // -1: a second row has the same begin.
    int state = 0;
    int maxLength = 0;
    {
        TKQuery scan;
        scan.DatabaseName = DatabaseName;
        QStringList lines{QStringLiteral("select XVALUE,DAT_BEG,DAT_END from X_VALUE"),
                          QStringLiteral("WHERE XAR_OBOZ = :oboz")};
        if (operDependent)
            lines << OperCondition;
        scan.SetSQL(lines);
        scan.ParamByName(QStringLiteral("oboz"))->SetTyped(ftString, descript.Designation);
        BindOperator(scan);
        scan.Open();
        // The limit comes from the column as the server reports it, so it follows the real width
        // of XVALUE.
        maxLength = scan.Fields(0)->Size();
        for (scan.First(); !scan.Eof(); scan.Next()) {
            const QDate rowBegin = DateOf(scan.Fields(1));
            const QDate rowEnd = DateOf(scan.Fields(2));
            // Rows come in no set order, so the scan goes on after the valid row is found, looking
            // only for a second one with the same begin. Two open begins are equal as well, both
            // being invalid dates.
            if (state > 0) {
                // Another row of the current period.
                if (rowBegin == begin) {
                    state = -1;
                    break;
                }
                continue;
            }
            // Rows outside today narrow the gap. Suppose today is 10 May, one row ended on 30
            // April and another begins on 1 June: begin becomes 1 May and end 31 May. Of several
            // rows, the nearest on each side decides.
            if (rowBegin.isValid() && rowBegin > today) {
                if (!end.isValid() || end >= rowBegin)
                    end = rowBegin.addDays(-1);
            } else if (rowEnd.isValid() && rowEnd < today) {
                if (!begin.isValid() || begin <= rowEnd)
                    begin = rowEnd.addDays(1);
            } else {
                // The dates of the valid row replace whatever gap was worked out from the rows
                // before it.
                begin = rowBegin;
                end = rowEnd;
                state = scan.Fields(0)->AsString() == text ? 2 : 1;
            }
        }
    }

    // Picks rows by the dates the scan left in begin and end. An equality test never holds for
    // NULL in SQL, so an open side gets no line.
    auto periodLines = [&](QStringList& lines) {
        lines << QStringLiteral("WHERE XAR_OBOZ = :oboz");
        if (begin.isValid())
            lines << QStringLiteral("AND DAT_BEG=:dbeg");
        if (end.isValid())
            lines << QStringLiteral("AND DAT_END=:dend");
        if (operDependent)
            lines << OperCondition;
    };
    // Serves the deletion, the update and the insertion, which have different parameters, so the
    // optional ones are looked up and skipped when absent. The text must be set first, and begin
    // and end are read at the time of the call.
    auto bind = [&](TKQuery& q) {
        q.ParamByName(QStringLiteral("oboz"))->SetTyped(ftString, descript.Designation);
        if (TParam* p = q.Params().FindParam(QStringLiteral("dbeg")))
            p->SetTyped(ftDate, begin);
        if (TParam* p = q.Params().FindParam(QStringLiteral("dend")))
            p->SetTyped(ftDate, end);
        if (TParam* p = q.Params().FindParam(QStringLiteral("vals")))
            p->SetTyped(ftString, text);
        if (TParam* p = q.Params().FindParam(QStringLiteral("oper_code")))
            p->SetTyped(ftString, code);
        if (TParam* p = q.Params().FindParam(QStringLiteral("oper_name")))
            p->SetTyped(ftString, name);
        BindOperator(q);
    };

    // The rows sharing the period are removed together, and state 0 lets the insertion below fill
    // the same period with one row.
    if (state == -1) {
        TKQuery del;
        del.DatabaseName = DatabaseName;
        QStringList lines{QStringLiteral("DELETE FROM X_VALUE")};
        periodLines(lines);
        del.SetSQL(lines);
        bind(del);
        del.ExecSQL();
        state = 0;
    }

    // State 2 needs no check, as the text is in the table already.
    if ((state == 0 || state == 1) && text.size() > maxLength) {
        QString message = descript.Designation;
        message += descript.Name.trimmed().isEmpty() ? QStringLiteral(" (описание параметра отсутствует)")
                                                     : QStringLiteral(" (") + descript.Name + u')';
        message += QStringLiteral(":\nзначение параметра слишком велико для записи в базу.\nМаксимальное значение: ") +
                   QString::number(maxLength) + QStringLiteral(", фактическое: ") + QString::number(text.size());
        ShowMessageBox(message, QString(), MB_OK);
        return false;  // the transaction rolls back a deletion
    }

    // Stays true when neither branch below runs. The cached value is then still refreshed and the
    // event still written.
    bool result = true;
    if (state == 1) {
        TKQuery update;
        update.DatabaseName = DatabaseName;
        QStringList lines{QStringLiteral("UPDATE X_VALUE SET XVALUE=:vals")};
        if (operDependent)
            lines << QStringLiteral(", COD_OPER=:oper_code, FIO_OPER=:oper_name");
        periodLines(lines);
        update.SetSQL(lines);
        bind(update);
        update.ExecSQL();
        result = update.RowsAffected() > 0;
    } else if (state == 0 && !(skipDefault && text == descript.DefaultText)) {
        // Open sides are filled before bind reads the dates, so a row inserted here has both of
        // them set.
        if (!begin.isValid())
            begin = ConfigFirstDay();
        if (!end.isValid())
            end = ConfigLastDay();
        TKQuery insert;
        insert.DatabaseName = DatabaseName;
        insert.SetSQL(QStringList{QStringLiteral("INSERT INTO X_VALUE"),
                                  QStringLiteral("(XAR_OBOZ,COD_OPER,DAT_BEG,DAT_END,XVALUE,FIO_OPER)"),
                                  QStringLiteral("VALUES (:oboz,:oper_code,"),
                                  QStringLiteral(":dbeg,:dend,:vals,:oper_name)")});
        bind(insert);
        insert.ExecSQL();
        result = insert.RowsAffected() > 0;
    }
    if (!result)
        return false;
    // The declaration takes the new value only after the commit, so a failed commit leaves its
    // cached value as it was.
    transaction.Commit();

    if (branchTried) {
        descript.Value = branchValue;
        // The stamp ties the value to the present opening; Open raises Generation, which makes it
        // stale.
        descript.CacheStamp = Generation;
    } else {
        StoreValueText(descript, text, Generation);
        descript.ValueText = text;
    }
    // Written after the value is stored, because ShownValue reads it from the declaration.
    if (LogChanges)
        oper.WriteEvent(QStringLiteral("Изменения в конфигурации"),
                        QStringLiteral("Параметр: ") + descript.Name + QStringLiteral(" (") + descript.Designation +
                            u')' + QStringLiteral(", значение: ") + ShownValue(descript, descript.Value));
    return true;
}

// Like the other typed setters, passes no operator, which means the current one, and does not skip
// defaults: a value equal to the default gets its row too.
bool TConfigDB::SetDescriptString(TDescript& descript, const QString& value, int flag, TDateTime begin,
                                  TDateTime end)
{
    return WriteValue(descript, value, flag, begin, end, QString(), QString(), false);
}

bool TConfigDB::SetDescriptInteger(TDescript& descript, int value, int flag, TDateTime begin, TDateTime end)
{
    return WriteValue(descript, QString::number(value), flag, begin, end, QString(), QString(), false);
}

bool TConfigDB::SetDescriptFloat(TDescript& descript, double value, int flag, TDateTime begin, TDateTime end)
{
    return WriteValue(descript, FloatToStr(value), flag, begin, end, QString(), QString(), false);
}

// The date is stored in the form NullDateToYmd gives. WriteValue compares texts, so another
// spelling of the same date would count as a change.
bool TConfigDB::SetDescriptDate(TDescript& descript, TDateTime value, int flag, TDateTime begin, TDateTime end)
{
    return WriteValue(descript, NullDateToYmd(TNullDate(value)), flag, begin, end, QString(), QString(), false);
}

bool TConfigDB::SetDescriptBool(TDescript& descript, bool value, int flag, TDateTime begin, TDateTime end)
{
    // These two words are what X_VALUE holds for a logical value; the "да" and "нет" of ShownValue
    // go only to the log.
    return WriteValue(descript, value ? QStringLiteral("True") : QStringLiteral("False"), flag, begin, end,
                      QString(), QString(), false);
}

// The setters by designation use the result of the lookup at once, so they depend on mode 3
// yielding a declaration for the name.
bool TConfigDB::SetString(const QString& designation, const QString& value, int flag, TDateTime begin,
                          TDateTime end)
{
    return SetDescriptString(*FindDescript(designation, 3), value, flag, begin, end);
}

bool TConfigDB::SetInteger(const QString& designation, int value, int flag, TDateTime begin, TDateTime end)
{
    return SetDescriptInteger(*FindDescript(designation, 3), value, flag, begin, end);
}

bool TConfigDB::SetFloat(const QString& designation, double value, int flag, TDateTime begin, TDateTime end)
{
    return SetDescriptFloat(*FindDescript(designation, 3), value, flag, begin, end);
}

bool TConfigDB::SetDate(const QString& designation, TDateTime value, int flag, TDateTime begin, TDateTime end)
{
    return SetDescriptDate(*FindDescript(designation, 3), value, flag, begin, end);
}

bool TConfigDB::SetBool(const QString& designation, bool value, int flag, TDateTime begin, TDateTime end)
{
    return SetDescriptBool(*FindDescript(designation, 3), value, flag, begin, end);
}
