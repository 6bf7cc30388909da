#pragma once
// What the change-history triggers of the SQL servers are built from: the
// description of the history table, the fields both tables share by alias
// and the delete conditions of history mode 1. Every name that goes into a
// trigger text passes the plain-name check first.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TTblField;
class TTblInfoBase;

// The history table's description of a table; null when the table names no
// history table or its description cannot be read.
std::shared_ptr<const TTblInfoBase> ReadHistoryDescription(const TTblInfoBase& table);

// The field of that alias, compared without regard to case; null when none.
const TTblField* FindFieldByAlias(const TTblInfoBase& info, const QString& alias);

// A field's physical name, checked for use in a statement.
QString CheckedFieldName(const TTblField& field);

struct THistoryColumn {
    const TTblField* Source;   // of the table
    const TTblField* Target;   // of the history table
};

// For each field of the history table in order (auto-increment fields
// aside), the first field of the table with exactly the same alias.
std::vector<THistoryColumn> CommonHistoryColumns(const TTblInfoBase& table, const TTblInfoBase& history);

// The key fields that history mode 1 deletes by, each with its position in
// the history key list (counted from 1, empty and unknown aliases counted
// too), and the date field; Active is false unless the table keeps history in
// mode 1. Without a date field the rows are deleted by the keys alone.
struct THistoryReplace {
    bool Active = false;
    struct TKey {
        int Position;
        const TTblField* Field;  // of the history table
    };
    std::vector<TKey> Keys;
    int KeyCount = 0;                    // pieces of the key list
    const TTblField* DateField = nullptr;  // of the history table
};
THistoryReplace HistoryReplaceOf(const TTblInfoBase& table, const TTblInfoBase& history);
