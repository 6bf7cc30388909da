// The extra condition of suggestions: the server filter taken only as
// comparisons joined by AND, OR and NOT with its constants bound, the
// restriction's values bound, and anything else giving no suggestions.
#include "common/Service.h"
#include "configbase/TblInfoBase.h"
#include "tableforms/SuggestCondition.h"
#include "tableforms/TfInfo.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Formulas answered by their text, as the record would give them.
class TAnsweredFormulas : public IDataSetFormulas {
public:
    // An unknown formula throws, which is how the case of a filter that cannot be evaluated is
    // produced.
    TFormulaValue EvaluateForDataSet(const QString& formula, TXTable&) override
    {
        const auto it = Values.find(formula);
        if (it == Values.end())
            throw Exception(QStringLiteral("no such formula"));
        return {1, it->second};
    }
    QString CheckTblExpression(const QString&, const TTblInfoBase&) override { return {}; }
    std::map<QString, QVariant> Values;
};

// The map iterates in key order, so SG_1 comes before SG_2 whatever order they were bound in, and
// the expected text stays stable.
QString Params(const QVariantMap& p)
{
    QStringList s;
    for (auto it = p.begin(); it != p.end(); ++it)
        s << it.key() + u'=' + it.value().toString();
    return s.join(u',');
}

}  // namespace

TEST(SuggestCondition, FilterTextIsBoundOrRefused)
{
    struct TCase {
        const char* text;
        bool ok;
        const char* sql;
        const char* params;
    };
    // Constants are numbered in the order they stand in the text, and a doubled quote is bound as
    // one. NULL stays in the text unbound. Brackets are dropped around a plain name, but a name
    // with a blank inside is refused. Empty text is refused here too, unlike an empty
    // LookupServerFilter, which just adds no condition.
    const TCase cases[] = {
        {"KOD = 5", true, "KOD = :SG_1", "SG_1=5"},
        {"NAME = 'O''Neil'", true, "NAME = :SG_1", "SG_1=O'Neil"},
        {"NOT (KOD >= 1 AND KOD <> 3) OR NAME = NULL", true, "NOT (KOD >= :SG_1 AND KOD <> :SG_2) OR NAME = NULL",
         "SG_1=1,SG_2=3"},
        {"[REGION] = 'x'", true, "REGION = :SG_1", "SG_1=x"},
        // A value that closes the group and opens another.
        {"1) OR (1=1", false, "", ""},
        {"NAME = 'O'Neil'", false, "", ""},
        {"KOD = 5; DELETE FROM T", false, "", ""},
        {"[A B] = 1", false, "", ""},
        {"KOD = 1 --", false, "", ""},
        {"", false, "", ""},
    };
    for (const TCase& c : cases) {
        QString sql;
        QVariantMap params;
        EXPECT_EQ(BindFilterText(QString::fromUtf8(c.text), sql, params), c.ok) << c.text;
        // After a refusal both outputs must still be empty, even where the text began with a good
        // comparison, as in "KOD = 1 --".
        EXPECT_EQ(sql, QString::fromUtf8(c.sql)) << c.text;
        EXPECT_EQ(Params(params), QString::fromUtf8(c.params)) << c.text;
    }
}

TEST(SuggestCondition, RecordValuesReachTheConditionOnlyBound)
{
    TAnsweredFormulas formulas;
    // Declared after formulas, the scope ends before the object it refers to is destroyed.
    TServiceScope<IDataSetFormulas> scope(&formulas);
    // F_FILTER and F_BAD give filter text that is parsed for comparisons, while F_REGION gives a
    // plain value, which may hold a quote because it is bound whole.
    formulas.Values[QStringLiteral("F_FILTER")] = QStringLiteral("KOD > 2");
    formulas.Values[QStringLiteral("F_BAD")] = QStringLiteral("1) OR (1=1");
    formulas.Values[QStringLiteral("F_REGION")] = QStringLiteral("O'Neil");

    TTblInfo reference;
    reference.Alias = reference.TableName = QStringLiteral("SPR");
    for (const char* name : {"KOD", "REGION", "NAME"}) {
        TTblField* f = reference.Fields.Add();
        f->Alias = f->FieldName = QString::fromLatin1(name);
        // The QByteArray makes this a comparison of text; two bare char pointers would be compared
        // by address.
        f->FieldType = QByteArray(name) == "KOD" ? 0 : 1;
    }
    TTfInfo form;
    form.Restrict.KeyFields[0] = QStringLiteral("REGION");

    struct TCase {
        const char* what;
        const char* filter;
        const char* restrict;
        bool prefix;
        bool refused;
        const char* sql;
        const char* params;
    };
    // One numbering runs through both parts: with both set the filter takes SG_1 and the
    // restriction SG_2. The prefix flag turns = into STARTING WITH. A refused filter drops the
    // restriction too, while a filter that throws is left out without refusing.
    const TCase cases[] = {
        {"nothing set", "", "", false, false, "", ""},
        {"filter", "F_FILTER", "", false, false, "(KOD > :SG_1)", "SG_1=2"},
        {"restriction value with a quote", "", "F_REGION", false, false, "(MAIN.REGION=:SG_1)", "SG_1=O'Neil"},
        {"both", "F_FILTER", "F_REGION", true, false, "(KOD > :SG_1) and (MAIN.REGION STARTING WITH :SG_2)",
         "SG_1=2,SG_2=O'Neil"},
        {"a filter value that breaks out", "F_BAD", "F_REGION", false, true, "", ""},
        {"a filter that cannot be evaluated adds nothing", "F_NONE", "", false, false, "", ""},
    };
    for (const TCase& c : cases) {
        TTblField field;
        field.LookupServerFilter = QString::fromLatin1(c.filter);
        field.LookupServerFilterCheck = true;
        field.LookupRestrict = QString::fromLatin1(c.restrict);
        field.LookupRestrictCheck = true;
        field.LookupPrefix = c.prefix;
        TXTable table;
        const TSuggestCondition r = BuildSuggestCondition(table, field, &form, &reference);
        EXPECT_EQ(r.Refused, c.refused) << c.what;
        EXPECT_EQ(r.Sql, QString::fromUtf8(c.sql)) << c.what;
        EXPECT_EQ(Params(r.Params), QString::fromUtf8(c.params)) << c.what;
    }
}
