// The XML form of a base: well-formed, with every part, collection and item.
#include "FacadeTestUtil.h"

#include "../CommaLocale.h"

#include "configbase/ConfigBaseXml.h"
#include "platform/Exception.h"

#include <QFile>
#include <QXmlStreamReader>

class ConfigBaseXmlTest : public FacadeFixture {};

TEST_F(ConfigBaseXmlTest, WritesPartsCollectionsAndEveryItemKind)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("X.DAT"), 128));
    const int c = base.OpenPath(-1, QStringLiteral("Раздел\\C"), true, true);
    base.WriteShort(c, 1, -1);
    base.WriteInt(c, 2, -5);
    base.WriteFloat(c, 3, 2.5);
    base.WriteString(c, 4, QStringLiteral("a<b> & \"Текст\""));
    QByteArray bin(30, '\x5a');
    base.WriteBinary(c, 5, bin.constData(), bin.size());
    base.WriteByte(c, 6, 200);
    base.WriteBool(c, 7, true);
    base.CloseCollection(c);
    ExportXml(base, Path("X.DAT"), Path("x.xml"));

    QFile f(Path("x.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_TRUE(data.startsWith("\xEF\xBB\xBF"));
    QXmlStreamReader xml(data);
    QStringList seen;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            QString line = xml.name().toString();
            for (const char* n : {"name", "id", "type", "value"})
                if (a.hasAttribute(n))
                    line += QStringLiteral(" %1=%2").arg(n, a.value(n).toString());
            if (xml.name() == QLatin1String("item") && !a.hasAttribute("value"))
                line += " [" + xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified() + "]";
            seen << line;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The writer puts each byte-block line on a line of its own.
    const QString hex = QStringLiteral("5A ").repeated(24) + "5A";
    EXPECT_EQ(seen.join('|').toStdString(), QStringList({
                        "root",
                        QStringLiteral("part name=Раздел"),
                        "collection name=C",
                        "item id=1 type=WORD value=65535",
                        "item id=2 type=DWORD value=-5",
                        "item id=3 type=DOUBLE value=2.500000",
                        QStringLiteral("item id=4 type=STR [a<b> & \"Текст\"]"),
                        "item id=5 type=BINARY [BEGIN '" + hex + "' '5A 5A 5A 5A 5A' END]",
                        "item id=6 type=BYTE value=200",
                        "item id=7 type=BOOL value=true",
                    }).join('|').toStdString());
    EXPECT_TRUE(messages.isEmpty());

    // Byte for byte the same under a decimal comma.
    {
        const TCommaLocale comma;
        ASSERT_TRUE(comma.Active) << "scripts/install-deps compiles ru_RU.UTF-8";
        ExportXml(base, Path("X.DAT"), Path("comma.xml"));
    }
    QFile commaFile(Path("comma.xml"));
    ASSERT_TRUE(commaFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(commaFile.readAll(), data);
}

// A text no XML may hold (here a control character in a string property)
// refuses the export, naming the text, where a document that is no XML was
// written and success reported; no file is left.
TEST_F(ConfigBaseXmlTest, ATextNoXmlMayHoldRefusesTheExport)
{
    TConfigBaseFile base;
    ASSERT_TRUE(base.Create(Path("X.DAT"), 128));
    const int c = base.OpenPath(-1, QStringLiteral("C"), true, true);
    base.WriteShort(c, 1, 7);
    base.WriteString(c, 2, QStringLiteral("a\u0001b"));
    base.CloseCollection(c);
    EXPECT_THROW(ExportXml(base, Path("X.DAT"), Path("x.xml")), EAbort);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("'a\u0001b' содержит знак U+0001, которого не может быть в документе XML")))
        << messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(Path("x.xml")));
}
