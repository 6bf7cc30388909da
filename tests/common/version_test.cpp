/*
 * Checks a two-way conversion between a dotted version text and one int, major * 256 + minor. A
 * text that fails to parse must give 0, one message box and one queued quit. The box goes to a
 * presenter that records requests, and an event filter on the application absorbs the quits, so
 * the test program itself keeps running.
 */
#include "common/Version.h"

#include "common/MessageBox.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QCoreApplication>

#include <vector>

namespace {

// Swallows the queued quit that a failed version posts, and counts it.
class QuitCatcher : public QObject {
public:
    int quits = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::MetaCall) {
            ++quits;
            return true;
        }
        return false;
    }
};

}  // namespace

TEST(Version, MalformedVersionShowsMessageAndEndsProgram)
{
    // 10.86 is 10 * 256 + 86 = 2646, and 8388607.255 is the largest int. A 0 here means the text
    // must be refused, as 10.0 is.
    struct {
        const char* text;
        int number;
    } cases[] = {
        {"10.86", 2646}, {"0.1", 1},     {"10.255", 2815}, {"10.1", 2561}, {" 10 . 86 ", 2646},
        {"010.086", 2646}, {"10.0", 0},  {"10.256", 0},    {"10", 0},      {".86", 0},
        {"10.", 0},      {"a.1", 0},     {"10.86.1", 0},   {"", 0},        {"10.-1", 0},
        {"10.+1", 0},    {"99999999999.1", 0}, {"8388607.255", 2147483647}, {"8388608.1", 0},
        {"1 0.1", 0},    {"١٠.١", 0},
    };
    std::vector<TMessageBoxRequest> shown;
    TMessageBoxPresenterScope capture([&](const TMessageBoxRequest& r) {
        shown.push_back(r);
        return IDOK;
    });
    const QString title = QCoreApplication::applicationName();
    QuitCatcher catcher;
    qApp->installEventFilter(&catcher);
    int errors = 0;
    for (const auto& c : cases) {
        const size_t before = shown.size();
        EXPECT_EQ(ParseVersion(QString::fromUtf8(c.text)), c.number) << c.text;
        if (c.number == 0) {
            ++errors;
            ASSERT_EQ(shown.size(), before + 1) << c.text;
            EXPECT_EQ(shown.back().text, QStringLiteral("Неверно задан номер версии программы: ") +
                                             QString::fromUtf8(c.text) +
                                             QStringLiteral("\nРабота программы невозможна."));
            EXPECT_EQ(shown.back().caption, title);
            EXPECT_EQ(shown.back().flags, MB_ICONHAND | MB_TASKMODAL);
        } else {
            EXPECT_EQ(shown.size(), before) << c.text;
        }
    }
    // The quits are still queued at this point. They must be delivered while the filter is
    // installed, or they would reach the application uncounted.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    qApp->removeEventFilter(&catcher);
    EXPECT_EQ(catcher.quits, errors);

    struct {
        // 2560 is 10 * 256 + 0: with a zero low byte it has no text, just like 0.
        int number;
        const char* text;
    } texts[] = {{2646, "10.86"}, {2561, "10.1"}, {2560, "нет"}, {0, "нет"},
                 {1, "0.1"},      {255, "0.255"}, {2147483647, "8388607.255"}};
    for (const auto& t : texts)
        EXPECT_EQ(VersionToText(t.number), QString::fromUtf8(t.text)) << t.number;
    EXPECT_EQ(VersionToText(ParseVersion("12.7")), "12.7");
}

