#include "common/ChmFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <chm_lib.h>

namespace {

quint32 Dword(const QByteArray& data, qsizetype at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 Word(const QByteArray& data, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// A zero-ended string of the file's tables.
QByteArray CString(const QByteArray& data, qsizetype at)
{
    if (at < 0 || at >= data.size())
        return QByteArray();
    const qsizetype end = data.indexOf('\0', at);
    return data.mid(at, end < 0 ? -1 : end - at);
}

QString HtmlUnescape(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

} // namespace

std::unique_ptr<TChmFile> TChmFile::Open(const QString& path)
{
    chmFile* handle = chm_open(QFile::encodeName(path).constData());
    if (!handle)
        return nullptr;
    std::unique_ptr<TChmFile> file(new TChmFile(handle));
    file->ReadSystem();
    return file;
}

TChmFile::~TChmFile()
{
    chm_close(m_handle);
}

bool TChmFile::Read(const QString& entry, QByteArray& data) const
{
    const QByteArray name = entry.toUtf8();
    if (name.size() > CHM_MAX_PATHLEN)
        return false;
    chmUnitInfo info {};
    if (chm_resolve_object(m_handle, name.constData(), &info) != CHM_RESOLVE_SUCCESS)
        return false;
    // A damaged directory may claim any length; no page is anywhere near this.
    constexpr LONGUINT64 kLargest = 256 * 1024 * 1024;
    if (info.length > kLargest)
        return false;
    data.resize(qsizetype(info.length));
    if (info.length == 0)
        return true;
    const LONGINT64 got = chm_retrieve_object(m_handle, &info, reinterpret_cast<unsigned char*>(data.data()), 0,
                                              LONGINT64(info.length));
    if (got != LONGINT64(info.length)) {
        data.clear();
        return false;
    }
    return true;
}

void TChmFile::ReadSystem()
{
    // Records after the version: code, length, data. Code 1 names the index
    // file, 2 the start page, 3 the title.
    QByteArray system;
    if (Read(QStringLiteral("/#SYSTEM"), system)) {
        qsizetype at = 4;
        while (at + 4 <= system.size()) {
            const quint16 code = Word(system, at);
            const quint16 length = Word(system, at + 2);
            const QByteArray value = CString(system.mid(at + 4, length), 0);
            if (code == 1)
                m_indexFile = EntryPath(DecodeText(value));
            else if (code == 2)
                m_startPage = EntryPath(DecodeText(value));
            else if (code == 3)
                m_title = DecodeText(value);
            at += 4 + length;
        }
    }
    if (m_startPage.isEmpty()) {
        QByteArray page;
        for (const char* name : {"/index.htm", "/index.html", "/default.htm", "/default.html"}) {
            if (Read(QLatin1String(name), page)) {
                m_startPage = QLatin1String(name);
                break;
            }
        }
    }
    if (m_indexFile.isEmpty()) {
        chm_enumerate(
            m_handle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES,
            [](chmFile*, chmUnitInfo* info, void* context) {
                const QString name = QString::fromUtf8(info->path);
                if (!name.endsWith(QLatin1String(".hhk"), Qt::CaseInsensitive))
                    return CHM_ENUMERATOR_CONTINUE;
                *static_cast<QString*>(context) = name;
                return CHM_ENUMERATOR_SUCCESS;
            },
            &m_indexFile);
    }
}

QString TChmFile::TopicOfContext(quint32 context) const
{
    // The map: its length in bytes, then pairs of a context number and the
    // offset of the page's name among the file's strings.
    QByteArray map;
    QByteArray strings;
    if (!Read(QStringLiteral("/#IVB"), map) || !Read(QStringLiteral("/#STRINGS"), strings))
        return QString();
    const qsizetype end = qMin<qsizetype>(map.size(), qsizetype(Dword(map, 0)) + 4);
    for (qsizetype at = 4; at + 8 <= end; at += 8) {
        if (Dword(map, at) == context)
            return EntryPath(DecodeText(CString(strings, qsizetype(Dword(map, at + 4)))));
    }
    return QString();
}

QString TChmFile::TopicOfKeyword(const QString& keyword) const
{
    QByteArray index;
    if (m_indexFile.isEmpty() || !Read(m_indexFile, index))
        return QString();
    const QString text = DecodeText(index);
    static const QRegularExpression object(QStringLiteral("<object\\b(.*?)</object>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression param(
        QStringLiteral("<param\\s+name\\s*=\\s*\"([^\"]*)\"\\s+value\\s*=\\s*\"([^\"]*)\""),
        QRegularExpression::CaseInsensitiveOption);
    const QString wanted = keyword.trimmed();
    for (auto it = object.globalMatch(text); it.hasNext();) {
        const QString body = it.next().captured(1);
        QString name;
        QString local;
        for (auto p = param.globalMatch(body); p.hasNext();) {
            const auto m = p.next();
            const QString key = m.captured(1).trimmed();
            if (key.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 && name.isEmpty())
                name = HtmlUnescape(m.captured(2)).trimmed();
            else if (key.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0 && local.isEmpty())
                local = HtmlUnescape(m.captured(2)).trimmed();
        }
        if (!local.isEmpty() && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return EntryPath(local);
    }
    return QString();
}

QString TChmFile::DecodeText(const QByteArray& data)
{
    QStringDecoder named = QStringDecoder::decoderForHtml(data);
    if (named.isValid() && data.contains("charset")) {
        const QString text = named.decode(data);
        if (!named.hasError())
            return text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    QStringDecoder cyrillic("windows-1251");
    if (cyrillic.isValid())
        return cyrillic.decode(data);
    return QString::fromLatin1(data);
}

QString TChmFile::EntryPath(const QString& link)
{
    QString path = link.trimmed();
    const qsizetype inside = path.indexOf(QLatin1String("::"));
    if (inside >= 0)
        path = path.mid(inside + 2);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}
