#pragma once
// Small pieces shared by several subsystems: the context record handed first
// to every function the program calls in an external library, a
// reference-counted base, a message sent down a widget tree, rectangles of
// 64-bit and currency coordinates, a text drawer with an ellipsis, a list of
// selection items, the safe library loader and the debug fill pattern.
#include "common/RefCounted.h"
#include "common/Variant.h"

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QCoreApplication;
class QFontMetrics;
class QPainter;
class QScreen;
class QWidget;

// Handed to code of other modules, so its fields keep this order; version 2.
struct TAppContextRec {
    void* Instance = nullptr;      // the filling module (its load address)
    quintptr AppWindow = 0;        // the module's application window, 0 when it has none
    quint8 IsLibrary = 0;          // the filling module is a library, not the program
    quint8 Reserved = 0;
    quint16 Version = 0;
    QCoreApplication* Application = nullptr;
    QScreen* Screen = nullptr;     // the primary screen
};
static_assert(std::is_standard_layout_v<TAppContextRec>);

TAppContextRec& InitAppContext(TAppContextRec& rec);
// In a library, takes over the application window of the record when it
// comes from another module; nothing in the program itself.
void AdoptAppContext(const TAppContextRec& rec);

// A message to a widget tree; a widget answers by setting Result in its event().
struct TMessage {
    quint32 Msg = 0;
    qintptr WParam = 0;
    qintptr LParam = 0;
};

class TPerformEvent : public QEvent {
public:
    static QEvent::Type EventType();
    explicit TPerformEvent(const TMessage& message) : QEvent(EventType()), Message(message) {}
    TMessage Message;
    qintptr Result = 0;
};

// Sends the message to the widget and, while the answer is 0, to each of its
// child widgets in order, depth first; returns the first non-zero answer or 0.
qintptr PerformRecursive(QWidget* control, quint32 msg, qintptr wParam, qintptr lParam);
qintptr PerformRecursive(QWidget* control, const TMessage& message);

// Left, top, right, bottom: right and bottom lie just past the rectangle.
struct TRect64 {
    qint64 Left = 0, Top = 0, Right = 0, Bottom = 0;
    TRect64() = default;
    explicit TRect64(const QRect& r);
    TRect64(qint64 left, qint64 top, qint64 right, qint64 bottom) : Left(left), Top(top), Right(right), Bottom(bottom) {}
};

struct TCurrencyRect {
    Currency Left, Top, Right, Bottom;
    TCurrencyRect() = default;
    explicit TCurrencyRect(const QRect& r);
    TCurrencyRect(Currency left, Currency top, Currency right, Currency bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}
    // Each value divided by 10,000, truncated toward zero.
    QRect ToRect() const;
};

// How many leading characters DrawTextEllipsis shows of the text in the
// width: all of them when the text fits, else as many as fit before "...",
// at least one.
int EllipsisFitCount(const QFontMetrics& metrics, int width, const QString& text);
// Draws the text at the rectangle's top, clipped to it; alignment 0 left,
// 1 right, 2 centre (used when the whole text fits).
void DrawTextEllipsis(QPainter* painter, const QRect& rect, const QString& text, int alignment);

struct TListSelItem {
    QString Text;
    QString Text2;
    int Value = 0;
    std::unique_ptr<QObject> Object;  // owned, may be absent
};

class TListSelItems {
public:
    // Takes the object over; returns the new item's index.
    int AddItem(const QString& text, const QString& text2, QObject* object, int value);
    int Count() const { return static_cast<int>(m_items.size()); }
    TListSelItem* Items(int index) const;
    int Value = 0;

private:
    std::vector<std::unique_ptr<TListSelItem>> m_items;
};

// Loads a shared library: a bare name from the program's folder first, then
// from the system's library folders (never the current folder); a relative
// path against the program's folder. nullptr on failure, the reason then in
// LastLibraryError(). Release with dlclose.
void* LoadLibrarySafe(const QString& fileName);
QString LastLibraryError();

