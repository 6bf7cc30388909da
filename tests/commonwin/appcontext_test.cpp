/*
 * Checks helpers of the window code: the application record, a message passed down a widget tree,
 * rectangle conversions, text shortening, list items that own objects, and library loading. Each
 * test builds its own objects, but the widgets, fonts and screen need a QApplication that is
 * already running, which no test here creates. The text checks measure with the font in use
 * instead of expecting fixed pixel counts.
 */
#include "commonwin/AppContext.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <dlfcn.h>

TEST(AppContext, ProgramFillsItsRecord)
{
    TAppContextRec rec;
    rec.Reserved = 7;
    InitAppContext(rec);
    EXPECT_EQ(rec.Version, 2);
    EXPECT_EQ(rec.IsLibrary, 0);
    EXPECT_EQ(rec.Reserved, 0);
    EXPECT_NE(rec.Instance, nullptr);
    EXPECT_EQ(rec.Application, QCoreApplication::instance());
    EXPECT_EQ(rec.Screen, QGuiApplication::primaryScreen());

    // The program itself adopts nothing.
    TAppContextRec foreign = rec;
    // A different Instance makes the copy pass for another module's record. The 1234 set next must
    // not turn up when the program's record is filled again.
    foreign.Instance = &foreign;
    foreign.AppWindow = 1234;
    AdoptAppContext(foreign);
    EXPECT_EQ(InitAppContext(rec).AppWindow, 0u);
}

namespace {

// Answers a message with its own number, when it has one.
class TAnswering : public QWidget {
public:
    TAnswering(QWidget* parent, qintptr answer, QList<QString>& log, const QString& name)
        : QWidget(parent), m_answer(answer), m_log(log), m_name(name) {}
    // Logs the name before looking at the message number, so the log gives the order in which
    // widgets were asked, including those with no answer. The event counts as handled either way;
    // the answer travels in Result.
    bool event(QEvent* e) override
    {
        if (e->type() == TPerformEvent::EventType()) {
            auto* pe = static_cast<TPerformEvent*>(e);
            m_log.append(m_name);
            if (pe->Message.Msg == 42)
                pe->Result = m_answer;
            return true;
        }
        return QWidget::event(e);
    }

private:
    qintptr m_answer;
    QList<QString>& m_log;
    QString m_name;
};

} // namespace

TEST(AppContext, PerformRecursiveStopsAtTheFirstAnswer)
{
    QList<QString> log;
    TAnswering form(nullptr, 0, log, "form");
    auto* first = new TAnswering(&form, 0, log, "first");
    new TAnswering(first, 0, log, "first.child");
    new TAnswering(&form, 7, log, "second");
    new TAnswering(&form, 9, log, "third");

    // The walk takes a parent first, then each child with its whole subtree. Result 0 counts as no
    // answer, so form, first and first.child are passed over, second returns 7 and third is never
    // asked.
    EXPECT_EQ(PerformRecursive(&form, 42, 0, 0), 7);
    EXPECT_EQ(log, (QList<QString>{"form", "first", "first.child", "second"}));

    log.clear();
    EXPECT_EQ(PerformRecursive(&form, TMessage{1, 2, 3}), 0);  // nobody answers: everyone asked
    EXPECT_EQ(log.size(), 5);
    EXPECT_EQ(PerformRecursive(nullptr, 42, 0, 0), 0);
}

TEST(AppContext, Rectangles)
{
    const TRect64 r(QRect(-5, 3, 10, 20));
    EXPECT_EQ(r.Left, -5);
    EXPECT_EQ(r.Top, 3);
    EXPECT_EQ(r.Right, 5);
    EXPECT_EQ(r.Bottom, 23);

    const TCurrencyRect c(QRect(-5, 3, 10, 20));
    // Currency holds ten-thousandths, so -5 becomes -50000 and the bottom edge 3 + 20 = 23 becomes
    // 230000.
    EXPECT_EQ(c.Left.Val, -50000);
    EXPECT_EQ(c.Bottom.Val, 230000);
    EXPECT_EQ(c.ToRect(), QRect(-5, 3, 10, 20));

    // -1.5 truncates to -1, 2.9999 to 2.
    const QRect t = TCurrencyRect(Currency(-15000), Currency(-15000), Currency(29999), Currency(10000)).ToRect();
    EXPECT_EQ(t.x(), -1);
    EXPECT_EQ(t.y(), -1);
    EXPECT_EQ(t.x() + t.width(), 2);
    EXPECT_EQ(t.y() + t.height(), 1);
}

TEST(AppContext, EllipsisKeepsWhatFits)
{
    QFont font("DejaVu Sans", 10);
    const QFontMetrics fm(font);
    const QString text = QStringLiteral("Наименование таблицы");
    const int full = fm.horizontalAdvance(text);

    EXPECT_EQ(EllipsisFitCount(fm, full, text), text.size());
    // The count is the longest prefix that still fits together with the three dots: cut characters
    // fit into full - 1 pixels, cut + 1 do not.
    const int cut = EllipsisFitCount(fm, full - 1, text);  // one pixel too narrow
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, text.size());
    EXPECT_LE(fm.horizontalAdvance(text.left(cut)) + fm.horizontalAdvance("..."), full - 1);
    EXPECT_GT(fm.horizontalAdvance(text.left(cut + 1)) + fm.horizontalAdvance("..."), full - 1);
    EXPECT_EQ(EllipsisFitCount(fm, 0, text), 1);  // never an empty field
    EXPECT_EQ(EllipsisFitCount(fm, 0, ""), 0);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    // Each emoji takes two UTF-16 units, so the minimum of one character is a count of 2 here.
    EXPECT_EQ(EllipsisFitCount(fm, 0, emoji), 2);  // a whole character, never half of one

    // Drawing stays inside the rectangle.
    QImage img(200, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setFont(font);
        DrawTextEllipsis(&p, QRect(10, 10, 60, 20), text, 0);
        DrawTextEllipsis(&p, QRect(10, 10, 60, 20), "x", 1);
    }
    // Without this flag the test would also pass if nothing were drawn at all.
    bool inside = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                EXPECT_TRUE(QRect(10, 10, 60, 20).contains(x, y)) << x << "," << y;
                inside = true;
            }
    EXPECT_TRUE(inside);
}

TEST(AppContext, SelectionItemsOwnTheirObjects)
{
    // QPointer turns null when its object is deleted, so it can still be asked once the list is
    // gone.
    auto* attached = new QObject;
    QPointer<QObject> watch(attached);
    {
        TListSelItems items;
        EXPECT_EQ(items.AddItem("a", "b", nullptr, 1), 0);
        EXPECT_EQ(items.AddItem("c", "d", attached, 2), 1);
        EXPECT_EQ(items.Count(), 2);
        EXPECT_EQ(items.Items(1)->Text2, "d");
        EXPECT_EQ(items.Items(1)->Object.get(), attached);
        EXPECT_EQ(items.Items(2), nullptr);
        EXPECT_EQ(items.Value, 0);
    }
    EXPECT_TRUE(watch.isNull());
}

TEST(AppContext, LibraryLoading)
{
    void* h = LoadLibrarySafe("libm.so.6");
    // ASSERT ends the test on failure, so a null handle never reaches dlsym or dlclose.
    ASSERT_NE(h, nullptr) << LastLibraryError().toStdString();
    EXPECT_NE(dlsym(h, "cos"), nullptr);
    dlclose(h);

    EXPECT_EQ(LoadLibrarySafe("no_such_library_here.so"), nullptr);
    EXPECT_TRUE(LastLibraryError().contains("no_such_library_here.so"));
}
