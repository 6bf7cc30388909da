// Editing a Word template without Word: markers written into form fields
// (the selected one, or a new one where the caret stands), stepping back
// from field to field, whether the caret is in a form field, and where two
// bookmarks stand against each other. Small documents made in the test,
// saved and read back.
#include "DocxTestUtil.h"

#include "printforms/PrintMarkers.h"
#include "printforms/WordServer.h"

#include "platform/Exception.h"
#include "platform/XmlChars.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace wordserver_test {

using namespace docx;
using WordCtl::TWordServer;

const QString Sep(QChar(0x00BB));
QString M(const QStringList& parts) { return parts.join(Sep); }

// A form field of another name, and a simple field: neither written by the tool.
QString ForeignField(const QString& text)
{
    return QString(Field(text)).replace(QStringLiteral("tvsqlTextField"), QStringLiteral("Текст1"));
}
QString SimpleField(const QString& text)
{
    return QStringLiteral("<w:fldSimple w:instr=\" DATE \"><w:r><w:t>") + Esc(text) +
           QStringLiteral("</w:t></w:r></w:fldSimple>");
}
QString Mark(const QString& name, int id)
{
    return QStringLiteral("<w:bookmarkStart w:id=\"%1\" w:name=\"%2\"/><w:bookmarkEnd w:id=\"%1\"/>").arg(id).arg(name);
}

// Every field of the document in order: its name ("" for a simple field)
// and its text.
QStringList Fields(TWordServer& server)
{
    QStringList fields;
    server.StartOfDocument();
    while (server.NextField() == 1) {
        QString text;
        server.ReadSelectionText(text);
        fields << text;
    }
    return fields;
}

class WordServerTest : public ::testing::Test {
protected:
    QString Doc(const QString& body)
    {
        const QString path = Dir.filePath(QStringLiteral("t%1.docx").arg(++Count));
        WriteDocx(path, body);
        return path;
    }
    QTemporaryDir Dir;
    int Count = 0;
};

// Each marker kind written over a selected form field of another name, a
// selected simple field, a caret inside a paragraph and a caret between
// paragraphs; read back after the document is saved and opened again.
TEST_F(WordServerTest, MarkersWrittenIntoFormFields)
{
    const QString body = P(R("а") + ForeignField(QStringLiteral("старое")) + R("б")) +
                         P(R("в") + Mark(QStringLiteral("здесь"), 1) + R("г")) + P(SimpleField(QStringLiteral("дата")));
    TPrintFmlItem fml(QStringLiteral("ЦЕНА*2"), QStringLiteral("Цена"), QString(), QStringLiteral("две цены"));
    TPrintTableItem table(QStringLiteral("L"), QStringLiteral("GOODS"), QString(), 3, QStringLiteral("TableReg"));
    TPrintImageItem image(QStringLiteral("ФОТО"), false);
    TPrintFmlTableItem fmlTable(QStringLiteral("ДВА"), QStringLiteral("QTY*2"));
    struct TKind {
        const char* What;
        std::function<void(TWordServer&)> Write;
        std::function<bool(TWordServer&)> ReadBack;
        QString Marker;
    };
    const std::vector<TKind> kinds = {
        {"formula", [&](TWordServer& s) { s.WriteFmlItem(fml); },
         [&](TWordServer& s) {
             TPrintFmlItem back{QString(), QString(), QString(), QString()};
             return s.ReadFmlItem(back) && back.Formula == fml.Formula && back.Label == fml.Label;
         },
         fml.MarkerText()},
        {"table", [&](TWordServer& s) { s.WriteTableItem(table); },
         [&](TWordServer& s) {
             TPrintTableItem back(QString(), QString(), QString(), 2, QString());
             return s.ReadTableItem(back) && back.SourceName == QLatin1String("GOODS") && back.TemplateRow == 3;
         },
         table.MarkerText()},
        {"picture", [&](TWordServer& s) { s.WriteImageItem(image); },
         [&](TWordServer& s) {
             TPrintImageItem back(QString(), false);
             return s.ReadImageItem(back) && back.PlaceName == QStringLiteral("ФОТО");
         },
         image.MarkerText()},
        {"formula column", [&](TWordServer& s) { s.WriteFmlTableItem(fmlTable); },
         [&](TWordServer& s) {
             TPrintFmlTableItem back{QString(), QString()};
             return s.ReadFmlTableItem(back) && back.Name == QStringLiteral("ДВА") && back.Formula == QLatin1String("QTY*2");
         },
         fmlTable.MarkerText()},
    };
    struct TPlace {
        const char* What;
        std::function<void(TWordServer&)> Go;
        bool InField;
        QStringList Fields;  // "*" the marker written
        QString Text;
    };
    const std::vector<TPlace> places = {
        {"the selected form field", [](TWordServer& s) { s.NextField(); }, true, {"*", "дата"}, "а*б|вг|дата|"},
        {"a selected simple field", [](TWordServer& s) { s.NextField(), s.NextField(); }, false,
         {"старое", "*"}, "астароеб|вг|*|"},
        {"a caret in a paragraph", [](TWordServer& s) { s.GotoBookmark(QStringLiteral("здесь")); }, false,
         {"старое", "*", "дата"}, "астароеб|в*г|дата|"},
        {"a caret between paragraphs", [](TWordServer& s) { s.StartOfDocument(); }, false,
         {"*", "старое", "дата"}, "*|астароеб|вг|дата|"},
    };
    for (const TKind& kind : kinds) {
        for (const TPlace& place : places) {
            const QString path = Doc(body);
            const std::string what = std::string(kind.What) + " over " + place.What;
            TWordServer server;
            server.OpenDocument(path);
            place.Go(server);
            EXPECT_EQ(server.IsInFormField(), place.InField) << what;
            kind.Write(server);
            server.CloseDocument(1);
            server.OpenDocument(path);
            QStringList expected = place.Fields;
            expected.replaceInStrings(QStringLiteral("*"), kind.Marker);
            EXPECT_EQ(Fields(server), expected) << what;
            QString text = place.Text;
            EXPECT_EQ(TextOf(path), text.replace(QStringLiteral("*"), kind.Marker)) << what;
            // the written field is the tool's own and gives the item back
            server.StartOfDocument();
            while (server.NextField() == 1 && !kind.ReadBack(server)) {
            }
            ASSERT_TRUE(server.HasSelection()) << what;
            EXPECT_TRUE(server.IsInFormField()) << what;
            const QString xml = QString::fromUtf8(ReadArchiveEntry(path, QStringLiteral("word/document.xml")));
            EXPECT_EQ(xml.count(QStringLiteral("tvsqlTextField")), 1) << what;
            EXPECT_TRUE(xml.contains(QStringLiteral("<w:default w:val=\"") + Esc(kind.Marker) + QStringLiteral("\"/>")))
                << what << xml.toStdString();
        }
    }
}

// A form field with no shown text gets one; a caret between its runs is in
// it, and the text goes into that field, keeping the look of its text.
TEST_F(WordServerTest, FieldAroundTheCaretAndFieldWithoutResult)
{
    const QString inside = QString(Field(QStringLiteral("старое")))
                               .replace(QStringLiteral("<w:r><w:rPr><w:i/>"),
                                        Mark(QStringLiteral("внутри"), 5) + QStringLiteral("<w:r><w:rPr><w:i/>"));
    const QString bare = QStringLiteral(
        "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"\"/><w:textInput/></w:ffData></w:fldChar></w:r>"
        "<w:r><w:instrText> FORMTEXT </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>");
    const QString path = Doc(P(R("а") + inside + R("б")) + P(bare));
    TWordServer server;
    server.OpenDocument(path);
    ASSERT_TRUE(server.GotoBookmark(QStringLiteral("внутри")));
    EXPECT_TRUE(server.IsInFormField());
    server.SetFormFieldText(QStringLiteral("новое <1>"), false);
    ASSERT_EQ(server.NextField(), 1);
    EXPECT_TRUE(server.IsInFormField());
    server.SetFormFieldText(QStringLiteral("второе"), false);
    server.CloseDocument(1);
    server.OpenDocument(path);
    EXPECT_EQ(Fields(server), (QStringList{QStringLiteral("новое <1>"), QStringLiteral("второе")}));
    EXPECT_EQ(TextOf(path), QStringLiteral("ановое <1>б|второе|"));
    const QString xml = QString::fromUtf8(ReadArchiveEntry(path, QStringLiteral("word/document.xml")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">новое &lt;1&gt;</w:t>")))
        << xml.toStdString();
    EXPECT_EQ(xml.count(QStringLiteral("tvsqlTextField")), 2);
}

// Stepping back over fields in paragraphs and table cells, from a field,
// from a caret and from the end; 0 before the first, the selection kept.
TEST_F(WordServerTest, PrevFieldStepsBack)
{
    const QString path = Doc(P(Field(QStringLiteral("один")) + R("x")) +
                             Table({{Field(QStringLiteral("два")), R("y") + Mark(QStringLiteral("м"), 1)},
                                    {SimpleField(QStringLiteral("три")), R("z")}}) +
                             P(R("w") + Field(QStringLiteral("четыре"))) + P(R("конец") + Mark(QStringLiteral("к"), 2)));
    TWordServer server;
    server.OpenDocument(path);
    const auto selected = [&server] {
        QString text;
        return server.ReadSelectionText(text) ? text : QStringLiteral("-");
    };
    struct TCase {
        const char* What;
        std::function<void()> From;
        QStringList Back;  // the fields met stepping back to the start
    };
    const std::vector<TCase> cases = {
        {"from the last field", [&] { while (server.NextField() == 1) {} server.PrevField(); },
         {"четыре", "три", "два", "один"}},
        {"from a caret in a cell", [&] { server.GotoBookmark(QStringLiteral("м")); }, {"два", "один"}},
        {"from a caret after every field", [&] { server.GotoBookmark(QStringLiteral("к")); },
         {"четыре", "три", "два", "один"}},
        {"from the start", [&] { server.StartOfDocument(); }, {}},
    };
    for (const TCase& c : cases) {
        server.StartOfDocument();
        c.From();
        QStringList back;
        if (server.HasSelection())
            back << selected();
        while (server.PrevField() == 1)
            back << selected();
        EXPECT_EQ(back, c.Back) << c.What;
        // nothing before the first: the selection stays where it was
        EXPECT_EQ(selected(), c.Back.isEmpty() ? QStringLiteral("-") : c.Back.last()) << c.What;
    }
}

// Two bookmarks over "0123456789": every answer Word gives.
TEST_F(WordServerTest, BookmarksCompared)
{
    struct TCase {
        int S1, E1, S2, E2;
        int Answer;
    };
    const std::vector<TCase> cases = {
        {2, 5, 2, 5, 0}, {6, 8, 1, 3, 1},  {1, 3, 6, 8, 2},  {4, 8, 2, 6, 3},  {2, 6, 4, 8, 4},
        {1, 8, 3, 5, 5}, {3, 5, 1, 8, 6},  {2, 7, 2, 4, 7},  {2, 4, 2, 7, 8},  {1, 6, 4, 6, 9},
        {4, 6, 1, 6, 10}, {5, 8, 2, 5, 11}, {2, 5, 5, 8, 12}, {0, 0, 9, 10, 2}, {3, 3, 3, 3, 0},
    };
    for (const TCase& c : cases) {
        QString paragraph;
        for (int at = 0; at <= 10; ++at) {
            if (c.E1 == at)
                paragraph += QStringLiteral("<w:bookmarkEnd w:id=\"1\"/>");
            if (c.E2 == at)
                paragraph += QStringLiteral("<w:bookmarkEnd w:id=\"2\"/>");
            if (c.S1 == at)
                paragraph.insert(c.E1 == at ? paragraph.lastIndexOf(QStringLiteral("<w:bookmarkEnd w:id=\"1\"")) : paragraph.size(),
                                 QStringLiteral("<w:bookmarkStart w:id=\"1\" w:name=\"первая\"/>"));
            if (c.S2 == at)
                paragraph.insert(c.E2 == at ? paragraph.lastIndexOf(QStringLiteral("<w:bookmarkEnd w:id=\"2\"")) : paragraph.size(),
                                 QStringLiteral("<w:bookmarkStart w:id=\"2\" w:name=\"вторая\"/>"));
            if (at < 10)
                paragraph += R(QString::number(at));
        }
        const QString path = Doc(P(R("до")) + P(paragraph));
        TWordServer server;
        server.OpenDocument(path);
        const std::string what = QStringLiteral("%1-%2 against %3-%4").arg(c.S1).arg(c.E1).arg(c.S2).arg(c.E2).toStdString();
        EXPECT_EQ(server.CmpBookmarks(QStringLiteral("первая"), QStringLiteral("вторая")), c.Answer) << what;
        EXPECT_EQ(server.CmpBookmarks(QStringLiteral("первая"), QStringLiteral("нет такой")), 13) << what;
        EXPECT_EQ(server.CmpBookmarks(QStringLiteral("нет такой"), QStringLiteral("вторая")), 13) << what;
    }
    // across paragraphs, and one added at the selection
    const QString path = Doc(P(R("а") + Field(QStringLiteral("поле")) + R("б")) + P(R("в") + Mark(QStringLiteral("после"), 3)));
    TWordServer server;
    server.OpenDocument(path);
    ASSERT_EQ(server.NextField(), 1);
    server.AddBookmark(QStringLiteral("поле"));
    EXPECT_EQ(server.CmpBookmarks(QStringLiteral("поле"), QStringLiteral("после")), 2);
    EXPECT_EQ(server.CmpBookmarks(QStringLiteral("после"), QStringLiteral("поле")), 1);
    EXPECT_EQ(server.CmpBookmarks(QStringLiteral("поле"), QStringLiteral("поле")), 0);
}

// A value written as a run: escaped, lines broken, the tab kept and a
// carriage return left out, in ASCII and beyond it.
TEST(WordServerText, ValueRuns)
{
    const QByteArray T = "<w:t xml:space=\"preserve\">";
    struct TCase {
        const char* What;
        QString Text;
        QByteArray Format;
        QByteArray Run;
    };
    const std::vector<TCase> cases = {
        {"a number in its format", QStringLiteral("12.50"), "<w:rPr><w:b/></w:rPr>",
         "<w:r><w:rPr><w:b/></w:rPr>" + T + "12.50</w:t></w:r>"},
        {"markup characters", QStringLiteral("a<b & \"c\" >'d'"), QByteArray(),
         "<w:r>" + T + "a&lt;b &amp; &quot;c&quot; &gt;'d'</w:t></w:r>"},
        {"the tab kept, a carriage return left out", QStringLiteral("x\tyz\r"), QByteArray(),
         "<w:r>" + T + "x\tyz</w:t></w:r>"},
        {"lines", QStringLiteral("два\r\nстроки"), QByteArray(),
         "<w:r>" + T + QStringLiteral("два").toUtf8() + "</w:t><w:br/>" + T + QStringLiteral("строки").toUtf8() +
             "</w:t></w:r>"},
        {"beyond ASCII, escaped", QStringLiteral("Цена <5>\r €"), QByteArray(),
         "<w:r>" + T + QStringLiteral("Цена &lt;5&gt; €").toUtf8() + "</w:t></w:r>"},
        {"a line break alone", QStringLiteral("\n"), QByteArray(), "<w:r><w:br/></w:r>"},
        {"a carriage return alone", QStringLiteral("\r"), QByteArray(), "<w:r>" + T + "</w:t></w:r>"},
        {"nothing", QString(), QByteArray(), "<w:r></w:r>"},
    };
    for (const TCase& c : cases) {
        QByteArray out = "<w:p>";
        TWordServer::AppendTextRun(out, c.Text, c.Format);
        EXPECT_EQ(out.toStdString(), ("<w:p>" + c.Run).toStdString()) << c.What;
    }
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unread)");
}

// A text with a character XML cannot hold is refused wherever it would go
// into the document (a run, a document variable's value or name, a
// bookmark's name, a form field's text), naming the text: the document is
// not changed, nor its file. The same places given what XML holds (a whole
// surrogate pair, a tab, markup characters) take it, and every part of the
// saved document is XML a parser reads to the end.
TEST_F(WordServerTest, WhatXmlCannotHoldIsRefusedAndWhatIsWrittenParses)
{
    const QString path = Doc(P(R(QStringLiteral("а")) + ForeignField(QStringLiteral("старое")) + R(QStringLiteral("б"))));
    const QByteArray original = FileBytes(path);
    // The parts as a save of the document, nothing written into it, leaves them.
    const auto parts = [](const QString& document) {
        QByteArray all;
        for (const QString& part : ArchiveEntryNames(document))
            all += part.toUtf8() + ":\n" + ReadArchiveEntry(document, part) + '\n';
        return all;
    };
    const QString untouched = Dir.filePath(QStringLiteral("untouched.docx"));
    const QString refused = Dir.filePath(QStringLiteral("refused.docx"));
    ASSERT_TRUE(QFile::copy(path, untouched));
    {
        TWordServer server;
        server.OpenDocument(untouched);
        server.SaveDocument();
    }
    struct TPlace {
        const char* What;
        std::function<void(TWordServer&, const QString&)> Write;
    };
    const std::vector<TPlace> places = {
        {"a run", [](TWordServer& s, const QString& text) { s.InsertText(text); }},
        {"a document variable's value",
         [](TWordServer& s, const QString& text) { s.SetDocumentVar(QStringLiteral("имя"), text); }},
        {"a document variable's name",
         [](TWordServer& s, const QString& text) { s.SetDocumentVar(text, QStringLiteral("значение")); }},
        {"a bookmark's name", [](TWordServer& s, const QString& text) { s.AddBookmark(text); }},
        {"a form field's text", [](TWordServer& s, const QString& text) { s.SetFormFieldText(text, false); }},
        {"a new form field's text", [](TWordServer& s, const QString& text) { s.InsertFormField(text); }},
    };
    for (const TPlace& place : places) {
        for (const auto& [what, c] : CharactersXmlCannotHold()) {
            SCOPED_TRACE(testing::Message() << place.What << ", " << what);
            TWordServer server;
            server.OpenDocument(path);
            server.StartOfDocument();
            ASSERT_EQ(server.NextField(), 1);
            const QString text = QStringLiteral("до") + c + QStringLiteral("после");
            try {
                place.Write(server, text);
                ADD_FAILURE() << "written";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), NotInXmlText(text, 2));
            }
            EXPECT_FALSE(server.IsDocumentDirty());
            server.CloseDocument(2);
            EXPECT_EQ(FileBytes(path), original);
            // Nor was the document changed: saved, it is as it was.
            QFile::remove(refused);
            ASSERT_TRUE(QFile::copy(path, refused));
            server.OpenDocument(refused);
            server.StartOfDocument();
            ASSERT_EQ(server.NextField(), 1);
            EXPECT_THROW(place.Write(server, text), Exception);
            server.CloseDocument(1);
            EXPECT_EQ(parts(refused), parts(untouched));
        }
    }
    const QString text = QStringLiteral("до\tмежду <&>\"' ") + QChar(0xD834) + QChar(0xDD1E) + QStringLiteral(" после");
    for (const TPlace& place : places) {
        SCOPED_TRACE(place.What);
        const QString saved = Dir.filePath(QStringLiteral("saved.docx"));
        QFile::remove(saved);
        ASSERT_TRUE(QFile::copy(path, saved));
        {
            TWordServer server;
            server.OpenDocument(saved);
            server.StartOfDocument();
            ASSERT_EQ(server.NextField(), 1);
            place.Write(server, text);
            server.SaveDocument();
        }
        for (const QString& part : ArchiveEntryNames(saved)) {
            SCOPED_TRACE(part.toStdString());
            const QByteArray xml = ReadArchiveEntry(saved, part);
            EXPECT_EQ(XmlParseFault(xml), QString()) << xml.toStdString();
        }
        EXPECT_TRUE(parts(saved).contains(text.toHtmlEscaped().toUtf8()))
            << parts(saved).toStdString();
    }
}

}  // namespace wordserver_test
