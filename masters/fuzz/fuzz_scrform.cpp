// Reads arbitrary bytes as a screen-form description: a damaged stream must
// be refused (an error raised or the form dropped), never read outside its
// data. A form that was read is written back; what was written must read
// again and write the same bytes a second time.
//
// It shares the seed corpus of the form-stream fuzzer.
#include "masters/ScrInfo.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The written stream, empty when the form was dropped or not written.
QByteArray ReadAndWrite(const QByteArray& bytes, bool mustRead)
{
    TScrInfo info;
    info.GetItem().BinData.SetBytes(bytes);
    bool read = false;
    try {
        read = info.ReadForm(false);
    } catch (const Exception&) {
        read = false;
    }
    if (!read) {
        if (mustRead)
            abort();
        return QByteArray();
    }
    if (!info.WriteForm()) {
        if (mustRead)
            abort();
        return QByteArray();
    }
    return info.GetItem().BinData.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray once = ReadAndWrite(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), false);
    if (once.isEmpty())
        return 0;
    const QByteArray twice = ReadAndWrite(once, true);
    if (ReadAndWrite(twice, true) != twice)
        abort();
    return 0;
}
