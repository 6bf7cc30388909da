/*
 * Converts between RTF bytes and a QTextDocument. Reading goes through TRtfReader, which walks the
 * bytes once, keeps a stack of formatting states for the braces, collects the font and colour
 * tables, and inserts text through a cursor with the state's format. Writing builds the body
 * first, because that is what fills the font and colour lists, and puts the header with the tables
 * in front afterwards. The two sides agree on table numbering, on half-point font sizes and on one
 * fallback character after a Unicode escape.
 */
#include "commonwin/RtfText.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <vector>

namespace {

// What an opening brace saves and a closing brace restores. Whatever a group changes here, such as
// bold, alignment, the destination or Skip, therefore ends with the group. Font and colour tables
// live in the reader instead, since they must outlast their groups.
struct TRtfState {
    QTextCharFormat Char;
    Qt::Alignment Align = Qt::AlignLeft;
    int SkipAfterUnicode = 1;
    bool Skip = false;  // inside a destination not kept
    enum { Body, FontTable, ColorTable } Dest = Body;
};

// Serves a single pass: Run does not rewind m_pos or empty the tables, so each text needs a new
// reader. The document is held by reference and must outlive the reader.
class TRtfReader {
public:
    TRtfReader(const QByteArray& rtf, QTextDocument& doc) : m_in(rtf), m_doc(doc), m_cursor(&doc) {}

    void Run()
    {
        m_doc.clear();
        // The cursor is made anew on the emptied document, so that insertion starts at its
        // beginning with no selection or format left over.
        m_cursor = QTextCursor(&m_doc);
        std::vector<TRtfState> stack;
        TRtfState state;
        m_blockFormat = m_cursor.blockFormat();
        bool firstBlock = true;
        int pendingSkip = 0;
        QTextBlockFormat blockFormat;
        // Puts the alignment of the current state on the paragraph under the cursor. It reads
        // state by reference, so it follows the braces; the block format is kept for the next
        // insertBlock.
        auto flushAlign = [&]() {
            blockFormat.setAlignment(state.Align);
            m_cursor.setBlockFormat(blockFormat);
        };
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            if (c == '{') {
                stack.push_back(state);
                continue;
            }
            if (c == '}') {
                // Stores a font name that its group ended without a semicolon. It must run before
                // the state is restored, as the outer state may no longer be in the font table.
                if (state.Dest == TRtfState::FontTable && !m_fontName.isEmpty())
                    EndFont();
                // A closing brace with no open group ends the reading; what was inserted so far
                // stays.
                if (stack.empty())
                    break;
                state = stack.back();
                stack.pop_back();
                continue;
            }
            // Raw line breaks only lay out the source. They are dropped before the fallback count
            // is looked at, so they do not use it up.
            if (c == '\r' || c == '\n')
                continue;
            if (c != '\\') {
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                Text(state, QByteArray(1, c));
                continue;
            }
            if (m_pos >= m_in.size())
                break;
            const char n = m_in[m_pos];
            if (n == '\\' || n == '{' || n == '}') {
                ++m_pos;
                Text(state, QByteArray(1, n));
                continue;
            }
            // Two hex digits give one byte in the code page: \'c0 becomes byte 0xC0, the Cyrillic
            // capital А. Such an escape counts as one fallback character; with bad digits nothing
            // is inserted.
            if (n == '\'') {
                ++m_pos;
                bool ok = false;
                const int code = m_in.mid(m_pos, 2).toInt(&ok, 16);
                m_pos += 2;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                if (ok)
                    Text(state, QByteArray(1, char(code)));
                continue;
            }
            // Marks an optional destination. The rest of its group is passed over, and the closing
            // brace brings back the earlier Skip.
            if (n == '*') {
                ++m_pos;
                state.Skip = true;
                continue;
            }
            if (n == '~') {
                ++m_pos;
                // Byte A0 is the no-break space in windows-1251, so it can take the same path as
                // ordinary text.
                Text(state, QByteArray("\xA0"));
                continue;
            }
            QByteArray word;
            while (m_pos < m_in.size() && std::isalpha(uchar(m_in[m_pos])))
                word += m_in[m_pos++];
            if (word.isEmpty()) {
                ++m_pos;  // a control symbol not kept
                continue;
            }
            // Stays false for a number that does not fit an int or a lone minus; the word then
            // counts as having no parameter.
            bool hasParam = false;
            int param = 0;
            int start = m_pos;
            if (m_pos < m_in.size() && (m_in[m_pos] == '-' || std::isdigit(uchar(m_in[m_pos])))) {
                ++m_pos;
                while (m_pos < m_in.size() && std::isdigit(uchar(m_in[m_pos])))
                    ++m_pos;
                param = m_in.mid(start, m_pos - start).toInt(&hasParam);
            }
            // One space ends a control word and is not text. With two spaces after \b, the second
            // is inserted.
            if (m_pos < m_in.size() && m_in[m_pos] == ' ')
                ++m_pos;
            // A control word ends the fallback early, so that a short one cannot swallow text
            // after the word.
            pendingSkip = 0;
            // A switch without a number turns on: \b and \b1 set bold, \b0 clears it.
            const bool on = !hasParam || param != 0;
            // The order of this chain matters. The table destinations are tested before the text
            // formatting, so \f inside the font table names the entry being defined, while in the
            // body it picks a font. Unknown words match no branch and change nothing.
            if (word == "fonttbl") {
                state.Dest = TRtfState::FontTable;
            } else if (word == "colortbl") {
                state.Dest = TRtfState::ColorTable;
                m_colour = QColor(0, 0, 0);
                m_colourSet = false;
            } else if (word == "stylesheet" || word == "info" || word == "pict" || word == "header" ||
                       word == "footer" || word == "listtable" || word == "generator") {
                state.Skip = true;
            } else if (state.Dest == TRtfState::ColorTable) {
                if (word == "red")
                    m_colour.setRed(param), m_colourSet = true;
                else if (word == "green")
                    m_colour.setGreen(param), m_colourSet = true;
                else if (word == "blue")
                    m_colour.setBlue(param), m_colourSet = true;
            } else if (state.Dest == TRtfState::FontTable) {
                if (word == "f")
                    m_fontIndex = param;
            } else if (word == "par" || word == "line") {
                if (state.Skip)
                    continue;
                // The first paragraph may have come without any alignment word, so it gets its
                // alignment before the cursor leaves it.
                if (firstBlock)
                    flushAlign();
                firstBlock = false;
                m_cursor.insertBlock(blockFormat, state.Char);
                // The new paragraph takes the alignment of the current state, which can differ
                // from the last applied one when a group has closed in between.
                flushAlign();
            } else if (word == "pard") {
                state.Align = Qt::AlignLeft;
                if (!state.Skip)
                    flushAlign();
            } else if (word == "ql" || word == "qc" || word == "qr" || word == "qj") {
                state.Align = word == "qc" ? Qt::AlignHCenter
                              : word == "qr" ? Qt::AlignRight
                              : word == "qj" ? Qt::AlignJustify
                                             : Qt::AlignLeft;
                if (!state.Skip)
                    flushAlign();
            } else if (word == "plain") {
                // A run that was protected gets the property as an explicit false; IsProtected
                // reads that the same as a missing one.
                const bool prot = IsProtected(state.Char);
                state.Char = QTextCharFormat();
                if (prot)
                    state.Char.setProperty(RtfProtectedProperty, false);
            } else if (word == "b") {
                state.Char.setFontWeight(on ? QFont::Bold : QFont::Normal);
            } else if (word == "i") {
                state.Char.setFontItalic(on);
            } else if (word == "ul") {
                state.Char.setFontUnderline(on);
            } else if (word == "ulnone") {
                state.Char.setFontUnderline(false);
            } else if (word == "f") {
                if (m_fonts.contains(param))
                    state.Char.setFontFamilies({m_fonts.value(param)});
            } else if (word == "fs") {
                // The size comes in half points: \fs21 is 10.5 points.
                if (param > 0)
                    state.Char.setFontPointSize(param / 2.0);
            } else if (word == "cf") {
                // Index 0 normally names the automatic colour, stored as invalid, so \cf0 clears
                // the colour, as does an index outside the table.
                if (param >= 0 && param < m_colours.size() && m_colours[param].isValid())
                    state.Char.setForeground(m_colours[param]);
                else
                    state.Char.clearForeground();
            } else if (word == "highlight" || word == "cb" || word == "chcbpat") {
                if (param >= 0 && param < m_colours.size() && m_colours[param].isValid())
                    state.Char.setBackground(m_colours[param]);
                else
                    state.Char.clearBackground();
            } else if (word == "protect") {
                state.Char.setProperty(RtfProtectedProperty, on);
            } else if (word == "uc") {
                state.SkipAfterUnicode = param;
            } else if (word == "u") {
                // The parameter is a signed 16-bit number: -3 stands for 65533, that is U+FFFD.
                if (!state.Skip)
                    InsertText(state, QString(QChar(char16_t(param < 0 ? param + 65536 : param))));
                pendingSkip = state.SkipAfterUnicode;
            } else if (word == "tab") {
                InsertText(state, QStringLiteral("\t"));
            }
        }
    }

private:
    // Routes decoded bytes by destination. The callers pass one byte at a time, so a semicolon can
    // be recognised as the end of a table entry.
    void Text(const TRtfState& state, const QByteArray& bytes)
    {
        if (state.Dest == TRtfState::FontTable) {
            if (bytes == ";")
                EndFont();
            else
                m_fontName += m_decoder.decode(bytes);
            return;
        }
        if (state.Dest == TRtfState::ColorTable) {
            // For "{\colortbl;\red255\green0\blue0;}" the first semicolon adds an invalid colour
            // as entry 0 and the second adds red as entry 1.
            if (bytes == ";") {
                // an entry without values is the automatic colour
                m_colours.push_back(m_colourSet ? m_colour : QColor());
                m_colour = QColor(0, 0, 0);
                m_colourSet = false;
            }
            return;
        }
        if (state.Skip)
            return;
        InsertText(state, m_decoder.decode(bytes));
    }
    void InsertText(const TRtfState& state, const QString& text)
    {
        if (state.Skip || state.Dest != TRtfState::Body)
            return;
        m_cursor.insertText(text, state.Char);
    }
    void EndFont()
    {
        // The entry is kept under the number given by \f, not by its place in the table, so gaps
        // and any order are allowed.
        m_fonts.insert(m_fontIndex, m_fontName.trimmed());
        m_fontName.clear();
    }

    QByteArray m_in;
    qsizetype m_pos = 0;
    QTextDocument& m_doc;
    QTextCursor m_cursor;
    QTextBlockFormat m_blockFormat;
    // Bytes are decoded singly, which works because the code page has one byte per character.
    // Stateless keeps nothing from one call to the next.
    QStringDecoder m_decoder{"windows-1251", QStringDecoder::Flag::Stateless};
    QHash<int, QString> m_fonts;
    int m_fontIndex = 0;
    QString m_fontName;
    QList<QColor> m_colours;  // invalid: the automatic colour
    QColor m_colour;
    bool m_colourSet = false;
};

QByteArray Escape(const QString& text)
{
    QByteArray out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 128) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

}  // namespace

bool IsProtected(const QTextCharFormat& format)
{
    return format.boolProperty(RtfProtectedProperty);
}

void ReadRtf(const QByteArray& rtf, QTextDocument& document)
{
    // Text without the RTF signature goes in unparsed; empty input leaves an empty document.
    if (!rtf.trimmed().startsWith("{\\rtf")) {
        document.setPlainText(QString::fromLocal8Bit(rtf));
        return;
    }
    TRtfReader(rtf, document).Run();
}

QByteArray WriteRtf(const QTextDocument& document)
{
    QStringList fonts;
    QList<QRgb> colours;
    // Returns the place of the family in the list, adding it on first use. The same number is
    // written to the body and to the font table.
    auto fontIndex = [&](const QString& family) {
        qsizetype i = fonts.indexOf(family);
        if (i < 0) {
            fonts.push_back(family);
            i = fonts.size() - 1;
        }
        return int(i);
    };
    auto colourIndex = [&](const QColor& colour) {
        qsizetype i = colours.indexOf(colour.rgb());
        if (i < 0) {
            colours.push_back(colour.rgb());
            i = colours.size() - 1;
        }
        // Entry 0 of the written table is the automatic colour, so the first colour collected is
        // 1. Only the RGB part is compared, so transparency is not kept.
        return int(i) + 1;
    };
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        body += "\\pard";
        const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        body += align == Qt::AlignHCenter ? "\\qc" : align == Qt::AlignRight ? "\\qr" : align == Qt::AlignJustify ? "\\qj" : "\\ql";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            // Each fragment starts from a clean format, so only what it has must be written and
            // nothing carries over from the one before.
            body += "\\plain";
            const QStringList families = f.fontFamilies().toStringList();
            if (!families.isEmpty())
                body += "\\f" + QByteArray::number(fontIndex(families.first()));
            // A size of 0 means the fragment has no point size, and none is written. 10.5 points
            // is written as 21.
            if (f.fontPointSize() > 0)
                body += "\\fs" + QByteArray::number(qRound(f.fontPointSize() * 2));
            if (f.fontWeight() >= QFont::Bold)
                body += "\\b";
            if (f.fontItalic())
                body += "\\i";
            if (f.fontUnderline())
                body += "\\ul";
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                body += "\\cf" + QByteArray::number(colourIndex(f.foreground().color()));
            if (f.hasProperty(QTextFormat::BackgroundBrush))
                body += "\\highlight" + QByteArray::number(colourIndex(f.background().color()));
            if (IsProtected(f))
                body += "\\protect";
            // This space ends the last control word. Without it a text beginning with a digit or
            // letter would be read as part of the word; the reader takes it away again.
            body += ' ';
            body += Escape(fragment.text());
        }
        // The mark stands between paragraphs only. One after the last would add an empty paragraph
        // on each reading and writing.
        if (block.next().isValid())
            body += "\\par\n";
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + ' ' + Escape(fonts[i]) + ";}";
    // The lone semicolon is the automatic entry 0 that colourIndex counts past.
    out += "}{\\colortbl;";
    for (const QRgb c : colours)
        out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
               QByteArray::number(qBlue(c)) + ';';
    out += "}\n" + body + "}";
    return out;
}
