/*
 * Checks the program's help at three levels. Cases of HelpTest replace the viewer with a hook that
 * records each call, and so test only how a reference turns into a file, a command and data. Cases
 * of CompiledHelpTest write help files into a temporary folder, open them in the one help window
 * and look at its pages, links, drawing and messages, also with damaged files and little memory.
 * The ChmFile cases read files back through TChmFile without a window. Both fixtures install a
 * THelpFiles whose HelpFileName is the program's own help file.
 */
#include "commonwin/WindowTestUtils.h"
#include "commonwin/CommonWindows.h"
#include "commonwin/Help.h"
#include "commonwin/HelpWindow.h"
#include "common/ChmFile.h"
#include "ChmFixture.h"
#include "Screenshots.h"
#include "../HugeClaim.h"
#include "../UserKeys.h"
#include "../MarkupNamingFiles.h"
#include "../OpenedFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <QHelpEvent>
#include <QTemporaryDir>

#include <QBuffer>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextBrowser>

#include <mspack.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Help files in a temporary folder, named relative to the program's folder
// as the system names them.
class HelpTest : public ::testing::Test {
protected:
    // The two files are left empty: the hook answers in place of a viewer, so only their names on
    // the disk matter. The folder comes first, since opening a file for writing does not create
    // it.
    void SetUp() override
    {
        // While this scope lives, each call is appended to Calls in the order made, and
        // ViewerOpens is the answer the caller gets. The lambda holds this, so the scope must not
        // outlive the fixture.
        m_viewer.emplace([this](const THelpCall& c) {
            Calls.push_back(c);
            return ViewerOpens;
        });
        QDir().mkpath(m_dir.filePath(QStringLiteral("help")));
        QFile f(m_dir.filePath(QStringLiteral("help/velmirt.chm")));
        f.open(QIODevice::WriteOnly);
        f.close();
        QFile g(m_dir.filePath(QStringLiteral("help/DOZOVE.chm")));
        g.open(QIODevice::WriteOnly);
        g.close();
        // Relative to the folder of the test program and with backslashes, so that Sys() gives
        // names in the form the code under test receives, while Real() gives the same file on the
        // disk.
        m_rel = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(m_dir.path());
        m_rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
        m_helpScope.emplace(&m_helpFiles);
    }
    void TearDown() override
    {
        // Ends both scopes while Calls and m_helpFiles, which they refer to, are still there, so
        // the next test finds neither this hook nor these help files.
        m_viewer.reset();
        m_helpScope.reset();
    }
    // A file as the system writes it: "..\..\tmp\x\help\velmirt.chm".
    QString Sys(const QString& tail) const { return m_rel + QLatin1Char('\\') + tail; }
    QString Real(const QString& tail) const { return m_dir.filePath(tail); }

    std::vector<THelpCall> Calls;
    bool ViewerOpens = true;
    THelpFiles m_helpFiles;

private:
    QTemporaryDir m_dir;
    QString m_rel;
    std::optional<TServiceScope<THelpFiles>> m_helpScope;
    std::optional<THookScope<IHelpViewer>> m_viewer;
};

// Every entry of a help file as libmspack, a decoder of its own, reads it;
// an entry it cannot read is left out.
std::map<QByteArray, QByteArray> ReadByMspack(const QString& path)
{
    std::map<QByteArray, QByteArray> read;
    QTemporaryDir dir;
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("entry")));
    // The library opens the file again by this name for each entry.
    const QByteArray file = QFile::encodeName(path);
    mschm_decompressor* decompressor = mspack_create_chm_decompressor(nullptr);
    if (!decompressor)
        return read;
    if (mschmd_header* chm = decompressor->open(decompressor, file.constData())) {
        for (mschmd_file* list : {chm->files, chm->sysfiles}) {
            for (mschmd_file* entry = list; entry; entry = entry->next) {
                // Entries are extracted one after another to the same temporary file, so the bytes
                // are read before the next extract overwrites them. The QFile is new for each
                // entry and closes at the end of the round. An entry that fails adds no key, so a
                // caller must look names up with find().
                QFile extracted(QFile::decodeName(out));
                if (decompressor->extract(decompressor, entry, out.constData()) == MSPACK_ERR_OK &&
                    extracted.open(QIODevice::ReadOnly))
                    read[QByteArray(entry->filename)] = extracted.readAll();
            }
        }
        decompressor->close(decompressor, chm);
    }
    mspack_destroy_chm_decompressor(decompressor);
    return read;
}

} // namespace

// Goes through three outcomes with one recorder of message boxes: a file found, a file missing and
// a viewer that fails. The first name is in capitals while the file on the disk is in lower case,
// so the lookup has to ignore case. The missing file must not reach the hook.
TEST_F(HelpTest, OpenHtmlHelpFindsTheFileBesideTheProgramOrSaysSo)
{
    TBoxRecorder boxes;
    EXPECT_TRUE(OpenHtmlHelp(nullptr, Sys(QStringLiteral("HELP\\VELMIRT.CHM")), HH_HELP_CONTEXT, 9));
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].Path, Real(QStringLiteral("help/velmirt.chm")));
    EXPECT_EQ(Calls[0].Command, HH_HELP_CONTEXT);
    EXPECT_EQ(Calls[0].Data, 9);
    EXPECT_TRUE(boxes.Boxes.empty());

    EXPECT_FALSE(OpenHtmlHelp(nullptr, Sys(QStringLiteral("help\\нет.chm")), HH_DISPLAY_TOPIC, 0));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    // The path is shown in the platform's form, one kind of separator.
    EXPECT_EQ(boxes.Boxes[0].text,
              QStringLiteral("Не удалось найти файл справки ") + QDir::cleanPath(Real(QStringLiteral("help/нет.chm"))));
    // Drops the flags above the low twelve bits. What is left must be the information icon alone,
    // which also means a plain OK button, since that button type is zero.
    EXPECT_EQ(boxes.Boxes[0].flags & 0xFFF, MB_ICONINFORMATION);
    EXPECT_EQ(Calls.size(), 1u) << "no viewer for a missing file";

    ViewerOpens = false;
    EXPECT_FALSE(OpenHtmlHelp(nullptr, Sys(QStringLiteral("help\\velmirt.chm")), HH_DISPLAY_TOPIC, 0));
    EXPECT_EQ(boxes.Boxes.back().text, QStringLiteral("Не удалось открыть файл справки"));
}

TEST_F(HelpTest, ReferencesGoToTheRightViewerAndCommand)
{
    TBoxRecorder boxes;
    struct Expect {
        bool winHelp;
        int command;
        qint64 data;
        // Compared with Macro for a WinHelp call and with the link's keywords for HH_ALINK_LOOKUP;
        // for other HTML calls it is left empty and not compared.
        QString macroOrKeyword;
    };
    const QString dozove = Sys(QStringLiteral("HELP\\DOZOVE.chm"));
    // Spaces round the topic are dropped: " 12 @" before a file gives the context number 12.
    // Without an @ the program's help file serves, and with neither, as for the lone word with an
    // empty helpFile, no call is expected. A reference that is only a .hlp name counts as the
    // file, not as a topic.
    const struct {
        QString helpFile, reference;
        std::vector<Expect> calls;
    } cases[] = {
        // General help of the formula builder: the program's help when there is one.
        {Sys(QStringLiteral("help\\velmirt.chm")), QStringLiteral("@") + dozove, {{false, HH_DISPLAY_TOPIC, 0, {}}}},
        {QString(), QStringLiteral("@") + dozove, {{false, HH_DISPLAY_TOPIC, 0, {}}}},
        {QString(), QStringLiteral(" 12 @") + dozove, {{false, HH_HELP_CONTEXT, 12, {}}}},
        {Sys(QStringLiteral("help\\velmirt.chm")), QStringLiteral(" 12 "), {{false, HH_HELP_CONTEXT, 12, {}}}},
        {QString(), QStringLiteral("Проводки"), {}},
        {QString(), QStringLiteral("Проводки@") + dozove,
         {{false, HH_DISPLAY_TOPIC, 0, {}}, {false, HH_ALINK_LOOKUP, 0, QStringLiteral("Проводки")}}},
        {Sys(QStringLiteral("help\\velmirt.chm")), QStringLiteral("Проводки"),
         {{false, HH_DISPLAY_TOPIC, 0, {}}, {false, HH_ALINK_LOOKUP, 0, QStringLiteral("Проводки")}}},
        {QString(), QStringLiteral("12@old\\talvek.hlp"), {{true, HELP_CONTEXT, 12, {}}}},
        {QString(), QStringLiteral("@old\\talvek.Hlp"), {{true, HELP_FINDER, 0, {}}}},
        {QString(), QStringLiteral("old\\talvek.HLP"), {{true, HELP_FINDER, 0, {}}}},
        {QString(), QStringLiteral("Счета@old\\talvek.hlp"),
         {{true, HELP_CONTENTS, 0, {}}, {true, HELP_COMMAND, 0, QStringLiteral("JumpID(\"\",\"Счета\")")}}},
    };
    for (const auto& c : cases) {
        Calls.clear();
        m_helpFiles.HelpFileName = c.helpFile;
        ShowHelpTopic(nullptr, c.reference);
        ASSERT_EQ(Calls.size(), c.calls.size()) << c.reference.toStdString();
        for (size_t i = 0; i < Calls.size(); ++i) {
            const THelpCall& got = Calls[i];
            const Expect& want = c.calls[i];
            EXPECT_EQ(got.WinHelp, want.winHelp) << c.reference.toStdString();
            EXPECT_EQ(got.Command, want.command) << c.reference.toStdString();
            EXPECT_EQ(got.Data, want.data) << c.reference.toStdString();
            if (want.winHelp) {
                // One expected path, in capitals and with its backslash, serves all the spellings
                // in the table; it is not joined to the program's folder.
                EXPECT_EQ(got.Path, QStringLiteral("OLD\\TALVEK.HLP")) << "handed over as written";
                EXPECT_EQ(got.Macro, want.macroOrKeyword);
            } else if (want.command == HH_ALINK_LOOKUP) {
                EXPECT_EQ(got.Link.Keywords, want.macroOrKeyword);
            }
        }
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

// The link built for a keyword carries the text to show when the lookup fails, with the keyword
// inside it. IndexOnFail must be off, so that a failed lookup gives this message and not the
// file's index.
TEST(Help, KeywordLookupMessageNamesTheTopicAndTheCompany)
{
    const THHAKLink link = MakeHelpAKLink(QStringLiteral("Сальдо"));
    EXPECT_EQ(link.MsgText, QStringLiteral("Раздел с идентификатором \"Сальдо\" не существует.\nОбратитесь в компанию "
                                           "\"Талвек\" за обновленной версией файла справки"));
    EXPECT_FALSE(link.IndexOnFail);
    EXPECT_EQ(FrameworkHelpFileName(), QStringLiteral("..\\help\\Talvek2.chm"));
}

namespace {

// Compiled help files beside the program, shown by the program's own viewer.
class CompiledHelpTest : public ::testing::Test {
protected:
    // Writes the same entries twice, stored and compressed, so that tests can expect equal pages
    // from both files.
    void SetUp() override
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("help")));
        ASSERT_TRUE(WriteChm(Real(QStringLiteral("help/velmirt.chm")), MakeChm(SampleChmEntries())));
        TChmLayout packed;
        packed.Compressed = true;
        ASSERT_TRUE(WriteChm(Real(QStringLiteral("help/packed.chm")), MakeChm(SampleChmEntries(), packed)));
        m_rel = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(m_dir.path()).replace(u'/', u'\\');
    }
    // The help window outlives the call that opens it, so it is deleted here for the next test to
    // start without one. This runs before the members go, while m_helpFiles is still installed and
    // the temporary folder still exists. With no window the pointer is null and delete does
    // nothing.
    void TearDown() override { delete CurrentHelpWindow(); }
    QString Sys(const QString& tail) const { return m_rel + QLatin1Char('\\') + tail; }
    QString Real(const QString& tail) const { return QDir::cleanPath(m_dir.filePath(tail)); }
    // The path part of the address shown, such as "/topic.htm", without any fragment. It is empty
    // when no window is open, so a comparison fails instead of following a null pointer.
    static QString Shown()
    {
        THelpWindow* window = CurrentHelpWindow();
        return window ? window->Browser()->source().path() : QString();
    }

    // Declared before the scope that takes its address: members are built in this order and
    // destroyed in reverse, so the scope points at a live object all its life.
    THelpFiles m_helpFiles;
    TServiceScope<THelpFiles> m_helpScope{&m_helpFiles};

private:
    QTemporaryDir m_dir;
    QString m_rel;
};

} // namespace

// Esc closes the help window wherever its keyboard is: the text, a button.
TEST_F(CompiledHelpTest, UnderAWindowManagerEscClosesTheHelpWindow)
{
    for (const bool onAButton : {false, true}) {
        SCOPED_TRACE(onAButton ? "a button" : "the text");
        ASSERT_TRUE(OpenHtmlHelp(nullptr, Sys(QStringLiteral("help\\velmirt.chm")), HH_DISPLAY_TOPIC, 0));
        // A guarded pointer, since closing may delete the window: it then turns null, and both the
        // wait after Esc and the final delete cope with that.
        QPointer<THelpWindow> window = CurrentHelpWindow();
        ASSERT_TRUE(window);
        window->activateWindow();
        ASSERT_TRUE(WaitUntilSettled(window));
        QWidget* target = window->Browser();
        if (onAButton)
            target = window->findChildren<QPushButton*>().value(2);
        ASSERT_TRUE(target);
        target->setFocus();
        // Focus arrives through the event loop, so the key is pressed only once the target has it;
        // an earlier Esc could go to another widget.
        ASSERT_TRUE(TurnUntil([&] { return QApplication::focusWidget() == target; }));
        PressUserKey(Qt::Key_Escape);
        EXPECT_TRUE(TurnUntil([&] { return !window || !window->isVisible(); })) << "one Esc closes it";
        delete window;
    }
}

// Runs one table of references over both files and then looks at the window itself. A number that
// leads to no topic opens the start page silently, whereas an unknown keyword opens the start page
// and adds a message. Keywords match without regard to case.
TEST_F(CompiledHelpTest, ContextNumbersAndKeywordsOpenTheirTopicOrTheStartPage)
{
    TBoxRecorder boxes;
    const QString missingKeyword = MakeHelpAKLink(QStringLiteral("Нет такого")).MsgText;
    QPointer<THelpWindow> first;
    // The same file with its pages stored and compressed.
    for (const QString& chm : {Sys(QStringLiteral("help\\velmirt.chm")), Sys(QStringLiteral("help\\packed.chm"))}) {
        const struct {
            QString helpFile;  // the program's help file
            QString reference;
            QString page;
            QString box;
        } cases[] = {
            {chm, QStringLiteral("101"), QStringLiteral("/topic.htm"), {}},
            {QString(), QStringLiteral(" 101 @") + chm, QStringLiteral("/topic.htm"), {}},
            {chm, QStringLiteral("102"), QStringLiteral("/index.htm"), {}},
            // Mapped to an empty name.
            {chm, QStringLiteral("7"), QStringLiteral("/index.htm"), {}},
            {chm, QStringLiteral("0"), QStringLiteral("/index.htm"), {}},
            {QString(), QStringLiteral("Проводки@") + chm, QStringLiteral("/topic.htm"), {}},
            {QString(), QStringLiteral("проводки@") + chm, QStringLiteral("/topic.htm"), {}},
            {chm, QStringLiteral("Проводки"), QStringLiteral("/topic.htm"), {}},
            // A-keywords are looked up in the file's associative table only,
            // not among the index's keywords.
            {QString(), QStringLiteral("HC_CHOOSING_TABLE@") + chm, QStringLiteral("/topic.htm"), {}},
            {chm, QStringLiteral("hc_choosing_table"), QStringLiteral("/topic.htm"), {}},
            {QString(), QStringLiteral("Сальдо@") + chm, QStringLiteral("/index.htm"),
             MakeHelpAKLink(QStringLiteral("Сальдо")).MsgText},
            {QString(), QStringLiteral("Нет такого@") + chm, QStringLiteral("/index.htm"), missingKeyword},
        };
        for (const auto& c : cases) {
            boxes.Boxes.clear();
            m_helpFiles.HelpFileName = c.helpFile;
            ShowHelpTopic(nullptr, c.reference);
            EXPECT_EQ(Shown(), c.page) << c.reference.toStdString();
            // The last part of the backslashed name is put back on the real folder:
            // "..\help\packed.chm" gives "packed.chm". Both files have the same pages, so only
            // this check shows that the window went on to the second file.
            EXPECT_EQ(CurrentHelpWindow() ? CurrentHelpWindow()->FilePath() : QString(),
                      Real(QStringLiteral("help/") + chm.section(QLatin1Char('\\'), -1)))
                << c.reference.toStdString();
            if (c.box.isEmpty()) {
                EXPECT_TRUE(boxes.Boxes.empty()) << c.reference.toStdString();
            } else {
                ASSERT_EQ(boxes.Boxes.size(), 1u) << c.reference.toStdString();
                EXPECT_EQ(boxes.Boxes[0].text, c.box);
            }
            if (!first)
                first = CurrentHelpWindow();
            EXPECT_EQ(CurrentHelpWindow(), first.data()) << "one help window serves every call";
        }
    }
    const QString chm = Sys(QStringLiteral("help\\velmirt.chm"));

    // The window holds the page, its style from the same file, and the title.
    m_helpFiles.HelpFileName.clear();
    EXPECT_TRUE(OpenHtmlHelp(nullptr, chm, HH_HELP_CONTEXT, 101));
    THelpWindow* window = CurrentHelpWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Справка"));
    EXPECT_TRUE(window->Browser()->toPlainText().contains(QStringLiteral("Раздел о проводках.")));
    const QTextCharFormat heading = window->Browser()->document()->firstBlock().begin().fragment().charFormat();
    EXPECT_EQ(heading.foreground().color(), QColor(0x80, 0, 0)) << "the style sheet is read from the file";
    if (!ScreenshotFolder().isEmpty())
        SaveScreenshot(window, QStringLiteral("help_topic"));

    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("В начало"))
            button->click();
    }
    EXPECT_EQ(Shown(), QStringLiteral("/index.htm")) << "the file's start page, not the first page shown";

    // A link inside the file, followed as a click follows it.
    EXPECT_TRUE(OpenHtmlHelp(nullptr, chm, HH_DISPLAY_TOPIC, 0));
    EXPECT_TRUE(window->Browser()->toPlainText().contains(QStringLiteral("Начальная страница справки.")));
    window->Browser()->setSource(window->Browser()->source().resolved(QUrl(QStringLiteral("topic.htm"))));
    EXPECT_EQ(Shown(), QStringLiteral("/topic.htm"));
    EXPECT_TRUE(window->Browser()->toPlainText().contains(QStringLiteral("Раздел о проводках.")));
}

namespace {

// What the desktop is asked to open.
class TDesktopLinks : public QObject {
    Q_OBJECT
public:
    // QDesktopServices finds the method by its name at run time, so Open must stay a slot with
    // this spelling and the class needs Q_OBJECT. Once set, the handler takes addresses of these
    // schemes in place of the desktop, and no browser starts during the test.
    TDesktopLinks()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    // The handlers are registered for the whole program, so they are withdrawn before the object
    // they call is gone.
    ~TDesktopLinks() override
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    std::vector<QUrl> Opened;

public slots:
    void Open(const QUrl& url) { Opened.push_back(url); }
};

// Clicks the link of the text shown in the help window, scrolled into view
// first as a user would.
void ClickLink(THelpWindow* window, const QString& text)
{
    // Finds the text, brings it into view and clicks it with mouse events, so the browser's own
    // link handling is under test. A failed check leaves only this function; the caller goes on.
    QTextBrowser* browser = window->Browser();
    const QTextCursor found = browser->document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor at(browser->document());
    // One letter in from the start, where the cursor rectangle is a thin line between the first
    // and second letters; the 2 pixels added further down move the point onto the second letter.
    at.setPosition(found.selectionStart() + 1);
    QRect place = browser->cursorRect(at);
    if (!browser->viewport()->rect().contains(place.center())) {
        // Puts the link at half the height of the view, as far as the scroll range allows. With
        // the bar at 100, the link at 900 and a view 400 high, the new value is 100 + 900 - 200 =
        // 800, which leaves the link at 200. The rectangle is relative to the view, so it is taken
        // again after scrolling.
        browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->value() + place.center().y() -
                                               browser->viewport()->height() / 2);
        place = browser->cursorRect(at);
    }
    ASSERT_EQ(browser->anchorAt(place.center() + QPoint(2, 0)).isEmpty(), false) << text.toStdString();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, place.center() + QPoint(2, 0));
}

void ClickButton(THelpWindow* window, const QString& caption)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == caption) {
            ASSERT_TRUE(button->isEnabled()) << caption.toStdString();
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString();
}

} // namespace

// Links of a page: the file's own pages and pictures open in the window, with
// Back, wherever the link points from; anchors scroll; Enter on a link taken
// with Tab follows it; a page the file lacks is named in a message and the
// page stays; web links go to the desktop's browser.
TEST_F(CompiledHelpTest, LinksOpenTheFilesPagesInTheWindow)
{
    TBoxRecorder boxes;
    TDesktopLinks desktop;
    TChmEntries entries = SampleChmEntries();
    for (auto& [name, data] : entries) {
        if (name == "/topic.htm")
            data.replace("</body>", QStringLiteral("<p><a href=\"sub/part.htm\">Подробнее</a></p></body>").toUtf8());
    }
    // Each link of this page is a case below: an anchor on the page, a page one folder up, a
    // picture, a page that is not in the file, two pages that begin like drawings, a web address
    // and an address that names the help file itself.
    QByteArray part = QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body>"
        "<h1>Подробности</h1><p><a href=\"#end\">К итогам</a></p><p><a href=\"../topic.htm\">О проводках</a></p>"
        "<p><a href=\"pic.png\">Рисунок</a></p><p><a href=\"none.htm\">Пропавшая</a></p>"
        "<p><a href=\"saved.htm\">Сохраненная</a></p><p><a href=\"xhtml.htm\">XHTML</a></p>"
        "<p><a href=\"https://example.org/talvek\">Сайт</a></p><p><a href=\"ms-its:links.chm::/index.htm\">Начало</a></p>").toUtf8();
    // Makes the page far taller than the window, so that reaching the anchor at its end needs
    // scrolling.
    for (int i = 0; i < 200; ++i)
        part.append("<p>" + QByteArray::number(i) + "</p>");
    part.append(QStringLiteral("<h2><a name=\"end\"></a>Итоги</h2></body></html>").toUtf8());
    entries.push_back({"/sub/part.htm", part});
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    entries.push_back({"/sub/pic.png", png});
    // Pages whose first bytes an image reader (SVG's) takes for a drawing.
    entries.push_back({"/sub/saved.htm", QStringLiteral("<!-- saved from url=(0014)about:internet -->\n<html><body>"
                                                        "<h1>Сохраненная страница</h1></body></html>").toUtf8()});
    entries.push_back({"/sub/xhtml.htm", QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html "
                                                        "xmlns=\"http://www.w3.org/1999/xhtml\"><body><h1>Страница "
                                                        "XHTML</h1></body></html>").toUtf8()});
    TChmLayout packed;
    packed.Compressed = true;
    ASSERT_TRUE(WriteChm(Real(QStringLiteral("help/links.chm")), MakeChm(entries, packed)));

    ASSERT_TRUE(OpenHtmlHelp(nullptr, Sys(QStringLiteral("help\\links.chm")), HH_DISPLAY_TOPIC, 0));
    THelpWindow* window = CurrentHelpWindow();
    ASSERT_NE(window, nullptr);
    QTextBrowser* browser = window->Browser();
    ASSERT_EQ(Shown(), QStringLiteral("/index.htm"));

    // The start page's link, with the mouse, and back.
    ClickLink(window, QStringLiteral("Проводки"));
    EXPECT_EQ(Shown(), QStringLiteral("/topic.htm"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Раздел о проводках.")));
    ClickButton(window, QStringLiteral("Назад"));
    EXPECT_EQ(Shown(), QStringLiteral("/index.htm"));

    // The same link taken with Tab and followed with Enter.
    browser->setFocus();
    QTest::keyClick(browser, Qt::Key_Tab);
    EXPECT_EQ(browser->textCursor().selectedText(), QStringLiteral("Проводки"));
    QTest::keyClick(browser, Qt::Key_Return);
    EXPECT_EQ(Shown(), QStringLiteral("/topic.htm"));

    // A page in a folder; an anchor on it scrolls to its place.
    ClickLink(window, QStringLiteral("Подробнее"));
    EXPECT_EQ(Shown(), QStringLiteral("/sub/part.htm"));
    EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
    ClickLink(window, QStringLiteral("К итогам"));
    EXPECT_EQ(Shown(), QStringLiteral("/sub/part.htm"));
    // An anchor changes only the fragment of the address: the page stays, and its end comes into
    // view, past half of the scroll range.
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("end"));
    EXPECT_GT(browser->verticalScrollBar()->value(), browser->verticalScrollBar()->maximum() / 2);

    // Up a folder, and back.
    ClickLink(window, QStringLiteral("О проводках"));
    EXPECT_EQ(Shown(), QStringLiteral("/topic.htm"));
    ClickButton(window, QStringLiteral("Назад"));
    EXPECT_EQ(Shown(), QStringLiteral("/sub/part.htm"));

    // A picture of the file, shown as a page of its own.
    ClickLink(window, QStringLiteral("Рисунок"));
    EXPECT_EQ(Shown(), QStringLiteral("/sub/pic.png"));
    const QImage shown = browser->viewport()->grab().toImage();
    bool red = false;
    for (int y = 0; y < shown.height() && !red; ++y)
        for (int x = 0; x < shown.width() && !red; ++x)
            red = shown.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_TRUE(red) << "the picture is drawn";
    ClickButton(window, QStringLiteral("Назад"));
    EXPECT_EQ(Shown(), QStringLiteral("/sub/part.htm"));
    EXPECT_TRUE(boxes.Boxes.empty());

    // A page is a page whatever its first bytes: its text shows.
    const struct {
        const char* link;
        const char* page;
        const char* text;
        const char* shot;
    } pages[] = {{"Сохраненная", "/sub/saved.htm", "Сохраненная страница", "help-comment-page"},
                 {"XHTML", "/sub/xhtml.htm", "Страница XHTML", nullptr}};
    // Each round presses Back at its end, since the next link can be found only on the page in the
    // folder.
    for (const auto& c : pages) {
        ClickLink(window, QString::fromUtf8(c.link));
        EXPECT_EQ(Shown(), QString::fromUtf8(c.page));
        EXPECT_EQ(browser->toPlainText().trimmed(), QString::fromUtf8(c.text)) << c.link;
        if (c.shot)
            SaveScreenshot(window, QString::fromLatin1(c.shot));
        ClickButton(window, QStringLiteral("Назад"));
    }

    // A page the file lacks: said, and the page stays.
    ClickLink(window, QStringLiteral("Пропавшая"));
    // The address shown stays at the page with the link. The message names the page by its
    // resolved path: "none.htm" seen from "/sub/part.htm" gives "sub/none.htm", without the
    // leading slash.
    EXPECT_EQ(Shown(), QStringLiteral("/sub/part.htm"));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Страница \"sub/none.htm\" не найдена в файле справки ") +
                                       QDir::toNativeSeparators(Real(QStringLiteral("help/links.chm"))));

    // The web goes to the desktop; the page stays.
    ClickLink(window, QStringLiteral("Сайт"));
    EXPECT_EQ(Shown(), QStringLiteral("/sub/part.htm"));
    ASSERT_EQ(desktop.Opened.size(), 1u);
    EXPECT_EQ(desktop.Opened[0], QUrl(QStringLiteral("https://example.org/talvek")));

    // The file's own address for one of its pages.
    ClickLink(window, QStringLiteral("Начало"));
    // The name before "::" is the open file itself, so the part after it is taken as a page of
    // that file. The counts below stay at 1: neither a message nor a call to the desktop was
    // added.
    EXPECT_EQ(Shown(), QStringLiteral("/index.htm"));
    EXPECT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(desktop.Opened.size() == 1u);

    ClickLink(window, QStringLiteral("Проводки"));
    SaveScreenshot(window, QStringLiteral("help-link"));
    SaveScreenScreenshot(QStringLiteral("help-link-screen"));
}

namespace {

// A pipe nobody writes to, opened and closed again and again once the time
// is up, so that whoever waits on it sees it empty and goes on: a wait on it
// fails its case instead of holding the tests for good. The time is far past
// what the case takes on any machine, so only a wait reaches it.
class TPipeRelease {
public:
    // The thread sleeps until either the destructor sets m_stop, and it ends without touching the
    // pipe, or the time runs out, and it starts releasing. The lock is given up during each wait,
    // so Released() and the destructor can take it.
    TPipeRelease(const QString& pipe, std::chrono::seconds after) : m_pipe(QFile::encodeName(pipe))
    {
        m_thread = std::thread([this, after] {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, after, [this] { return m_stop; }))
                return;
            m_released = true;
            while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; })) {
                // On Linux, opening a pipe for both reading and writing does not block with nobody
                // at the other end, and it counts as a writer, so a blocked open for reading goes
                // on. Closing it leaves the reader with an end of file. This repeats every 50
                // milliseconds, since the reader may open the pipe again.
                const int fd = ::open(m_pipe.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
        });
    }
    // Sets the flag under the lock, so the thread cannot miss it between testing it and going to
    // sleep, and wakes the thread at once instead of after the whole time. The lock is let go
    // before join, because the thread needs it to finish.
    ~TPipeRelease()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    TPipeRelease(const TPipeRelease&) = delete;
    TPipeRelease& operator=(const TPipeRelease&) = delete;
    bool Released()
    {
        std::lock_guard lock(m_mutex);
        return m_released;
    }

private:
    const QByteArray m_pipe;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // This and m_released are shared with the thread and touched only under m_mutex.
    bool m_stop = false;
    bool m_released = false;
    // Started in the constructor's body, when the members the thread uses already exist.
    std::thread m_thread;
};

// Whether a resource holds anything: a picture, bytes or text.
bool HoldsSomething(const QVariant& resource)
{
    // A null picture or an empty array still makes a valid QVariant, so each kind is asked in its
    // own way. A type not listed counts as something as soon as it is valid, so an unexpected kind
    // of resource fails the tests instead of passing unseen.
    switch (resource.userType()) {
    case QMetaType::QPixmap:
        return !resource.value<QPixmap>().isNull();
    case QMetaType::QImage:
        return !resource.value<QImage>().isNull();
    case QMetaType::QByteArray:
        return !resource.toByteArray().isEmpty();
    case QMetaType::QString:
        return !resource.toString().isEmpty();
    default:
        return resource.isValid();
    }
}

bool Shows(const QImage& shown, const QColor& color)
{
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y) == color)
                return true;
    return false;
}

// One opaque colour over 40 by 30 pixels. PNG loses nothing, so Shows(), which wants an exact
// match, can find the colour again once the picture is drawn.
QByteArray Png(const QColor& color)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

} // namespace

// A page's pictures and style sheets come from its own help file only: one
// that names a file on the disk, by a "file:" address, a path of its own or
// one going up out of the file, a pipe, a device or the program's resources,
// gets nothing, nothing there is opened, and the page shows with its text
// and with the file's own picture and style sheet.
TEST_F(CompiledHelpTest, APageTakesPicturesAndStylesFromItsOwnFileOnly)
{
    TBoxRecorder boxes;
    QTemporaryDir outside;
    const QString out = outside.path();
    ASSERT_TRUE(out.startsWith(u'/'));
    // WriteChm serves here only to write bytes to a file. Green marks what lies outside the help
    // file, red and blue what belongs to it.
    ASSERT_TRUE(WriteChm(out + QStringLiteral("/outside.png"), Png(Qt::green)));
    ASSERT_TRUE(WriteChm(out + QStringLiteral("/outside.css"), "p { background-color: #00ff00; }"));
    ASSERT_TRUE(WriteChm(out + QStringLiteral("/hostname"), "talvek-host\n"));
    const QString fifo = out + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString address = QStringLiteral("file://") + out;
    // Up out of the help file and of any folder the program runs in.
    const QString up = QStringLiteral("../").repeated(40) + out.mid(1);
    TOpenedFiles opened(out);
    ASSERT_TRUE(opened.Watching());

    constexpr int kPicture = QTextDocument::ImageResource;
    constexpr int kStyle = QTextDocument::StyleSheetResource;
    const struct {
        const char* name;
        int type;
        QString source;
    } cases[] = {
        {"a picture by its file address", kPicture, address + QStringLiteral("/outside.png")},
        {"a style sheet by its file address", kStyle, address + QStringLiteral("/outside.css")},
        {"a picture by its path", kPicture, out + QStringLiteral("/outside.png")},
        {"a style sheet by its path", kStyle, out + QStringLiteral("/outside.css")},
        {"a text file as a picture by its address", kPicture, address + QStringLiteral("/hostname")},
        {"a text file as a picture by its path", kPicture, out + QStringLiteral("/hostname")},
        {"a picture up out of the file", kPicture, up + QStringLiteral("/outside.png")},
        {"a style sheet up out of the file", kStyle, up + QStringLiteral("/outside.css")},
        {"a text file up out of the file", kPicture, up + QStringLiteral("/hostname")},
        {"a picture of the program's resources", kPicture,
         QStringLiteral("qrc:/qt-project.org/styles/commonstyle/images/file-16.png")},
        {"a pipe as a picture by its address", kPicture, QStringLiteral("file://") + fifo},
        {"a pipe as a picture by its path", kPicture, fifo},
        {"a pipe as a style sheet by its address", kStyle, QStringLiteral("file://") + fifo},
        {"a pipe as a picture up out of the file", kPicture, up + QStringLiteral("/fifo")},
        {"a device as a picture by its address", kPicture, QStringLiteral("file:///dev/zero")},
        {"a device as a picture by its path", kPicture, QStringLiteral("/dev/zero")},
        {"a device as a style sheet by its address", kStyle, QStringLiteral("file:///dev/zero")},
    };
    const QByteArray ownPicture = Png(Qt::red);
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString named = c.source.toHtmlEscaped();
        const QString style = QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">");
        // A picture goes into the body and a style sheet into the head, both with the address
        // escaped for use in an attribute. The three texts are put into the page by one arg()
        // call, which does not look for place marks again in what it has inserted.
        const QString markup = (c.type == kPicture ? QStringLiteral("<p><img src=\"%1\"></p>") : style).arg(named);
        const QString page =
            QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                           "%1%2</head><body><h1>Страница справки</h1><p><img src=\"pic/own.png\"></p>%3"
                           "<p>Текст страницы.</p></body></html>")
                .arg(style.arg(QStringLiteral("own.css")), c.type == kStyle ? markup : QString(),
                     c.type == kPicture ? markup : QString());
        TChmEntries entries = SampleChmEntries();
        for (auto& [name, data] : entries) {
            if (name == "/index.htm")
                data = page.toUtf8();
        }
        entries.push_back({"/pic/own.png", ownPicture});
        entries.push_back({"/own.css", "h1 { color: #0000ff; }"});
        const QString file = QStringLiteral("page%1.chm").arg(++number);
        ASSERT_TRUE(WriteChm(Real(QStringLiteral("help/") + file), MakeChm(entries)));
        // Called only to drop what has been recorded so far; the call after the page is shown then
        // gives what this page opened.
        opened.Names();

        bool shown = false;
        bool thrown = false;
        QImage drawn;
        QVariant resource;
        {
            // Made before the memory bound, so the thread is started without it, and destroyed
            // after it, since locals go in reverse order.
            TPipeRelease release(fifo, std::chrono::seconds(30));
            // The process may take a gigabyte more meanwhile.
            const TMemoryBound bound(rlim_t(1) << 30);
            try {
                shown = OpenHtmlHelp(nullptr, Sys(QStringLiteral("help\\") + file), HH_DISPLAY_TOPIC, 0);
                if (THelpWindow* window = CurrentHelpWindow()) {
                    // Grabbing makes the page paint itself, so a picture whose loading was put off
                    // until then is asked for as well. The resource is then requested from the
                    // document by the very address the page names.
                    drawn = window->Browser()->viewport()->grab().toImage();
                    resource = window->Browser()->document()->resource(c.type, QUrl(c.source));
                }
            } catch (...) {
                thrown = true;
            }
            EXPECT_FALSE(release.Released()) << "the page waited on the pipe";
        }
        EXPECT_FALSE(thrown) << "an exception left the help window";
        EXPECT_TRUE(shown);
        EXPECT_EQ(opened.Names(), QStringList()) << "files opened outside the help file";
        EXPECT_FALSE(HoldsSomething(resource)) << "the resource named";
        THelpWindow* window = CurrentHelpWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Browser()->source().path(), QStringLiteral("/index.htm"));
        const QString text = window->Browser()->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("Страница справки")) &&
                    text.contains(QStringLiteral("Текст страницы.")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("talvek-host")));
        const QTextCharFormat heading = window->Browser()->document()->firstBlock().begin().fragment().charFormat();
        EXPECT_EQ(heading.foreground().color(), QColor(Qt::blue)) << "the file's own style sheet";
        EXPECT_TRUE(Shows(drawn, Qt::red)) << "the file's own picture";
        EXPECT_FALSE(Shows(drawn, Qt::green)) << "a picture or style from outside the file";
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

// A caption, a hint or a message holds what a configuration gives, which may
// look like markup naming pictures and style sheets: labels and hints show it
// as it is and read nothing from the disk by its name, a pipe or a device
// least of all.
TEST(PlainTexts, LabelsAndHintsReadNoPictureOrStyleSheetByItsName)
{
    const TCommonWindowsScope windows;
    QTemporaryDir outside;
    const QString out = outside.path();
    ASSERT_TRUE(WriteChm(out + QStringLiteral("/outside.png"), Png(Qt::green)));
    ASSERT_TRUE(WriteChm(out + QStringLiteral("/outside.css"), "p { background-color: #00ff00; }"));
    const QString fifo = out + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TOpenedFiles opened(out);
    ASSERT_TRUE(opened.Watching());
    const auto cases =
        MarkupNamingFiles(out + QStringLiteral("/outside.png"), out + QStringLiteral("/outside.css"), fifo);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        opened.Names();
        QImage label;
        QString hint;
        {
            TPipeRelease release(fifo, std::chrono::seconds(30));
            const TMemoryBound bound(rlim_t(1) << 30);
            QLabel caption(c.Markup);
            caption.show();
            caption.adjustSize();
            label = caption.grab().toImage();
            // The label must return the markup unchanged, so showing it as plain text may not be
            // achieved by altering the caption itself.
            EXPECT_EQ(caption.text(), c.Markup);
            QPushButton button(QStringLiteral("Кнопка"));
            button.setToolTip(c.Markup);
            button.show();
            // Sends the event that a resting mouse would cause, without waiting for the delay. The
            // hint is read at once and then hidden, so that it does not stay for the next case.
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button.mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(&button, &help);
            hint = QToolTip::text();
            QToolTip::hideText();
            EXPECT_FALSE(release.Released()) << "the text waited on the pipe";
        }
        EXPECT_EQ(opened.Names(), QStringList()) << "files opened by their names";
        EXPECT_FALSE(Shows(label, Qt::green));
        // The hint's text may differ from the markup by word joiners (U+2060), and in that form Qt
        // must not take it for rich text. With the joiners removed, the original has to come back
        // whole.
        EXPECT_FALSE(Qt::mightBeRichText(hint)) << hint.toStdString();
        EXPECT_EQ(QString(hint).remove(QChar(0x2060)), c.Markup) << "shown as its own text";
    }
}

// A picture of the file too large for the memory left: the page it is on
// shows without it, and the window goes on.
TEST_F(CompiledHelpTest, APictureTooLargeForTheMemoryLeftIsLeftOut)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "no bound on memory under the address sanitizer";
#endif
    TBoxRecorder boxes;
    // More than the memory allocator can still find room for once the
    // process may take no more.
    constexpr qsizetype kLarge = qsizetype(80) << 20;
    // The start page is small and only links to the large one, so the window can be opened before
    // memory is bounded, and the picture is met only through the click.
    TChmEntries entries = SampleChmEntries();
    for (auto& [name, data] : entries) {
        if (name == "/index.htm")
            data = QStringLiteral("<html><body><p><a href=\"large.htm\">Рисунок</a></p></body></html>").toUtf8();
    }
    entries.push_back({"/large.htm", QStringLiteral("<html><body><h1>Большой рисунок</h1>"
                                                    "<p><img src=\"large.png\"></p><p>Текст под рисунком.</p>"
                                                    "</body></html>").toUtf8()});
    entries.push_back({"/large.png", QByteArray(kLarge, '\x7F')});
    ASSERT_TRUE(WriteChm(Real(QStringLiteral("help/large.chm")), MakeChm(entries)));
    entries.clear();
    ASSERT_TRUE(OpenHtmlHelp(nullptr, Sys(QStringLiteral("help\\large.chm")), HH_DISPLAY_TOPIC, 0));
    THelpWindow* window = CurrentHelpWindow();
    ASSERT_NE(window, nullptr);

    bool thrown = false;
    {
        // Room for the page, not for a copy of the picture.
        const TMemoryBound bound(rlim_t(kLarge / 2));
        // The bound is 40 MB against a picture of 80 MB, so there is no room to read it whole. The
        // grab makes the page paint, in case the picture is asked for only then.
        try {
            ClickLink(window, QStringLiteral("Рисунок"));
            window->Browser()->viewport()->grab();
        } catch (...) {
            thrown = true;
        }
    }
    EXPECT_FALSE(thrown) << "an exception left the help window";
    EXPECT_EQ(Shown(), QStringLiteral("/large.htm"));
    const QString text = window->Browser()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Большой рисунок")) &&
                text.contains(QStringLiteral("Текст под рисунком.")))
        << text.toStdString();
    // The text alone would also show if the picture had been loaded; this makes sure that it was
    // not.
    EXPECT_FALSE(HoldsSomething(window->Browser()->document()->resource(QTextDocument::ImageResource,
                                                                        QUrl(QStringLiteral("large.png")))))
        << "what the page got for the picture";
    EXPECT_TRUE(boxes.Boxes.empty());
}

// Damaged files: headers, the directory's chunks and their chain, the
// compression settings and reset table, claims past the file, compressed
// bytes that do not decode. None opens anything, each says so, and none
// ends the program, keeps it busy or makes it ask for more than the file.
TEST_F(CompiledHelpTest, AFileThatCannotBeReadOpensNothingAndSaysSo)
{
    TBoxRecorder boxes;
    const QByteArray sample = MakeChm(SampleChmEntries());
    // Takes the data by value, so each case changes a copy and leaves the sample whole for the
    // next.
    auto patched = [](QByteArray data, qsizetype at, quint32 value) {
        ChmSet32(data, at, value);
        return data;
    };
    QByteArray noDirectory = sample;
    noDirectory.replace(0x78, 4, "XXXX");
    // Start of the directory's header, whose signature nodir.chm has overwritten. The header cases
    // below give their fields as offsets from it.
    constexpr qsizetype kItsp = 0x78;

    // A directory of several listing chunks under an index chunk; without
    // its system table nothing names an index file either.
    TChmLayout chunked;
    chunked.ChunkEntries = 2;
    TChmEntries noSystem = SampleChmEntries();
    noSystem.erase(std::remove_if(noSystem.begin(), noSystem.end(), [](const auto& e) { return e.first == "/#SYSTEM"; }),
                   noSystem.end());
    const QByteArray several = MakeChm(noSystem, chunked);
    auto chunk = [](int i) { return kChmFirstChunk + qsizetype(i) * 0x1000; };
    // Whole 0x1000 blocks from the first chunk on, less one for the index chunk behind the listing
    // chunks. With five blocks the listings are 0 to 3 and the index is number 4, so
    // chunk(listings) is the index. The cases patch listings 0, 1 and 2, hence the check for more
    // than 2.
    const int listings = int((several.size() - kChmFirstChunk) / 0x1000) - 1;
    ASSERT_GT(listings, 2);
    // The index chunk's first entry ("/", one byte long) leads to itself.
    QByteArray indexLoop = several;
    // After the chunk's 8 bytes of header, the length byte and the one letter of the name comes
    // the number of the chunk the entry leads to. One byte holds it while the number is below 128.
    indexLoop[chunk(listings) + 8 + 1 + 1] = char(listings);

    // Builds a compressed file with damage in its control data: the function given gets the
    // compression settings first and the reset table second, and may change either.
    auto compressed = [](std::function<void(QByteArray&, QByteArray&)> damage) {
        TChmLayout layout;
        layout.Compressed = true;
        layout.Damage = std::move(damage);
        return MakeChm(SampleChmEntries(), layout);
    };
    // Makes the entry of this name claim another section and length, leaving its offset and the
    // other entries alone. Section 0 is stored and 1 is compressed, so the file is made compressed
    // only for 1; 7 is tried as a section that is neither.
    auto claim = [](const char* name, quint64 section, quint64 length) {
        TChmLayout layout;
        layout.Compressed = section == 1;
        layout.Entry = [=](const QByteArray& entry, quint64& s, quint64&, quint64& l) {
            if (entry == name) {
                s = section;
                l = length;
            }
        };
        return MakeChm(SampleChmEntries(), layout);
    };
    TChmLayout garbled;
    garbled.Compressed = true;
    // A fixed pattern, 0xA5, 0xA4, 0xA7 and so on, replaces the content at its old length. The
    // headers are left alone, so the failure has to come from decoding.
    garbled.DamageContent = [](QByteArray& content) {
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(0xA5 ^ i);
    };

    // One row for each damaged file, named after the damage. Values past 32 bits, such as 1 << 40
    // and 1 << 62, also try sums of offset and length, which must not wrap round or be cut to a
    // smaller type.
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty.chm", QByteArray()},
        {"text.chm", "<html>not compiled</html>"},
        {"cut.chm", sample.left(0x200)},
        {"nodir.chm", noDirectory},
        {"nopages.chm", MakeChm({{"/#SYSTEM", QByteArray(4, '\0')}})},
        // Headers.
        {"version.chm", patched(sample, 4, 4)},
        {"dir-past-end.chm", [&] { QByteArray d = sample; ChmSet64(d, 0x48, quint64(sample.size())); return d; }()},
        {"dir-huge.chm", [&] { QByteArray d = sample; ChmSet64(d, 0x50, quint64(1) << 62); return d; }()},
        {"data-past-end.chm", [&] { QByteArray d = sample; ChmSet64(d, 0x58, quint64(1) << 40); return d; }()},
        {"itsp-version.chm", patched(sample, kItsp + 4, 2)},
        {"chunk-gigabytes.chm", patched(sample, kItsp + 0x10, 0x7FFFFFFF)},
        {"chunk-tiny.chm", patched(sample, kItsp + 0x10, 4)},
        {"chunks-many.chm", patched(sample, kItsp + 0x2C, 0xFFFFFFF)},
        {"head-past-end.chm", patched(sample, kItsp + 0x20, 7)},
        {"free-space.chm", patched(sample, chunk(0) + 4, 0xFFFFFF00)},
        // The chunks' chain and index.
        {"self-loop.chm", patched(several, chunk(0) + kChmNextField, 0)},
        {"cycle.chm", patched(several, chunk(2) + kChmNextField, 1)},
        {"next-past-end.chm", patched(several, chunk(1) + kChmNextField, 99)},
        {"index-loop.chm", indexLoop},
        {"index-not-a-chunk.chm", patched(several, chunk(listings), 0x58585858)},
        // Entries claiming more than there is.
        {"claim-stored.chm", claim("/index.htm", 0, quint64(1) << 40)},
        {"claim-compressed.chm", claim("/index.htm", 1, quint64(1) << 40)},
        {"claim-section.chm", claim("/index.htm", 7, 10)},
        // Compression settings and the reset table.
        {"window-0.chm", compressed([](QByteArray& s, QByteArray&) { ChmSet32(s, 0x10, 0); })},
        {"window-3.chm", compressed([](QByteArray& s, QByteArray&) { ChmSet32(s, 0x10, 3); })},
        {"window-wraps.chm", compressed([](QByteArray& s, QByteArray&) { ChmSet32(s, 0x10, 0x20000); })},
        {"window-4m.chm", compressed([](QByteArray& s, QByteArray&) { ChmSet32(s, 0x10, 128); })},
        {"interval-0.chm", compressed([](QByteArray& s, QByteArray&) { ChmSet32(s, 0x0C, 0); })},
        {"interval-bytes.chm",
         compressed([](QByteArray& s, QByteArray&) {
             // Three settings change together here: the version at 8, the reset interval at 0x0C
             // and the window at 0x10, the same fields that other cases damage one at a time. The
             // interval of 1000 is no multiple of a frame of 0x8000 bytes.
             ChmSet32(s, 8, 1);
             ChmSet32(s, 0x0C, 1000);
             ChmSet32(s, 0x10, 0x10000);
         })},
        {"settings-version.chm", compressed([](QByteArray& s, QByteArray&) { ChmSet32(s, 8, 9); })},
        {"settings-cut.chm", compressed([](QByteArray& s, QByteArray&) { s.truncate(0x10); })},
        {"settings-signature.chm", compressed([](QByteArray& s, QByteArray&) { s.replace(4, 4, "LZXD"); })},
        {"frame-0.chm", compressed([](QByteArray&, QByteArray& t) { ChmSet64(t, 0x20, 0); })},
        {"frame-gigabytes.chm", compressed([](QByteArray&, QByteArray& t) { ChmSet64(t, 0x20, 0x7FFFFFFF); })},
        {"table-version.chm", compressed([](QByteArray&, QByteArray& t) { ChmSet32(t, 0, 3); })},
        {"table-no-frames.chm", compressed([](QByteArray&, QByteArray& t) { ChmSet32(t, 4, 0); })},
        {"table-offset.chm", compressed([](QByteArray&, QByteArray& t) { ChmSet32(t, 0x0C, 0xFFFFFFF0); })},
        {"uncompressed-huge.chm", compressed([](QByteArray&, QByteArray& t) { ChmSet64(t, 0x10, quint64(1) << 40); })},
        {"compressed-past-content.chm",
         compressed([](QByteArray&, QByteArray& t) { ChmSet64(t, 0x18, quint64(1) << 40); })},
        {"frame-past-content.chm", compressed([](QByteArray&, QByteArray& t) { ChmSet64(t, 0x28, 1 << 20); })},
        {"garbled.chm", MakeChm(SampleChmEntries(), garbled)},
    };
    for (const auto& c : cases) {
        boxes.Boxes.clear();
        const QString name = QLatin1String(c.name);
        ASSERT_TRUE(WriteChm(Real(QStringLiteral("help/") + name), c.data));
        // Number 101 has a topic in the undamaged sample, so a refusal is due to the damage and
        // not to the number.
        EXPECT_FALSE(OpenHtmlHelp(nullptr, Sys(QStringLiteral("help\\") + name), HH_HELP_CONTEXT, 101)) << c.name;
        EXPECT_EQ(CurrentHelpWindow(), nullptr) << c.name;
        delete CurrentHelpWindow();
        // A plain test in place of ASSERT: the first box may not be read when there is none, yet
        // the remaining files must still be tried.
        if (boxes.Boxes.size() != 1) {
            ADD_FAILURE() << c.name << ": " << boxes.Boxes.size() << " boxes";
            continue;
        }
        EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Не удалось открыть файл справки")) << c.name;
        EXPECT_EQ(boxes.Boxes[0].flags & 0xFFF, MB_ICONINFORMATION);
    }
}

// Pages of every kind of LZX block over several frames and resets, with calls
// translated or not, windows from the smallest to the largest, in a directory
// of one or several chunks, read back as they were written, in any order.
TEST(ChmFile, CompressedPagesReadBackAsWritten)
{
    QTemporaryDir dir;
    TChmEntries entries;
    QByteArray text;
    // Words in a one byte Cyrillic code. The byte 0xE8 among them is also the code of an x86 call,
    // which LZX translation looks for, so ordinary text sets the translation off as well.
    const QByteArray words[] = {"\xEF\xF0\xEE\xE2\xEE\xE4\xEA\xE8 ", "\xF1\xF7\xE5\xF2 ", "<p>", "\xE8\xF2\xEE\xE3\xE8 ",
                                "\xE8\xE8\xE8\xE8\xE8\xE8", "\n"};
    // A fixed seed gives the same data on each run. The multiplication wraps at 32 bits, as
    // unsigned numbers do, and the high bits are used because the low ones of such a generator
    // repeat quickly.
    quint32 seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    while (text.size() < 150000)
        text.append(words[(next() >> 16) % 6]);
    QByteArray noise(70000, '\0');
    for (char& c : noise)
        c = char(next() >> 24);
    // Empty, tiny, exactly one frame of 0x8000 bytes, and more than two frames. The slices of text
    // start 9000 bytes apart; the last runs from 45000 to 115000, within the 150000 made, so each
    // has its full size.
    const qsizetype sizes[] = {0, 1, 11, 4000, 32768, 70000};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        entries.push_back({"/text" + QByteArray::number(int(i)) + ".htm", text.mid(qsizetype(i) * 9000, sizes[i])});
        entries.push_back({"/noise" + QByteArray::number(int(i)) + ".bin", noise.left(sizes[i])});
    }
    entries.push_back({"/zeros.bin", QByteArray(40000, '\0')});
    // The section ends inside its last frame with calls in its last ten
    // bytes: the frame is whole, so they are translated like any other.
    entries.push_back({"/tail.htm", "<p>\xE8\xF2\xEE\xE3\xE8</p>" + QByteArray("\xE8\0\1\0\0\xE8\x10\0\0\0", 10)});
    // Adds up to 253582 bytes, which ends 24206 bytes into the eighth frame. The ten bytes of
    // calls that close the section therefore lie well before the frame's end, and the check keeps
    // this true when the sizes are changed.
    qsizetype section = 0;
    for (const auto& entry : entries)
        section += entry.second.size();
    ASSERT_LT(section % 0x8000, 0x8000 - 10);
    entries.push_back({"/#SYSTEM", QByteArray(4, '\0')});
    const struct {
        int window, reset;
        quint32 translation;
        int chunkEntries;
    } layouts[] = {{16, 2, 0, 0}, {16, 1, 12000000, 3}, {15, 4, 0, 2}, {17, 2, 0, 0}, {21, 3, 6000, 5},
                   {16, 8, 12000000, 4}};
    for (const auto& l : layouts) {
        // A number naming the layout: window 16 with a reset every 2 frames gives 1602. The six
        // numbers all differ.
        SCOPED_TRACE(l.window * 100 + l.reset);
        TChmLayout layout;
        layout.Compressed = true;
        layout.WindowBits = l.window;
        layout.ResetFrames = l.reset;
        layout.TranslationSize = l.translation;
        layout.ChunkEntries = l.chunkEntries;
        const QString path = dir.filePath(QStringLiteral("pages.chm"));
        ASSERT_TRUE(WriteChm(path, MakeChm(entries, layout)));
        const std::unique_ptr<TChmFile> chm = TChmFile::Open(path);
        ASSERT_TRUE(chm);
        // The second pass goes from the last entry to the first, so reads step back through the
        // section and the reader cannot rely on going on from where it stopped.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < entries.size(); ++i) {
                const auto& [name, data] = entries[pass ? entries.size() - 1 - i : i];
                QByteArray read;
                EXPECT_TRUE(chm->Read(QString::fromUtf8(name), read)) << name.constData();
                EXPECT_TRUE(read == data) << name.constData() << " " << read.size() << " of " << data.size();
            }
        }
        // A decoder of its own reads the same file as written: the files
        // the tests make are help files as compilers make them. It counts
        // the positions of calls from where it began to decode, not from
        // each reset, so a section whose calls are translated past a reset
        // is left to this reader alone.
        if (l.translation != 0 && section > qsizetype(l.reset) * 0x8000)
            continue;
        // Layouts without translation come here, and of those with it only the last: its reset
        // after 8 frames lies at 262144, past the 253582 bytes of the section, while resets after
        // 1 and 3 frames come at 32768 and 98304.
        const std::map<QByteArray, QByteArray> independent = ReadByMspack(path);
        for (const auto& [name, data] : entries) {
            const auto it = independent.find(name);
            ASSERT_NE(it, independent.end()) << name.constData();
            EXPECT_TRUE(it->second == data) << name.constData() << " " << it->second.size() << " of " << data.size();
        }
    }
}

// Pages compiled by another help compiler, read back as they were written.
TEST(ChmFile, PagesOfAnotherCompilerReadBackAsWritten)
{
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    if (compiler.isEmpty())
        GTEST_SKIP() << "no chmcmd";
    QTemporaryDir dir;
    QByteArray text;
    // The 90000 bytes make the page cross several frames of 0x8000 bytes, and the changing numbers
    // (0, 919, 838 and so on) keep the paragraphs from being all alike.
    for (int i = 0; text.size() < 90000; ++i)
        text.append("<p>\xCF\xF0\xEE\xE2\xEE\xE4\xEA\xE8 \xE8 \xE8\xF2\xEE\xE3\xE8 " + QByteArray::number(i * 7919 % 1000) + "</p>\n");
    const std::vector<std::pair<QString, QByteArray>> pages = {
        {QStringLiteral("index.htm"), "<html><body><a href=\"sub/long.htm\">\xE8</a></body></html>"},
        {QStringLiteral("sub/long.htm"), "<html><body>" + text + "</body></html>"},
        {QStringLiteral("last.htm"), "<html><body>\xE8\xE8\xE8 \xE8</body></html>\xE8"},
    };
    QByteArray project = "[OPTIONS]\r\nCompiled file=pages.chm\r\nDefault topic=index.htm\r\nTitle=T\r\n\r\n[FILES]\r\n";
    // Writes each page under its relative name, making its folder first, and lists it under
    // [FILES], the section the project text ends with.
    for (const auto& [name, data] : pages) {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
        ASSERT_TRUE(WriteChm(dir.filePath(name), data));
        project.append(name.toUtf8() + "\r\n");
    }
    ASSERT_TRUE(WriteChm(dir.filePath(QStringLiteral("pages.hhp")), project));
    // The names in the project are relative, so the compiler has to run in the folder with the
    // pages, where pages.chm is then looked for.
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(compiler, {QStringLiteral("--no-html-scan"), QStringLiteral("pages.hhp")});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAll().constData();
    const std::unique_ptr<TChmFile> chm = TChmFile::Open(dir.filePath(QStringLiteral("pages.chm")));
    ASSERT_TRUE(chm);
    // The project gives index.htm as its default topic. Paths inside the file begin with a slash,
    // which is why one is put before each name below.
    EXPECT_EQ(chm->StartPage(), QStringLiteral("/index.htm"));
    for (const auto& [name, data] : pages) {
        QByteArray read;
        EXPECT_TRUE(chm->Read(QLatin1Char('/') + name, read)) << name.toStdString();
        EXPECT_TRUE(read == data) << name.toStdString() << " " << read.size() << " of " << data.size();
    }
}

#include "help_test.moc"
