/*
 * Shows one picture in a frameless window sized to fit it. The constructor lays out an empty label
 * inside a raised panel, and SetPicture then fills it; when that returns false, the label and the
 * window's size are as they were.
 */
#include "databasewin/TalvekImage.h"

#include "platform/PlainFile.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

TTalvekImage::TTalvekImage(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TalvekImage"));
    setWindowTitle(QStringLiteral("ТАЛВЕК"));
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Image = new QLabel(Panel1);
    auto* inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(1, 1, 1, 1);
    inner->addWidget(Image);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);
    resize(341, 220);
}

bool TTalvekImage::SetPicture(const QString& file)
{
    // A splash that cannot be read is not shown.
    QPixmap picture;
    // Only a failed read counts as no picture; other exceptions pass on to the caller.
    try {
        picture.loadFromData(ReadPlainFileBytes(file));
    } catch (const EFileRead&) {
        return false;
    }
    if (picture.isNull())
        return false;
    Image->setPixmap(picture);
    // The picture plus the panel's borders on each side and one pixel.
    const int border = Panel1->frameWidth() + 1;
    // With a frame width of 1 the border is 2, so a picture of 300 by 200 gives a window of 305 by
    // 205.
    setFixedSize(picture.width() + 2 * border + 1, picture.height() + 2 * border + 1);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}
