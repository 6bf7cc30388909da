#pragma once
// BLOB, memo and picture columns of a table data set. Their text is not
// taken from the row of the main SELECT: BLOB and memo texts are read for
// the current record by the data set and written through it; a picture is
// read the first time its text is asked for on a record, at most once per
// visit of the record.
#include <QString>

class TField;
class TXTable;

class TXBlobField {
public:
    TXBlobField(TXTable& table, TField& field) : m_table(table), m_field(field) {}
    virtual ~TXBlobField() = default;
    TXBlobField(const TXBlobField&) = delete;
    TXBlobField& operator=(const TXBlobField&) = delete;

    TField& Field() const { return m_field; }
    // The column's text for the current record.
    QString Text() const;
    // The text goes into the record and to the server when it is written.
    void SetText(const QString& text);

protected:
    TXTable& m_table;
    TField& m_field;
};

class TXMemoField : public TXBlobField {
public:
    using TXBlobField::TXBlobField;
};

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
