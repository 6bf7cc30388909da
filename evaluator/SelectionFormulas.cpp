/*
 * Runs the formulas embedded in selection texts and puts their results into SQL text, query
 * parameters or key restrictions. Each formula goes through Evaluated, so all results come from
 * the evaluator the caller passes in. BuildSelectFromCondText either expands markers in a ready
 * condition or assembles one from separate items, checking each item against a fixed form before
 * it joins the statement. Input that breaks a rule raises an Exception, so no partly built
 * statement is returned.
 */
#include "evaluator/SelectionFormulas.h"

#include "common/FmtSQL.h"
#include "common/MValue.h"
#include "common/TextUtils.h"
#include "database/ServerStoredObject.h"
#include "database/SqlNames.h"
#include "evaluator/Evaluate.h"
#include "platform/db/DataSet.h"
#include "tables/RestrictInfo.h"
#include "tables/TblInfo.h"

#include <QRegularExpression>

namespace {

const QChar BrokenBar(0x00A6);

Number_Value Evaluated(TEvaluate& evaluator, const QString& formula)
{
    // Calculate must come first: GetResult reads what the evaluator holds after the run.
    evaluator.Calculate(formula);
    return evaluator.GetResult();
}

bool IsNumberText(const QString& text)
{
    // The anchors make the whole trimmed text match, so "-12.5" passes while "7 OR 1=1" and "1e5"
    // do not.
    static const QRegularExpression number(QStringLiteral("^[-+]?\\d+([.,]\\d+)?$"));
    return number.match(text.trimmed()).hasMatch();
}

// A value written in the "¦" form: one SQL literal (a number, a quoted
// text with its quotes doubled, NULL).
bool IsOneLiteral(const QString& text)
{
    // A quote inside the text has to be doubled: 'it''s' is one literal, but 'a' OR 'b' fails
    // because text follows the closing quote.
    static const QRegularExpression literal(QStringLiteral("^\\s*([-+]?\\d+([.]\\d+)?|'([^']|'')*'|NULL)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return literal.match(text).hasMatch();
}

// The two marks cannot overlap, so a marker has at least four characters and the callers' mid(2,
// size - 4) is valid; "<{}>" gives an empty formula.
bool IsMarker(const QString& text) { return text.startsWith(QLatin1String("<{")) && text.endsWith(QLatin1String("}>")); }

// Compared with items already trimmed and in upper case. Blanks inside must match exactly, so "IS
// NOT" with two blanks is refused.
const QStringList Operators = {QStringLiteral("="),    QStringLiteral("<>"),       QStringLiteral("!="),
                               QStringLiteral("<"),    QStringLiteral(">"),        QStringLiteral("<="),
                               QStringLiteral(">="),   QStringLiteral("LIKE"),     QStringLiteral("NOT LIKE"),
                               QStringLiteral("IS"),   QStringLiteral("IS NOT"),   QStringLiteral("STARTING WITH"),
                               QStringLiteral("CONTAINING")};

// Never returns, which lets callers use a looked-up field or a checked value right after the test.
[[noreturn]] void Refuse(const QString& what, const QString& item)
{
    throw Exception(QStringLiteral("Недопустимое %1 '%2' в тексте отбора").arg(what, item));
}

// Items are read by computed positions, so a group cut short raises an Exception here instead of
// reading past the list.
QString ItemAt(const QStringList& items, qsizetype i)
{
    if (i < 0 || i >= items.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
    return items.at(i);
}

}  // namespace

QString ExpandFormulaMarkers(const QString& text, TEvaluate& evaluator, bool sqlContext)
{
    QString result = text;
    qsizetype from = 0;
    for (;;) {
        const qsizetype literal = result.indexOf(QLatin1String("<{"), from);
        const qsizetype display = result.indexOf(QLatin1String("<["), from);
        if (literal < 0 && display < 0)
            break;
        // The marker that starts first is taken, whichever kind it is; a missing kind has position
        // -1.
        const bool isLiteral = display < 0 || (literal >= 0 && literal < display);
        const qsizetype start = isLiteral ? literal : display;
        const qsizetype end = result.indexOf(isLiteral ? QLatin1String("}>") : QLatin1String("]>"), start + 1);
        // An unclosed marker ends the expansion, and the rest of the text stays as written.
        if (end < 0)
            break;
        // In "a<{1}>b" start is 1 and end is 4: the formula is the one character at 3, and the
        // replacement below covers 4 + 2 - 1 = 5 characters.
        const QString formula = result.mid(start + 2, end - start - 2);
        const Number_Value value = Evaluated(evaluator, formula);
        QString replacement;
        if (isLiteral) {
            replacement = FmtSQL(value.GetValue(), true);
        } else {
            replacement = value.GetValue().GetText();
            // Display text carries no quotes of its own, so in SQL only a number or a plain
            // identifier may go in unquoted.
            if (sqlContext && !IsNumberText(replacement) && !(IsPlainSqlIdentifier(replacement)))
                throw Exception(QStringLiteral("Значение формулы '%1' не может войти в текст SQL: '%2'")
                                    .arg(formula, replacement));
        }
        result.replace(start, end + 2 - start, replacement);
        // The search goes on behind the inserted text, so marks that a result happens to contain
        // are not run as formulas.
        from = start + replacement.size();
    }
    return result;
}

QString BuildSelectFromCondText(const QString& text, const TTblInfo& info, TEvaluate& evaluator)
{
    QString condition;
    QString order;
    // A text starting with neither ";" nor the bar adds no condition and no order, so the SELECT
    // covers the whole table.
    if (text.startsWith(u';')) {
        condition = ExpandFormulaMarkers(text.mid(1), evaluator, true);
    } else if (text.startsWith(BrokenBar)) {
        const QStringList items = text.mid(1).split(BrokenBar);
        if (items.size() >= 2 && !items.at(1).isEmpty()) {
            qsizetype i = 0;
            // Order without a condition: "¦¦ORDER BY¦name" splits into an empty item, "ORDER BY"
            // and "name", and the field names start at index 2.
            bool ordering = items.at(0).isEmpty() && items.at(1) == QLatin1String("ORDER BY");
            if (ordering)
                i = 2;
            int group = 0;
            while (!ordering && i < items.size()) {
                // Looked for only where a connector is due and compared exactly, so a value with
                // the same wording does not end the condition.
                if (items.at(i) == QLatin1String("ORDER BY")) {
                    ordering = true;
                    ++i;
                    break;
                }
                const QString connector = ItemAt(items, i).trimmed().toUpper();
                const QString alias = ItemAt(items, i + 1);
                const QString op = ItemAt(items, i + 2).trimmed().toUpper();
                const QString value = ItemAt(items, i + 3);
                // The connector of the first group is neither checked nor written.
                // "¦¦code¦=¦5¦AND¦sum¦>¦0" makes two groups, joined by the AND at index 4.
                if (group > 0) {
                    if (connector != QLatin1String("AND") && connector != QLatin1String("OR"))
                        Refuse(QStringLiteral("слово связи"), connector);
                    condition += u' ' + connector + u' ';
                }
                const TTblField* field = info.FindField(alias);
                if (!field)
                    throw Exception(QStringLiteral("Таблица:  %1\nНет поля с псевдонимом '%2'").arg(info.Alias, alias));
                if (!Operators.contains(op))
                    Refuse(QStringLiteral("сравнение"), op);
                QString written;
                // A marker becomes the literal FmtSQL makes of its result, while a value written
                // out must already be a literal. Anything else stops the build.
                if (IsMarker(value))
                    written = FmtSQL(Evaluated(evaluator, value.mid(2, value.size() - 4)).GetValue(), true);
                else if (IsOneLiteral(value))
                    written = value.trimmed();
                else
                    Refuse(QStringLiteral("значение"), value);
                condition += SqlColumnName(field->FieldName) + u' ' + op + u' ' + written;
                ++group;
                i += 4;
            }
            if (ordering) {
                QStringList names;
                static const QRegularExpression item(QStringLiteral("^\\s*(\\S+)(\\s+(ASC|DESC))?\\s*$"),
                                                     QRegularExpression::CaseInsensitiveOption);
                for (; i < items.size(); ++i) {
                    // The name is capture 1 and the direction capture 3, so "name desc" gives the
                    // column followed by DESC. An empty item, as a trailing bar leaves, does not
                    // match and is refused.
                    const auto match = item.match(items.at(i));
                    const TTblField* field = match.hasMatch() ? info.TTblInfoBase::FindField(match.captured(1)) : nullptr;
                    if (!field)
                        Refuse(QStringLiteral("поле сортировки"), items.at(i));
                    names << SqlColumnName(field->FieldName) +
                                 (match.captured(3).isEmpty() ? QString() : u' ' + match.captured(3).toUpper());
                }
                // "ORDER BY" with no names after it adds no clause.
                if (!names.isEmpty())
                    order = QStringLiteral(" ORDER BY ") + names.join(QStringLiteral(", "));
            }
        }
    }
    // The description's table name is a name, never a piece of the statement.
    const QString table = info.TableName.trimmed();
    if (table.isEmpty())
        throw Exception(QStringLiteral("Таблица:  %1\nНе задано имя таблицы").arg(info.Alias));
    CheckSqlTableName(table);
    QString select = QStringLiteral("Select * From ") + SqlIdentifier(table);
    if (!condition.isEmpty())
        select += QStringLiteral(" Where ") + condition;
    return select + order;
}

void BindParamsFromText(const QString& text, TParams& params, TEvaluate& evaluator)
{
    const QStringList items = text.mid(1).split(BrokenBar);
    // With fewer than two items, or an empty first value, no parameter is touched.
    if (items.size() < 2 || items.at(1).isEmpty())
        return;
    for (qsizetype i = 0; i < items.size(); i += 2) {
        const QString name = ItemAt(items, i);
        // A name without a value raises here, after the earlier pairs have already been set.
        const QString value = ItemAt(items, i + 1);
        TParam* param = params.FindParam(name);
        if (!param)
            throw Exception(QStringLiteral("Неверное имя параметра '") + name + QStringLiteral("' в запросе"));
        TMValue typed;
        if (IsMarker(value)) {
            typed = Evaluated(evaluator, value.mid(2, value.size() - 4)).GetValue();
        } else {
            // The type has to be set before the text, since SetAsText reads the text by it: a date
            // parameter turns its text into a date.
            typed.SetEmpty(qint16(FieldTypeToValueType(param->DataType)));
            typed.SetAsText(value, true);
        }
        param->SetValue(typed.AsVariant());
    }
}

void ApplyRestrictionFormulas(const QStringList& pairs, TRestrictInfo& restriction, TEvaluate& evaluator)
{
    int count = 0;
    // Bounded by both the declared number of keys and MaxKeys, so the index k stays within both
    // limits.
    const int keys = std::min(restriction.NumKeyFields, int(TRestrictInfo::MaxKeys));
    for (int k = 0; k < keys; ++k) {
        // A formula name left without its partner at the end is ignored, and the first pair naming
        // the key wins.
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs.at(i) != restriction.KeyFields[size_t(k)])
                continue;
            const QString formula = pairs.at(i + 1);
            QString value;
            if (!formula.isEmpty()) {
                const TMValue result = Evaluated(evaluator, formula).GetValue();
                // A null or empty result, like an empty formula, stores an empty key value, but
                // the key still counts as given.
                if (!result.Null && !IsEmptyValue(result))
                    value = result.GetText();
            }
            restriction.KeyVals[size_t(k)] = value;
            // One past the last key matched, not the number of matches: pairs for keys 1 and 3
            // give 3, and key 2 keeps the value it had.
            count = k + 1;
            break;
        }
    }
    restriction.NumKeyVals = count;
}
