#include "RefusedWrite.h"

#include "common/XMLWriter.h"

#include "platform/CodePage.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A write the writer must refuse, with the words of the refusal.
struct TRefusalCase {
    const char* What;
    std::function<void(TXMLWriter&)> Write;
    QString Refusal;
};

// Each case written into the file anew, in the encoding, under a root: it
// is refused in its words, and the file holds the bytes it held before
// even when the caller closes the writer after the refusal.
void ExpectEachRefusedLeavingTheFile(const QString& path, const QString& encoding,
                                     const std::vector<TRefusalCase>& cases, const QByteArray& bytes)
{
    for (const TRefusalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << encoding.toStdString() << ", " << c.What);
        TXMLWriter w;
        w.BeginFile(path, encoding, QString());
        w.OpenElement(QStringLiteral("root"));
        try {
            c.Write(w);
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Refusal);
        }
        EXPECT_NO_THROW(w.Close());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    }
}

}  // namespace

TEST(XMLWriter, Utf8DocumentWithMarkIndentationAndEscapes)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        TXMLWriter w;
        w.Begin(&buffer, QString(), QString());
        w.OpenElement(QStringLiteral("root"));
        w.OpenElementAttrs(QStringLiteral("part"), {QStringLiteral("name")}, {QStringLiteral("A&B \"q\"")});
        w.OpenElementList(QStringLiteral("collection"), {QStringLiteral("name=<Имя>")});
        w.EmptyElementAttrs(QStringLiteral("item"), {QStringLiteral("id"), QStringLiteral("value")},
                            {QStringLiteral("1"), QStringLiteral("it's")});
        w.WriteText(QStringLiteral("a\tb\nc&'\""));
        w.WriteCData(QStringLiteral("x]]>y]]>z"));
        w.TextElementList(QStringLiteral("t"), QStringLiteral("1<2"), {QStringLiteral("k=v")});
        w.CloseElement();
        w.CloseElement();
        w.CloseElement();
        EXPECT_THROW(w.CloseElement(), Exception);
    }
    const QByteArray out = buffer.data();
    ASSERT_TRUE(out.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(out.mid(3));
    EXPECT_EQ(text,
              QStringLiteral("<?xml version=\"1.0\"?>\n"
                             "<root>\n"
                             " <part name=\"A&amp;B &quot;q&quot;\">\n"
                             "  <collection name=\"&lt;Имя&gt;\">\n"
                             "   <item id=\"1\" value=\"it&apos;s\" />\n"
                             "   a&#009;b&#10;c&amp;&apos;&quot;\n"
                             "   <![CDATA[x]]]]><![CDATA[>y]]]]><![CDATA[>z]]>\n"
                             "   <t k=\"v\">1&lt;2</t>\n"
                             "  </collection>\n"
                             " </part>\n"
                             "</root>\n"));
    // Whatever the texts held, the document stays well formed.
    QXmlStreamReader reader(out);
    QString cdata;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCDATA())
            cdata += reader.text();
        if (reader.isStartElement() && reader.name() == QLatin1String("part"))
            EXPECT_EQ(reader.attributes().value(QLatin1String("name")), QStringLiteral("A&B \"q\""));
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(cdata, QStringLiteral("x]]>y]]>z"));
}

TEST(XMLWriter, Windows1251FileAndEncodingChecks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    {
        TXMLWriter w;
        w.BeginFile(path, QStringLiteral("WINDOWS-1251"), QStringLiteral("xml-stylesheet href=\"a.xsl\""));
        w.IncLevel();
        w.IncLevel();
        w.OpenElement(QStringLiteral("e"));
        w.Write(QStringLiteral("Привет"));
        w.WriteLineEnd();
        w.CloseElement();
        w.DecLevel();
        w.DecLevel();
        w.DecLevel();
        EXPECT_EQ(w.Level(), 0);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes, QByteArray("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n"
                                "<?xml-stylesheet href=\"a.xsl\"?>\n"
                                "  <e>\n") +
                         ToCp1251(u"Привет") + QByteArray("\n  </e>\n"));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TXMLWriter w;
    try {
        w.Begin(&buffer, QStringLiteral("KOI8-R"), QString());
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не поддерживаемая кодировка: KOI8-R"));
    }
    EXPECT_TRUE(buffer.data().isEmpty());
    w.Begin(&buffer, QStringLiteral("utf-8"), QString());
    EXPECT_TRUE(buffer.data().startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"));
    EXPECT_THROW(TXMLWriter().BeginFile(dir.filePath(QStringLiteral("no/such/dir/x.xml")), QString(), QString()),
                 Exception);
}

// In windows-1251 a character the code page lacks goes as its nearest one,
// and goes so before it is escaped: a fullwidth quote or bracket becomes
// markup the reader must not take for markup. A character with no nearest
// one refuses the text, naming it, and the file stays as it was even when
// the caller closes the writer after the refusal.
TEST(XMLWriter, Windows1251TakesTheNearestCharacterOrLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    {
        TXMLWriter w;
        w.BeginFile(path, QStringLiteral("windows-1251"), QString());
        w.OpenElementAttrs(QStringLiteral("é"), {QStringLiteral("a")}, {QStringLiteral("＂x＂ ＜€")});
        w.TextElementList(QStringLiteral("t"), QStringLiteral("Café ← ＆"), {QStringLiteral("k=＇")});
        w.WriteCData(QStringLiteral("］］＞"));
        w.CloseElement();
        w.Close();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_EQ(bytes, QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                                "<e a=\"&quot;x&quot; &lt;\x88\">\n"
                                " <t k=\"&apos;\">Cafe &lt; &amp;</t>\n"
                                " <![CDATA[]]]]><![CDATA[>]]>\n"
                                "</e>\n"));
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();

    ExpectEachRefusedLeavingTheFile(path, QStringLiteral("windows-1251"), {
        {"a text", [](TXMLWriter& w) { w.TextElementList(QStringLiteral("t"), QStringLiteral("Ω-метр"), {}); },
         QStringLiteral("'Ω-метр' содержит знак 'Ω', которого нет в кодировке windows-1251")},
        {"an attribute", [](TXMLWriter& w) { w.EmptyElementList(QStringLiteral("i"), {QStringLiteral("v=😀")}); },
         QStringLiteral("'😀' содержит знак '😀', которого нет в кодировке windows-1251")},
        {"an element's name", [](TXMLWriter& w) { w.OpenElement(QStringLiteral("名")); },
         QStringLiteral("'名' содержит знак '名', которого нет в кодировке windows-1251")},
        {"a text as it is", [](TXMLWriter& w) { w.Write(QStringLiteral("a ß")); },
         QStringLiteral("'a ß' содержит знак 'ß', которого нет в кодировке windows-1251")},
    }, bytes);
}

// XML holds no control character but tab and the line breaks, neither
// U+FFFE nor U+FFFF, nor half of a surrogate pair: a text holding one is
// refused, naming it and the character, and the file stays as it was,
// where it was written as it stood and the save reported success. A whole
// pair, a character past U+FFFF, is written.
TEST(XMLWriter, ACharacterXmlCannotHoldRefusesTheTextAndLeavesTheFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    {
        TXMLWriter w;
        w.BeginFile(path, QString(), QString());
        w.TextElementList(QStringLiteral("t"), QStringLiteral("a\tb\r\n😀"), {QStringLiteral("k=\t😀")});
        w.Close();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<t k=\"&#009;") + QStringLiteral("😀").toUtf8() +
                         QByteArray("\">a&#009;b&#13;&#10;") + QStringLiteral("😀").toUtf8() + QByteArray("</t>\n"));

    const QString low = QString(QChar(0xDC00));
    const std::vector<TRefusalCase> cases = {
        {"a control character in a text",
         [](TXMLWriter& w) { w.TextElementList(QStringLiteral("t"), QStringLiteral("a\u0001b"), {}); },
         QStringLiteral("'a\u0001b' содержит знак U+0001, которого не может быть в документе XML")},
        {"escape in an attribute",
         [](TXMLWriter& w) { w.EmptyElementList(QStringLiteral("i"), {QStringLiteral("v=\u001B[0m")}); },
         QStringLiteral("'\u001B[0m' содержит знак U+001B, которого не может быть в документе XML")},
        {"U+FFFE in a text", [](TXMLWriter& w) { w.WriteText(QStringLiteral("x\uFFFE")); },
         QStringLiteral("'x\uFFFE' содержит знак U+FFFE, которого не может быть в документе XML")},
        {"U+FFFF in a CDATA section", [](TXMLWriter& w) { w.WriteCData(QStringLiteral("\uFFFF")); },
         QStringLiteral("'\uFFFF' содержит знак U+FFFF, которого не может быть в документе XML")},
        {"half of a pair in an element's name", [&](TXMLWriter& w) { w.OpenElement(QStringLiteral("e") + low); },
         QStringLiteral("'e") + low + QStringLiteral("' содержит знак U+DC00, которого не может быть в документе XML")},
        {"a text as it is", [](TXMLWriter& w) { w.Write(QStringLiteral("\u0008")); },
         QStringLiteral("'\u0008' содержит знак U+0008, которого не может быть в документе XML")},
    };
    for (const char* encoding : {"UTF-8", "windows-1251"})
        ExpectEachRefusedLeavingTheFile(path, QString::fromLatin1(encoding), cases, bytes);
}

// A stream the system stops writing to (here the file-size limit): the
// reason in Russian, the system's English words in the log.
TEST(XMLWriter, AStreamTheSystemRefusesIsToldInRussian)
{
    QTemporaryDir dir;
    const TRefusedWrite refused = WriteUnderSizeLimit(dir.filePath("limited.xml"), [](QIODevice& file) {
        TXMLWriter w;
        w.Begin(&file, QStringLiteral("utf-8"), QString());
        for (int i = 0; i < 2000; ++i) {
            w.OpenElement(QStringLiteral("e"));
            w.Write(QStringLiteral("значение %1").arg(i));
            w.CloseElement();
        }
    });
    ASSERT_TRUE(refused.Ended);
    EXPECT_EQ(refused.Message, QStringLiteral("Ошибка записи в поток: Файл слишком велик."));
    EXPECT_TRUE(refused.Logged.contains(QStringLiteral("File too large"))) << refused.Logged.toStdString();
}
