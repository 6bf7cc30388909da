/*
 * Computes a gathering function's value over the records of a table. SBOR_OB does the work, either
 * by one SQL statement or by walking the records with an evaluator; SBOR_GOD runs it on two tables
 * and adds the results, and SBOR_SPR switches it to first-value mode. Table, filter and options
 * travel in the identifier's Info, so the wrappers steer SBOR_OB by changing that shared state
 * before the call. SQL pieces pass through SubstituteGatheringSql before they are joined into a
 * statement. The registry is one global list, to be created before it is searched or filled.
 */
#include "evaluator/Gathering.h"
#include "database/SqlNames.h"

#include "common/FieldAccess.h"
#include "common/FmtSQL.h"
#include "common/MValue.h"
#include "common/MiscUtils.h"
#include "common/TextUtils.h"
#include "configbase/TblInfoBase.h"
#include "database/KQuery.h"
#include "evaluator/EvDBFilter.h"
#include "evaluator/EvError.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "evaluator/TabTran.h"
#include "filters/ServFilters.h"
#include "platform/Exception.h"
#include "tables/XTable.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Changed only by CreateGatheringFunctions and DestroyGatheringFunctions.
TFSList* g_gathering = nullptr;

const QString kFormulaError = QStringLiteral("Ошибка в формуле функции сбора: ");
// The text as the system has always shown it, a Latin "c" included.
const QString kSubstitutionError = QStringLiteral("Ошибка в SQL-подcтановке функции сбора: ");

bool IsSqlNameStart(QChar c)
{
    // The Latin ranges are spelled out because QChar::isLetter would accept Cyrillic and other
    // letters too.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool IsSqlNameChar(QChar c)
{
    return IsSqlNameStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

// A display text that may stand in SQL as it is: a number, or a name of
// letters, digits, "_" and ".".
bool IsPlainSqlText(const QString& text)
{
    // An empty text is refused at once, since the last loop would find nothing wrong in it.
    if (text.isEmpty())
        return false;
    // "-12.5" passes as a number. A lone "-" has no digit and "5-3" has its minus in the wrong
    // place; both go on to the name test, which refuses them.
    bool digits = false;
    bool number = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit())
            digits = true;
        else if (!(c == u'.' || (c == u'-' && i == 0)))
            number = false;
    }
    if (number && digits)
        return true;
    for (const QChar c : text)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.'))
            return false;
    return true;
}


// Whole "@n" outside quoted literals, replaced by the n-th of the literals.
QString ReplaceArguments(const QString& text, const QStringList& literals)
{
    QString out;
    out.reserve(text.size());
    // A doubled quote inside a literal flips the state twice and so leaves it unchanged: in 'it''s
    // @1' the @1 stays text.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (!quoted && c == u'@' && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            // All digits are taken before the lookup, so @12 is argument 12 and not argument 1
            // followed by a 2.
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end).isDigit())
                ++end;
            bool ok = false;
            const int n = text.mid(i + 1, end - i - 1).toInt(&ok);
            if (ok && n >= 1 && n <= literals.size()) {
                // The literal goes straight to the output and is not scanned again, so an "@2"
                // inside an argument's text stays as it is.
                out += literals.at(n - 1);
                i = end;
                continue;
            }
            // A number without an argument is copied as written: with two literals, @0 and @9 both
            // remain in the text.
            out += text.mid(i, end - i);
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Pieces past the end count as empty, so callers can run to a fixed limit without checking the
// size.
QString Piece(const QStringList& pieces, int index)
{
    return index < pieces.size() ? pieces.at(index) : QString();
}

// The parentheses keep a piece whole under the joint: A=1 OR B=2 and C=3 give (A=1 OR B=2) AND
// (C=3). Empty pieces add neither parentheses nor joint.
void AppendCondition(QString& condition, const QString& piece, const QString& joint)
{
    if (IsEmptyValue(piece))
        return;
    if (!condition.isEmpty())
        condition += joint;
    condition += u'(' + piece + u')';
}

// An evaluator error while walking, in the gathering's own words.
template <class F>
void AsGatheringError(F&& step)
{
    // A plain Exception from the step passes through untouched, so messages that already begin
    // with kFormulaError are not headed twice.
    try {
        step();
    } catch (const EEvExcept& e) {
        throw Exception(kFormulaError + e.Message());
    } catch (const TEvError& e) {
        throw Exception(kFormulaError + e.GetMessage());
    }
}

// Tests the current record against the leading key fields; names must be at least as long as keys
// and may be longer.
bool KeyMatches(const TDataSet* dataSet, const QStringList& names, const std::vector<TMValue>& keys)
{
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QString& name = names.at(qsizetype(i));
        // A text key in the last place matches by its beginning: "AB" accepts a field holding
        // "ABC". Earlier keys must be equal in full.
        if (i + 1 == keys.size() && keys[i].GetType() == vtText) {
            if (!FieldByNameAsText(dataSet, name).startsWith(keys[i].AsString()))
                return false;
        } else if (!VarEquals(FieldByNameAsVariant(dataSet, name), keys[i].AsVariant())) {
            return false;
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- registry

int TFSList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Name == name)
            return i;
    return -1;
}

TFSList* GatheringFunctions()
{
    return g_gathering;
}

void CreateGatheringFunctions()
{
    // A repeated call keeps the list and its entries.
    if (!g_gathering)
        g_gathering = new TFSList;
}

void DestroyGatheringFunctions()
{
    delete g_gathering;
    // Back to null, so that the list can be created again and a second call deletes nothing.
    g_gathering = nullptr;
}

void RegisterGatheringFunctions()
{
    CreateGatheringFunctions();
    const struct {
        const char* Name;
        const char* Description;
        TGatheringFunction Function;
    } builtins[] = {
        {"SBOR_OB", "Суммирование по таблице", SBOR_OB},
        {"SBOR_GOD", "Суммирование по журналу и архиву хоз.операций", SBOR_GOD},
        {"SBOR_SPR", "Поиск значения в таблице", SBOR_SPR},
    };
    for (const auto& b : builtins) {
        auto* item = new TFSItem;
        // The descriptions are Cyrillic, so the bytes have to be read as UTF-8.
        item->Name = QString::fromUtf8(b.Name);
        item->Description = QString::fromUtf8(b.Description);
        item->Function = b.Function;
        g_gathering->Add(item);
    }
}

int CompareGatheringNames(const QString& left, const QString& right)
{
    // Equality comes first: two equal SBOR_OB names would otherwise each sort before the other.
    if (left == right)
        return 0;
    if (left == u"SBOR_OB")
        return -1;
    if (right == u"SBOR_OB")
        return 1;
    return left.toUtf8() < right.toUtf8() ? -1 : 1;
}

QString CheckedSqlTableName(const QString& name)
{
    // Plain identifiers, an owner before a point allowed.
    bool ok = !name.isEmpty();
    // A leading, trailing or doubled point yields an empty part and fails the check, which also
    // keeps at(0) from reading an empty string. "OWNER.T1" passes as two identifiers.
    for (const QString& part : name.split(u'.'))
        ok = ok && !part.isEmpty() && IsSqlNameStart(part.at(0)) &&
             std::all_of(part.begin(), part.end(), IsSqlNameChar);
    if (!ok)
        throw Exception(QStringLiteral("Недопустимое имя таблицы в функции сбора: '%1'").arg(name));
    return name;
}

// ---------------------------------------------------------------- SQL text

QString SubstituteGatheringSql(const QString& text, TEvaluate& evaluator, const TEvCallArgs& args)
{
    try {
        // Two passes: the bracketed formulas are computed first, from left to right, then the
        // remaining @n are replaced. In "<{@1*2}>" the evaluator reads @1 itself, so the caller
        // must have given it the arguments under those names.
        QString result = text;
        qsizetype position = 0;
        for (;;) {
            const qsizetype value = result.indexOf(QStringLiteral("<{"), position);
            const qsizetype display = result.indexOf(QStringLiteral("<["), position);
            if (value < 0 && display < 0)
                break;
            // The mark that opens earlier is taken first; a mark not found is -1 and must not win
            // the comparison.
            const bool literal = display < 0 || (value >= 0 && value < display);
            const qsizetype open = literal ? value : display;
            const qsizetype close = result.indexOf(literal ? QStringLiteral("}>") : QStringLiteral("]>"), open + 1);
            // An opening mark without its closing one ends the pass, and the rest of the text
            // stays as written.
            if (close < 0)
                break;
            // For "<{a+b}>" open is 0 and close is 5, so three characters from position 2 are
            // computed and all seven are replaced.
            evaluator.Calculate(result.mid(open + 2, close - open - 2));
            const TMValue got = evaluator.GetResult().GetValue();
            QString inserted;
            if (literal) {
                inserted = FmtSQL(got, true);
            } else {
                // A display text goes into the statement unquoted: only what
                // cannot change the statement's shape is let through.
                inserted = got.GetText();
                if (!IsPlainSqlText(inserted))
                    throw Exception(QStringLiteral("значение '%1' нельзя вставить в SQL-текст").arg(inserted));
            }
            result.replace(open, close + 2 - open, inserted);
            // The search goes on behind the inserted text, so marks that come out of a value are
            // not computed as formulas.
            position = open + inserted.size();
        }
        // Every argument is computed, also those the text does not name, so
        // that a call with more arguments than @1..@6 fails here as always.
        QStringList literals;
        for (int i = 1; i <= args.Count(); ++i) {
            evaluator.Calculate(QStringLiteral("@%1").arg(i));
            literals << FmtSQL(evaluator.GetResult().GetValue(), true);
        }
        return ReplaceArguments(result, literals);
    } catch (const TEvError& e) {
        throw Exception(kSubstitutionError + e.GetMessage());
    } catch (const Exception& e) {
        // The refusal of a display text thrown above is caught here too and gets the same heading.
        throw Exception(kSubstitutionError + e.Message());
    }
}

// ---------------------------------------------------------------- SBOR_OB

Calc_Value* SBOR_OB(Calc_Value* result, const TAppContextRec*, TEvIdTabTran* id, TEvCallArgs* args, int depth)
{
    TEvInfoIdTabTrn& info = *id->Info;
    TXTable* table = info.GatherTable;
    // Option 2 has the database compute the value in one statement; without it the records are
    // walked. Option 3 takes the first value in place of the sum. Both apply together.
    const bool sqlMode = GetOptionChar(info.Options, 2) == u"1";
    const bool firstValue = GetOptionChar(info.Options, 3) == u"1";

    const quint8 declared = args->Id ? args->Id->GetType() : id->GetType();
    TMValue holder;
    // A walk that meets no record returns this holder unchanged, hence the declared type. The cast
    // needs the ev and vt codes to agree up to evLogical; a higher code becomes vtUnknown.
    holder.Clear(declared <= evLogical ? qint16(declared) : vtUnknown);

    TEvaluate E(depth);
    E.SetFlags(TEvaluate::efKeepProgram);
    E.UseTabTran(true);
    std::unique_ptr<TEvIdsBF> arguments;
    QString sqlCondition;
    QString filterCondition;
    // Argument @n is element n - 1 of the call's arguments, and condition pieces are counted
    // likewise. SQL pieces are joined by AND, filter pieces by the formula operator &.
    for (int i = 1; i <= 6; ++i) {
        if (i <= args->Count()) {
            if (!arguments)
                arguments = std::make_unique<TEvIdsBF>(QString(), QStringLiteral("ARGUMS"));
            const QString name = QStringLiteral("@%1").arg(i);
            arguments->AddId(new TEvIdConst(name, name, args->GetArg(i - 1), QString()));
        }
        AppendCondition(sqlCondition, Piece(info.SborSql, i - 1), QStringLiteral(" AND "));
        AppendCondition(filterCondition, Piece(info.SborJfpk, i - 1), QStringLiteral(" & "));
    }
    if (arguments)
        E.AddIds(arguments.release(), true, true);

    if (sqlMode) {
        // A table name cannot be a bound parameter, so it enters the statement only after
        // CheckedSqlTableName has accepted it.
        const QString tableName = SqlIdentifier(CheckedSqlTableName(table->GetPhysicalName()));
        const QString select = SubstituteGatheringSql(id->GetFormula(), E, *args);
        const QString where = SubstituteGatheringSql(sqlCondition, E, *args);
        TKQuery query;
        query.DatabaseName = table->GetDatabaseName();
        // In outline, the formula SUMMA, the piece KOD=@1 and the argument 5 give: Select
        // SUM(SUMMA) as S From T Where (KOD=5). The alias S is the name by which the value is read
        // back.
        query.SetSQL(QStringLiteral("Select ") + (firstValue ? select : QStringLiteral("SUM(") + select + u')') +
                     QStringLiteral(" as S From ") + tableName +
                     (where.isEmpty() ? QString() : QStringLiteral(" Where ") + where));
        query.Open();
        holder = MakeValueOfField(*query.FieldByName(QStringLiteral("S")));
    } else {
        // D is the set to be walked: the table itself, or a query in its place when there is an
        // SQL condition. The query is declared out here so that it outlives the walk.
        TDataSet* D = table;
        std::unique_ptr<TKQuery> query;
        if (sqlCondition.isEmpty()) {
            // The filter may hold a condition that admits nothing, as SBOR_GOD's second table does
            // with 1=2, so it is opened before the requery.
            info.GatherFilter->Condition = QStringLiteral("1=1");
            table->Requery();
        } else {
            const QString tableName = SqlIdentifier(CheckedSqlTableName(table->GetPhysicalName()));
            query = std::make_unique<TKQuery>();
            query->DatabaseName = table->GetDatabaseName();
            query->SetSQL(QStringLiteral("Select * From ") + tableName + QStringLiteral(" Where ") +
                          SubstituteGatheringSql(sqlCondition, E, *args));
            query->Open();
            D = query.get();
        }
        auto* records = new TEvIdsDB(QStringLiteral("MY DB"));
        E.AddIds(records, true, true);
        // Table or query, the set is filed under the table's alias, so formulas name its fields
        // the same way in both cases.
        records->AddDataSet(D, table->GetTblInfo()->Alias, false);
        TEvaluate E2;
        // Assigned once E has all its scopes. E2 serves the filter and the trial calculation, so a
        // filter call during Next does not replace what E holds for the loop.
        E2.Assign(E);
        TSbor_Ob filter(&E2, filterCondition);
        // Must be built before the next two calls change the filter state of D. As the later local
        // it is also destroyed before the filter and E2.
        TLocal_FilterState kept(D);
        D->SetFiltered(false);
        D->SetFilterHandler(nullptr);
        AsGatheringError([&] {
            if (!filterCondition.isEmpty())
                filter.Install(D);
            // A trial calculation shows the result type before anything is added. A sum needs a
            // number; a first value may be of another type.
            E2.Calculate(id->GetFormula());
            const qint16 type = E2.GetResult().Holder().GetType();
            if (!firstValue && type != vtNumber && type != vtInteger)
                throw Exception(kFormulaError + QStringLiteral("Формула выдала не число"));

            // Keyed reading uses an index of the table, so it is left out when a query is walked
            // instead.
            const bool keyed = sqlCondition.isEmpty() && !IsEmptyValue(info.SborIndex);
            QStringList names;
            std::vector<TMValue> keys;
            bool found = true;
            if (keyed) {
                const TTblInfoBase* description = table->GetTblInfo();
                const TTblIndex* index = description->Indexes.FindByName(info.SborIndex);
                if (!index)
                    throw Exception(kFormulaError + QStringLiteral("Нет описания индекса ") + info.SborIndex);
                int at = 1;
                while (at > 0 && names.size() < 6) {
                    const QString name = NextToken(index->KeyFields, at, false, u';');
                    if (!name.isEmpty())
                        names << name;
                }
                table->SetOrderByName(info.SborIndex);
                // Key formulas say what to look for, so the fields of the walked set are hidden
                // meanwhile: a value must not come from whichever record is current. They return
                // for the walk.
                E.EnableIds(QStringLiteral("MY DB"), false);
                for (qsizetype i = 0; i < names.size(); ++i) {
                    const QString formula = Piece(info.SborInd, int(i));
                    // The first empty piece ends the key: with index fields A;B;C and formulas for
                    // A and B only, two values are sought and C is not compared.
                    if (IsEmptyValue(formula))
                        break;
                    E.Calculate(formula);
                    const TTblField* field = description->Fields.FindByName(names[i]);
                    const int code = field ? TblFieldTypeToEvType(field->FieldType, field->SubType) : evNone;
                    const TMValue got = E.GetResult().GetValue();
                    if (code > evLogical || !AreCompatibleValueTypes(got.GetType(), qint16(code)))
                        throw Exception(kFormulaError + QStringLiteral("Неверное значение индекса для поля ") +
                                        names[i]);
                    // Each key is stored in the type of its field, so that locating and KeyMatches
                    // compare like with like.
                    switch (code) {
                    case evNumber: keys.emplace_back(got.AsFloat()); break;
                    case evText: keys.emplace_back(got.AsString()); break;
                    case evDate: keys.emplace_back(got.AsDate()); break;
                    default: keys.emplace_back(got.AsBool()); break;
                    }
                }
                E.EnableIds(QStringLiteral("MY DB"), true);
                // The located fields are those the key values cover.
                QVariantList values;
                for (const TMValue& key : keys)
                    values << key.AsVariant();
                // Without a single key value nothing counts as found, and the walk is skipped
                // rather than run over the whole table.
                found = !keys.empty() && table->LocateByOrder(values, names.mid(0, qsizetype(keys.size())).join(u';'));
            } else {
                D->First();
            }
            while (found && !D->Eof()) {
                E.Calculate(id->GetFormula());
                if (firstValue) {
                    holder = E.GetResult().GetValue();
                    break;
                }
                holder = TMValue(holder.AsFloat() + E.GetResult().AsFloat());
                D->Next();
                // In index order matching records stand together, so the first mismatch ends the
                // walk: for key 5 and records 5, 5, 7 two are added. Eof is asked first because no
                // record is left to compare then.
                if (keyed && !D->Eof() && !KeyMatches(D, names, keys))
                    break;
            }
        });
    }
    *result = Calc_Value(Number_Value(holder));
    return result;
}

// ---------------------------------------------------------------- SBOR_GOD

Calc_Value* SBOR_GOD(Calc_Value* result, const TAppContextRec* context, TEvIdTabTran* id, TEvCallArgs* args,
                     int depth)
{
    TEvInfoIdTabTrn& info = *id->Info;
    const QString journal = QStringLiteral("G_X");
    const QString archive = QStringLiteral("ARX_G_X");
    const QString alias = info.GatherTable->GetTblInfo()->Alias;
    if (alias != journal && alias != archive)
        throw Exception(QStringLiteral("Ошибка в функции SBOR_GOD: допустимы только таблицы G_X и ARX_G_X"));
    auto second = std::make_unique<TXTable>();
    second->SetTableAlias(alias == journal ? archive : journal);
    // The partner table opens without records; SBOR_OB widens this condition when it walks the
    // table.
    TServFilter* secondFilter = second->ServFilters.Add(QStringLiteral("1=2"));
    second->Open();

    // The identifier's own table and filter come back on every exit.
    struct TPutBack {
        TEvInfoIdTabTrn& Info;
        TXTable* Table;
        TServFilter* Filter;
        ~TPutBack()
        {
            // The guard is declared after second and so runs before second is deleted, leaving
            // Info no pointer to a destroyed table.
            Info.GatherTable = Table;
            Info.GatherFilter = Filter;
        }
    } putBack{info, info.GatherTable, info.GatherFilter};
    const bool ownIsJournal = alias == journal;
    // Journal first, archive second, whichever of them the identifier names. Both arrays use the
    // same order, so each table keeps its own filter.
    TXTable* tables[2] = {ownIsJournal ? putBack.Table : second.get(), ownIsJournal ? second.get() : putBack.Table};
    TServFilter* filters[2] = {ownIsJournal ? putBack.Filter : secondFilter,
                               ownIsJournal ? secondFilter : putBack.Filter};
    double sum = 0;
    for (int i = 0; i < 2; ++i) {
        // SBOR_OB takes its table and filter from Info alone, so both are switched before each
        // call.
        info.GatherTable = tables[i];
        info.GatherFilter = filters[i];
        Calc_Value part;
        sum += SBOR_OB(&part, context, id, args, depth)->AsFloat();
    }
    *result = Calc_Value(Number_Value(sum));
    result->SetType(evNumber);
    return result;
}

// ---------------------------------------------------------------- SBOR_SPR

Calc_Value* SBOR_SPR(Calc_Value* result, const TAppContextRec* context, TEvIdTabTran* id, TEvCallArgs* args,
                     int depth)
{
    // SBOR_OB reads this option to stop at the first record's value. It is written into the shared
    // Info and stays set after the call.
    id->Info->Options = SetOptionChar(id->Info->Options, 3, QStringLiteral("1"));
    return SBOR_OB(result, context, id, args, depth);
}
