#pragma once
// Pictures of windows for a person to look at, taken only when
// TALVEK_SCREENSHOTS names a folder. A picture must have its window's size
// and show something: a blank or clipped grab is a failed test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

inline QString ScreenshotFolder()
{
    return qEnvironmentVariable("TALVEK_SCREENSHOTS");
}

inline void SaveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = ScreenshotFolder();
    if (folder.isEmpty() || !window)
        return;
    QApplication::processEvents();
    const QPixmap picture = window->grab();
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), window->size()) << name.toStdString();
    const QImage image = picture.toImage();
    bool varied = false;
    const QRgb first = image.isNull() ? 0 : image.pixel(0, 0);
    for (int y = 0; y < image.height() && !varied; y += 2)
        for (int x = 0; x < image.width() && !varied; x += 2)
            varied = image.pixel(x, y) != first;
    EXPECT_TRUE(varied) << name.toStdString() << ": the picture is blank";
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

// The whole screen as the window system shows it (frames and titles of a
// window manager too): only where there is one, not offscreen.
inline void SaveScreenScreenshot(const QString& name)
{
    const QString folder = ScreenshotFolder();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (folder.isEmpty() || !screen || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    // The window manager frames and titles a window a moment after it shows.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(screen->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")))) << name.toStdString();
}
