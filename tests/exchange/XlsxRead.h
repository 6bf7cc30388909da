/*
 * Parses a saved workbook into plain structures that tests can compare with what they expect.
 * TBook::Read opens the archive, insists that its XML parts are well-formed, loads shared strings
 * and styles, and then follows the workbook's sheet list to each sheet part. Cells keep an index
 * into the book's formats, which FormatOf resolves. Part and PartNames open the archive by
 * themselves and serve tests that need the raw contents. Read and Sheet throw on failure, while
 * Part and PartNames return something empty.
 */
#pragma once
// Reads a written .xlsx file back from its zip parts: sheet names, cells
// with their resolved formats, column widths and page setup.
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

#include <stdexcept>

namespace xlsxread {

// Formulas are not kept: a formula cell shows just its stored result. After reading, a cell of
// type "s" already holds its text and not the index, though the type stays "s".
struct TCell {
    QString Type;   // "n", "s", "inlineStr", "str", "b"
    QString Value;  // the number, or the text itself
    int Style = 0;
};

// Also used half filled while the styles are read: an entry of the font, fill or border list sets
// its own fields and leaves the rest at their defaults.
struct TFormat {
    QString NumberFormat = QStringLiteral("General");
    // ReadStyles finds the place by the position in its own list of edge names, so both orders
    // must stay the same. An edge without a line is an empty string.
    QString Border[4];  // left, right, top, bottom: "thin", "medium", ...
    QString FontName;
    double FontSize = 0;
    bool Bold = false, Italic = false, Underline = false;
    QString Fill;  // "RRGGBB" of a solid fill
    QString Horizontal, Vertical;
    bool Wrap = false;
    int Rotation = 0;
};

// Holds what the sheet's XML states. An attribute that is absent mostly shows as 0 or an empty
// string, so a test cannot tell it from one written with that value.
struct TSheet {
    QString Name;
    // The map sorts addresses as text, so A10 comes before A2; look cells up by address and do not
    // rely on the order.
    QMap<QString, TCell> Cells;  // by address
    QMap<int, double> Widths;    // by 1-based column, where one is set
    double DefaultWidth = 0;     // of the other columns; 0: none given
    QString Orientation;
    // Keys are "left", "right", "top" and "bottom"; the distances of header and footer are not
    // read.
    QHash<QString, double> Margins;
    bool PrintGridlines = false;
    QString Header, Footer;
    QList<int> RowBreaks;  // the rows after which a page ends
    QMap<int, double> Heights;  // by 1-based row, where one is set
    double DefaultHeight = 0;
    int OutlineLevelRow = 0;
    QMap<int, int> OutlineLevels;  // by row, where one is above 0
    QList<int> CollapsedRows, HiddenRows;
    QMap<int, int> RowStyles;  // the style index of a row with its own format
    // The column's width as the file gives it: its own, else the default.
    double WidthOf(int column) const { return Widths.value(column, DefaultWidth); }
};

// A book is a finished copy of the data: the archive is closed when Read returns, so the file may
// be changed or removed afterwards.
class TBook {
public:
    QList<TSheet> Sheets;
    QList<TFormat> Formats;  // by the cells' style index
    // Counts from 0 and fits the order of Sheets, since both come from xl/workbook.xml.
    int ActiveSheet = 0;

    // The bytes of one part as stored in the archive, uncompressed; empty
    // when there is none.
    static QByteArray Part(const QString& path, const QString& partName)
    {
        int error = 0;
        zip_t* zip = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
        // A file that cannot be opened looks the same to the caller as a missing part.
        if (!zip)
            return QByteArray();
        QByteArray data;
        if (zip_file_t* f = zip_fopen(zip, partName.toUtf8().constData(), 0)) {
            char buffer[65536];
            zip_int64_t n = 0;
            // zip_fread returns 0 at the end and a negative number on an error; both end the loop,
            // and what was read so far is kept.
            while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
                data.append(buffer, qsizetype(n));
            zip_fclose(f);
        }
        zip_close(zip);
        return data;
    }
    static QStringList PartNames(const QString& path)
    {
        int error = 0;
        QStringList names;
        zip_t* zip = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
        if (!zip)
            return names;
        // Names come in the order of the archive's directory, which lets a test check the order of
        // the parts as well.
        for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i)
            names << QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0));
        zip_close(zip);
        return names;
    }

    // Shared strings and styles are read before the sheets because cells refer to the strings by
    // index. Parts missing from the archive count as empty and do not raise an error by
    // themselves.
    static TBook Read(const QString& path)
    {
        TBook book;
        int error = 0;
        zip_t* zip = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
        if (!zip)
            throw std::runtime_error("not a zip file: " + path.toStdString());
        // Reads from the archive already open, so Read does not open the file again for each part
        // as Part() would.
        auto part = [zip](const char* name) {
            QByteArray data;
            zip_file_t* f = zip_fopen(zip, name, 0);
            if (!f)
                return data;
            char buffer[65536];
            zip_int64_t n = 0;
            while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
                data.append(buffer, qsizetype(n));
            zip_fclose(f);
            return data;
        };
        // Every XML part is well-formed, or no spreadsheet program opens
        // the book.
        for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
            const QByteArray name = zip_get_name(zip, zip_uint64_t(i), 0);
            // Pictures and VML drawings are skipped, as they are not held to the rules of XML
            // here.
            if (!name.endsWith(".xml") && !name.endsWith(".rels"))
                continue;
            QXmlStreamReader xml(part(name.constData()));
            // atEnd() is also true after an error, so the loop stops at the first broken place and
            // hasError() tells the two cases apart. A part of length zero counts as broken too,
            // since a document needs a root element.
            while (!xml.atEnd())
                xml.readNext();
            if (xml.hasError()) {
                // Closed by hand before the throw, as nothing else would release the archive.
                zip_close(zip);
                throw std::runtime_error("part " + name.toStdString() + " is no well-formed XML: " +
                                         xml.errorString().toStdString());
            }
        }
        const QStringList shared = ReadShared(part("xl/sharedStrings.xml"));
        book.ReadStyles(part("xl/styles.xml"));
        // From relationship id to part, for example "rId2" to "worksheets/sheet2.xml". It must be
        // filled before the sheet list is read.
        QHash<QString, QString> targets;
        QXmlStreamReader rels(part("xl/_rels/workbook.xml.rels"));
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == QLatin1String("Relationship"))
                targets.insert(rels.attributes().value("Id").toString(), rels.attributes().value("Target").toString());
        }
        QXmlStreamReader wb(part("xl/workbook.xml"));
        while (!wb.atEnd()) {
            wb.readNext();
            if (wb.isStartElement() && wb.name() == QLatin1String("workbookView"))
                book.ActiveSheet = wb.attributes().value("activeTab").toInt();
            if (wb.isStartElement() && wb.name() == QLatin1String("sheet")) {
                TSheet sheet;
                sheet.Name = wb.attributes().value("name").toString();
                // The attribute is looked up by its written name, so the workbook has to use the
                // prefix "r" for the relationships namespace.
                const QString target = targets.value(wb.attributes().value("r:id").toString());
                // Targets are taken as relative to xl/, where the workbook lies. If no such part
                // exists, the sheet is still added, with its name but no cells.
                ReadSheet(part(("xl/" + target).toUtf8().constData()), shared, sheet);
                book.Sheets.append(sheet);
            }
        }
        zip_close(zip);
        return book;
    }

    // The comparison is exact, including case. The reference points into this book: it must not
    // outlive the book or a change to Sheets.
    const TSheet& Sheet(const QString& name) const
    {
        for (const TSheet& s : Sheets)
            if (s.Name == name)
                return s;
        throw std::runtime_error("no sheet " + name.toStdString());
    }
    TFormat FormatOf(const TSheet& sheet, const QString& address) const
    {
        const auto it = sheet.Cells.find(address);
        // A cell that is not in the file and a style index beyond the list both give the default
        // format, so check that the cell exists where the difference matters.
        return it == sheet.Cells.end() ? TFormat() : Formats.value(it->Style);
    }

private:
    // One entry for each "si", empty ones included, because cells refer to strings by position and
    // a skipped entry would shift all that follow.
    static QStringList ReadShared(const QByteArray& xml)
    {
        QStringList list;
        QXmlStreamReader r(xml);
        QString current;
        bool inItem = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (r.isStartElement() && r.name() == QLatin1String("t") && inItem) {
                // A string with formatted runs has several "t" elements; they are joined into one
                // text and the run formats are dropped.
                current += r.readElementText();
            } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
                list.append(current);
                inItem = false;
            }
        }
        return list;
    }

    // A cell is collected over several elements: its start sets address, type and style, "v" or
    // "t" adds the value, and its end stores it.
    static void ReadSheet(const QByteArray& xml, const QStringList& shared, TSheet& sheet)
    {
        QXmlStreamReader r(xml);
        QString address;
        TCell cell;
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement()) {
                if (r.isEndElement() && r.name() == QLatin1String("c")) {
                    // Resolved at the end of the cell, when the index from "v" is known. An index
                    // outside the list gives an empty text.
                    if (cell.Type == QLatin1String("s"))
                        cell.Value = shared.value(cell.Value.toInt());
                    sheet.Cells.insert(address, cell);
                }
                continue;
            }
            const auto a = r.attributes();
            const auto name = r.name();
            if (name == QLatin1String("row")) {
                const int row = a.value("r").toInt();
                // Both spellings of a true XML boolean count, "1" and "true"; an absent attribute
                // means false.
                auto on = [&](const char* name) {
                    return a.value(name) == QLatin1String("1") || a.value(name) == QLatin1String("true");
                };
                if (a.hasAttribute("ht"))
                    sheet.Heights.insert(row, a.value("ht").toDouble());
                if (a.value("outlineLevel").toInt() > 0)
                    sheet.OutlineLevels.insert(row, a.value("outlineLevel").toInt());
                if (on("collapsed"))
                    sheet.CollapsedRows.append(row);
                if (on("hidden"))
                    sheet.HiddenRows.append(row);
                // The style index counts only together with customFormat; without that flag the
                // row has no entry.
                if (on("customFormat"))
                    sheet.RowStyles.insert(row, a.value("s").toInt());
            } else if (name == QLatin1String("sheetFormatPr")) {
                sheet.DefaultHeight = a.value("defaultRowHeight").toDouble();
                sheet.OutlineLevelRow = a.value("outlineLevelRow").toInt();
                sheet.DefaultWidth = a.value("defaultColWidth").toDouble();
            } else if (name == QLatin1String("c")) {
                address = a.value("r").toString();
                // The variable is reused from cell to cell, so without this reset an empty cell
                // would take over the value of the one before.
                cell = TCell();
                // A cell without a type attribute is a number, the default of the format.
                cell.Type = a.hasAttribute("t") ? a.value("t").toString() : QStringLiteral("n");
                cell.Style = a.value("s").toInt();
            } else if (name == QLatin1String("v")) {
                cell.Value = r.readElementText();
            } else if (name == QLatin1String("t")) {
                // Appends where "v" assigns, since an inline string may also be split into several
                // runs.
                cell.Value += r.readElementText();
            } else if (name == QLatin1String("col")) {
                // One element can cover a range, both ends included: min 6, max 7 and width 20 set
                // columns 6 and 7 to 20.
                for (int c = a.value("min").toInt(); c <= a.value("max").toInt(); ++c)
                    sheet.Widths.insert(c, a.value("width").toDouble());
            } else if (name == QLatin1String("pageSetup")) {
                sheet.Orientation = a.value("orientation").toString();
            } else if (name == QLatin1String("pageMargins")) {
                for (const char* m : {"left", "right", "top", "bottom"})
                    sheet.Margins.insert(QString::fromLatin1(m), a.value(m).toDouble());
            } else if (name == QLatin1String("printOptions")) {
                sheet.PrintGridlines = a.value("gridLines") == QLatin1String("1");
            } else if (name == QLatin1String("oddHeader")) {
                // Kept as one string with its section codes: "&amp;LЛевый&amp;CЦентр" in the file
                // becomes "&LЛевый&CЦентр" here.
                sheet.Header = r.readElementText();
            } else if (name == QLatin1String("oddFooter")) {
                sheet.Footer = r.readElementText();
            } else if (name == QLatin1String("brk")) {
                sheet.RowBreaks.append(a.value("id").toInt());
            }
        }
    }

    // Works in one pass because the format puts number formats, fonts, fills and borders before
    // cellXfs, whose entries refer to them by index. Each entry is built in "current" and stored
    // at its end element, and "section" decides in which list.
    void ReadStyles(const QByteArray& xml)
    {
        // These ids are fixed by the format and need no entry in the file. An id that is neither
        // here nor declared gives an empty number format.
        static const QHash<int, QString> builtIn{{0, "General"},   {1, "0"},       {2, "0.00"},
                                                 {3, "#,##0"},     {4, "#,##0.00"}, {9, "0%"},
                                                 {10, "0.00%"},    {14, "m/d/yy"},  {49, "@"}};
        QHash<int, QString> numFmts = builtIn;
        QList<TFormat> fonts, fills, borders;
        QXmlStreamReader r(xml);
        QString section;
        TFormat current;
        int edge = -1;
        while (!r.atEnd()) {
            r.readNext();
            const auto name = r.name();
            // Storing depends on the section as well as the element: a font inside the conditional
            // formats that follow cellXfs is not added, which keeps the font indexes right.
            if (r.isEndElement()) {
                if ((section == "fonts" && name == QLatin1String("font")))
                    fonts.append(current);
                else if (section == "fills" && name == QLatin1String("fill"))
                    fills.append(current);
                else if (section == "borders" && name == QLatin1String("border"))
                    borders.append(current);
                else if (section == "cellXfs" && name == QLatin1String("xf"))
                    Formats.append(current);
                continue;
            }
            if (!r.isStartElement())
                continue;
            const auto a = r.attributes();
            if (name == QLatin1String("numFmt")) {
                numFmts.insert(a.value("numFmtId").toInt(), a.value("formatCode").toString());
            } else if (name == QLatin1String("fonts") || name == QLatin1String("fills") ||
                       name == QLatin1String("borders") || name == QLatin1String("cellXfs") ||
                       name == QLatin1String("cellStyleXfs")) {
                // cellStyleXfs is named so that its "xf" entries are told apart from those of
                // cellXfs; mixing them in would shift the cells' style indexes.
                section = name.toString();
            } else if (name == QLatin1String("font") || name == QLatin1String("fill") ||
                       name == QLatin1String("border")) {
                // Starts each entry from the defaults, so that bold or an edge does not carry over
                // from the one before.
                current = TFormat();
            } else if (section == "fonts") {
                if (name == QLatin1String("b"))
                    current.Bold = true;
                else if (name == QLatin1String("i"))
                    current.Italic = true;
                else if (name == QLatin1String("u"))
                    current.Underline = true;
                else if (name == QLatin1String("sz"))
                    current.FontSize = a.value("val").toDouble();
                else if (name == QLatin1String("name"))
                    current.FontName = a.value("val").toString();
            } else if (section == "fills") {
                // The value is alpha and colour, so the last six digits drop the alpha: "FFFF0000"
                // becomes "FF0000". A colour given without "rgb" leaves the fill empty.
                if (name == QLatin1String("fgColor"))
                    current.Fill = a.value("rgb").toString().right(6);
            } else if (section == "borders") {
                static const QStringList edges{"left", "right", "top", "bottom"};
                // Other elements inside a border, such as "diagonal" or "color", give -1 and are
                // passed over.
                edge = int(edges.indexOf(name.toString()));
                if (edge >= 0)
                    current.Border[edge] = a.value("style").toString();
            } else if (section == "cellXfs") {
                if (name == QLatin1String("xf")) {
                    const TFormat font = fonts.value(a.value("fontId").toInt());
                    const TFormat fill = fills.value(a.value("fillId").toInt());
                    const TFormat border = borders.value(a.value("borderId").toInt());
                    // Copies the whole font entry, so it must come before the fill, border and
                    // number format are set; after them it would wipe them out.
                    current = font;
                    current.Fill = fill.Fill;
                    for (int i = 0; i < 4; ++i)
                        current.Border[i] = border.Border[i];
                    current.NumberFormat = numFmts.value(a.value("numFmtId").toInt());
                } else if (name == QLatin1String("alignment")) {
                    // Alignment is a child of "xf", so it arrives after the format was put
                    // together above and before the end element stores it.
                    current.Horizontal = a.value("horizontal").toString();
                    current.Vertical = a.value("vertical").toString();
                    current.Wrap = a.value("wrapText") == QLatin1String("1");
                    current.Rotation = a.value("textRotation").toInt();
                }
            }
        }
    }
};

// The day of a stored date number, by the sheet's count of 1900 (which
// holds a 29 February 1900).
inline QDate DayOfSerial(double serial)
{
    // Cuts off the fraction, which is the time of day.
    const int days = int(serial);
    // Below 60 the count is true to the calendar: 1 is 1 January 1900 and 59 is 28 February.
    if (days < 60)
        return QDate(1899, 12, 31).addDays(days);
    // From 60 on the base is one day earlier to make up for the day that did not exist: 61 is 1
    // March 1900. The number 60 itself has no real date and gives 28 February, the same as 59.
    return QDate(1899, 12, 30).addDays(days);
}

}  // namespace xlsxread
