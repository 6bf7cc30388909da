#pragma once
// A small compiled help file built for the tests: the container's header, a
// directory of one listing chunk and the entries stored uncompressed.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <utility>
#include <vector>

using TChmEntries = std::vector<std::pair<QByteArray, QByteArray>>;

inline void ChmPut32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

inline void ChmPut64(QByteArray& out, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Seven bits a byte, most significant first, the high bit on all but the last.
inline void ChmPutEncInt(QByteArray& out, quint64 v)
{
    QByteArray bytes;
    bytes.prepend(char(v & 0x7F));
    for (v >>= 7; v; v >>= 7)
        bytes.prepend(char(0x80 | (v & 0x7F)));
    out.append(bytes);
}

inline QByteArray MakeChm(const TChmEntries& entries)
{
    constexpr quint32 kChunk = 0x1000;
    const QByteArray guid(16, '\x11');
    QByteArray content;
    QByteArray listing;
    for (const auto& [name, data] : entries) {
        ChmPutEncInt(listing, quint64(name.size()));
        listing.append(name);
        ChmPutEncInt(listing, 0);  // the uncompressed section
        ChmPutEncInt(listing, quint64(content.size()));
        ChmPutEncInt(listing, quint64(data.size()));
        content.append(data);
    }
    QByteArray chunk("PMGL");
    ChmPut32(chunk, quint32(kChunk - 0x14 - listing.size()));
    ChmPut32(chunk, 0);
    ChmPut32(chunk, 0xFFFFFFFF);
    ChmPut32(chunk, 0xFFFFFFFF);
    chunk.append(listing);
    chunk.append(QByteArray(int(kChunk) - chunk.size(), '\0'));

    QByteArray dir("ITSP");
    ChmPut32(dir, 1);
    ChmPut32(dir, 0x54);
    ChmPut32(dir, 0x0A);
    ChmPut32(dir, kChunk);
    ChmPut32(dir, 2);
    ChmPut32(dir, 1);           // depth: no index chunks
    ChmPut32(dir, 0xFFFFFFFF);  // no root index chunk
    ChmPut32(dir, 0);           // first listing chunk
    ChmPut32(dir, 0);           // last listing chunk
    ChmPut32(dir, 0xFFFFFFFF);
    ChmPut32(dir, 1);           // chunks
    ChmPut32(dir, 0x0419);
    dir.append(guid);
    ChmPut32(dir, 0x54);
    ChmPut32(dir, 0xFFFFFFFF);
    ChmPut32(dir, 0xFFFFFFFF);
    ChmPut32(dir, 0xFFFFFFFF);
    dir.append(chunk);

    constexpr quint64 kHeader = 0x60;
    constexpr quint64 kSection0 = 0x18;
    const quint64 dirOffset = kHeader + kSection0;
    const quint64 contentOffset = dirOffset + quint64(dir.size());
    QByteArray out("ITSF");
    ChmPut32(out, 3);
    ChmPut32(out, quint32(kHeader));
    ChmPut32(out, 1);
    ChmPut32(out, 0);
    ChmPut32(out, 0x0419);
    out.append(guid);
    out.append(guid);
    ChmPut64(out, kHeader);
    ChmPut64(out, kSection0);
    ChmPut64(out, dirOffset);
    ChmPut64(out, quint64(dir.size()));
    ChmPut64(out, contentOffset);
    ChmPut32(out, 0x01FE);
    ChmPut32(out, 0);
    ChmPut64(out, contentOffset + quint64(content.size()));
    ChmPut32(out, 0);
    ChmPut32(out, 0);
    out.append(dir);
    out.append(content);
    return out;
}

// A help file of a start page and one topic, which context 101 and the index
// keyword "Проводки" name; its texts in the Cyrillic code page, as such
// files are written.
inline TChmEntries SampleChmEntries()
{
    QByteArray system;
    ChmPut32(system, 3);
    auto record = [&system](quint16 code, const QByteArray& value) {
        const QByteArray data = value + '\0';
        system.append(char(code & 0xFF)).append(char(code >> 8));
        system.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
        system.append(data);
    };
    record(1, "velmirt.hhk");
    record(2, "index.htm");
    record(3, "\xD1\xEF\xF0\xE0\xE2\xEA\xE0");  // "Справка" in the code page
    QByteArray strings("\0", 1);
    const quint32 topicAt = quint32(strings.size());
    strings.append("topic.htm");
    strings.append('\0');
    QByteArray map;
    ChmPut32(map, 16);
    ChmPut32(map, 7);
    ChmPut32(map, 0);  // an empty name: no topic
    ChmPut32(map, 101);
    ChmPut32(map, topicAt);
    const QByteArray index = QStringLiteral(
        "<HTML><BODY><UL>\n"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Сальдо\">"
        "<param name=\"Local\" value=\"index.htm\"></OBJECT>\n"
        "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Проводки\">"
        "<param name=\"Local\" value=\"topic.htm\"></OBJECT>\n"
        "</UL></BODY></HTML>\n").toUtf8();
    const QByteArray start = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"help.css\"></head><body><h1>Содержание</h1>"
        "<p>Начальная страница справки.</p><p><a href=\"topic.htm\">Проводки</a></p></body></html>").toUtf8();
    const QByteArray topic = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"help.css\"></head><body><h1>Проводки</h1>"
        "<p>Раздел о проводках.</p></body></html>").toUtf8();
    return {
        {"/", QByteArray()},
        {"/#IVB", map},
        {"/#STRINGS", strings},
        {"/#SYSTEM", system},
        {"/help.css", "h1 { color: #800000; }"},
        {"/index.htm", start},
        {"/topic.htm", topic},
        {"/velmirt.hhk", index},
    };
}

inline bool WriteChm(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
