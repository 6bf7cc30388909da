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

    struct Case {
        const char* What;
        std::function<void(TXMLWriter&)> Write;
        QString Refusal;
    } cases[] = {
        {"a text", [](TXMLWriter& w) { w.TextElementList(QStringLiteral("t"), QStringLiteral("Ω-метр"), {}); },
         QStringLiteral("'Ω-метр' содержит знак 'Ω', которого нет в кодировке windows-1251")},
        {"an attribute", [](TXMLWriter& w) { w.EmptyElementList(QStringLiteral("i"), {QStringLiteral("v=😀")}); },
         QStringLiteral("'😀' содержит знак '😀', которого нет в кодировке windows-1251")},
        {"an element's name", [](TXMLWriter& w) { w.OpenElement(QStringLiteral("名")); },
         QStringLiteral("'名' содержит знак '名', которого нет в кодировке windows-1251")},
        {"a text as it is", [](TXMLWriter& w) { w.Write(QStringLiteral("a ß")); },
         QStringLiteral("'a ß' содержит знак 'ß', которого нет в кодировке windows-1251")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXMLWriter w;
        w.BeginFile(path, QStringLiteral("windows-1251"), QString());
        w.OpenElement(QStringLiteral("root"));
        try {
            c.Write(w);
            ADD_FAILURE() << "written";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.Refusal);
        }
        EXPECT_NO_THROW(w.Close());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
        f.close();
    }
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
