// The screen-form fuzzer builds the description without the form store and
// the window library: boxes show nothing, the store item keeps its stream
// in memory, and image sums are not compared.
#include "common/MessageBox.h"
#include "screenforms/WMan.h"

#include <cstdint>

int ShowMessageBox(const QString&, const QString&, quint16) { return IDOK; }
void ShowExceptionMessage(const std::exception*) {}

std::uint32_t ComputeStreamCrc(const QByteArray&) { return 0; }

QBuffer* TWMan::TItem::TBinData::GetStream()
{
    if (!m_stream) {
        m_stream = std::make_unique<QBuffer>();
        m_stream->open(QIODevice::ReadWrite);
    }
    return m_stream.get();
}

void TWMan::TItem::TBinData::SetBytes(const QByteArray& bytes)
{
    QBuffer* stream = GetStream();
    stream->close();
    stream->setData(bytes);
    stream->open(QIODevice::ReadWrite);
}

void TWMan::TItem::Assign(const TItem&) {}
