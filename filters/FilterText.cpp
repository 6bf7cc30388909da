#include "filters/FilterText.h"

#include "common/FmtSQL.h"
#include "common/LongPass.h"
#include "common/SqlNames.h"
#include "filters/ExprParser.h"
#include "filters/FilterValues.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"


#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace filtertext {

using namespace filtervalues;

enum class TType : uint8_t { Or, And, Not, Compare, Field, Constant };
enum class TRelation : uint8_t { Eq, Ne, Ge, Le, Gt, Lt };
// What a comparison compares; None for a field no comparison takes (a BLOB).
enum class TKind : uint8_t { None, Number, Text, Date, DateTime, Time, Logical };
enum class TTruth : uint8_t { False, True, Unknown };
// How a bound comparison is made: its truth known once bound (no field in
// it), a field against NULL, two fields, a field against a constant.
enum class TForm : uint8_t { Fixed, NullTest, Fields, FieldConstant };

// A constant in the kind of the field it is compared with.
struct TConstant {
    QString Text;
    QByteArray Bytes;   // the text in the field's code page
    bool Logical = false;
    TMoment Moment;     // a date (Ms 0), a moment, a time (Day 0)
    // A number: exactly, as a double, and where it falls among the values
    // of a column of whole numbers or of fixed decimals.
    TDecimal Number;
    double Double = 0;
    TGridPlace Place;
};

class TEqualitySet;

struct TNode {
    TType Type = TType::Constant;
    TRelation Relation = TRelation::Eq;
    TNode* Left = nullptr;   // a comparison's sides, the operand of NOT
    TNode* Right = nullptr;
    std::vector<TNode*> Items;  // the operands of OR and AND, in their order
    QString Name;      // a field's name
    QString Written;   // a constant as written, quotes and all
    QVariant Literal;  // a constant's text; null for NULL
    bool Quoted = false;

    // Bound to a data set. A field: its field, kind and (a text) order.
    const TField* Field = nullptr;
    TKind Kind = TKind::None;
    TTextOrder Order;
    // A comparison: its kind and form; with a field, that field's side,
    // the relation read from that side, and the constant.
    TForm Form = TForm::Fixed;
    TTruth Fixed = TTruth::Unknown;
    const TNode* FieldSide = nullptr;
    TRelation FieldRelation = TRelation::Eq;
    TConstant Constant;
    // False when the server would compare otherwise than the rows are (a
    // text in a collation the program does not reproduce).
    bool ServerAgrees = true;
    // Bound OR and AND: long runs of one field's equalities ("=" in an OR,
    // "<>" in an AND) looked up in a set, and the items tried one by one.
    std::vector<std::shared_ptr<const TEqualitySet>> Sets;
    std::vector<const TNode*> Rest;
};

bool IsCondition(const TNode& n)
{
    return n.Type == TType::Or || n.Type == TType::And || n.Type == TType::Not || n.Type == TType::Compare;
}

bool IsNullConstant(const TNode& n) { return n.Type == TType::Constant && n.Literal.isNull(); }

QString Described(const TNode& n)
{
    if (n.Type == TType::Field)
        return n.Name;
    if (n.Type == TType::Constant)
        return n.Written;
    return QStringLiteral("условие");
}

const char* RelationText(TRelation r)
{
    switch (r) {
    case TRelation::Eq: return "=";
    case TRelation::Ne: return "<>";
    case TRelation::Ge: return ">=";
    case TRelation::Le: return "<=";
    case TRelation::Gt: return ">";
    case TRelation::Lt: return "<";
    }
    return "=";
}

// The relation with its sides swapped: 5 < N is N > 5.
TRelation Mirrored(TRelation r)
{
    switch (r) {
    case TRelation::Ge: return TRelation::Le;
    case TRelation::Le: return TRelation::Ge;
    case TRelation::Gt: return TRelation::Lt;
    case TRelation::Lt: return TRelation::Gt;
    default: return r;
    }
}

TKind KindOfField(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftMemo: return TKind::Text;
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftBCD:
    case ftCurrency: return TKind::Number;
    case ftBoolean: return TKind::Logical;
    case ftDate: return TKind::Date;
    case ftDateTime: return TKind::DateTime;
    case ftTime: return TKind::Time;
    default: return TKind::None;
    }
}

// A number as a constant writes it; a quoted one may have a comma and
// blanks around it.
bool ReadNumber(const TNode& constant, TDecimal& value)
{
    QString number = constant.Literal.toString();
    if (constant.Quoted) {
        number = number.trimmed();
        number.replace(u',', u'.');
        if (number.startsWith(u'+'))
            number.remove(0, 1);
    }
    return ReadDecimal(number, value);
}

// The constant in the kind it is compared in, for that field when there is
// one; false when it does not read so, or is a value the field cannot hold.
bool ReadConstant(const TNode& constant, TKind kind, const TNode* field, TConstant& out)
{
    const QString text = constant.Literal.toString();
    switch (kind) {
    case TKind::Text:
        out.Text = text;
        return EncodeForOrder(field ? field->Order : TTextOrder(), text, out.Bytes);
    case TKind::Number:
        if (!ReadNumber(constant, out.Number))
            return false;
        out.Double = DoubleOf(out.Number);
        if (field && DecimalsOf(*field->Field) >= 0)
            out.Place = PlaceOnGrid(out.Number, DecimalsOf(*field->Field));
        return true;
    case TKind::Logical: {
        const QString word = text.trimmed().toUpper();
        out.Logical = word == u"T" || word == u"TRUE" || word == u"1" || word == u"Y";
        return out.Logical || word == u"F" || word == u"FALSE" || word == u"0" || word == u"N";
    }
    case TKind::Date:
        // A date field takes the day of a moment.
        if (!constant.Quoted || !ReadDateTime(text, out.Moment))
            return false;
        out.Moment.Ms = 0;
        return true;
    case TKind::DateTime: return constant.Quoted && ReadDateTime(text, out.Moment);
    case TKind::Time: return constant.Quoted && ReadTime(text, out.Moment.Ms);
    case TKind::None: break;
    }
    return false;
}

template <typename T>
int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

TTruth TruthOf(bool value) { return value ? TTruth::True : TTruth::False; }

TTruth TruthOfOrder(TRelation relation, int order)
{
    switch (relation) {
    case TRelation::Eq: return TruthOf(order == 0);
    case TRelation::Ne: return TruthOf(order != 0);
    case TRelation::Ge: return TruthOf(order >= 0);
    case TRelation::Le: return TruthOf(order <= 0);
    case TRelation::Gt: return TruthOf(order > 0);
    case TRelation::Lt: return TruthOf(order < 0);
    }
    return TTruth::Unknown;
}

// Two fields' values of one kind; texts in the order both share.
int CompareCells(TKind kind, const TTextOrder& order, const QVariant& a, const QVariant& b)
{
    switch (kind) {
    case TKind::Number: {
        const auto whole = [](const QVariant& v) {
            const int type = v.typeId();
            return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short ||
                   type == QMetaType::UInt;
        };
        if (whole(a) && whole(b))
            return Order(a.toLongLong(), b.toLongLong());
        return Order(a.toDouble(), b.toDouble());
    }
    case TKind::Text: {
        QByteArray bytes;
        const QString right = b.toString();
        EncodeForOrder(order, right, bytes);
        return CompareInOrder(order, a.toString(), right, bytes);
    }
    case TKind::Date:
    case TKind::DateTime:
    case TKind::Time: return CompareMoments(MomentOf(a), MomentOf(b));
    case TKind::Logical: return Order(a.toBool(), b.toBool());
    case TKind::None: break;
    }
    return 0;
}

// A field's value against the constant bound for it.
int CompareToConstant(TKind kind, const TNode& field, const QVariant& cell, const TConstant& c)
{
    switch (kind) {
    case TKind::Number: {
        const int decimals = DecimalsOf(*field.Field);
        int64_t units = 0;
        if (decimals == 0 && IsWholeField(field.Field->DataType()))
            units = cell.toLongLong();
        else if (decimals < 0 || !UnitsOfDouble(cell.toDouble(), decimals, units))
            return Order(cell.toDouble(), c.Double);
        return CompareToPlace(units, c.Place);
    }
    case TKind::Text: return CompareInOrder(field.Order, cell.toString(), c.Text, c.Bytes);
    case TKind::Date:
    case TKind::DateTime: return CompareMoments(MomentOf(cell), c.Moment);
    case TKind::Time: return Order(MomentOf(cell).Ms, c.Moment.Ms);
    case TKind::Logical: return Order(cell.toBool(), c.Logical);
    case TKind::None: break;
    }
    return 0;
}

// The constants of a run of one field's equalities, keyed as
// CompareToConstant finds a cell equal to them: a run of n constants costs
// a lookup a row instead of n comparisons, with the same rows passing.
class TEqualitySet {
public:
    // Runs shorter than this are tried item by item.
    static constexpr size_t kFrom = 8;

    explicit TEqualitySet(const TNode& field)
        : m_field(field), m_bound(field.Field), m_type(field.Field->DataType()), m_order(field.Order)
    {
        m_decimals = DecimalsOf(*field.Field);
        m_whole = m_decimals == 0 && IsWholeField(field.Field->DataType());
    }

    const TField* Field() const { return m_field.Field; }
    // Whether the field node is bound as it was when the constants were
    // read: they would read the same again.
    bool StillBound() const
    {
        return m_field.Field == m_bound && m_field.Field->DataType() == m_type && m_field.Order == m_order &&
               DecimalsOf(*m_field.Field) == m_decimals;
    }

    // False for a constant the set cannot key as the comparison finds it
    // equal (the run is then tried item by item).
    bool Add(const TConstant& c)
    {
        switch (m_field.Kind) {
        case TKind::Number:
            if (std::isnan(c.Double))
                return false;
            if (m_decimals >= 0 && c.Place.Where == TGridPlace::On)
                m_units.insert(c.Place.Floor);
            m_doubles.insert(c.Double + 0.0);  // -0 is 0
            return true;
        case TKind::Text:
            if (m_field.Order.Kind == TTextOrder::Bytes)
                m_bytes.insert(WithoutBlanksAtEnd(QByteArrayView(c.Bytes)).toByteArray());
            else
                m_texts.insert(WithoutBlanksAtEnd(QStringView(c.Text)).toString());
            return true;
        case TKind::Date:
        case TKind::DateTime: m_moments.insert({c.Moment.Day, c.Moment.Ms}); return true;
        case TKind::Time: m_moments.insert({0, c.Moment.Ms}); return true;
        case TKind::Logical: m_moments.insert({c.Logical ? 1 : 0, 0}); return true;
        case TKind::None: break;
        }
        return false;
    }

    // Whether the cell (not null) equals one of the constants.
    bool Holds(const QVariant& cell) const
    {
        switch (m_field.Kind) {
        case TKind::Number: {
            int64_t units = 0;
            if (m_whole)
                return m_units.contains(cell.toLongLong());
            const double value = cell.toDouble();
            if (m_decimals >= 0 && UnitsOfDouble(value, m_decimals, units))
                return m_units.contains(units);
            // Nothing is below or above a NaN: it equals every constant.
            return std::isnan(value) || m_doubles.contains(value + 0.0);
        }
        case TKind::Text: {
            const QString text = cell.toString();
            if (m_field.Order.Kind == TTextOrder::Bytes)
                return m_bytes.contains(WithoutBlanksAtEnd(
                    QByteArrayView(CellBytes(m_field.Order, text))).toByteArray());
            return m_texts.contains(WithoutBlanksAtEnd(QStringView(text)).toString());
        }
        case TKind::Date:
        case TKind::DateTime: {
            const TMoment m = MomentOf(cell);
            return m_moments.contains({m.Day, m.Ms});
        }
        case TKind::Time: return m_moments.contains({0, MomentOf(cell).Ms});
        case TKind::Logical: return m_moments.contains({cell.toBool() ? 1 : 0, 0});
        case TKind::None: break;
        }
        return false;
    }

private:
    template <typename View>
    static View WithoutBlanksAtEnd(View text)
    {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        return text.first(end);
    }

    const TNode& m_field;
    const TField* m_bound;
    TFieldType m_type;
    TTextOrder m_order;
    int m_decimals = 0;
    bool m_whole = false;
    std::unordered_set<int64_t> m_units;
    std::unordered_set<double> m_doubles;
    QSet<QString> m_texts;
    QSet<QByteArray> m_bytes;
    QSet<std::pair<qint64, int>> m_moments;
};

QString FixedSql(TTruth truth)
{
    switch (truth) {
    case TTruth::True: return QStringLiteral("(1 = 1)");
    case TTruth::False: return QStringLiteral("(1 = 0)");
    case TTruth::Unknown: break;
    }
    return QStringLiteral("(1 = NULL)");
}

// A column against a constant that falls on, between or beyond the values
// the column holds, written with those values only: low the one at or
// below the constant, high the next; beyond them all, low is the last
// (above) or the first (below) of them.
QString PlacedSql(const QString& column, TRelation relation, TGridPlace::TWhere where, const QString& low,
                  const QString& high)
{
    const auto side = [&](const char* op, const QString& value) {
        return column + u' ' + QLatin1String(op) + u' ' + value;
    };
    switch (where) {
    case TGridPlace::On: return side(RelationText(relation), low);
    case TGridPlace::Between:
        switch (relation) {
        case TRelation::Eq: return u'(' + side(">", low) + QStringLiteral(" AND ") + side("<", high) + u')';
        case TRelation::Ne: return u'(' + side("<=", low) + QStringLiteral(" OR ") + side(">=", high) + u')';
        case TRelation::Lt:
        case TRelation::Le: return side("<=", low);
        case TRelation::Gt:
        case TRelation::Ge: return side(">=", high);
        }
        break;
    case TGridPlace::Above:
        return relation == TRelation::Lt || relation == TRelation::Le || relation == TRelation::Ne ? side("<=", low)
                                                                                                   : side(">", low);
    case TGridPlace::Below:
        return relation == TRelation::Gt || relation == TRelation::Ge || relation == TRelation::Ne ? side(">=", low)
                                                                                                   : side("<", low);
    }
    return side(RelationText(relation), low);
}

QString NumberSql(const QString& column, TRelation relation, const TNode& field, const TConstant& c)
{
    const int decimals = DecimalsOf(*field.Field);
    if (decimals < 0) {
        constexpr double kMax = std::numeric_limits<double>::max();
        if (std::isfinite(c.Double))
            return PlacedSql(column, relation, TGridPlace::On, DoubleLiteral(c.Double), QString());
        return c.Double > 0 ? PlacedSql(column, relation, TGridPlace::Above, DoubleLiteral(kMax), QString())
                            : PlacedSql(column, relation, TGridPlace::Below, DoubleLiteral(-kMax), QString());
    }
    switch (c.Place.Where) {
    case TGridPlace::On:
    case TGridPlace::Between:
        return PlacedSql(column, relation, c.Place.Where, ExactLiteral(c.Place.Floor, decimals),
                         ExactLiteral(c.Place.Floor + (c.Place.Where == TGridPlace::Between ? 1 : 0), decimals));
    case TGridPlace::Above:
        return PlacedSql(column, relation, c.Place.Where, ExactLiteral(std::numeric_limits<int64_t>::max(), decimals),
                         QString());
    case TGridPlace::Below:
        return PlacedSql(column, relation, c.Place.Where, ExactLiteral(std::numeric_limits<int64_t>::min(), decimals),
                         QString());
    }
    return QString();
}

QString AsDouble(const QString& column)
{
    return QStringLiteral("CAST(") + column + QStringLiteral(" AS DOUBLE PRECISION)");
}

// A constant of a text not bound to fields: as it reads, or nothing.
QString UnboundLiteral(const TNode& constant)
{
    if (constant.Literal.isNull())
        return QStringLiteral("NULL");
    if (constant.Quoted)
        return SqlTextLiteral(constant.Literal.toString());
    TDecimal number;
    if (!ReadNumber(constant, number))
        return QString();
    // Exactly when it has the digits of a 64-bit number, else the nearest double.
    const int decimals = int(std::clamp<int64_t>(-number.Exponent, 0, 18));
    const TGridPlace place = PlaceOnGrid(number, decimals);
    if (place.Where == TGridPlace::On)
        return ExactLiteral(place.Floor, decimals);
    const double value = DoubleOf(number);
    return std::isfinite(value) ? DoubleLiteral(value) : QString();
}

using TColumnOf = std::function<QString(const QString& fieldName)>;

class TFilterProgram : public TRecordTest {
public:
    explicit TFilterProgram(const QString& text)
    {
        // The parser bounds the nesting, and so every descent below.
        TExprParser parser(nullptr, 0, text);
        m_root = Take(parser.Expression()->First(), text);
    }

    // The empty text when the data set can apply the text, else why not.
    QString BindTo(const TDataSet& dataSet)
    {
        m_bound = false;
        QString error;
        if (!BindCondition(*m_root, dataSet, error))
            return error;
        m_bound = true;
        return QString();
    }

    // A pass over the rows: its own long pass, unless one runs around it.
    void Bind(const TDataSet& dataSet) override
    {
        m_pass.reset();
        if (!LongPassRuns())
            m_pass = std::make_unique<TLongPass>(false);
        BindTo(dataSet);
    }
    bool Accept() const override
    {
        if (m_pass)
            m_pass->Step();
        else
            StepLongPass();
        return m_bound && Truth(*m_root) == TTruth::True;
    }
    void PassEnded() override { m_pass.reset(); }

    // The condition as SQL; false when a field is none of the columns, or
    // the server would not compare as the rows are compared.
    bool Sql(QString& out, const QString& alias, const TColumnOf& columnOf) const
    {
        // Deeper or longer than the server takes: the client's alone.
        if (DepthOf(*m_root) > ConditionNestingBound())
            return false;
        return SqlOf(*m_root, out, alias, columnOf) && ServerTakesCondition(out);
    }

private:
    static QString WrittenOf(const TExprNode* node, const QString& text)
    {
        return text.mid(node->Start - 1, node->End - node->Start + 1);
    }

    TNode* Take(const TExprNode* from, const QString& text)
    {
        auto node = std::make_unique<TNode>();
        const QString written = WrittenOf(from, text);
        switch (from->Kind) {
        case enField:
            node->Type = TType::Field;
            node->Name = from->Value.toString();
            break;
        case enConstant:
            node->Type = TType::Constant;
            node->Literal = from->Value;
            node->Quoted = !from->Value.isNull() && written.startsWith(u'\'');
            node->Written = from->Value.isNull() ? QStringLiteral("NULL") : written;
            break;
        default: {
            const QString op = written.toUpper();
            static const std::pair<const char*, TRelation> relations[] = {
                {"=", TRelation::Eq}, {"<>", TRelation::Ne}, {">=", TRelation::Ge},
                {"<=", TRelation::Le}, {">", TRelation::Gt}, {"<", TRelation::Lt}};
            if (op == u"OR" || op == u"AND") {
                // The parser builds a run to the left: A OR B OR C is
                // (A OR B) OR C; it is taken as one list.
                node->Type = op == u"OR" ? TType::Or : TType::And;
                std::vector<const TExprNode*> operands;
                const TExprNode* run = from;
                for (; run->Kind == enOperator && run->Right && WrittenOf(run, text).toUpper() == op; run = run->Left)
                    operands.push_back(run->Right);
                operands.push_back(run);
                for (auto it = operands.rbegin(); it != operands.rend(); ++it)
                    node->Items.push_back(Take(*it, text));
                m_nodes.push_back(std::move(node));
                return m_nodes.back().get();
            } else if (op == u"NOT") {
                node->Type = TType::Not;
            } else {
                node->Type = TType::Compare;
                for (const auto& [word, relation] : relations)
                    if (op == QLatin1String(word))
                        node->Relation = relation;
            }
            node->Left = Take(from->Left, text);
            if (from->Right)
                node->Right = Take(from->Right, text);
        }
        }
        m_nodes.push_back(std::move(node));
        return m_nodes.back().get();
    }

    static bool BindField(TNode& n, const TDataSet& dataSet, QString& error)
    {
        n.Field = dataSet.FindField(n.Name);
        if (!n.Field) {
            error = QStringLiteral("Поле '%1' не найдено").arg(n.Name);
            return false;
        }
        n.Kind = KindOfField(n.Field->DataType());
        n.Order = n.Kind == TKind::Text ? dataSet.TextOrder(*n.Field) : TTextOrder();
        return true;
    }

    static bool BindCondition(TNode& n, const TDataSet& dataSet, QString& error)
    {
        switch (n.Type) {
        case TType::Or:
        case TType::And:
            for (TNode* item : n.Items)
                if (!BindCondition(*item, dataSet, error))
                    return false;
            GatherEqualities(n);
            return true;
        case TType::Not: return BindCondition(*n.Left, dataSet, error);
        case TType::Compare: return BindComparison(n, &dataSet, error);
        case TType::Field:
            if (!BindField(n, dataSet, error))
                return false;
            if (n.Kind == TKind::Logical)
                return true;
            break;
        case TType::Constant: break;
        }
        error = QStringLiteral("Выражение фильтра: '%1' не является условием").arg(Described(n));
        return false;
    }

    // The run's equalities of one field against constants ("=" in an OR,
    // "<>" in an AND), when there are many, go into a set; the truth of the
    // run does not depend on the order its items are tried in.
    static void GatherEqualities(TNode& n)
    {
        // Bound again to the same fields (each pass binds), the sets stand.
        if (!n.Sets.empty() &&
            std::all_of(n.Sets.begin(), n.Sets.end(), [](const auto& set) { return set->StillBound(); }))
            return;
        n.Sets.clear();
        n.Rest.assign(n.Items.begin(), n.Items.end());
        if (n.Items.size() < TEqualitySet::kFrom)
            return;
        const TRelation relation = n.Type == TType::Or ? TRelation::Eq : TRelation::Ne;
        std::unordered_map<const TField*, std::vector<const TNode*>> byField;
        for (const TNode* item : n.Items)
            if (IsGathered(*item, relation))
                byField[item->FieldSide->Field].push_back(item);
        std::unordered_set<const TField*> inSets;
        for (const auto& [field, items] : byField) {
            if (items.size() < TEqualitySet::kFrom)
                continue;
            auto set = std::make_shared<TEqualitySet>(*items.front()->FieldSide);
            bool keyed = true;
            for (const TNode* item : items)
                keyed = keyed && set->Add(item->Constant);
            if (!keyed)
                continue;
            inSets.insert(field);
            n.Sets.push_back(std::move(set));
        }
        if (inSets.empty())
            return;
        n.Rest.clear();
        for (const TNode* item : n.Items)
            if (!IsGathered(*item, relation) || !inSets.contains(item->FieldSide->Field))
                n.Rest.push_back(item);
    }

    static bool IsGathered(const TNode& item, TRelation relation)
    {
        return item.Type == TType::Compare && item.Form == TForm::FieldConstant && item.FieldRelation == relation &&
               item.Kind != TKind::None;
    }

    // Without a data set only the comparisons of constants are bound.
    static bool BindComparison(TNode& n, const TDataSet* dataSet, QString& error)
    {
        TNode& left = *n.Left;
        TNode& right = *n.Right;
        const auto mismatch = [&] {
            error = QStringLiteral("Выражение фильтра: несовместимые типы в сравнении %1 %2 %3")
                        .arg(Described(left), QLatin1String(RelationText(n.Relation)), Described(right));
            return false;
        };
        if (IsCondition(left) || IsCondition(right))
            return mismatch();
        if (dataSet)
            for (TNode* side : {&left, &right})
                if (side->Type == TType::Field && !BindField(*side, *dataSet, error))
                    return false;
        n.ServerAgrees = true;
        n.FieldSide = left.Type == TType::Field ? &left : (right.Type == TType::Field ? &right : nullptr);
        n.FieldRelation = n.FieldSide == &right ? Mirrored(n.Relation) : n.Relation;
        if (IsNullConstant(left) || IsNullConstant(right)) {
            // "=" and "<>" ask whether the other side is null; any other
            // comparison with NULL is neither true nor false.
            const TNode& other = IsNullConstant(left) ? right : left;
            n.Form = n.FieldSide ? TForm::NullTest : TForm::Fixed;
            if (n.Relation != TRelation::Eq && n.Relation != TRelation::Ne)
                n.Fixed = TTruth::Unknown;
            else
                n.Fixed = TruthOf(IsNullConstant(other) == (n.Relation == TRelation::Eq));
            return true;
        }
        if (left.Type == TType::Field && right.Type == TType::Field) {
            n.Form = TForm::Fields;
            if (left.Kind == right.Kind)
                n.Kind = left.Kind;
            else if ((left.Kind == TKind::Date || left.Kind == TKind::DateTime) &&
                     (right.Kind == TKind::Date || right.Kind == TKind::DateTime))
                n.Kind = TKind::DateTime;
            else
                n.Kind = TKind::None;
            // Texts of two orders are compared by code points; the server
            // would compare them some other way.
            if (n.Kind == TKind::Text)
                n.ServerAgrees = left.Order == right.Order && left.Order.Kind != TTextOrder::Unknown;
            return n.Kind == TKind::None ? mismatch() : true;
        }
        if (n.FieldSide) {
            const TNode& field = *n.FieldSide;
            const TNode& constant = n.FieldSide == &left ? right : left;
            n.Form = TForm::FieldConstant;
            n.Kind = field.Kind;
            if (n.Kind == TKind::None)
                return mismatch();
            n.Constant = TConstant();
            if (!ReadConstant(constant, n.Kind, &field, n.Constant)) {
                error = QStringLiteral("Выражение фильтра: значение %1 не подходит полю '%2'")
                            .arg(constant.Written, field.Name);
                return false;
            }
            n.ServerAgrees = n.Kind != TKind::Text || field.Order.Kind != TTextOrder::Unknown;
            return true;
        }
        // Two constants: texts as texts, anything else as numbers.
        n.Form = TForm::Fixed;
        n.Kind = left.Quoted && right.Quoted ? TKind::Text : TKind::Number;
        TConstant a, b;
        if (!ReadConstant(left, n.Kind, nullptr, a) || !ReadConstant(right, n.Kind, nullptr, b))
            return mismatch();
        const int order =
            n.Kind == TKind::Text ? CompareCodePoints(a.Text, b.Text, false) : CompareDecimals(a.Number, b.Number);
        n.Fixed = TruthOfOrder(n.Relation, order);
        return true;
    }

    static TTruth Truth(const TNode& n)
    {
        switch (n.Type) {
        case TType::Or:
        case TType::And: {
            // True decides an OR, false an AND; else unknown stays unknown.
            const TTruth decides = n.Type == TType::Or ? TTruth::True : TTruth::False;
            bool unknown = false;
            for (const auto& set : n.Sets) {
                const QVariant& cell = set->Field()->CurrentCell();
                if (cell.isNull())
                    unknown = true;
                else if (set->Holds(cell))
                    return decides;
            }
            for (const TNode* item : n.Rest) {
                const TTruth truth = Truth(*item);
                if (truth == decides)
                    return decides;
                unknown = unknown || truth == TTruth::Unknown;
            }
            return unknown ? TTruth::Unknown : (n.Type == TType::Or ? TTruth::False : TTruth::True);
        }
        case TType::Not: {
            const TTruth inner = Truth(*n.Left);
            return inner == TTruth::Unknown ? inner : TruthOf(inner == TTruth::False);
        }
        case TType::Field: {
            const QVariant& value = n.Field->CurrentCell();
            return value.isNull() ? TTruth::Unknown : TruthOf(value.toBool());
        }
        case TType::Compare: break;
        case TType::Constant: return TTruth::Unknown;
        }
        switch (n.Form) {
        case TForm::Fixed: return n.Fixed;
        case TForm::NullTest: {
            if (n.Relation != TRelation::Eq && n.Relation != TRelation::Ne)
                return TTruth::Unknown;
            const bool null = n.FieldSide->Field->CurrentCell().isNull();
            return TruthOf(null == (n.Relation == TRelation::Eq));
        }
        case TForm::Fields: {
            const QVariant& a = n.Left->Field->CurrentCell();
            const QVariant& b = n.Right->Field->CurrentCell();
            if (a.isNull() || b.isNull())
                return TTruth::Unknown;
            return TruthOfOrder(n.Relation, CompareCells(n.Kind, n.Left->Order, a, b));
        }
        case TForm::FieldConstant: {
            const QVariant& cell = n.FieldSide->Field->CurrentCell();
            if (cell.isNull())
                return TTruth::Unknown;
            return TruthOfOrder(n.FieldRelation, CompareToConstant(n.Kind, *n.FieldSide, cell, n.Constant));
        }
        }
        return TTruth::Unknown;
    }

    // The nesting of the condition as the server reads the SQL written for
    // it: a run of n items is a chain n - 1 deep above its deepest item.
    static int DepthOf(const TNode& n)
    {
        switch (n.Type) {
        case TType::Or:
        case TType::And: {
            int deepest = 0;
            for (const TNode* item : n.Items)
                deepest = std::max(deepest, DepthOf(*item));
            return int(n.Items.size()) - 1 + deepest;
        }
        case TType::Not: return 1 + DepthOf(*n.Left);
        case TType::Compare: return 2;  // a value between two of a column's is a pair
        case TType::Field:
        case TType::Constant: break;
        }
        return 1;
    }

    static bool ColumnSql(const TNode& n, QString& out, const QString& alias, const TColumnOf& columnOf)
    {
        if (columnOf) {
            out = columnOf(n.Field ? n.Field->FieldName() : n.Name);
            return !out.isEmpty();
        }
        // The bound field's own name, not the text's spelling of it; a
        // plain name as the server reads it bare, in capitals. Quoted
        // always: USER, ORDER or CURRENT_DATE bare would be words of SQL.
        const QString name = n.Field ? QuotedSqlName(n.Field->FieldName()) : QuotedWrittenName(n.Name);
        out = alias.isEmpty() ? name : alias + u'.' + name;
        return true;
    }

    bool SqlOf(const TNode& n, QString& out, const QString& alias, const TColumnOf& columnOf) const
    {
        switch (n.Type) {
        case TType::Or:
        case TType::And: {
            QStringList items;
            for (const TNode* item : n.Items) {
                if (!SqlOf(*item, out, alias, columnOf))
                    return false;
                items << out;
            }
            out = u'(' + items.join(n.Type == TType::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) + u')';
            return true;
        }
        case TType::Not: {
            QString inner;
            if (!SqlOf(*n.Left, inner, alias, columnOf))
                return false;
            out = QStringLiteral("NOT (") + inner + u')';
            return true;
        }
        case TType::Field: return ColumnSql(n, out, alias, columnOf);
        case TType::Constant: return false;  // never a condition of its own
        case TType::Compare: break;
        }
        if (!m_bound)
            return UnboundSql(n, out, alias, columnOf);
        if (!n.ServerAgrees)
            return false;
        // Every constant is written from the value read, never as typed.
        QString column;
        if (n.Form != TForm::Fixed && !ColumnSql(*(n.FieldSide ? n.FieldSide : n.Left), column, alias, columnOf))
            return false;
        switch (n.Form) {
        case TForm::Fixed: out = FixedSql(n.Fixed); return true;
        case TForm::NullTest:
            out = column + (n.Relation == TRelation::Eq   ? QStringLiteral(" IS NULL")
                            : n.Relation == TRelation::Ne ? QStringLiteral(" IS NOT NULL")
                                                          : u' ' + QLatin1String(RelationText(n.FieldRelation)) +
                                                                QStringLiteral(" NULL"));
            return true;
        case TForm::Fields: {
            QString right;
            if (!ColumnSql(*n.Right, right, alias, columnOf))
                return false;
            // Numbers of two fields are compared as the client compares
            // them: whole numbers exactly, any other as doubles. The server
            // would bring a whole number to the other's decimals, and a
            // BIGINT times 100 overflows when the statement runs.
            if (n.Kind == TKind::Number &&
                !(IsWholeField(n.Left->Field->DataType()) && IsWholeField(n.Right->Field->DataType()))) {
                column = AsDouble(column);
                right = AsDouble(right);
            }
            out = column + u' ' + QLatin1String(RelationText(n.Relation)) + u' ' + right;
            return true;
        }
        case TForm::FieldConstant: break;
        }
        const TConstant& c = n.Constant;
        const auto compared = [&](const QString& value) {
            return column + u' ' + QLatin1String(RelationText(n.FieldRelation)) + u' ' + value;
        };
        switch (n.Kind) {
        case TKind::Number: out = NumberSql(column, n.FieldRelation, *n.FieldSide, c); return true;
        case TKind::Text: out = compared(SqlTextLiteral(c.Text)); return true;
        case TKind::Logical: out = compared(c.Logical ? QStringLiteral("TRUE") : QStringLiteral("FALSE")); return true;
        case TKind::Date: out = compared(DateLiteral(c.Moment.Day)); return true;
        case TKind::DateTime: out = compared(MomentLiteral(c.Moment)); return true;
        case TKind::Time: out = compared(TimeLiteral(c.Moment.Ms)); return true;
        case TKind::None: break;
        }
        return false;
    }

    // A text of a data set without fields yet: constants written from
    // what they read, their kinds unknown.
    static bool UnboundSql(const TNode& n, QString& out, const QString& alias, const TColumnOf& columnOf)
    {
        const TNode& left = *n.Left;
        const TNode& right = *n.Right;
        if (IsCondition(left) || IsCondition(right))
            return false;
        if (left.Type != TType::Field && right.Type != TType::Field) {
            TNode fixed = n;
            QString error;
            if (!BindComparison(fixed, nullptr, error))
                return false;
            out = FixedSql(fixed.Fixed);
            return true;
        }
        QString sides[2];
        for (int i = 0; i < 2; ++i) {
            const TNode& side = i == 0 ? left : right;
            sides[i] = side.Type == TType::Field ? (ColumnSql(side, sides[i], alias, columnOf) ? sides[i] : QString())
                                                 : UnboundLiteral(side);
            if (sides[i].isEmpty())
                return false;
        }
        if (IsNullConstant(left) || IsNullConstant(right)) {
            if (n.Relation == TRelation::Eq || n.Relation == TRelation::Ne) {
                out = sides[IsNullConstant(left) ? 1 : 0] +
                      (n.Relation == TRelation::Eq ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
                return true;
            }
        }
        out = sides[0] + u' ' + QLatin1String(RelationText(n.Relation)) + u' ' + sides[1];
        return true;
    }

    std::vector<std::unique_ptr<TNode>> m_nodes;
    TNode* m_root = nullptr;
    bool m_bound = false;
    std::unique_ptr<TLongPass> m_pass;
};

std::shared_ptr<TFilterProgram> Compile(const TDataSet& dataSet, const QString& text)
{
    auto program = std::make_shared<TFilterProgram>(text);
    if (dataSet.FieldCount() > 0)
        if (const QString error = program->BindTo(dataSet); !error.isEmpty())
            throw EDatabaseError(error);
    return program;
}

}  // namespace filtertext

std::shared_ptr<TRecordTest> CompileFilterText(const TDataSet& dataSet, const QString& text)
{
    if (text.trimmed().isEmpty())
        return nullptr;
    return filtertext::Compile(dataSet, text);
}

void SetDataSetFilter(TDataSet& dataSet, const QString& text)
{
    std::shared_ptr<TRecordTest> test = CompileFilterText(dataSet, text);
    dataSet.SetFilterText(text, std::move(test));
}

QString FilterTextToSql(const TDataSet& dataSet, const QString& text, const QString& alias,
                        const std::function<QString(const QString& fieldName)>& columnOf)
{
    if (text.trimmed().isEmpty())
        return QString();
    const auto program = filtertext::Compile(dataSet, text);
    QString sql;
    return program->Sql(sql, alias, columnOf) ? sql : QString();
}

QStringList FilterTextFieldNames(const QString& text)
{
    QStringList names;
    if (text.trimmed().isEmpty())
        return names;
    try {
        TExprParser parser(nullptr, 0, text);
        for (const TExprNode* n = parser.Expression()->First(); n; n = n->Next)
            if (n->Kind == enField && !names.contains(n->Value.toString(), Qt::CaseInsensitive))
                names << n->Value.toString();
    } catch (const std::exception&) {
        names.clear();
    }
    return names;
}
