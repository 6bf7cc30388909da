/*
 * Builds a complete .xlsx archive for tests and returns it as bytes. ForeignWorkbook lists the
 * parts as pairs of name and contents, swaps in the replacements the caller gives, packs them with
 * libzip into a temporary file and reads that file back. The parts refer to each other through
 * relationship ids, sheet ids, string and style indexes and comment ids that are all typed by
 * hand, so a change in one part usually needs its counterpart changed in another. The plain note
 * on F12 comes from two helpers, one for its text and one for its shape, and both are put in or
 * left out together.
 */
#pragma once
// A workbook as another program writes it: shared strings, its own number
// format, a formula listed for calculation, document properties that list
// the sheets. Its second sheet "Итоги" carries what a user sets up around
// the cells: a tab colour, a scrolled view, column widths (two hidden
// columns in an outline among them), rows 2 to 4 in a collapsed outline
// under the summary row 5, rows 1 and 8 with their own format, a high
// row, a merge, a link,
// a conditional format, margins, paper and orientation, a header in three
// parts and a footer, a page break and a picture; a table "Товары" over
// A2:C4 that a defined name sums a column of; a note with a thread of
// comments on D4 and, unless told otherwise, a plain note on F12, outside
// its cells.
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <zip.h>

#include <utility>
#include <vector>

// The picture on "Итоги": one pixel.
inline QByteArray ForeignPicture()
{
    // The text is decoded to raw bytes here, and the archive stores the same bytes as
    // xl/media/image1.png. A test can therefore compare a picture that went through a load and a
    // save with the result of this function, byte for byte.
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

// The note on F12, and its shape.
inline QString ForeignNoteOutside()
{
    // authorId 1 picks the second author in xl/comments1.xml; author 0 there belongs to the
    // threaded comment on D4, so the order of the authors matters. The text has two runs, a bold
    // name and the note itself. The second run starts with a blank, which xml:space="preserve"
    // keeps; without it a reader may drop the blank and join the two runs.
    return "<comment ref=\"F12\" authorId=\"1\" shapeId=\"0\"><text><r><rPr><b/></rPr><t>Иванов:</t></r>"
           "<r><t xml:space=\"preserve\"> вне таблицы</t></r></text></comment>";
}
// Row and column count from 0, unlike the "ref" of the comment the shape belongs to: D4 is passed
// as 3, 3 and F12 as row 11, column 5. The two must name the same cell, as the shape is tied to
// its note by the x:Row and x:Column written here. Each shape on the sheet needs an id of its own;
// the callers pass 1025 and 1026.
inline QString ForeignNoteShape(int row, int column, int id)
{
    // Each single arg() call fills the lowest marker still left, so the calls below must stay in
    // the order %1 to %6 even though %4 stands before %3 in the anchor. The anchor holds column,
    // offset, row, offset for the top left corner and then the same for the bottom right one. For
    // F12 (row 11, column 5, id 1026) it becomes "5, 15, 11, 2, 7, 15, 15, 16", a box that ends
    // two columns to the right and four rows down, with z-index 2.
    return QString("<v:shape id=\"_x0000_s%1\" type=\"#_x0000_t202\" style='position:absolute;margin-left:260pt;"
                   "margin-top:30pt;width:108pt;height:59pt;z-index:%2;visibility:hidden' fillcolor=\"#ffffe1\" "
                   "o:insetmode=\"auto\">\r\n  <v:fill color2=\"#ffffe1\"/>\r\n  <v:shadow on=\"t\" color=\"black\" "
                   "obscured=\"t\"/>\r\n  <v:path o:connecttype=\"none\"/>\r\n  <v:textbox style='mso-direction-alt:auto'>"
                   "<div style='text-align:left'></div></v:textbox>\r\n  <x:ClientData ObjectType=\"Note\">"
                   "<x:MoveWithCells/><x:SizeWithCells/><x:Anchor>%4, 15, %3, 2, %5, 15, %6, 16</x:Anchor>"
                   "<x:AutoFill>False</x:AutoFill><x:Row>%3</x:Row><x:Column>%4</x:Column></x:ClientData>\r\n </v:shape>")
        .arg(id)
        .arg(id - 1024)
        .arg(row)
        .arg(column)
        .arg(column + 2)
        .arg(row + 4);
}

// The first sheet's name is given: "Итоги" refers to it in a formula.
// Parts may be given other contents (damaged ones).
inline QByteArray ForeignWorkbook(const QString& first = QStringLiteral("Лист1"), bool noteOutside = true,
                                  const QHash<QByteArray, QByteArray>& replaced = {})
{
    // The name in "first" is pasted as it stands into docProps/app.xml, into the sheet list of
    // xl/workbook.xml and into the formula of A1 on the second sheet. It must therefore need no
    // XML escaping, and no quotes in a formula: a name with a blank would have to be written as
    // 'My sheet'!B1. With the default name the formula reads Лист1!B1, and its stored result 1.5
    // is the value of B1 on the first sheet.
    const QString main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    // Used in two ways: as the namespace behind the r: prefix, and as the front part of the
    // relationship types that relation() builds. The person and threadedComment relationships have
    // types outside this namespace, which is why they are written out in full.
    const QString rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Goes in front of the XML parts but not of the VML drawing, which starts directly with its
    // own root element. The declaration says UTF-8, so the parts have to be turned into bytes with
    // toUtf8(); the Cyrillic names and texts would be damaged by another encoding.
    const QString head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // The namespace of the .rels parts themselves, not of the relationship types listed in them.
    // Ids in a .rels part count for that part's owner alone: rId1 is the first worksheet in the
    // workbook's list, the drawing in the second sheet's list and the picture in the drawing's
    // list.
    const QString pkgRels = "http://schemas.openxmlformats.org/package/2006/relationships";
    // Ends with a dot, so that a content type is completed by its last piece alone, such as
    // "table+xml". The types of drawings, threaded comments, persons and document properties do
    // not begin like this and are spelled out.
    const QString ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    // Gives one part its content type. An .xml part without an override falls back to plain
    // application/xml, which does not tell a reader what the part is; the picture and the VML
    // drawing are covered by the defaults for their extensions. The part name starts with a slash
    // here, while the same name in the archive has none.
    auto over = [&](const char* part, const char* type) {
        // The three values are filled in by one call, so a percent sign inside a value is not
        // taken for a marker. For "/xl/styles.xml" and "styles+xml" the type ends in
        // "spreadsheetml.styles+xml".
        return QString("<Override PartName=\"%1\" ContentType=\"%2%3\"/>").arg(part, ct, type);
    };
    // The target is relative to the folder of the part that owns the list: "worksheets/sheet1.xml"
    // from the workbook in xl/, but "../tables/table1.xml" from a sheet in xl/worksheets/. Links
    // that lead out of the archive cannot be made with it, as they also need
    // TargetMode="External"; the hyperlink of D9 is written by hand for that reason.
    auto relation = [&](int id, const char* type, const char* target) {
        // The first arg() takes %1 for the id, and the second call then fills %2, %3 and %4
        // together. Id 1 with type "drawing" gives Id="rId1" and a type ending in
        // "/relationships/drawing".
        return QString("<Relationship Id=\"rId%1\" Type=\"%2/%3\" Target=\"%4\"/>").arg(id).arg(rel, type, target);
    };
    // Links to keep in step: shared strings 0, 1 and 2 are used by A1 of the first sheet and by C8
    // and D9 of the second. Cell style 1 is the format "0.000". The second sheet has sheetId 4,
    // and the calculation chain names it by that 4, not by its position. The table's column names
    // repeat the texts of A2 to C2, so SUM(Товары[Цена]) adds 100 and 50. The note on D4 has an
    // author "tc=" plus the id of the first threaded comment, and the reply carries that id as its
    // parentId.
    const QList<std::pair<const char*, QByteArray>> parts{
        {"[Content_Types].xml",
         (head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Default Extension=\"png\" ContentType=\"image/png\"/>"
          "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>" +
          over("/xl/workbook.xml", "sheet.main+xml") + over("/xl/worksheets/sheet1.xml", "worksheet+xml") +
          over("/xl/worksheets/sheet2.xml", "worksheet+xml") + over("/xl/styles.xml", "styles+xml") +
          over("/xl/sharedStrings.xml", "sharedStrings+xml") + over("/xl/calcChain.xml", "calcChain+xml") +
          "<Override PartName=\"/xl/drawings/drawing1.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
          "<Override PartName=\"/xl/tables/table1.xml\" ContentType=\"" + ct + "table+xml\"/>"
          "<Override PartName=\"/xl/comments1.xml\" ContentType=\"" + ct + "comments+xml\"/>"
          "<Override PartName=\"/xl/threadedComments/threadedComment1.xml\" "
          "ContentType=\"application/vnd.ms-excel.threadedcomments+xml\"/>"
          "<Override PartName=\"/xl/persons/person.xml\" ContentType=\"application/vnd.ms-excel.person+xml\"/>"
          "<Override PartName=\"/docProps/app.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>")
             .toUtf8()},
        {"_rels/.rels", (head + "<Relationships xmlns=\"" + pkgRels + "\">" +
                         relation(1, "officeDocument", "xl/workbook.xml") +
                         relation(2, "extended-properties", "docProps/app.xml") + "</Relationships>")
                            .toUtf8()},
        {"docProps/app.xml",
         (head + "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
                 "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
                 "<Application>Microsoft Excel</Application><HeadingPairs><vt:vector size=\"2\" baseType=\"variant\">"
                 "<vt:variant><vt:lpstr>Листы</vt:lpstr></vt:variant><vt:variant><vt:i4>2</vt:i4></vt:variant>"
                 "</vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"2\" baseType=\"lpstr\">"
                 "<vt:lpstr>" + first + "</vt:lpstr><vt:lpstr>Итоги</vt:lpstr></vt:vector></TitlesOfParts></Properties>")
             .toUtf8()},
        {"xl/workbook.xml",
         (head + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
          "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>"
          "<sheet name=\"" + first + "\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Итоги\" sheetId=\"4\" r:id=\"rId2\"/>"
          "</sheets><definedNames><definedName name=\"Итого_цены\">SUM(Товары[Цена])</definedName></definedNames>"
          "<calcPr calcId=\"191029\"/></workbook>")
             .toUtf8()},
        {"xl/_rels/workbook.xml.rels",
         (head + "<Relationships xmlns=\"" + pkgRels + "\">" + relation(1, "worksheet", "worksheets/sheet1.xml") +
          relation(2, "worksheet", "worksheets/sheet2.xml") + relation(3, "styles", "styles.xml") +
          relation(4, "sharedStrings", "sharedStrings.xml") + relation(5, "calcChain", "calcChain.xml") +
          "<Relationship Id=\"rId6\" Type=\"http://schemas.microsoft.com/office/2017/10/relationships/person\" "
          "Target=\"persons/person.xml\"/></Relationships>")
             .toUtf8()},
        {"xl/styles.xml",
         (head + "<styleSheet xmlns=\"" + main +
          "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
          "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
          "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
          "<patternFill patternType=\"gray125\"/></fill></fills>"
          "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
          "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
          "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
          "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
          "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
          "<dxfs count=\"1\"><dxf><font><b/></font></dxf></dxfs></styleSheet>")
             .toUtf8()},
        {"xl/sharedStrings.xml", (head + "<sst xmlns=\"" + main +
                                  "\" count=\"3\" uniqueCount=\"3\"><si><t>Старое</t></si><si><t>Объединено</t></si>"
                                  "<si><t>Ссылка</t></si></sst>")
                                     .toUtf8()},
        {"xl/worksheets/sheet1.xml",
         (head + "<worksheet xmlns=\"" + main +
          "\"><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews><sheetData>"
          "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>1.5</v></c>"
          "<c r=\"C1\"><f>B1*2</f><v>3</v></c></row></sheetData></worksheet>")
             .toUtf8()},
        {"xl/worksheets/sheet2.xml",
         (head + "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + rel +
          "\"><sheetPr><tabColor rgb=\"FFFF0000\"/></sheetPr><dimension ref=\"A1:D9\"/>"
          "<sheetViews><sheetView workbookViewId=\"0\" topLeftCell=\"B4\"><selection activeCell=\"D9\" sqref=\"D9\"/>"
          "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\" outlineLevelRow=\"1\"/>"
          "<cols><col min=\"1\" max=\"4\" width=\"30\" customWidth=\"1\"/>"
          "<col min=\"6\" max=\"7\" width=\"20\" style=\"1\" hidden=\"1\" bestFit=\"1\" outlineLevel=\"1\"/></cols><sheetData>"
          "<row r=\"1\" s=\"1\" customFormat=\"1\"><c r=\"A1\"><f>" + first + "!B1</f><v>1.5</v></c></row>"
          "<row r=\"2\" hidden=\"1\" outlineLevel=\"1\">"
          "<c r=\"A2\" t=\"inlineStr\"><is><t>Код</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t>Товар</t>"
          "</is></c><c r=\"C2\" t=\"inlineStr\"><is><t>Цена</t></is></c></row>"
          "<row r=\"3\" hidden=\"1\" outlineLevel=\"1\">"
          "<c r=\"A3\"><v>7</v></c><c r=\"B3\" t=\"inlineStr\"><is><t>Стол</t></is></c>"
          "<c r=\"C3\"><v>100</v></c></row>"
          "<row r=\"4\" hidden=\"1\" outlineLevel=\"1\">"
          "<c r=\"A4\"><v>8</v></c><c r=\"B4\" t=\"inlineStr\"><is><t>Стул</t></is></c>"
          "<c r=\"C4\"><v>50</v></c></row><row r=\"5\" collapsed=\"1\"/>"
          "<row r=\"8\" s=\"1\" customFormat=\"1\"><c r=\"C8\" t=\"s\"><v>1</v></c></row>"
          "<row r=\"9\" ht=\"30\" customHeight=\"1\"><c r=\"D9\" t=\"s\"><v>2</v></c></row></sheetData>"
          "<mergeCells count=\"1\"><mergeCell ref=\"C8:D8\"/></mergeCells>"
          "<conditionalFormatting sqref=\"A1:A3\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" "
          "operator=\"greaterThan\"><formula>0</formula></cfRule></conditionalFormatting>"
          "<hyperlinks><hyperlink ref=\"D9\" r:id=\"rId2\"/></hyperlinks>"
          "<pageMargins left=\"1.1\" right=\"1.2\" top=\"1.3\" bottom=\"1.4\" header=\"0.5\" footer=\"0.6\"/>"
          "<pageSetup paperSize=\"8\" orientation=\"landscape\"/>"
          "<headerFooter><oddHeader>&amp;LЛевый&amp;CЦентр&amp;RПравый</oddHeader>"
          "<oddFooter>&amp;RСтр. &amp;P</oddFooter></headerFooter>"
          "<rowBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"20\" max=\"16383\" man=\"1\"/></rowBreaks>"
          "<drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId3\"/>"
          "<tableParts count=\"1\"><tablePart r:id=\"rId5\"/></tableParts></worksheet>")
             .toUtf8()},
        {"xl/worksheets/_rels/sheet2.xml.rels",
         (head + "<Relationships xmlns=\"" + pkgRels + "\">" + relation(1, "drawing", "../drawings/drawing1.xml") +
          "<Relationship Id=\"rId2\" Type=\"" + rel + "/hyperlink\" Target=\"https://example.org/\" "
          "TargetMode=\"External\"/>" + relation(3, "vmlDrawing", "../drawings/vmlDrawing1.vml") +
          relation(4, "comments", "../comments1.xml") + relation(5, "table", "../tables/table1.xml") +
          "<Relationship Id=\"rId6\" Type=\"http://schemas.microsoft.com/office/2017/10/relationships/threadedComment\" "
          "Target=\"../threadedComments/threadedComment1.xml\"/></Relationships>")
             .toUtf8()},
        {"xl/drawings/drawing1.xml",
         (head + "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                 "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + rel + "\">"
                 "<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff>"
                 "<xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>7</xdr:col>"
                 "<xdr:colOff>0</xdr:colOff><xdr:row>6</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:pic>"
                 "<xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Рисунок 1\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/>"
                 "</xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/>"
                 "</a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1219200\" "
                 "cy=\"952500\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>"
                 "<xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>")
             .toUtf8()},
        {"xl/drawings/_rels/drawing1.xml.rels",
         (head + "<Relationships xmlns=\"" + pkgRels + "\">" + relation(1, "image", "../media/image1.png") +
          "</Relationships>")
             .toUtf8()},
        {"xl/media/image1.png", ForeignPicture()},
        {"xl/tables/table1.xml",
         (head + "<table xmlns=\"" + main + "\" id=\"1\" name=\"Товары\" displayName=\"Товары\" ref=\"A2:C4\">"
                 "<autoFilter ref=\"A2:C4\"/><tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Код\"/>"
                 "<tableColumn id=\"2\" name=\"Товар\"/><tableColumn id=\"3\" name=\"Цена\"/></tableColumns>"
                 "<tableStyleInfo name=\"TableStyleMedium2\" showFirstColumn=\"0\" showLastColumn=\"0\" "
                 "showRowStripes=\"1\" showColumnStripes=\"0\"/></table>")
             .toUtf8()},
        {"xl/comments1.xml",
         (head + "<comments xmlns=\"" + main + "\"><authors><author>tc={6A3C55E1-3B0A-4F43-9E2B-1C9B0A4D2F10}</author>"
                 "<author>Иванов</author></authors><commentList><comment ref=\"D4\" authorId=\"0\" shapeId=\"0\">"
                 "<text><t>[Threaded comment]\n\nYour version of Excel allows you to read this threaded comment.\n"
                 "Comment:\n    Проверить цену</t></text></comment>" +
          (noteOutside ? ForeignNoteOutside() : QString()) + "</commentList></comments>")
             .toUtf8()},
        {"xl/drawings/vmlDrawing1.vml",
         ("<xml xmlns:v=\"urn:schemas-microsoft-com:vml\"\r\n xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
          " xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\r\n <o:shapelayout v:ext=\"edit\">\r\n"
          "  <o:idmap v:ext=\"edit\" data=\"1\"/>\r\n </o:shapelayout><v:shapetype id=\"_x0000_t202\" "
          "coordsize=\"21600,21600\" o:spt=\"202\"\r\n  path=\"m,l,21600r21600,l21600,xe\">\r\n"
          "  <v:stroke joinstyle=\"miter\"/>\r\n  <v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/>\r\n"
          " </v:shapetype>" + ForeignNoteShape(3, 3, 1025) + (noteOutside ? ForeignNoteShape(11, 5, 1026) : QString()) +
          "</xml>")
             .toUtf8()},
        {"xl/threadedComments/threadedComment1.xml",
         (head + "<ThreadedComments xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\" "
                 "xmlns:x=\"" + main + "\"><threadedComment ref=\"D4\" dT=\"2024-03-05T10:30:00.00\" "
                 "personId=\"{9F1B2C3D-0000-4000-8000-000000000001}\" id=\"{6A3C55E1-3B0A-4F43-9E2B-1C9B0A4D2F10}\">"
                 "<text>Проверить цену</text></threadedComment><threadedComment ref=\"D4\" "
                 "dT=\"2024-03-05T11:00:00.00\" personId=\"{9F1B2C3D-0000-4000-8000-000000000001}\" "
                 "id=\"{6A3C55E1-3B0A-4F43-9E2B-1C9B0A4D2F11}\" parentId=\"{6A3C55E1-3B0A-4F43-9E2B-1C9B0A4D2F10}\">"
                 "<text>Проверено</text></threadedComment></ThreadedComments>")
             .toUtf8()},
        {"xl/persons/person.xml",
         (head + "<personList xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments\" "
                 "xmlns:x=\"" + main + "\"><person displayName=\"Иванов\" id=\"{9F1B2C3D-0000-4000-8000-000000000001}\" "
                 "userId=\"Иванов\" providerId=\"None\"/></personList>")
             .toUtf8()},
        {"xl/calcChain.xml",
         (head + "<calcChain xmlns=\"" + main + "\"><c r=\"C1\" i=\"1\"/><c r=\"A1\" i=\"4\"/></calcChain>").toUtf8()},
    };
    // A folder of its own for each call, removed with its contents when the function returns.
    // Calls do not disturb each other, and the fixed file name below cannot clash.
    QTemporaryDir dir;
    const QString path = dir.filePath("foreign.xlsx");
    int error = 0;
    // ZIP_CREATE is needed because the file does not exist yet. The encoded path is a temporary
    // that lasts until the end of this statement, which is long enough for the call.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The archive gets its entries in the order of the list, with [Content_Types].xml first. The
    // loop runs over the built-in parts, so a name in "replaced" that is not among them has no
    // effect, and a part can be given other contents but not left out.
    for (const auto& [name, written] : parts) {
        // The key has to equal the part's name in the archive exactly, without a leading slash:
        // "xl/styles.xml". An empty array is a valid replacement and gives a part of length zero.
        // Both choices are existing const arrays, so the reference binds to the stored bytes and
        // not to a temporary copy.
        const QByteArray& bytes = replaced.contains(name) ? *replaced.find(name) : written;
        // The last argument 0 tells libzip not to free the buffer, and libzip does not copy it
        // either. It reads the bytes when the archive is closed, so "parts" and the caller's
        // "replaced" must stay alive and unchanged until zip_close. Building a part's bytes in a
        // variable local to this loop would leave a dangling pointer.
        zip_file_add(zip, name, zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0),
                     ZIP_FL_ENC_UTF_8);
    }
    // The entries are compressed and written to disk here; up to this point they were only noted
    // down. Reading the file back must come after this line.
    zip_close(zip);
    // Declared after the temporary folder and so destroyed before it: the file is closed by the
    // time the folder is removed, which matters where an open file cannot be deleted.
    QFile file(path);
    // A file that cannot be opened gives an empty array, so a test that gets no bytes knows that
    // the archive was not written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
