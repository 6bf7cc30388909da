#include "filters/FilterText.h"

#include "common/FmtSQL.h"
#include "common/SqlNames.h"
#include "common/SysUtils.h"
#include "filters/ExprParser.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <vector>

namespace filtertext {

enum class TType : uint8_t { Or, And, Not, Compare, Field, Constant };
enum class TRelation : uint8_t { Eq, Ne, Ge, Le, Gt, Lt };
// What a comparison compares; None for a field no comparison takes (a BLOB).
enum class TKind : uint8_t { None, Number, Text, Date, DateTime, Time, Logical };
enum class TTruth : uint8_t { False, True, Unknown };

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

    // Bound to a data set: a field's field and kind; a comparison's kind,
    // its constants in that kind, and whether it asks for a null value.
    const TField* Field = nullptr;
    TKind Kind = TKind::None;
    QVariant LeftValue;
    QVariant RightValue;
    bool NullTest = false;
};

bool IsCondition(const TNode& n)
{
    return n.Type == TType::Or || n.Type == TType::And || n.Type == TType::Not || n.Type == TType::Compare;
}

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

// A date text in the short date format, or written as yyyy-mm-dd.
bool ReadDateTime(const QString& text, QDateTime& value)
{
    TDateTime read(0.0);
    if (TryStrToDateTime(text, read)) {
        value = DateTimeToQDateTime(read);
        return value.isValid();
    }
    value = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!value.isValid())
        if (const QDate date = QDate::fromString(text.trimmed(), Qt::ISODate); date.isValid())
            value = date.startOfDay();
    return value.isValid();
}

// A constant in the kind it is compared in; an invalid value when it does
// not read so.
QVariant ConstantAs(const TNode& constant, TKind kind)
{
    const QString text = constant.Literal.toString();
    switch (kind) {
    case TKind::Text: return text;
    case TKind::Number: {
        QString number = text.trimmed();
        number.replace(u',', u'.');
        bool ok = false;
        if (const qlonglong whole = number.toLongLong(&ok); ok)
            return whole;
        if (const double value = number.toDouble(&ok); ok)
            return value;
        return {};
    }
    case TKind::Logical: {
        const QString word = text.trimmed().toUpper();
        if (word == u"T" || word == u"TRUE" || word == u"1" || word == u"Y")
            return true;
        if (word == u"F" || word == u"FALSE" || word == u"0" || word == u"N")
            return false;
        return {};
    }
    case TKind::Date:
    case TKind::DateTime: {
        QDateTime value;
        if (!constant.Quoted || !ReadDateTime(text, value))
            return {};
        return kind == TKind::Date ? QVariant(value.date()) : QVariant(value);
    }
    case TKind::Time: {
        QTime value = QTime::fromString(text.trimmed(), QStringLiteral("H:m:s"));
        if (!value.isValid())
            value = QTime::fromString(text.trimmed(), QStringLiteral("H:m"));
        return constant.Quoted && value.isValid() ? QVariant(value) : QVariant();
    }
    case TKind::None: break;
    }
    return {};
}

QDateTime AsDateTime(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
}

bool IsWhole(const QVariant& v)
{
    const int type = v.typeId();
    return type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Short ||
           type == QMetaType::UInt;
}

QStringView WithoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return QStringView(text).left(end);
}

template <typename T>
int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareValues(TKind kind, const QVariant& a, const QVariant& b)
{
    switch (kind) {
    case TKind::Number:
        if (IsWhole(a) && IsWhole(b))
            return Order(a.toLongLong(), b.toLongLong());
        return Order(a.toDouble(), b.toDouble());
    case TKind::Text: return WithoutTrailingBlanks(a.toString()).compare(WithoutTrailingBlanks(b.toString()));
    case TKind::Date:
    case TKind::DateTime: return Order(AsDateTime(a), AsDateTime(b));
    case TKind::Time: return Order(a.toTime(), b.toTime());
    case TKind::Logical: return Order(a.toBool(), b.toBool());
    case TKind::None: break;
    }
    return 0;
}

TTruth TruthOf(bool value) { return value ? TTruth::True : TTruth::False; }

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

    void Bind(const TDataSet& dataSet) override { BindTo(dataSet); }
    bool Accept() const override { return m_bound && Truth(*m_root) == TTruth::True; }

    // The condition as SQL; false when a field is none of the columns.
    bool Sql(QString& out, const QString& alias, const TColumnOf& columnOf) const
    {
        return SqlOf(*m_root, out, alias, columnOf);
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
            return true;
        case TType::Not: return BindCondition(*n.Left, dataSet, error);
        case TType::Compare: return BindComparison(n, dataSet, error);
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

    static bool BindComparison(TNode& n, const TDataSet& dataSet, QString& error)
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
        for (TNode* side : {&left, &right})
            if (side->Type == TType::Field && !BindField(*side, dataSet, error))
                return false;
        const auto isNull = [](const TNode& side) { return side.Type == TType::Constant && side.Literal.isNull(); };
        n.NullTest = isNull(left) || isNull(right);
        n.LeftValue = n.RightValue = QVariant();
        if (n.NullTest) {
            n.LeftValue = left.Type == TType::Constant ? left.Literal : QVariant();
            n.RightValue = right.Type == TType::Constant ? right.Literal : QVariant();
            return true;
        }
        if (left.Type == TType::Field && right.Type == TType::Field) {
            if (left.Kind == right.Kind)
                n.Kind = left.Kind;
            else if ((left.Kind == TKind::Date || left.Kind == TKind::DateTime) &&
                     (right.Kind == TKind::Date || right.Kind == TKind::DateTime))
                n.Kind = TKind::DateTime;
            else
                n.Kind = TKind::None;
            return n.Kind == TKind::None ? mismatch() : true;
        }
        if (left.Type == TType::Field || right.Type == TType::Field) {
            const TNode& field = left.Type == TType::Field ? left : right;
            const TNode& constant = left.Type == TType::Field ? right : left;
            n.Kind = field.Kind;
            if (n.Kind == TKind::None)
                return mismatch();
            const QVariant value = ConstantAs(constant, n.Kind);
            if (!value.isValid()) {
                error = QStringLiteral("Выражение фильтра: значение %1 не подходит полю '%2'")
                            .arg(constant.Written, field.Name);
                return false;
            }
            (left.Type == TType::Field ? n.RightValue : n.LeftValue) = value;
            return true;
        }
        // Two constants: texts as texts, anything else as numbers.
        n.Kind = left.Quoted && right.Quoted ? TKind::Text : TKind::Number;
        n.LeftValue = ConstantAs(left, n.Kind);
        n.RightValue = ConstantAs(right, n.Kind);
        return n.LeftValue.isValid() && n.RightValue.isValid() ? true : mismatch();
    }

    static const QVariant& Operand(const TNode& side, const QVariant& constant)
    {
        return side.Type == TType::Field ? side.Field->CurrentCell() : constant;
    }

    static TTruth Truth(const TNode& n)
    {
        switch (n.Type) {
        case TType::Or:
        case TType::And: {
            // True decides an OR, false an AND; else unknown stays unknown.
            const TTruth decides = n.Type == TType::Or ? TTruth::True : TTruth::False;
            bool unknown = false;
            for (const TNode* item : n.Items) {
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
        const QVariant& a = Operand(*n.Left, n.LeftValue);
        const QVariant& b = Operand(*n.Right, n.RightValue);
        if (n.NullTest) {
            // The side that is not NULL, or NULL itself for NULL = NULL.
            const bool null = n.Left->Type == TType::Constant && n.Left->Literal.isNull() ? b.isNull() : a.isNull();
            if (n.Relation == TRelation::Eq)
                return TruthOf(null);
            if (n.Relation == TRelation::Ne)
                return TruthOf(!null);
            return TTruth::Unknown;
        }
        if (a.isNull() || b.isNull())
            return TTruth::Unknown;
        const int order = CompareValues(n.Kind, a, b);
        switch (n.Relation) {
        case TRelation::Eq: return TruthOf(order == 0);
        case TRelation::Ne: return TruthOf(order != 0);
        case TRelation::Ge: return TruthOf(order >= 0);
        case TRelation::Le: return TruthOf(order <= 0);
        case TRelation::Gt: return TruthOf(order > 0);
        case TRelation::Lt: return TruthOf(order < 0);
        }
        return TTruth::Unknown;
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
        case TType::Field: {
            if (columnOf) {
                out = columnOf(n.Field ? n.Field->FieldName() : n.Name);
                return !out.isEmpty();
            }
            // The bound field's own name, not the text's spelling of it.
            QString name;
            if (n.Field) {
                name = SqlColumnName(n.Field->FieldName());
            } else {
                static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
                name = plain.match(n.Name).hasMatch() ? n.Name : u'"' + n.Name + u'"';
            }
            out = alias.isEmpty() ? name : alias + u'.' + name;
            return true;
        }
        case TType::Constant:
            out = n.Written;
            return true;
        case TType::Compare: break;
        }
        QString left, right;
        if (!SqlOf(*n.Left, left, alias, columnOf) || !SqlOf(*n.Right, right, alias, columnOf))
            return false;
        if (m_bound && !n.NullTest) {
            if (n.Left->Type == TType::Constant)
                left = Literal(n.LeftValue, n.Kind);
            if (n.Right->Type == TType::Constant)
                right = Literal(n.RightValue, n.Kind);
        }
        if (n.NullTest && (n.Relation == TRelation::Eq || n.Relation == TRelation::Ne)) {
            const bool leftNull = n.Left->Type == TType::Constant && n.Left->Literal.isNull();
            out = (leftNull ? right : left) +
                  (n.Relation == TRelation::Eq ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
            return true;
        }
        out = left + u' ' + QLatin1String(RelationText(n.Relation)) + u' ' + right;
        return true;
    }

    static QString Literal(const QVariant& value, TKind kind)
    {
        switch (kind) {
        case TKind::Number: return VariantToSqlText(value);
        case TKind::Logical: return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case TKind::Date:
        case TKind::DateTime: {
            const QDateTime moment = AsDateTime(value);
            QString date = FmtSQL(TMValue(DateTimeFromQDate(moment.date())), true);
            if (kind == TKind::DateTime && moment.time() != QTime(0, 0))
                date.insert(date.size() - 1, u' ' + moment.time().toString(QStringLiteral("HH:mm:ss")));
            return date;
        }
        case TKind::Time: return u'\'' + value.toTime().toString(QStringLiteral("HH:mm:ss")) + u'\'';
        case TKind::Text:
        case TKind::None: break;
        }
        QString text = value.toString();
        text.replace(u'\'', QLatin1String("''"));
        return u'\'' + text + u'\'';
    }

    std::vector<std::unique_ptr<TNode>> m_nodes;
    TNode* m_root = nullptr;
    bool m_bound = false;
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
