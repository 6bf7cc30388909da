#pragma once
// A row is written only while the columns the user changed still hold what
// he read: the write names the row by its key and by those values, so that
// another user's change committed since is met as a conflict, never undone.
#include "platform/db/DataSet.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// Whether a field holds the same value as it read: both null, or equal in
// the field's own type, texts with their case and blanks.
bool SameFieldValue(const QVariant& a, const QVariant& b);

// The conditions of one write, with the parameters they bind.
class TReadValueCheck {
public:
    // "column still holds read": a null as IS NULL; a value bound as a
    // parameter, compared with every server value that reads as it (a
    // time read to the millisecond, an exact number read as the nearest
    // double), so that a value no one changed never fails.
    void Add(const QString& column, const TField& field, const QVariant& read);
    bool IsEmpty() const { return m_conditions.empty(); }
    // The conditions joined by AND, each in parentheses.
    QString Text() const;
    // Gives the parameters their values; the query holds the text.
    void Bind(TQuery& query) const;
    void Clear();

private:
    QString Param(TFieldType type, const QVariant& value);
    std::vector<QString> m_conditions;
    std::vector<std::pair<QString, std::pair<TFieldType, QVariant>>> m_params;
};

// The smallest and largest numbers of the given decimals that read as the
// double, as exact decimal texts; false when the double is no finite number.
bool ScaledRangeOfDouble(double value, int decimals, QString& low, QString& high);
