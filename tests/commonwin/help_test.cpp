#include "commonwin/WindowTestUtils.h"
#include "commonwin/Help.h"
#include "commonwin/HelpWindow.h"
#include "ChmFixture.h"
#include "Screenshots.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTemporaryDir>

#include <optional>

namespace {

// Help files in a temporary folder, named relative to the program's folder
// as the system names them.
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        m_rel = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(m_dir.path());
        m_rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
        m_helpScope.emplace(&m_helpFiles);
    }
    void TearDown() override
    {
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

} // namespace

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
        QString macroOrKeyword;
    };
    const QString dozove = Sys(QStringLiteral("HELP\\DOZOVE.chm"));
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
                EXPECT_EQ(got.Path, QStringLiteral("OLD\\TALVEK.HLP")) << "handed over as written";
                EXPECT_EQ(got.Macro, want.macroOrKeyword);
            } else if (want.command == HH_ALINK_LOOKUP) {
                EXPECT_EQ(got.Link.Keywords, want.macroOrKeyword);
            }
        }
    }
    EXPECT_TRUE(boxes.Boxes.empty());
}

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
    void SetUp() override
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("help")));
        ASSERT_TRUE(WriteChm(Real(QStringLiteral("help/velmirt.chm")), MakeChm(SampleChmEntries())));
        m_rel = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(m_dir.path()).replace(u'/', u'\\');
    }
    void TearDown() override { delete CurrentHelpWindow(); }
    QString Sys(const QString& tail) const { return m_rel + QLatin1Char('\\') + tail; }
    QString Real(const QString& tail) const { return QDir::cleanPath(m_dir.filePath(tail)); }
    static QString Shown()
    {
        THelpWindow* window = CurrentHelpWindow();
        return window ? window->Browser()->source().path() : QString();
    }

    THelpFiles m_helpFiles;
    TServiceScope<THelpFiles> m_helpScope{&m_helpFiles};

private:
    QTemporaryDir m_dir;
    QString m_rel;
};

} // namespace

TEST_F(CompiledHelpTest, ContextNumbersAndKeywordsOpenTheirTopicOrTheStartPage)
{
    TBoxRecorder boxes;
    const QString chm = Sys(QStringLiteral("help\\velmirt.chm"));
    const QString missingKeyword = MakeHelpAKLink(QStringLiteral("Нет такого")).MsgText;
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
        {QString(), QStringLiteral("Нет такого@") + chm, QStringLiteral("/index.htm"), missingKeyword},
    };
    QPointer<THelpWindow> first;
    for (const auto& c : cases) {
        boxes.Boxes.clear();
        m_helpFiles.HelpFileName = c.helpFile;
        ShowHelpTopic(nullptr, c.reference);
        EXPECT_EQ(Shown(), c.page) << c.reference.toStdString();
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

TEST_F(CompiledHelpTest, AFileThatCannotBeReadOpensNothingAndSaysSo)
{
    TBoxRecorder boxes;
    QByteArray noDirectory = MakeChm(SampleChmEntries());
    noDirectory.replace(0x78, 4, "XXXX");
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty.chm", QByteArray()},
        {"text.chm", "<html>not compiled</html>"},
        {"cut.chm", MakeChm(SampleChmEntries()).left(0x200)},
        {"nodir.chm", noDirectory},
        {"nopages.chm", MakeChm({{"/#SYSTEM", QByteArray(4, '\0')}})},
    };
    for (const auto& c : cases) {
        boxes.Boxes.clear();
        const QString name = QLatin1String(c.name);
        ASSERT_TRUE(WriteChm(Real(QStringLiteral("help/") + name), c.data));
        EXPECT_FALSE(OpenHtmlHelp(nullptr, Sys(QStringLiteral("help\\") + name), HH_HELP_CONTEXT, 101)) << c.name;
        EXPECT_EQ(CurrentHelpWindow(), nullptr) << c.name;
        ASSERT_EQ(boxes.Boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Не удалось прочитать файл справки ") +
                                           QDir::toNativeSeparators(Real(QStringLiteral("help/") + name)))
            << c.name;
        EXPECT_EQ(boxes.Boxes[0].flags & 0xFFF, MB_ICONINFORMATION);
    }
}
