// Opens arbitrary bytes as a DAT file and walks every part, collection and
// property; a damaged file must be refused with a message, never crash, and
// never be written by a walk. Then tries a save of a few writes on whatever
// opened: a base that fails the whole check must not be written at all, a
// save that failed must leave the file as it was, and a file that a save
// changed must pass the whole check.
//
// The bytes from the first "TVDATJ02" on are put beside the file as the
// journal of a stopped save: the opening ends it, rolling the file back or
// finding it done, or sets it aside and leaves the file alone.
//
// With DAT_FUZZ_MAKE_SEEDS=<folder> it writes a small seed corpus there and
// ends.
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBaseFile.h"
#include "configbase/DatJournal.h"
#include "configbase/StoredText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// In the temporary folder ($TMPDIR): the script puts it in memory, where
// the flushes of every save cost nothing.
QString TempPath()
{
    static const QString path = [] {
        QByteArray name = QFile::encodeName(QDir::tempPath()) + "/fuzz-dat-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd != -1)
            close(fd);
        return QFile::decodeName(name);
    }();
    return path;
}

bool WriteFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A damaged directory can name its own ancestors: the walk stops after so
// many objects, the store's handle limit bounds the depth.
constexpr int MaxObjects = 400;

void WalkCollection(TConfigBaseFile& base, int coll)
{
    TCfgPropertyRec rec;
    QString text;
    char buffer[64];
    for (bool f = base.FirstProperty(coll, rec); f; f = base.NextProperty(coll, rec)) {
        bool b;
        uint8_t by;
        int16_t s;
        int32_t i;
        double d;
        base.ReadBool(coll, rec.Number, b);
        base.ReadByte(coll, rec.Number, by);
        base.ReadShort(coll, rec.Number, s);
        base.ReadInt(coll, rec.Number, i);
        base.ReadLong(coll, rec.Number, i);
        base.ReadFloat(coll, rec.Number, d);
        base.ReadString(coll, rec.Number, text);
        base.ReadBinary(coll, rec.Number, buffer, sizeof buffer);
        base.GetBinarySize(coll, rec.Number);
        // A stored text kept where the file's image holds it reads as the
        // plain read of the same property.
        TStoredText stored;
        const TCfgPlainRead read{rec.Number, TCfgPlainRead::TKind::Stored, &stored};
        TCfgProps(base, coll).ReadPlain(&read, 1);
        if (base.ReadString(coll, rec.Number, text) && stored.ToString() != text)
            abort();
    }
}

void WalkPart(TConfigBaseFile& base, int part, int& objects)
{
    QString name;
    TCfgSearchRec rec;
    for (bool f = base.FindFirst(part, name, rec); f && objects < MaxObjects; f = base.FindNext(part, name, rec)) {
        if (rec.IsPart) {
            ++objects;
            // A damaged directory may repeat a name: the first entry of it
            // may then have no part.
            const int sub = base.OpenPart(part, name, false);
            if (sub >= 0) {
                WalkPart(base, sub, objects);
                base.ClosePart(sub);
            }
        }
        if (rec.IsCollection) {
            ++objects;
            const int coll = base.OpenCollection(part, name, false);
            if (coll >= 0) {
                WalkCollection(base, coll);
                base.CloseCollection(coll);
            }
        }
    }
}

void Quietly(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Exception&) {
    }
}

// The journals beside the fuzzed file: the one given and those set aside.
void RemoveJournals(const QString& path)
{
    const QFileInfo info(path);
    for (const QString& name : info.dir().entryList({info.fileName() + QStringLiteral("-journal*")}, QDir::Files))
        QFile::remove(info.dir().filePath(name));
}

// Seeds of a save stopped with its journal on disk: the file before the save
// (rolled back) and after it (found done), each followed by the journal.
void JournalSeeds(const QString& folder, const QString& name, const std::function<void(TConfigBaseFile&)>& change)
{
    const QString path = folder + QLatin1Char('/') + name;
    const QString journal = path + QStringLiteral("-journal");
    QByteArray before, after, journalBytes;
    {
        // The journal is on disk before the file's first write, and ended
        // once the file is whole.
        TDatDiskFaults watch([&](TDatDiskOp op, const QString& at) {
            if (op == TDatDiskOp::Write && at == path && journalBytes.isEmpty()) {
                journalBytes = ReadFile(journal);
                before = ReadFile(path);
            } else if (op == TDatDiskOp::Remove && at == journal && !journalBytes.isEmpty() && after.isEmpty()) {
                after = ReadFile(path);
            }
            return 0;
        });
        TConfigBaseFile base;
        if (!base.Open(path, false, QString(), 0))
            abort();
        change(base);
        base.Close();
    }
    if (journalBytes.isEmpty())
        abort();
    WriteFile(path + QStringLiteral(".before"), reinterpret_cast<const uint8_t*>((before + journalBytes).constData()),
              size_t(before.size() + journalBytes.size()));
    WriteFile(path + QStringLiteral(".after"), reinterpret_cast<const uint8_t*>((after + journalBytes).constData()),
              size_t(after.size() + journalBytes.size()));
}

void MakeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    auto seed = [&](const char* name, int blockSize, const std::function<void(TConfigBaseFile&)>& fill) {
        TConfigBaseFile base;
        if (!base.Create(folder + QLatin1Char('/') + QLatin1String(name), blockSize))
            abort();
        fill(base);
        base.Close();
    };
    seed("empty.dat", 128, [](TConfigBaseFile&) {});
    seed("example.dat", 128, [](TConfigBaseFile& base) {
        const int a = base.OpenPart(-1, "A", true);
        const int b = base.OpenCollection(a, "B", true);
        base.WriteShort(b, 1, 300);
        base.CloseCollection(b);
        base.ClosePart(a);
    });
    seed("types.dat", 128, [](TConfigBaseFile& base) {
        base.SetVersion(86, "TB");
        base.SetPriority(40);
        const int c = base.OpenPath(-1, QStringLiteral("Таблица\\Поля\\KEY"), true, true);
        base.WriteBool(c, 1, true);
        base.WriteByte(c, 2, 7);
        base.WriteShort(c, 3, -2);
        base.WriteInt(c, 4, 100000);
        base.WriteFloat(c, 5, 2.5);
        base.WriteString(c, 6, QStringLiteral("Текст 12"));
        base.WriteBinary(c, 7, "\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17\20", 16);
        base.WriteString(c, 8, "42");
        base.CloseCollection(c);
        const int both = base.OpenPart(-1, "Both", true);
        base.ClosePart(both);
        base.CloseCollection(base.OpenCollection(-1, "Both", true));
    });
    seed("chains.dat", 128, [](TConfigBaseFile& base) {
        const int p = base.OpenPart(-1, "P", true);
        for (int i = 0; i < 4; ++i) {
            const int c = base.OpenCollection(p, QStringLiteral("C%1").arg(i), true);
            const QByteArray big(150 + 60 * i, char('a' + i));
            base.WriteBinary(c, i, big.constData(), int(big.size()));
            base.CloseCollection(c);
        }
        base.DeleteCollection(p, "C1");  // leaves a free list
        base.ClosePart(p);
    });
    JournalSeeds(folder, "chains.dat", [](TConfigBaseFile& base) {
        const int c = base.OpenPath(-1, "P\\C2", true, false);
        const QByteArray big(700, 'z');
        base.WriteBinary(c, 9, big.constData(), int(big.size()));
        base.CloseCollection(c);
        const int p = base.OpenPart(-1, "P", false);
        base.DeleteCollection(p, "C0");
        base.ClosePart(p);
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("DAT_FUZZ_MAKE_SEEDS")) {
        MakeSeeds(QString::fromLocal8Bit(folder));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = TempPath();
    const QString journalPath = path + QStringLiteral("-journal");
    const QByteArray given(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = given.indexOf("TVDATJ02");
    const QByteArray file = split < 0 ? given : given.left(split);
    const QByteArray journal = split < 0 ? QByteArray() : given.mid(split);
    RemoveJournals(path);
    if (!WriteFile(path, reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())))
        return 0;
    if (split >= 0 &&
        !WriteFile(journalPath, reinterpret_cast<const uint8_t*>(journal.constData()), size_t(journal.size())))
        return 0;
    {
        TConfigBaseFile base;
        Quietly([&] {
            if (base.Open(path, false, QString(), 0)) {
                base.ShareWholeFile();
                int objects = 0;
                WalkPart(base, -1, objects);
            }
        });
        Quietly([&] { base.Close(); });
    }
    const QByteArray input = ReadFile(path);
    if (split < 0 && input != file)
        abort();  // a walk wrote to the file
    if (split >= 0) {
        // A roll-back only takes back what the save added; a journal set
        // aside is kept whole and leaves the file alone.
        const bool aside = QFileInfo::exists(journalPath + QStringLiteral("-1"));
        if (input.size() > file.size() || (aside && (input != file || ReadFile(journalPath + QStringLiteral("-1")) != journal)))
            abort();
        // Ended or set aside, or the file refused with it.
        if (Dat::HotJournal(QFile::encodeName(journalPath)) && input != file)
            abort();
        RemoveJournals(path);
    }

    bool sound = false;
    {
        TConfigBaseFile probe;
        Quietly([&] { sound = probe.OpenReadOnly(true, path, false, QString(), 0) && probe.CheckStructure().isEmpty(); });
        Quietly([&] { probe.Close(); });
    }

    bool failed = false;
    auto save = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const Exception&) {
            failed = true;
        }
    };
    TConfigBaseFile base;
    save([&] {
        if (!base.Open(path, false, QStringLiteral("TB"), 50))
            return;
        const int c = base.OpenPath(-1, "F\\C", true, true);
        if (c >= 0) {
            base.WriteString(c, 1, QStringLiteral("значение"));
            base.WriteInt(c, 2, 70000);
            base.WriteBinary(c, 1, data, int(std::min<size_t>(size, 300)));
            base.CloseCollection(c);
        }
        QString name;
        TCfgSearchRec rec;
        if (base.FindFirst(-1, name, rec))
            base.DeletePart(-1, name);
        base.ClearPart(-1);
    });
    save([&] { base.Close(); });

    // A save may have grown the file far (a new block past a high last
    // block): its size tells that without reading it.
    if (QFileInfo(path).size() == input.size() && ReadFile(path) == input)
        return 0;
    if (!sound || failed)
        abort();  // written into a base that was refused, or a failed save left a trace
    TConfigBaseFile check;
    bool written = false;
    Quietly([&] { written = check.OpenReadOnly(true, path, false, QString(), 0) && check.CheckStructure().isEmpty(); });
    Quietly([&] { check.Close(); });
    if (!written)
        abort();  // the save damaged the base
    return 0;
}
