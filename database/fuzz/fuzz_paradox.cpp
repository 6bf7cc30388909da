// Opens arbitrary bytes as a Paradox table and reads it every way the program
// does: whole, its fields alone, the largest value of a column. A damaged
// table must be refused with a message, never read past a buffer, never
// keep the reader busy for ever.
//
// Built twice: for plain tables, and with PX_FUZZ_ENCRYPTED for encrypted
// ones (their blocks, heads included, are encrypted: the reader decrypts the
// heads to check the chain). Each build reads only inputs of its own kind,
// so that the fuzzer's time goes to the reader it is meant for.
//
// With PX_FUZZ_MAKE_SEEDS=<folder> it writes a small seed corpus there and
// ends.
#include "database/ParadoxTable.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFile>

#include <paradox.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString TempPath()
{
    static const QString path = [] {
        QByteArray name = QFile::encodeName(QDir::tempPath()) + "/fuzz-px-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd != -1)
            close(fd);
        return QFile::decodeName(name);
    }();
    return path;
}

#ifdef PX_FUZZ_ENCRYPTED
constexpr bool Encrypted = true;
#else
constexpr bool Encrypted = false;
#endif

void MakeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    std::vector<QStringList> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({QString::number(i), QStringLiteral("строка %1").arg(i)});
    if (Encrypted) {
        // Tables as the path store writes them, of one block and of several.
        rows.resize(200, {QStringLiteral("0"), QStringLiteral("строка")});
        CreateParadoxTable(folder + QStringLiteral("/rows.db"), {"ID", "NAME"}, {10, 40}, rows, PathTablePassword);
        CreateParadoxTable(folder + QStringLiteral("/few.db"), {"MASTER_NAME", "MASTER_FILE"}, {60, 120},
                           {{QStringLiteral("Мастер"), QStringLiteral("TBLMAN.DAT")}}, PathTablePassword);
        CreateParadoxTable(folder + QStringLiteral("/empty.db"), {"A"}, {1}, {}, QStringLiteral("x"));
        return;
    }
    CreateParadoxTable(folder + QStringLiteral("/rows.db"), {"ID", "NAME"}, {10, 40}, rows);
    CreateParadoxTable(folder + QStringLiteral("/empty.db"), {"A"}, {1}, {});
    CreateParadoxTable(folder + QStringLiteral("/typed.db"),
                       std::vector<TParadoxFieldDef>{{"N", pxfLong, 4}, {"S", pxfShort, 2}, {"D", pxfDate, 4},
                                                     {"C", pxfAlpha, 12}, {"F", pxfNumber, 8}},
                       866);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("PX_FUZZ_MAKE_SEEDS")) {
        MakeSeeds(QString::fromLocal8Bit(folder));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto u32 = [&](size_t at) {
        return at + 4 <= size ? quint32(data[at]) | quint32(data[at + 1]) << 8 | quint32(data[at + 2]) << 16 |
                                    quint32(data[at + 3]) << 24
                              : 0u;
    };
    const quint32 encryption = u32(0x25) == 0xFF00FF00u ? u32(0x58 + 4) : u32(0x25);
    if ((encryption != 0) != Encrypted)
        return 0;
    const QString path = TempPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    try {
        TParadoxTable table(path);
        for (const QStringList& row : table.Rows)
            if (row.size() != table.FieldNames.size())
                std::abort();  // a row of another shape than the table's
    } catch (const Exception&) {
    }
    try {
        const std::vector<TParadoxFieldDef> fields = ReadParadoxFields(path);
        qint64 largest = 0;
        for (const TParadoxFieldDef& f : fields)
            if (f.Type == pxfLong || f.Type == pxfShort || f.Type == pxfAutoInc)
                MaxParadoxInteger(path, f.Name, largest);
    } catch (const Exception&) {
    }
    return 0;
}
