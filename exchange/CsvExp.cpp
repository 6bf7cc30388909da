#include "exchange/CsvExp.h"

#include "common/ConvertTexts.h"
#include "common/Guards.h"
#include "common/SysUtils.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/SystemError.h"
#include "platform/WholeFile.h"
#include "platform/db/DataSet.h"

#include <QIODevice>

#include <cerrno>
#include <cmath>
#include <utility>

namespace {

// Bytes go to the stream in blocks: a write per value costs more than the
// conversion itself.
constexpr int kFlushAt = 64 * 1024;

// A caller's stream that refused the lines: the system's reason in Russian.
QString StreamFaultText(const QIODevice& stream)
{
    return QStringLiteral("Не удалось записать строки CSV: ") +
           DeviceFaultText(stream, errno, QStringLiteral("ошибка записи")) + u'.';
}

}  // namespace

TCSVExp::TCSVExp(const QString& fileName, QChar separator, QChar decimalSeparator, const QString& dateFormat,
                 int valuesPerLine)
    : m_separator(separator), m_decimalSeparator(decimalSeparator), m_dateFormat(dateFormat),
      m_valuesPerLine(valuesPerLine)
{
    m_file = std::make_unique<TWholeFile>(fileName);
    m_stream = &m_file->Device();
    m_buffer.reserve(kFlushAt + 4096);
}

TCSVExp::TCSVExp(QIODevice* stream, QChar separator, QChar decimalSeparator, const QString& dateFormat,
                 int valuesPerLine)
    : m_separator(separator), m_decimalSeparator(decimalSeparator), m_dateFormat(dateFormat), m_stream(stream),
      m_valuesPerLine(valuesPerLine)
{
}

TCSVExp::~TCSVExp()
{
    try {
        if (m_stream && m_valuesInLine > 0 && m_valuesInLine == m_valuesPerLine)
            Put(QByteArrayLiteral("\r\n"));
        // A caller's stream gets what was written; an own file that was not
        // closed stays unseen and goes.
        if (m_stream && !m_file && !m_buffer.isEmpty())
            m_stream->write(m_buffer);
    } catch (...) {
    }
}

void TCSVExp::Put(const QByteArray& bytes)
{
    if (!m_stream)
        throw Exception(QStringLiteral("Файл CSV закрыт"));
    m_buffer += bytes;
    FlushFull();
}

void TCSVExp::FlushFull()
{
    if (m_buffer.size() >= kFlushAt) {
        errno = 0;
        if (m_stream->write(m_buffer) != m_buffer.size() && !m_file)
            throw Exception(StreamFaultText(*m_stream));
        m_buffer.resize(0);
    }
}

void TCSVExp::Write(const QString& value)
{
    if (!m_stream)
        throw Exception(QStringLiteral("Файл CSV закрыт"));
    // The value as it stands in the file: a character code page 1251 lacks
    // as its nearest one (a fullwidth "＂" is a quote then, quoted as one); a
    // character with neither refuses the value, for it would stand in the
    // file as a control byte.
    const qsizetype start = m_buffer.size();
    QString missing;
    bool complete = m_valuesInLine == 0 ||
                    AppendToCodePage(m_buffer, QStringView(&m_separator, 1), TCodePage::Cp1251, &missing);
    const qsizetype at = m_buffer.size();
    if (complete)
        complete = AppendToCodePage(m_buffer, value, TCodePage::Cp1251, &missing);
    if (!complete) {
        m_buffer.truncate(start);
        throw EConvertError(NotInCodePageText(value, missing, CodePageCaption(TCodePage::Cp1251)));
    }
    // One pass over those bytes decides the quoting: a double quote (doubled
    // inside), the separator or a line break.
    char sep = char(m_separator.unicode());
    if (m_separator.unicode() >= 0x80) {
        const QByteArray separator = TextToCodePage(QStringView(&m_separator, 1), TCodePage::Cp1251).Bytes;
        sep = separator.isEmpty() ? '\n' : separator.front();
    }
    bool quote = false, quotes = false;
    for (qsizetype i = at; i < m_buffer.size() && !quotes; ++i) {
        const char c = m_buffer.at(i);
        quotes = c == '"';
        quote = quote || quotes || c == sep || c == '\r' || c == '\n';
    }
    if (quote) {
        QByteArray body = m_buffer.mid(at);
        m_buffer.truncate(at);
        if (quotes)
            body.replace('"', "\"\"");
        m_buffer += '"';
        m_buffer += body;
        m_buffer += '"';
    }
    ++m_valuesInLine;
    FlushFull();
}

void TCSVExp::Write(qint32 value)
{
    Write(QString::number(value));
}

void TCSVExp::Write(bool value)
{
    Write(value ? QStringLiteral("True") : QStringLiteral("False"));
}

void TCSVExp::Write(double value)
{
    // The writer's separator given to the conversion itself: the program's
    // own is never touched.
    Write(FloatToStrSep(value, m_decimalSeparator));
}

void TCSVExp::WriteCurrency(double value)
{
    Write(std::round(value * 10000.0) / 10000.0);
}

void TCSVExp::Write(const TNullDate& value)
{
    if (value.IsNull()) {
        Write(QString());
        return;
    }
    const TDateTime moment = value.AsDateTime();
    // The date in the writer's short date format, then the time when it is
    // not midnight, always as hh:mm:ss: one column, one width of times.
    QString text;
    if (m_dateFormat.isEmpty()) {
        TLocal_DateFormat local(m_dateFormat);
        text = FormatDateTime(QStringLiteral("ddddd"), moment);
    } else {
        text = FormatDateTime(m_dateFormat, moment);
    }
    quint16 hour, minute, second, msec;
    DecodeTime(moment, hour, minute, second, msec);
    if (hour || minute || second || msec)
        text += u' ' + FormatDateTime(QStringLiteral("hh:nn:ss"), moment);
    Write(text);
}

void TCSVExp::Write(const TField& field)
{
    if (field.IsNull()) {
        Write(QString());
        return;
    }
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: Write(QString::number(field.AsLargeInt())); return;
    case ftBoolean: Write(field.AsBoolean()); return;
    case ftFloat:
    case ftBCD: Write(field.AsFloat()); return;
    case ftCurrency: WriteCurrency(field.AsFloat()); return;
    case ftDate:
    case ftDateTime: Write(TNullDate(DateTimeFromQDateTime(field.AsDateTime()))); return;
    default: Write(field.AsString()); return;
    }
}

void TCSVExp::EndLine()
{
    if (m_valuesInLine != m_valuesPerLine) {
        const int written = m_valuesInLine;
        m_valuesInLine = 0;
        throw Exception(QStringLiteral("Некорректное число полей.\nЗаписано %1 при необходимых %2")
                            .arg(written)
                            .arg(m_valuesPerLine));
    }
    Put(QByteArrayLiteral("\r\n"));
    m_valuesInLine = 0;
}

void TCSVExp::Close()
{
    if (!m_stream)
        return;
    if (m_valuesInLine > 0)
        EndLine();
    m_valuesPerLine = 0;
    const QByteArray pending = std::exchange(m_buffer, {});
    // An own file's write faults show at its commit.
    errno = 0;
    if (m_stream->write(pending) != pending.size() && !m_file)
        throw Exception(StreamFaultText(*m_stream));
    if (m_file) {
        m_file->Commit();
        m_file.reset();
    }
    m_stream = nullptr;
}
