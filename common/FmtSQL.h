#pragma once
// Values written into the texts of SQL statements: the literal of a typed
// value, of a variant and of a field, and small builders over a list of
// simple conditions. The literal forms are the same for every server.
#include "common/KList.h"
#include "common/MValue.h"

#include <QString>
#include <QStringList>

class TField;

// "Неверный тип значения аргумента в функции FmtSQL" for values of type 7, 9
// and 4 to 6.
QString FmtSQL(const TMValue& value, bool quoted = true);
// A variant's literal: NULL for Null and for the empty date; texts quoted.
QString VariantToSqlText(const Variant& value);
QString FieldToSqlText(const TField& field, bool oldValue);
// The text with its single quotes doubled, and in quotes: 'O''Brien'.
QString SqlTextLiteral(const QString& text);
// The same without the outer quotes, for a text set inside a literal.
QString DoubleQuotes(const QString& text);

// The value (a column or an expression) equal to one of the literals, for
// any number of them: IN lists of at most AnyOfListLength(serverType)
// joined by OR. A run of single ORs nests one level a term where the server
// parses it, and the embedded engine's parse of a few thousand levels ends
// the process; nested parentheses cost it time by the square of their
// count. Empty for no literals.
QString SqlAnyOfCondition(const QString& value, const QStringList& literals, int serverType);
// The most values one IN list holds on a server of a table description's
// type (DbmsNameOfServerType): Oracle takes 1,000, Firebird 1,500 (and the
// others as many).
int AnyOfListLength(int serverType);

// What the builders need of a table description.
class ISqlTableDescription {
public:
    virtual ~ISqlTableDescription() = default;
    virtual QString TableAlias() const = 0;
    virtual QString TableName() const = 0;
    virtual QString DbAlias() const = 0;
    // The field's name in the table for a field alias (without regard to
    // case); false when the description has no such field.
    virtual bool FindFieldNameByAlias(const QString& alias, QString& fieldName) const = 0;
};

// One simple condition: field alias, comparison operator, value.
class TFSCond {
public:
    TFSCond(const QString& alias, const TMValue& value, const QString& op)
        : Alias(alias), Operator(op), Value(value) {}
    TFSCond(const TFSCond&) = default;
    TFSCond& operator=(const TFSCond& other)
    {
        if (this != &other) {
            Alias = other.Alias;
            Value = other.Value;
            Operator = other.Operator;
        }
        return *this;
    }
    virtual ~TFSCond() = default;

    QString Alias;
    QString Operator;
    TMValue Value;
};

// The field's name in the table; raises "Таблица:  <alias>\nНет поля с
// псевдонимом '<field alias>'" when there is none.
QString FieldNameByAlias(const ISqlTableDescription& description, const QString& alias);
// The conditions joined by AND, without the word WHERE.
QString BuildCondWhere(const ISqlTableDescription& description, const TTList<TFSCond>& conds);
int CountRowsByConds(const ISqlTableDescription& description, const TTList<TFSCond>& conds);
int CountRowsByCond(const ISqlTableDescription& description, const QString& alias, const TMValue& value,
                    const QString& op);
