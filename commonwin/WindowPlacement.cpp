/*
 * Stores window positions and lists of numbers as comma-separated text in the settings and puts
 * them back. Reading is all or nothing: the text is parsed completely before a window is touched
 * or a list returned. A restored rectangle goes through FitOnScreen, since the screens may have
 * changed since it was saved. The last functions work out the width a title needs and widen a
 * window to it.
 */
#include "commonwin/WindowPlacement.h"

#include "common/MessageBox.h"
#include "platform/Exception.h"
#include "platform/Registry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace {
const QString kPlacementKey = QStringLiteral("Software\\Talvek\\SQL\\Settings");
}  // namespace

void SaveWindowPlacement(const QWidget* window, const QString& valueName, const QString& keyPath)
{
    // A maximised window keeps the place it comes back to.
    const bool normal = !(window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    // The geometry without the frame is saved, matching setGeometry on restoring; with the frame
    // included the window would shift a little each time. If no normal geometry is known, the
    // current one is used.
    const QRect g = normal || !window->normalGeometry().isValid() ? window->geometry() : window->normalGeometry();
    SaveSetting(keyPath.isEmpty() ? kPlacementKey : keyPath, valueName,
                   QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
}

void RestoreWindowPlacement(QWidget* window, const QString& valueName, const QString& keyPath)
{
    const std::optional<QString> text = RegReadString(keyPath.isEmpty() ? kPlacementKey : keyPath, valueName);
    if (!text)
        return;
    const QStringList parts = text->split(QLatin1Char(','));
    if (parts.size() != 4)
        return;
    int v[4];
    // One bad part discards the whole text: \"10,20,300,x\" leaves the window alone.
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return;
    }
    // Left and top have no lower limit, as they are negative on a screen to the left of or above
    // the primary one.
    if (v[2] < 100 || v[3] < 100)
        return;
    window->setGeometry(FitOnScreen(QRect(v[0], v[1], v[2], v[3]), window));
}

// The centre of the rectangle picks the screen. A rectangle already inside the available area
// comes back unchanged; otherwise it is cut to the area first and then moved, and without any
// screen it is returned as it came.
QRect FitOnScreen(const QRect& rect, const QWidget* window)
{
    // A place kept on a screen that is gone or smaller now opens on the
    // screen that holds most of it, else the window's own.
    const QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen && window)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return rect;
    if (screen->availableGeometry().contains(rect))
        return rect;
    // The window system's frame goes around the rectangle: room for it, as
    // the window has it or as the style draws a title bar.
    QMargins frame;
    // Only a window already created by the window system has a real frame to measure.
    if (window && window->isWindow() && window->testAttribute(Qt::WA_WState_Created))
        frame = QMargins(window->geometry().left() - window->frameGeometry().left(),
                         window->geometry().top() - window->frameGeometry().top(),
                         window->frameGeometry().right() - window->geometry().right(),
                         window->frameGeometry().bottom() - window->geometry().bottom());
    // No frame known yet, so it is estimated: 4 at the sides and bottom, and the title bar plus 4
    // on top, or 30 without a window.
    if (frame.isNull()) {
        const int border = 4;
        frame = QMargins(border, window ? window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + border : 30,
                         border, border);
    }
    const QRect area = screen->availableGeometry().marginsRemoved(frame);
    QRect fitted(rect.topLeft(), QSize(std::min(rect.width(), area.width()), std::min(rect.height(), area.height())));
    // With an area from 4 to 1915 across, a rectangle at 1600 and 400 wide ends at 1999 and moves
    // to 1516. As the size already fits the area, the later corrections of left and top cannot
    // push the other edge out again.
    if (fitted.right() > area.right())
        fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom())
        fitted.moveBottom(area.bottom());
    if (fitted.left() < area.left())
        fitted.moveLeft(area.left());
    if (fitted.top() < area.top())
        fitted.moveTop(area.top());
    return fitted;
}

void SaveWindowNumbers(const QString& valueName, const QList<int>& numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    SaveSetting(kPlacementKey, valueName, parts.join(QLatin1Char(',')));
}

void SaveSetting(const QString& keyPath, const QString& name, const QString& value)
{
    try {
        RegWriteString(keyPath, name, value);
    } catch (const Exception& e) {
        // The call then returns normally, so the caller does not learn that nothing was saved.
        ShowMessageBox(e.Message(), QString(), MB_ICONHAND);
    }
}

QList<int> RestoreWindowNumbers(const QString& valueName, int count)
{
    const std::optional<QString> text = RegReadString(kPlacementKey, valueName);
    if (!text)
        return {};
    const QStringList parts = text->split(QLatin1Char(','));
    // \"120,80,60\" is given back for a count of 3 only, so widths saved for another number of
    // columns are not applied.
    if (parts.size() != count)
        return {};
    QList<int> numbers;
    for (const QString& part : parts) {
        bool ok = false;
        numbers << part.toInt(&ok);
        if (!ok)
            return {};
    }
    return numbers;
}

int TitleBarWidth(const QWidget* window)
{
    QFont bold = window->font();
    bold.setBold(true);
    // A title 240 wide in bold asks for 400.
    return QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + 160;
}

int TitleWidthOnScreen(const QWidget* window)
{
    const int needed = TitleBarWidth(window);
    const QScreen* screen = window->screen();
    return screen ? std::min(needed, screen->availableGeometry().width()) : needed;
}

void WidenToTitle(QWidget* window)
{
    // Never narrows the window and respects its maximum: 300 wide with 400 needed and a maximum of
    // 350 becomes 350.
    const int needed = std::min(TitleWidthOnScreen(window), window->maximumWidth());
    if (window->width() < needed)
        window->resize(needed, window->height());
}
