/*
 * Shows and edits a picture stored as bytes in a place. m_bitmap is the working copy:
 * RefreshFromPlace decodes the place into it, and the load, paste and clear commands end in
 * PictureChanged, which encodes it back and tells the form. Refreshing does not write back, so it
 * causes no new change message. The menu only carries command numbers; RunCommand does the work.
 */
#include "screenformswin/MasImage.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "platform/PlainFile.h"
#include "platform/WholeFile.h"
#include "screenforms/PlaceControls.h"
#include "screenformswin/BoundControlsQt.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QString ImageFilter = QStringLiteral("Bitmap файлы (*.bmp)|*.bmp|Все файлы (*.*)|*.*");
}

QString SaveImageFile(const QImage& image, const QString& path)
{
    try {
        CheckPlainFileTarget(path);
        // "Scan.PNG" gives "png", and "scan" gives an empty suffix and so a bitmap.
        const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
        QBuffer encoded;
        encoded.open(QIODevice::WriteOnly);
        // Encoding goes to memory first, so a picture that cannot be converted fails before
        // WriteFileWhole is called.
        if (!image.save(&encoded, suffix.isEmpty() ? "bmp" : suffix.constData()))
            throw EFileWrite(path, QStringLiteral("Изображение не удалось преобразовать в формат этого файла."));
        WriteFileWhole(path, encoded.data());
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// Takes over the place but does not read it: the lined paper shows until RefreshFromPlace or
// another load.
TMasImage::TMasImage(TMesto* place, TMasOb* masOb, QWidget* parent) : QWidget(parent), Place(place), MasOb(masOb)
{
    if (place)
        place->Control = this;
}

TMasImage::~TMasImage() = default;

// Returned by reference because callers also assign to it. It starts empty and lasts as long as
// the program.
QString& TMasImage::LastFolder()
{
    static QString folder;
    return folder;
}

void TMasImage::LoadFromBlob(const TMValue& value)
{
    // Every type but binary data counts as no picture.
    const QByteArray bytes = value.GetType() == vtBinary ? value.AsBlob().Data() : QByteArray();
    // Reset first, so that an empty value removes the old picture.
    m_bitmap = QImage();
    if (!bytes.isEmpty())
        m_bitmap.loadFromData(bytes);
    UpdateOpaque();
    update();
}

// Writes BMP whatever format the picture was loaded from. Without a picture the blob has no bytes,
// which LoadFromBlob reads back as no picture.
TMValue TMasImage::SaveToBlob() const
{
    TBlobValue blob;
    if (!m_bitmap.isNull()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        m_bitmap.save(&buffer, "BMP");
        blob.SetData(bytes);
    }
    return TMValue(blob);
}

qintptr TMasImage::RefreshFromPlace()
{
    // Without a place an empty value is loaded, which clears the picture.
    LoadFromBlob(Place ? Place->Value : TMValue());
    return 1;
}

void TMasImage::NotifyPlaceChanged(const QString& fullName)
{
    if (IPlaceForm* form = PlaceFormOf(this, MasOb))
        form->PerformMessage(PlaceChangedMessage, 1, fullName);
}

void TMasImage::SetStretch(bool on)
{
    if (m_stretch == on)
        return;
    m_stretch = on;
    UpdateOpaque();
    update();
}

// The attribute promises Qt that painting fills the widget, so the background is not erased first.
// In a widget of 200 by 100, a bitmap of 200 by 100 qualifies, but one of 199 by 300 does not: the
// last column would keep old pixels.
void TMasImage::UpdateOpaque()
{
    const bool covers = !m_bitmap.isNull() && m_bitmap.width() >= width() && m_bitmap.height() >= height();
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

// Expects m_bitmap to hold the new picture already. The place is written before the message goes
// out, so whoever reacts to it reads the new value. Without a place only the display changes.
void TMasImage::PictureChanged()
{
    UpdateOpaque();
    update();
    if (!Place)
        return;
    Place->Value = SaveToBlob();
    NotifyPlaceChanged(Place->FullName());
}

bool TMasImage::LoadFile(const QString& path)
{
    // Decoded into a local image, so both failures return with the shown picture, the place and
    // the last folder untouched.
    QImage image;
    try {
        image.loadFromData(ReadPlainFileBytes(path));
    } catch (const EFileRead& e) {
        ShowMessageBox(e.Message(), QString(), 0);
        return false;
    }
    if (image.isNull()) {
        ShowMessageBox(QStringLiteral("Файл \"%1\" не является изображением.").arg(path), QString(), 0);
        return false;
    }
    LastFolder() = QFileInfo(path).absolutePath();
    m_bitmap = image;
    PictureChanged();
    return true;
}

// The numbers have to match the order of captions in PictureMenu. Conditions are tested again
// here, because the clipboard may change while the menu is open and the method can be called
// without the menu.
void TMasImage::RunCommand(int command)
{
    switch (command) {
    case 0: {
        QString file;
        if (ExecuteOpenFileDialog(this, file, QStringLiteral("Загрузить изображение"), 0, LastFolder(), ImageFilter, 1,
                                  QStringLiteral("bmp")))
            LoadFile(file);
        break;
    }
    case 1: {
        if (!HasPicture())
            return;
        QString file;
        if (ExecuteSaveFileDialog(this, file, QStringLiteral("Выгрузить изображение"), 0, LastFolder(), ImageFilter,
                                  1, QStringLiteral("bmp"))) {
            // Remembered before writing, so the folder is kept even when the save fails; LoadFile
            // remembers it only after success.
            LastFolder() = QFileInfo(file).absolutePath();
            const QString refused = SaveImageFile(m_bitmap, file);
            if (!refused.isEmpty())
                ShowMessageBox(refused, QString(), 0);
        }
        break;
    }
    case 2: {
        if (QApplication::clipboard()->image().isNull())
            return;
        if (HasPicture() && AskQuestion(QStringLiteral("Заменить существующее изображение?"),
                                        QStringLiteral("Вставить из буфера обмена"), QStringLiteral("OC"), 1) != IDOK)
            return;
        // Read again, because another program may change the clipboard while the question is open.
        const QImage pasted = QApplication::clipboard()->image();
        if (pasted.isNull())
            return;
        m_bitmap = pasted;
        PictureChanged();
        break;
    }
    case 3:
        if (HasPicture())
            QApplication::clipboard()->setImage(m_bitmap);
        break;
    case 4:
        if (!HasPicture())
            return;
        // SaveToBlob turns the null image into a blob without bytes, so the place is emptied too.
        m_bitmap = QImage();
        PictureChanged();
        break;
    default:
        break;
    }
}

// Builds the menu on first use and keeps it, but sets the enabled states on each call, since
// picture and clipboard change in between.
QMenu* TMasImage::PictureMenu()
{
    if (!m_menu) {
        m_menu = new QMenu(this);
        const QStringList captions = {QStringLiteral("Загрузить..."), QStringLiteral("Выгрузить..."), QString(),
                                      QStringLiteral("Вставить из буфера"), QStringLiteral("Копировать в буфер"),
                                      QString(), QStringLiteral("Очистить")};
        // Counts captions without the separators: the clear entry is at index 6 of the list but
        // gets command 4.
        int command = 0;
        for (const QString& caption : captions) {
            if (caption.isEmpty()) {
                m_menu->addSeparator();
                continue;
            }
            QAction* action = m_menu->addAction(caption);
            action->setData(command);
            // The number is captured by value, since the counter moves on after each entry.
            connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
            ++command;
        }
    }
    const bool picture = HasPicture();
    const bool clip = !QApplication::clipboard()->image().isNull();
    for (QAction* action : m_menu->actions()) {
        if (action->isSeparator())
            continue;
        const int command = action->data().toInt();
        // Loading is always possible and pasting depends on the clipboard; saving, copying and
        // clearing need a picture.
        action->setEnabled(command == 0 || (command == 2 ? clip : picture));
    }
    return m_menu;
}

void TMasImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_bitmap.isNull()) {
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QColor(192, 192, 192));
        // A height of 35 gives lines at 10, 20 and 30.
        for (int y = 10; y < height(); y += 10)
            painter.drawLine(0, y, width(), y);
        return;
    }
    // Stretching fills the widget without keeping proportions. Otherwise the picture is drawn from
    // the top left corner and cut off at the edges.
    if (m_stretch)
        painter.drawImage(rect(), m_bitmap);
    else
        painter.drawImage(QPoint(0, 0), m_bitmap);
}

void TMasImage::mousePressEvent(QMouseEvent* event)
{
    // Either button opens the menu. popup() returns at once, so the chosen command runs later,
    // through its action.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        PictureMenu()->popup(mapToGlobal(event->position().toPoint()));
}
