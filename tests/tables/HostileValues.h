#pragma once
// Values typed by a user that look like pieces of a statement template or a
// LIKE pattern, and near neighbours a wrong condition would find too.
#include <QStringList>

namespace hostile {

// The values typed; each is also a row of the table.
inline QStringList Typed()
{
    return {"it's",          "'--",          "a -- b",     "X /* c */ y", "*/ x",      "X %WHERE y",
            "X %GROUP_BY y", "X %ORDER_BY y", "a $# b",     "A_B",         "50%",       "%",
            "_",             "line\nfeed",    "%TABLE_NAME"};
}

// Rows a macro, a comment or a pattern character set free would also find.
inline QStringList Neighbours() { return {"a", "X  y", "X", "AXB", "500", "5", "line", "x", "A_BC", "50%0", "X y"}; }

inline QStringList Rows() { return Typed() + Neighbours(); }

// SQL text of a literal, for the fixture's own inserts.
inline QString Literal(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; }

}  // namespace hostile
