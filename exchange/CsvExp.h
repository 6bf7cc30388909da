#pragma once
// Lines of comma-separated values: one call per value, one per line end.
// Numbers and dates take the writer's own decimal separator and date format
// for the one conversion; every line must carry the agreed number of values.
#include "common/NullDate.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <memory>

class QIODevice;
class TField;
class TWholeFile;

class TCSVExp {
public:
    // A file written whole: it takes its name only when Close succeeds, so a
    // failed export never leaves a half-written file (nor spoils an old one).
    TCSVExp(const QString& fileName, QChar separator, QChar decimalSeparator, const QString& dateFormat,
            int valuesPerLine);
    // A stream that stays the caller's.
    TCSVExp(QIODevice* stream, QChar separator, QChar decimalSeparator, const QString& dateFormat,
            int valuesPerLine);
    // Never fails: a full pending line is ended, a short one stays as it is;
    // an own file that was not closed is dropped.
    ~TCSVExp();
    TCSVExp(const TCSVExp&) = delete;
    TCSVExp& operator=(const TCSVExp&) = delete;

    // A text with a character code page 1251 has no place for is refused
    // (EConvertError, NotInCodePageText) and nothing of it written.
    void Write(const QString& value);
    void Write(const char* value) { Write(QString::fromUtf8(value)); }
    void Write(qint32 value);
    void Write(bool value);
    void Write(double value);
    // A fixed-point amount of four decimals.
    void WriteCurrency(double value);
    // An empty date gives an empty value.
    void Write(const TNullDate& value);
    // The field's value as text under the writer's separator and date format.
    void Write(const TField& field);

    // Raises "Некорректное число полей..." when the line holds another number
    // of values than agreed; nothing is written then and the count restarts.
    void EndLine();
    // Ends a pending line and lets the stream go (an own file takes its name).
    void Close();

    int ValuesInLine() const { return m_valuesInLine; }

private:
    void Put(const QByteArray& bytes);
    void FlushFull();

    QChar m_separator;
    QChar m_decimalSeparator;
    QString m_dateFormat;
    QIODevice* m_stream = nullptr;
    int m_valuesInLine = 0;
    int m_valuesPerLine = 0;
    std::unique_ptr<TWholeFile> m_file;
    QByteArray m_buffer;
};
