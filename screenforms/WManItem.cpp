// The store item and its form stream, apart from the stores that read and
// write them: what holds an item needs nothing of the DAT files.
#include "screenforms/WMan.h"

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
    stream->seek(0);
}

void TWMan::TItem::TBinData::Assign(const TBinData& source)
{
    if (&source == this)
        return;
    if (source.GetSize() == 0)
        Clear();
    else
        SetBytes(source.Bytes());
}

void TWMan::TItem::Assign(const TItem& source)
{
    if (&source == this)
        return;
    Name = source.Name;
    Caption = source.Caption;
    TableName = source.TableName;
    TableForm = source.TableForm;
    ExtraText = source.ExtraText;
    BinData.Assign(source.BinData);
    Author = source.Author;
    SaveTime = source.SaveTime;
}
