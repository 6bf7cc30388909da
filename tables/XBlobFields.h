#pragma once
// Picture columns of a table data set: the picture is read from the server
// the first time its text is asked for on a record, not from the row of the
// main SELECT, and at most once per visit of the record.
#include <QString>

class TField;
class TXTable;

class TXGraphicField {
public:
    TXGraphicField(TXTable& table, TField& field) : m_table(table), m_field(field) {}

    // A new record has nothing on the server yet.
    QString Text();
    bool Loaded() const;

private:
    TXTable& m_table;
    TField& m_field;
    QString m_text;
    quint64 m_visit = 0;  // the record visit the picture was read on
    bool m_loaded = false;
};
