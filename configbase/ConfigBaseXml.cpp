/*
 * Walks a configuration base depth first and streams it to an XML file through TXMLWriter.
 * ExportXml starts the document and hands the root to ExportChildren, which calls itself for
 * sub-parts and passes the properties of a collection to WriteItem. A property that cannot be read
 * ends only its own collection, with a note left in its place, while a part or collection that
 * cannot be opened ends the whole export.
 */
#include "configbase/ConfigBaseXml.h"

#include "common/XMLWriter.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBaseText.h"

namespace {

// Indexed by the property type code, so the order must follow the cpt constants: cptStr is 4 and
// gives "STR".
const char* const kXmlTypeNames[] = {"", "WORD", "DWORD", "DOUBLE", "STR", "BINARY", "BYTE", "BOOL"};

QStringList ItemNames(bool withValue)
{
    return withValue ? QStringList{"id", "type", "value"} : QStringList{"id", "type"};
}

[[noreturn]] void ReadFailed(int number)
{
    // Throwing here keeps a caller from writing the zero its local variable starts with as if it
    // were the stored value.
    throw EConfigBase(QStringLiteral("Не удалось получить значение свойства ") + QString::number(number));
}

// The byte-block lines of the text dump, each with its line end.
QStringList ByteBlockLines(const QByteArray& bytes)
{
    QStringList lines{QStringLiteral("BEGIN\r\n")};
    // A block of 30 bytes gives one line of 25 and one of 5; an empty block gives BEGIN and END
    // alone.
    for (qsizetype start = 0; start < bytes.size(); start += 25) {
        const QByteArray run = bytes.mid(start, 25);
        lines << QStringLiteral("  '") + QString::fromLatin1(run.toHex(' ').toUpper()) + QStringLiteral("'\r\n");
    }
    lines << QStringLiteral("END\r\n");
    return lines;
}

void WriteItem(TCustomConfigBase& base, TXMLWriter& xml, int coll, const TCfgPropertyRec& rec)
{
    // Must come before the name table is indexed; it also leaves the switch only codes it has a
    // case for.
    if (rec.Type < 1 || rec.Type > 7)
        throw EConfigBase(QStringLiteral("Неизвестный тип свойства ") + QString::number(rec.Number));
    const QString id = QString::number(rec.Number);
    const QString type = QString::fromLatin1(kXmlTypeNames[rec.Type]);
    QString value;
    switch (rec.Type) {
    case cptWord: {
        int16_t v = 0;
        if (!base.ReadShort(coll, rec.Number, v))
            ReadFailed(rec.Number);
        // The interface reads the word as signed but the XML shows it unsigned: -1 comes out as
        // 65535.
        value = QString::number(static_cast<uint16_t>(v));
        break;
    }
    case cptDword: {
        int32_t v = 0;
        if (!base.ReadInt(coll, rec.Number, v))
            ReadFailed(rec.Number);
        value = QString::number(v);
        break;
    }
    case cptDouble: {
        double v = 0;
        if (!base.ReadFloat(coll, rec.Number, v))
            ReadFailed(rec.Number);
        value = QString::fromLatin1(FormatCfgDouble(v));
        break;
    }
    case cptByte: {
        uint8_t v = 0;
        if (!base.ReadByte(coll, rec.Number, v))
            ReadFailed(rec.Number);
        value = QString::number(v);
        break;
    }
    case cptBool: {
        bool v = false;
        if (!base.ReadBool(coll, rec.Number, v))
            ReadFailed(rec.Number);
        value = v ? QStringLiteral("true") : QStringLiteral("false");
        break;
    }
    case cptStr: {
        QString text;
        if (!base.ReadString(coll, rec.Number, text))
            ReadFailed(rec.Number);
        // Opened only once the text has been read, so a failed read leaves no half-written item
        // behind.
        xml.OpenElementAttrs(QStringLiteral("item"), ItemNames(false), {id, type});
        xml.WriteCData(text);
        xml.CloseElement();
        return;
    }
    case cptBinary: {
        // A size of zero or less gives an empty buffer and skips the read, so the item holds just
        // the BEGIN and END lines.
        QByteArray bytes(std::max(rec.Size, 0), '\0');
        if (rec.Size > 0 && !base.ReadBinary(coll, rec.Number, bytes.data(), rec.Size))
            throw EConfigBase(QStringLiteral("Не удалось получить значение двоичного свойства ") + id);
        xml.OpenElementAttrs(QStringLiteral("item"), ItemNames(false), {id, type});
        xml.OpenElement(QStringLiteral("binary"));
        for (const QString& line : ByteBlockLines(bytes))
            xml.WriteText(line);
        xml.CloseElement();
        xml.CloseElement();
        return;
    }
    }
    xml.EmptyElementAttrs(QStringLiteral("item"), ItemNames(true), {id, type, value});
}

void ExportChildren(TCustomConfigBase& base, TXMLWriter& xml, int part)
{
    QString name;
    TCfgSearchRec rec;
    for (bool found = base.FindFirst(part, name, rec); found; found = base.FindNext(part, name, rec)) {
        // The two flags are tested separately: a name with both set gives a part element followed
        // by a collection element.
        if (rec.IsPart) {
            xml.OpenElementAttrs(QStringLiteral("part"), {QStringLiteral("name")}, {name});
            TCfgHandle sub(base, base.OpenPart(part, name, false), false);
            if (!sub.IsValid())
                throw EConfigBase(QStringLiteral("Не удалось открыть оглавление '") + name + QLatin1Char('\''));
            ExportChildren(base, xml, sub.Get());
            sub.Close();
            xml.CloseElement();
        }
        if (rec.IsCollection) {
            xml.OpenElementAttrs(QStringLiteral("collection"), {QStringLiteral("name")}, {name});
            TCfgHandle coll(base, base.OpenCollection(part, name, false), true);
            if (!coll.IsValid())
                throw EConfigBase(QStringLiteral("Не удалось открыть коллекцию '") + name + QLatin1Char('\''));
            // Taken with the collection element already open, so the clean-up below closes what
            // lies inside it and leaves the collection itself to the normal close.
            const int level = xml.Level();
            try {
                TCfgPropertyRec prop;
                for (bool more = base.FirstProperty(coll.Get(), prop); more;
                     more = base.NextProperty(coll.Get(), prop))
                    WriteItem(base, xml, coll.Get(), prop);
            } catch (const Exception&) {
                // A text the writer refused gave the document up: that is
                // told. Else close what a failed item opened, then say what
                // happened; escaped, so that the document stays well-formed.
                if (!xml.IsOpen())
                    throw;
                while (xml.Level() > level)
                    xml.CloseElement();
                xml.Write(XmlEscape(QStringLiteral("<Ошибка при чтении свойств>\n")));
            }
            coll.Close();
            xml.CloseElement();
        }
    }
}

} // namespace

void ExportXml(TCustomConfigBase& base, const QString& baseFileName, const QString& fileName)
{
    TXMLWriter xml;
    try {
        xml.BeginFile(fileName, QString(), QString());
        xml.OpenElement(QStringLiteral("root"));
        // The handle -1 means the root part, whose children land directly under the root element.
        ExportChildren(base, xml, -1);
        xml.CloseElement();
        xml.Close();
    } catch (const EAbort&) {
        // A silent abort passes on unchanged, without a message box; other errors are shown for
        // the base first and then turned into such an abort.
        throw;
    } catch (const Exception& e) {
        RaiseCfgFileError(baseFileName, e.Message());
    }
}
