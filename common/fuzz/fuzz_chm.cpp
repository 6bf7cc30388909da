// Opens arbitrary bytes as a compiled help file and reads it every way the
// help window does: its start page and title, context numbers, A-keywords,
// the pages and tables the seeds hold. Inputs that do not start like a help
// file go to the LZX decoder alone: the first byte picks the window, the
// rest is decoded as frames one after another. A damaged file must be
// refused, never read past a buffer, never keep the reader busy for ever
// nor make it ask for more memory than the file could fill.
//
// With CHM_FUZZ_MAKE_SEEDS=<folder> it writes a small seed corpus there (help
// files as the tests write them, and LZX streams of their frames) and ends.
#include "common/ChmFile.h"
#include "common/Lzx.h"
#include "tests/commonwin/ChmFixture.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <cstring>

namespace {

const char* const kNames[] = {"/#SYSTEM", "/#IVB", "/#STRINGS", "/#TOPICS", "/#URLTBL", "/#URLSTR",
                              "/$WWAssociativeLinks/BTree", "/index.htm", "/topic.htm", "/help.css",
                              "/velmirt.hhk", "/text.htm", "/zeros.bin"};

TChmEntries SeedEntries()
{
    TChmEntries entries = SampleChmEntries();
    QByteArray text;
    for (int i = 0; text.size() < 36000; ++i)
        text.append("<p>\xEF\xF0\xEE\xE2\xEE\xE4\xEA\xE8 " + QByteArray::number(i % 7) + "\xE8\xE8</p>\n");
    entries.push_back({"/text.htm", text});
    entries.push_back({"/zeros.bin", QByteArray(34000, '\0')});
    return entries;
}

void MakeSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    auto write = [&folder](const char* name, const QByteArray& data) { WriteChm(folder + QLatin1Char('/') + name, data); };
    TChmLayout small;
    small.ChunkLength = 0x200;
    write("stored.chm", MakeChm(SampleChmEntries(), small));
    TChmLayout packed = small;
    packed.Compressed = true;
    write("packed.chm", MakeChm(SeedEntries(), packed));
    TChmLayout chunked = packed;
    chunked.ChunkEntries = 3;
    chunked.WindowBits = 15;
    chunked.ResetFrames = 1;
    chunked.TranslationSize = 1 << 20;
    write("chunked.chm", MakeChm(SeedEntries(), chunked));
    // Raw streams: the window byte, then the frames of a reset.
    for (const int bits : {15, 16, 18}) {
        TChmLzxWriter lzx(bits, 4, bits == 16 ? 4096 : 0);
        std::vector<quint64> frames;
        const QByteArray stream = lzx.Compress(SeedEntries()[5].second + SeedEntries().back().second + "tail", frames);
        write(qPrintable(QStringLiteral("lzx%1.bin").arg(bits)), QByteArray(1, char(bits - 15)) + stream);
    }
}

void ReadLzx(const uint8_t* data, size_t size)
{
    const int bits = TLzxDecoder::MinWindowBits + data[0] % 7;
    TLzxDecoder decoder(bits, 8 * TLzxDecoder::FrameSize);
    static uchar out[TLzxDecoder::FrameSize];
    // Each frame gets the rest of the input: a frame never reads past it.
    for (int frame = 0; frame < 8; ++frame) {
        if (!decoder.DecodeFrame(data + 1, qsizetype(size - 1), out))
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("CHM_FUZZ_MAKE_SEEDS")) {
        MakeSeeds(QString::fromLocal8Bit(folder));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    if (memcmp(data, "ITSF", 4) != 0) {
        ReadLzx(data, size);
        return 0;
    }
    const std::unique_ptr<TChmFile> chm =
        TChmFile::FromData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!chm)
        return 0;
    QByteArray read;
    chm->Read(chm->StartPage(), read);
    chm->Title();
    chm->TopicOfContext(101);
    chm->TopicOfContext(7);
    chm->TopicOfAKeyword(QStringLiteral("HC_CHOOSING_TABLE"));
    chm->TopicOfAKeyword(QStringLiteral("нет"));
    // Forward and back: frames decoded in turn and again from their reset.
    for (const char* name : kNames)
        chm->Read(QLatin1String(name), read);
    for (auto it = std::rbegin(kNames); it != std::rend(kNames); ++it)
        chm->Read(QLatin1String(*it), read);
    return 0;
}
