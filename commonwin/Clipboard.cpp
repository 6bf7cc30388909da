/*
 * Moves text, button icons and typed values between the program and the system clipboard. Copying
 * fills a new QMimeData and hands it to the clipboard, which then owns it. A value travels as a
 * block in the program's own format with plain text beside it, and pasting prefers the block and
 * falls back on the text.
 */
#include "commonwin/Clipboard.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QtEndian>

void SetClipboardLocaleRussian(QMimeData* data)
{
    if (!data)
        return;
    QByteArray id(4, '\0');
    // The byte order is fixed whatever the machine's own: 0x19 is stored as the bytes 19 00 00 00.
    qToLittleEndian<quint32>(kRussianLanguageId, id.data());
    data->setData(QString::fromLatin1(kClipboardLocaleMime), id);
}

void CopyTextToClipboard(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    SetClipboardLocaleRussian(data);
    QGuiApplication::clipboard()->setMimeData(data);
}

QString PasteTextFromClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Clipboard text is Unicode here: no code page to choose before reading.
    if (!data || !data->hasText())
        return QString();
    return data->text();
}

void CopyGlyphToClipboard(QAbstractButton* button)
{
    if (!button || button->icon().isNull())
        return;
    const QList<QSize> sizes = button->icon().availableSizes();
    // An icon that names no sizes is drawn at the size the button shows it in.
    const QSize size = sizes.isEmpty() ? button->iconSize() : sizes.first();
    QGuiApplication::clipboard()->setPixmap(button->icon().pixmap(size));
}

void PasteGlyphFromClipboard(QAbstractButton* button)
{
    if (!button)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull())
        button->setIcon(QIcon(QPixmap::fromImage(image)));
}

void CopyValueToClipboard(const TMValue& value, const QString& format)
{
    // An empty block ends the copy before the clipboard is touched, so its earlier content stays.
    const QByteArray block = ValueToClipboardBlock(value);
    if (block.isEmpty())
        return;
    auto* mime = new QMimeData;
    mime->setData(RegisterValueClipboardFormat(), block);
    if (value.GetType() != vtBinary) {
        QString text;
        if (value.GetType() == vtDate) {
            const TNullDate d = value.AsDate();
            // A null date still sets a text, an empty one; without a format the date is written by
            // DateToStr.
            if (d.IsNull())
                text.clear();
            else if (IsEmptyValue(format))
                text = DateToStr(d.GetValue());
            else
                text = value.FormatText(format);
        } else {
            text = value.FormatText(format);
        }
        mime->setText(text);
    }
    SetClipboardLocaleRussian(mime);
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool PasteValueFromClipboard(TMValue& value, bool typed)
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString format = RegisterValueClipboardFormat();
    const bool hasText = mime && mime->hasText();
    if (!mime || !mime->hasFormat(format)) {
        // Without the block only text is left to read, and a binary value can't be filled from it.
        if (!hasText || value.GetType() == vtBinary)
            return false;
        value.SetAsText(mime->text(), true);
        return true;
    }
    // hasText goes along because an empty string alone would not tell empty text from no text.
    return ValueFromClipboardBlock(value, mime->data(format), typed, hasText ? mime->text() : QString(), hasText);
}
