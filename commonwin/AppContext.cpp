/*
 * Fills and adopts the context record passed between modules, sends a message down a widget tree,
 * converts rectangles, shortens and draws text, keeps selection items and loads shared libraries.
 * The record depends on comparing load addresses, which tells whether this code runs in the
 * program or in a library. Two pieces of state outlast a call: the application window that
 * AdoptAppContext stores and InitAppContext hands on, and the loader's last error text.
 */
#include "commonwin/AppContext.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <cstring>
#include <dlfcn.h>
#include <sys/auxv.h>

namespace {

// The application window of this module: set only by AdoptAppContext in a library.
quintptr g_appWindow = 0;

// Kept per thread, so LastLibraryError has to be called on the thread whose load failed.
thread_local QString g_lastLibraryError;

void* ModuleBase(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) ? info.dli_fbase : nullptr;
}

// The address of a function defined here shows which loaded module this code belongs to.
void* OwnModule()
{
    return ModuleBase(reinterpret_cast<const void*>(&InitAppContext));
}

bool RunsAsLibrary()
{
    // The system passes each process the address of the main program's headers, so the module
    // holding it is the program; a different base means that this code sits in a library. Without
    // that entry the answer is false.
    const void* programHeaders = reinterpret_cast<const void*>(getauxval(AT_PHDR));
    return programHeaders && ModuleBase(programHeaders) != OwnModule();
}

} // namespace

TAppContextRec& InitAppContext(TAppContextRec& rec)
{
    // Every field is set, so a record used before keeps nothing old.
    rec.Instance = OwnModule();
    rec.AppWindow = g_appWindow;
    rec.IsLibrary = RunsAsLibrary() ? 1 : 0;
    rec.Reserved = 0;
    rec.Version = 2;
    rec.Application = QCoreApplication::instance();
    // A console application has no screen to ask for, so the field is null there, as it is before
    // any application object exists.
    rec.Screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                               : nullptr;
    return rec;
}

void AdoptAppContext(const TAppContextRec& rec)
{
    if (RunsAsLibrary() && rec.Instance != OwnModule())
        g_appWindow = rec.AppWindow;
}

QEvent::Type TPerformEvent::EventType()
{
    // Each registration gives a new number, so it is done once and kept; otherwise receivers could
    // not recognise the event by its type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

qintptr PerformRecursive(QWidget* control, const TMessage& message)
{
    if (!control)
        return 0;
    // Each widget gets a fresh event, so Result starts at 0. sendEvent returns after the handling
    // is done, which is why the answer can be read at once.
    TPerformEvent event(message);
    QCoreApplication::sendEvent(control, &event);
    if (event.Result != 0)
        return event.Result;
    // Taken after the widget's own turn, so children it made while handling the message are
    // visited. The loop runs over a copy, which a child added later does not disturb.
    const QObjectList children = control->children();
    for (QObject* child : children) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            const qintptr answer = PerformRecursive(w, message);
            if (answer != 0)
                return answer;
        }
    }
    return 0;
}

qintptr PerformRecursive(QWidget* control, quint32 msg, qintptr wParam, qintptr lParam)
{
    return PerformRecursive(control, TMessage{msg, wParam, lParam});
}

// QRect's own right() is x + width - 1, so the edges are worked out from the width: x 10 and width
// 5 give 15. Widening to 64 bits before adding avoids an int overflow.
TRect64::TRect64(const QRect& r) : Left(r.x()), Top(r.y()), Right(qint64(r.x()) + r.width()), Bottom(qint64(r.y()) + r.height())
{
}

// The same edges in ten-thousandths, which ToRect divides out again: x 10 and width 5 give 100000
// and 150000.
TCurrencyRect::TCurrencyRect(const QRect& r)
    : Left(qint64(r.x()) * 10000), Top(qint64(r.y()) * 10000), Right((qint64(r.x()) + r.width()) * 10000),
      Bottom((qint64(r.y()) + r.height()) * 10000)
{
}

QRect TCurrencyRect::ToRect() const
{
    const auto unit = [](Currency c) { return static_cast<int>(c.Val / 10000); };  // truncates toward zero
    const int l = unit(Left), t = unit(Top);
    // The size comes from the truncated edges, not from a truncated difference: 19999 and 30000
    // become 1 and 3, a width of 2.
    return QRect(l, t, unit(Right) - l, unit(Bottom) - t);
}

int EllipsisFitCount(const QFontMetrics& metrics, int width, const QString& text)
{
    const int length = static_cast<int>(text.size());
    if (length == 0 || metrics.horizontalAdvance(text) <= width)
        return length;
    const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
    // The whole text has already failed to fit, so the search starts one unit shorter. Counts are
    // UTF-16 units, and a character outside the basic plane takes two.
    int n = length - 1;
    for (; n > 0; --n) {
        if (text[n - 1].isHighSurrogate())
            continue;  // never split a character in two
        if (metrics.horizontalAdvance(text.left(n)) + dots <= width)
            break;
    }
    // Even with no room something is shown: one unit, or two when the text starts with a surrogate
    // pair. If that is the whole text, the count equals its length and no dots are drawn.
    if (n == 0)
        n = text[0].isHighSurrogate() && length > 1 ? 2 : 1;
    return n;
}

void DrawTextEllipsis(QPainter* painter, const QRect& rect, const QString& text, int alignment)
{
    if (!painter || text.isEmpty())
        return;
    const QFontMetrics fm = painter->fontMetrics();
    const int w = rect.width();
    const int n = EllipsisFitCount(fm, w, text);
    painter->save();
    // Intersecting keeps the drawing inside a clip the caller has already set; restore then brings
    // that clip back.
    painter->setClipRect(rect, Qt::IntersectClip);
    // drawText takes the baseline of the text, so the ascent is added to put its top at the
    // rectangle's top.
    const int baseline = rect.top() + fm.ascent();
    if (n < text.size()) {
        const QString head = text.left(n);
        painter->drawText(QPoint(rect.left(), baseline), head);
        painter->drawText(QPoint(rect.left() + fm.horizontalAdvance(head), baseline), QStringLiteral("..."));
    } else {
        const int tw = fm.horizontalAdvance(text);
        int x = rect.left();
        // With left 100, width 50 and a text 30 wide, right alignment starts at 119 and centring
        // at 110. A shortened text starts at the left whatever the alignment.
        if (alignment == 1)
            x = rect.left() + w - tw - 1;  // right edge: left + width
        else if (alignment == 2)
            x = rect.left() + (w - tw) / 2;
        painter->drawText(QPoint(x, baseline), text);
    }
    painter->restore();
}

int TListSelItems::AddItem(const QString& text, const QString& text2, QObject* object, int value)
{
    auto item = std::make_unique<TListSelItem>();
    item->Text = text;
    item->Text2 = text2;
    item->Value = value;
    // The item deletes the object from here on, so the caller must not delete it too.
    item->Object.reset(object);
    m_items.push_back(std::move(item));
    return Count() - 1;
}

TListSelItem* TListSelItems::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    // Items are held by pointer, so the one returned stays valid when later additions make the
    // list grow.
    return m_items[static_cast<size_t>(index)].get();
}

void* LoadLibrarySafe(const QString& fileName)
{
    g_lastLibraryError.clear();
    const QString programDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    QStringList candidates;
    if (QFileInfo(fileName).isAbsolute()) {
        candidates << fileName;
    } else if (fileName.contains(QLatin1Char('/'))) {
        candidates << QDir(programDir).filePath(fileName);
    } else {
        // The system's search does not cover the program's folder by itself, so a library found
        // there is given with its full path and tried first.
        const QString beside = QDir(programDir).filePath(fileName);
        if (QFileInfo::exists(beside))
            candidates << beside;
        candidates << fileName;  // the system's own search, which never looks in the current folder
    }
    for (const QString& c : candidates) {
        // Symbols are resolved now, so a missing one fails here and not at a later call, and they
        // stay hidden from libraries loaded afterwards. Success shows in the handle, not in the
        // error text: when a second candidate loads, the first one's message remains.
        if (void* h = dlopen(QFile::encodeName(c).constData(), RTLD_NOW | RTLD_LOCAL))
            return h;
        // Reading the error also clears it, so it is fetched once, right after the failed load.
        const char* err = dlerror();
        g_lastLibraryError = err ? QString::fromLocal8Bit(err) : QString();
    }
    return nullptr;
}

QString LastLibraryError()
{
    return g_lastLibraryError;
}
