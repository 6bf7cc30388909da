/*
 * Checks the two protocol windows: what they show and how they save, search, print, choose a font
 * and close. The ProtocolTest fixture answers the file dialog through a hook, so a test sets
 * ChosenFile and ChosenFilter, starts a save, then compares the bytes on disk and the proposal
 * kept in Requests. Message boxes are caught by TBoxRecorder, the font dialog by OnModal and the
 * print dialog by a hook of its own. SaveBtnTag() tells whether a save succeeded: 0 before, 1
 * after. Some tests call the handlers directly, others send key events.
 */
#include "commonwin/WindowTestUtils.h"
#include "Screenshots.h"
#include "UserKeys.h"
#include "commonwin/CashBookProtocolDlg.h"
#include "commonwin/CashProtocol.h"
#include "common/FileDialogs.h"
#include "commonwin/FindInMemo.h"
#include "commonwin/FontSetting.h"
#include "commonwin/ProtocolWindow.h"
#include "commonwin/WindowPlacement.h"
#include "commonwin/TextPrint.h"

#include <gtest/gtest.h>

#include <optional>

#include <QClipboard>
#include <QDir>
#include <QStringEncoder>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextEdit>
#include <QTest>
#include <QToolButton>

namespace {

// An empty ChosenFile makes the dialog act as cancelled, a path as accepted. GoogleTest builds a
// new fixture for each test, so requests, chosen file and temporary folder start afresh.
class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The request is copied before it is changed, so Requests holds what the window proposed
        // and not the answer. The current folder is moved before the cancel check, so a cancelled
        // dialog also tests that the window puts it back.
        m_dialog.emplace([this](TFileDialogRequest& r) {
            Requests.push_back(r);
            QDir::setCurrent(m_dir.path());  // a dialog may move the current folder
            if (ChosenFile.isEmpty())
                return false;
            r.FileName = ChosenFile;
            if (ChosenFilter > 0)
                r.FilterIndex = ChosenFilter;
            return true;
        });
        m_startFolder = QDir::currentPath();
    }
    void TearDown() override
    {
        // The hook goes first because it can still move the current folder; leaving the temporary
        // folder then lets m_dir delete it when the fixture is destroyed.
        m_dialog.reset();
        QDir::setCurrent(m_startFolder);
    }
    // Gives a path only; folders named in it are not created, which the failed save test relies
    // on.
    QString TempFile(const QString& name) const { return m_dir.filePath(name); }

    TTempUserSettings Settings;
    std::vector<TFileDialogRequest> Requests;
    QString ChosenFile;
    int ChosenFilter = 0;  // the filter entry the user picks; 0 keeps the proposed one
    QString m_startFolder;

private:
    QTemporaryDir m_dir;
    std::optional<THookScope<IFileDialogPresenter>> m_dialog;
};

QByteArray ReadAll(const QString& path)
{
    // Opened without text mode, so CR LF and LF come back as they are on disk and the line end
    // checks can tell them apart.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST_F(ProtocolTest, SavingWritesHeaderAndLinesAsUtf8WithLfOrAsTheWindowsFormWhenChosen)
{
    const QStringList lines{QStringLiteral("Таблица CLIENTS добавлена"), QStringLiteral("Поле NAME: длина 40")};
    TProtocolView view(&lines, QStringLiteral("Протокол обновления"));
    view.FileName = QStringLiteral("upgrade.txt");
    view.DateText = QStringLiteral("13.12.2026");
    TCashBookProtocolDlg dlg;
    PrepareProtocolWindow(dlg, view, PROT_DATE, -1);

    dlg.SaveBtnClick();  // the user cancels
    EXPECT_EQ(dlg.SaveBtnTag(), 0);
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].FileName, QStringLiteral("upgrade.txt"));
    EXPECT_EQ(Requests[0].DefaultExt, QStringLiteral("txt"));
    EXPECT_TRUE(Requests[0].Flags & OFN_OVERWRITEPROMPT);
    EXPECT_EQ(Requests[0].Filters, (QStringList{QStringLiteral("Текстовые файлы (*.txt)"),
                                                QStringLiteral("Текстовые файлы Windows, 1251 (*.txt)"),
                                                QStringLiteral("Все файлы (*.*)")}));
    EXPECT_EQ(Requests[0].FilterIndex, 1) << "this system's text first";
    EXPECT_EQ(QDir::currentPath(), m_startFolder) << "current folder restored";

    ChosenFile = TempFile(QStringLiteral("upgrade.txt"));
    QFile old(ChosenFile);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old text that is longer than the new protocol, so a partial write would show");
    old.close();
    dlg.SaveBtnClick();
    EXPECT_EQ(dlg.SaveBtnTag(), 1);
    EXPECT_EQ(QDir::currentPath(), m_startFolder);
    // Caption, date line and an empty line form the header; then come the protocol lines, each
    // closed by a line end, the last one too.
    const QString expected = QStringLiteral("Протокол обновления\nДата:   13.12.2026\n\n"
                                            "Таблица CLIENTS добавлена\nПоле NAME: длина 40\n");
    EXPECT_EQ(ReadAll(ChosenFile), expected.toUtf8());

    // The user picks the Windows form: code page 1251 and CR LF.
    ChosenFilter = 2;
    dlg.SaveBtnClick();
    QString windows = expected;
    windows.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QByteArray got = ReadAll(ChosenFile);
    EXPECT_EQ(got, QByteArray(QStringEncoder("windows-1251").encode(windows)));
    // In UTF-8 the Cyrillic letters from А to п begin with byte D0. In code page 1251 that byte is
    // the capital Р, which this sample lacks, so adding one would break the check.
    EXPECT_FALSE(got.contains('\xD0')) << "not UTF-8";
}

// The Windows form is code page 1251: a character it lacks goes as its
// nearest one, and a line with one that has none is refused, naming the
// line, with the file as it was and the protocol still unsaved.
TEST_F(ProtocolTest, TheWindowsFormTakesTheNearestCharacterOrRefusesTheLine)
{
    // Code page 1251 lacks é and →, which become e and >, but it has the euro sign, so the second
    // line is kept as it is.
    QStringList lines{QStringLiteral("Поле Café → готово"), QStringLiteral("Сумма 10 €")};
    TBoxRecorder boxes;
    TCashBookProtocolDlg dlg;
    dlg.SetProtocol(lines, QStringLiteral("Протокол"), QString());
    ChosenFile = TempFile(QStringLiteral("p.txt"));
    ChosenFilter = 2;
    dlg.SaveBtnClick();
    EXPECT_EQ(dlg.SaveBtnTag(), 1);
    EXPECT_TRUE(boxes.Boxes.empty());
    const QByteArray saved = ReadAll(ChosenFile);
    EXPECT_EQ(saved, QByteArray(QStringEncoder("windows-1251").encode(
                         QStringLiteral("Протокол\r\n\r\nПоле Cafe > готово\r\nСумма 10 €\r\n"))));

    lines << QStringLiteral("Склад 名");
    TCashBookProtocolDlg again;
    again.SetProtocol(lines, QStringLiteral("Протокол"), QString());
    again.SaveBtnClick();
    EXPECT_EQ(again.SaveBtnTag(), 0);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Невозможно создать файл \"") + ChosenFile +
                                       QStringLiteral("\". Строка 5: 'Склад 名' содержит знак '名', которого нет в "
                                                      "кодировке CP1251."));
    EXPECT_EQ(ReadAll(ChosenFile), saved);
}

TEST_F(ProtocolTest, EmptyProtocolWithoutDateSavesCaptionAndOneEmptyLine)
{
    const QStringList none;
    TProtocolView view(&none, QStringLiteral("Пусто"));
    TCashBookProtocolDlg dlg;
    PrepareProtocolWindow(dlg, view, 0, -1);
    EXPECT_TRUE(dlg.pUp->isHidden());
    EXPECT_TRUE(dlg.Protocol->toPlainText().isEmpty());
    ChosenFile = TempFile(QStringLiteral("empty.txt"));
    dlg.SaveBtnClick();
    // The second line end is the header's separator: with no date and no lines, nothing follows
    // it.
    EXPECT_EQ(ReadAll(ChosenFile), QStringLiteral("Пусто\n\n").toUtf8());
    EXPECT_EQ(Requests[0].FileName, QStringLiteral("Protocol.txt")) << "the window's own default name";
}

TEST_F(ProtocolTest, ASaveThatFailsIsReportedAndLeavesTheMarkAndTheFolder)
{
    const QStringList lines{QStringLiteral("строка")};
    TBoxRecorder boxes;
    TCashBookProtocolDlg dlg;
    dlg.SetProtocol(lines, QStringLiteral("Протокол"), QString());
    // These folders do not exist, so the file cannot be created. The message is compared only up
    // to the path.
    ChosenFile = TempFile(QStringLiteral("нет/папки/p.txt"));
    dlg.SaveBtnClick();
    EXPECT_EQ(dlg.SaveBtnTag(), 0);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].text.startsWith(QStringLiteral("Невозможно создать файл \"") + ChosenFile));
    EXPECT_EQ(boxes.Boxes[0].flags & 0xFFF, MB_ICONHAND);
    EXPECT_EQ(QDir::currentPath(), m_startFolder);
}

TEST_F(ProtocolTest, CloseQuestionOnlyForAnUnsavedProtocol)
{
    const QStringList lines{QStringLiteral("x")};
    TProtocolView view(&lines, QStringLiteral("Протокол проверки"));
    {
        TBoxRecorder boxes(IDNO);
        TCashBookProtocolDlg dlg;
        PrepareProtocolWindow(dlg, view, PROT_ASK_CLOSE, -1);
        dlg.show();
        // Three ways out are tried: reject() and close() here with the question, accept() below
        // after a save without it.
        dlg.reject();
        EXPECT_TRUE(dlg.isVisible()) << "No keeps the window";
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text,
                  QStringLiteral("Этот протокол не был сохранен в файл.\nВы уверены, что можно закрывать окно?"));
        EXPECT_EQ(boxes.Boxes[0].caption, QStringLiteral("Протокол проверки"));
        // The second button is No, so pressing Enter at once keeps the window and the protocol.
        EXPECT_EQ(boxes.Boxes[0].flags & 0xFFF, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
        boxes.SetAnswer(IDYES);
        dlg.close();
        EXPECT_FALSE(dlg.isVisible());
    }
    {
        TBoxRecorder boxes(IDNO);
        TCashBookProtocolDlg dlg;
        PrepareProtocolWindow(dlg, view, PROT_ASK_CLOSE, -1);
        dlg.show();
        ChosenFile = TempFile(QStringLiteral("saved.txt"));
        dlg.SaveBtnClick();
        dlg.accept();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_TRUE(boxes.Boxes.empty()) << "a saved protocol closes without a question";
    }
}

TEST_F(ProtocolTest, OptionsShapeTheWindow)
{
    const QStringList lines{QStringLiteral("x")};
    TProtocolView view(&lines, QStringLiteral("Протокол"));
    {
        TCashBookProtocolDlg dlg;
        PrepareProtocolWindow(dlg, view, PROT_SINGLE_CLOSE | PROT_NO_OK, -1);
        // PrintBtn is the OK button in spite of its name; PrnBtn is the one that prints.
        // PROT_SINGLE_CLOSE hides the cancel button and PROT_NO_OK the OK button, which leaves
        // just the close box.
        EXPECT_TRUE(dlg.PrintBtn->isHidden());
        EXPECT_TRUE(dlg.CancelBtn->isHidden());
        dlg.show();
        EXPECT_TRUE(dlg.close()) << "the close box still closes";
    }
    {
        TCashBookProtocolDlg narrow;
        PrepareProtocolWindow(narrow, view, 0, -1);
        narrow.show();
        TCashBookProtocolDlg wide;
        PrepareProtocolWindow(wide, view, PROT_SINGLE_CLOSE, 800);
        wide.show();
        QApplication::processEvents();
        EXPECT_EQ(wide.width(), 800);
        // Distance from the button's right edge to the window's, so that windows of different
        // widths compare: a button ending at 790 in a window 800 wide gives 10.
        const auto fromRight = [](TCashBookProtocolDlg& d, QWidget* b) {
            return d.width() - b->mapTo(&d, QPoint(b->width(), 0)).x();
        };
        EXPECT_EQ(fromRight(wide, wide.PrintBtn), fromRight(narrow, narrow.CancelBtn))
            << "OK takes the cancel button's place at the right edge";
    }
    {
        // A long caption widens the window: the title bar shows it whole.
        TProtocolView titled(&lines, QStringLiteral("Не определён для конвертации тип следующих полей"));
        TCashBookProtocolDlg dlg;
        PrepareProtocolWindow(dlg, titled, 0, -1);
        EXPECT_GE(dlg.width(), TitleBarWidth(&dlg));
        TCashBookProtocolDlg wide;
        PrepareProtocolWindow(wide, titled, 0, 900);
        EXPECT_EQ(wide.width(), 900) << "a wider window keeps its width";
    }
    {
        // A long line (an engine's message in an error list) is read whole:
        // wrapped, never cut at the right edge.
        const QStringList longLines{QStringLiteral("NEWT. Таблица или другой объект не найден в базе данных. ") +
                                    QStringLiteral("Сообщение сервера: «Ёлка» ").repeated(12)};
        TProtocolView longView(&longLines, QStringLiteral("Протокол"));
        TCashBookProtocolDlg dlg;
        PrepareProtocolWindow(dlg, longView, 0, -1);
        dlg.show();
        QApplication::processEvents();
        // A maximum of 0 means there is nothing to scroll sideways, and more than one layout line
        // proves that the text was wrapped and not cut. Both need the window shown and laid out.
        EXPECT_EQ(dlg.Protocol->horizontalScrollBar()->maximum(), 0);
        EXPECT_GT(dlg.Protocol->document()->firstBlock().layout()->lineCount(), 1);
        SaveScreenshot(&dlg, QStringLiteral("protocol_long_line_wrapped"));
    }
    // The width argument has two uses. A positive value such as 800 above is the window's width;
    // -12 asks for a 12 pixel font and adds 12 to the settings key, while -1 and 0 leave the key
    // bare. PROT_FIXED_PITCH changes the base key from PROT_FONT to COURIER_FONT, so both together
    // give COURIER_FONT12.
    const struct {
        quint16 options;
        int width;
        QString key;
        bool fixed;
    } keys[] = {
        {0, -1, QStringLiteral("PROT_FONT"), false},
        {0, -12, QStringLiteral("PROT_FONT12"), false},
        {PROT_FIXED_PITCH, -1, QStringLiteral("COURIER_FONT"), true},
        {PROT_FIXED_PITCH, -12, QStringLiteral("COURIER_FONT12"), true},
        {0, 0, QStringLiteral("PROT_FONT"), false},
    };
    for (const auto& k : keys) {
        TCashBookProtocolDlg dlg;
        PrepareProtocolWindow(dlg, view, k.options, k.width);
        EXPECT_EQ(dlg.FontKey, k.key);
        EXPECT_EQ(dlg.FixedPitchOnly, k.fixed);
        if (k.width == -12)
            EXPECT_EQ(dlg.Protocol->font().pixelSize(), 12);
        if (k.fixed)
            EXPECT_EQ(dlg.FontDescription, QStringLiteral("Шрифт, заменяющий Courier New"));
    }
}

TEST_F(ProtocolTest, ChosenFontIsKeptPerUserAndPerKey)
{
    const QStringList lines{QStringLiteral("x")};
    TProtocolView view(&lines, QStringLiteral("Протокол"));
    {
        TCashBookProtocolDlg dlg;
        PrepareProtocolWindow(dlg, view, 0, -1);
        // Set up before bnFontClick(), which does not return until the font dialog is closed.
        OnModal<QFontDialog>([](QFontDialog* d) {
            QFont f(QStringLiteral("DejaVu Serif"), 14);
            f.setBold(true);
            d->setCurrentFont(f);
            d->accept();
        });
        dlg.bnFontClick();
        EXPECT_EQ(dlg.Protocol->font().family(), QStringLiteral("DejaVu Serif"));
    }
    {
        // The first window is destroyed by now, so a new one with the same options has to find the
        // font in the user's settings.
        TCashBookProtocolDlg dlg;
        PrepareProtocolWindow(dlg, view, 0, -1);
        dlg.show();
        EXPECT_EQ(dlg.Protocol->font().family(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(dlg.Protocol->font().pointSize(), 14);
        EXPECT_TRUE(dlg.Protocol->font().bold());
    }
    {
        TCashBookProtocolDlg dlg;
        PrepareProtocolWindow(dlg, view, PROT_FIXED_PITCH, -1);
        dlg.show();
        EXPECT_EQ(dlg.Protocol->font().family(), QStringLiteral("Courier New")) << "another key, another font";
    }
    QFont probe;
    SyncFontSetting(probe, QStringLiteral("PROT_FONT"), QString(), false);
    // The stored text is a style digit, the family, a semicolon and the point size. Bold adds 1
    // and italic 2, so 1 here is bold alone and 3 in the table below is both.
    EXPECT_EQ(FontToSettingText(probe), QStringLiteral("1DejaVu Serif;14"));

    // Malformed text is taken in part. In "0Arial;x" the size cannot be read and becomes 8. In
    // "2;12" the family is missing, so family and size stay Keep and 10 and the 12 is ignored, but
    // the style digit still applies.
    const struct {
        QString text, family;
        int size;
        bool bold, italic;
    } forms[] = {
        {QStringLiteral("3Courier New;9"), QStringLiteral("Courier New"), 9, true, true},
        {QStringLiteral("0Arial;x"), QStringLiteral("Arial"), 8, false, false},
        {QStringLiteral("2;12"), QStringLiteral("Keep"), 10, false, true},
    };
    for (const auto& f : forms) {
        QFont font(QStringLiteral("Keep"), 10);
        // Bold is set beforehand, so the rows that expect false show that the style digit also
        // clears it.
        font.setBold(true);
        FontFromSettingText(font, f.text);
        EXPECT_EQ(font.family(), f.family) << f.text.toStdString();
        EXPECT_EQ(font.pointSize(), f.size) << f.text.toStdString();
        EXPECT_EQ(font.bold(), f.bold) << f.text.toStdString();
        EXPECT_EQ(font.italic(), f.italic) << f.text.toStdString();
    }
}

TEST(FindInMemo, ForwardSkipsTheCurrentMatchBackwardTakesTheLastBeforeTheCaret)
{
    // The first two lines have 17 characters and a line end, so the matches start at 0, 18 and 36.
    const QString text = QStringLiteral("Ошибка в строке 1\nошибка в строке 2\nОШИБКА");
    // With the match at 0 selected (0, 6) a forward search gives 18, while a bare caret at 0 gives
    // 0. From the match at 36 there is no wrap to the top, hence -1. Backward, a match must not
    // reach past the caret: from 5, the one at 0 extends to 6 and is passed over. An empty search
    // text finds nothing.
    const struct {
        int selStart, selLength;
        QString what;
        bool matchCase, forward;
        int expected;
    } cases[] = {
        {0, 0, QStringLiteral("ошибка"), false, true, 0},
        {0, 6, QStringLiteral("ошибка"), false, true, 18},
        {0, 0, QStringLiteral("ошибка"), true, true, 18},
        {18, 6, QStringLiteral("ошибка"), false, true, 36},
        {36, 6, QStringLiteral("ошибка"), false, true, -1},
        {36, 0, QStringLiteral("ошибка"), false, false, 18},
        {18, 0, QStringLiteral("ОШИБКА"), true, false, -1},
        {5, 0, QStringLiteral("ошибка"), false, false, -1},
        {0, 0, QString(), false, true, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindInText(text, c.selStart, c.selLength, c.what, c.matchCase, c.forward), c.expected)
            << c.selStart << " " << c.what.toStdString() << " " << c.forward;
}

TEST_F(ProtocolTest, FindPanelSearchesTheProtocolAndReportsNoMatch)
{
    const QStringList lines{QStringLiteral("Таблица A"), QStringLiteral("таблица B"), QStringLiteral("Конец")};
    TProtocolView view(&lines, QStringLiteral("Протокол"));
    TCashBookProtocolDlg dlg;
    PrepareProtocolWindow(dlg, view, 0, -1);
    dlg.show();
    EXPECT_TRUE(dlg.sbFind->isHidden());
    dlg.FindButtonClick();
    EXPECT_FALSE(dlg.sbFind->isHidden());
    EXPECT_TRUE(dlg.rbDown->isChecked());
    dlg.eTexToFind->setText(QStringLiteral("таблица"));
    // Entering the search field hands the default button from OK to bFind, so Return there
    // searches instead of closing the window.
    dlg.eTexToFindEnter();
    EXPECT_TRUE(dlg.bFind->isDefault());
    EXPECT_FALSE(dlg.PrintBtn->isDefault());
    dlg.bFindClick();
    EXPECT_EQ(dlg.Protocol->textCursor().selectionStart(), 0);
    // The first match is selected now, so the search goes on behind it: "Таблица A" has 9
    // characters and a line end, which puts the next line at 10.
    dlg.bFindClick();
    EXPECT_EQ(dlg.Protocol->textCursor().selectionStart(), 10);
    EXPECT_EQ(dlg.Protocol->textCursor().selectedText(), QStringLiteral("таблица"));

    TBoxRecorder boxes;
    dlg.bFindClick();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Не найдено."));
    EXPECT_EQ(boxes.Boxes[0].flags & 0xFFF, MB_ICONEXCLAMATION) << "a miss is a warning";
    EXPECT_EQ(dlg.Protocol->textCursor().selectionStart(), 10) << "selection unchanged";

    // The popup handler is called directly as no menu is opened; Copy is enabled because the
    // failed search left its selection in place.
    dlg.EditMenuPopup();
    EXPECT_TRUE(dlg.CopyItem->isEnabled());
    dlg.CopyItemClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("таблица"));
    dlg.SelAllItemClick();
    // Sizes are compared, not texts, because QTextCursor::selectedText() gives U+2029 where
    // toPlainText() gives a line feed.
    EXPECT_EQ(dlg.Protocol->textCursor().selectedText().size(), dlg.Protocol->toPlainText().size());
    dlg.sbCloseFindClick();
    EXPECT_TRUE(dlg.sbFind->isHidden());
}

TEST_F(ProtocolTest, PrintingOffersTheSelectionRangeOnlyWithASelection)
{
    const QStringList lines{QStringLiteral("a"), QStringLiteral("b")};
    TProtocolView view(&lines, QStringLiteral("Протокол"));
    TCashBookProtocolDlg dlg;
    PrepareProtocolWindow(dlg, view, 0, -1);
    std::vector<bool> offered;
    // Returning false cancels the dialog, so nothing is printed; the hook just notes whether the
    // selection range was on offer.
    THookScope<IPrintDialogPresenter> printDialog([&](QPrintDialog& d) {
        offered.push_back(d.testOption(QAbstractPrintDialog::PrintSelection));
        return false;
    });
    dlg.PrnBtnClick();
    dlg.Protocol->selectAll();
    dlg.PrnBtnClick();
    EXPECT_EQ(offered, (std::vector<bool>{false, true}));
}

// The framework's protocol window shows what the program wrote: typing
// changes none of it, and Return in the text presses OK.
TEST_F(ProtocolTest, TheTextTakesNoTypingAndReturnPressesOk)
{
    const QStringList lines = {QStringLiteral("Таблица GOODS"), QStringLiteral("Поле NAME: длина 30")};
    TProtocolView view(&lines, QStringLiteral("Протокол"));
    QString after;
    // Neither Accepted (1) nor Rejected (0), so a window that never finished is told from both.
    int result = -1;
    OnModal<TCashBookProtocolDlg>([&](TCashBookProtocolDlg* d) {
        QObject::connect(d, &QDialog::finished, [&](int r) { result = r; });
        EXPECT_TRUE(WaitUntilSettled(d));
        d->Protocol->setFocus();
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_1, Qt::Key_Space, Qt::Key_Down})
            PressUserKey(key);
        after = d->Protocol->toPlainText();
        PressUserKey(Qt::Key_Return);
        // If Return does not close the window, reject() ends the modal loop. The test then fails
        // on the result instead of hanging.
        if (!TurnUntil([&] { return !d->isVisible(); }))
            d->reject();
    });
    EXPECT_TRUE(ShowProtocolWindow(view, PROT_SINGLE_CLOSE, 0));
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(after, lines.join(QLatin1Char('\n')));
}

TEST_F(ProtocolTest, WorkbenchProtocolSavesTheBareLines)
{
    TCashProtocol prot;
    // Unlike TCashBookProtocolDlg, this window writes no caption into the file: the second
    // argument does not appear among the saved lines.
    prot.SetProtocol({QStringLiteral("Добавлена таблица X"), QStringLiteral("Заменена форма Y")},
                     QStringLiteral("Протокол изменений"), QStringLiteral("changes.txt"));
    EXPECT_TRUE(prot.pUp->isHidden()) << "no empty date strip above the text";
    ChosenFile = TempFile(QStringLiteral("changes.txt"));
    prot.SaveBtnClick();
    EXPECT_EQ(prot.SaveBtnTag(), 1);
    EXPECT_EQ(Requests.back().FileName, QStringLiteral("changes.txt"));
    EXPECT_EQ(ReadAll(ChosenFile), QStringLiteral("Добавлена таблица X\nЗаменена форма Y\n").toUtf8());
    prot.show();
    // The event goes straight to the text widget, so focus does not matter, and sendEvent()
    // returns after it was handled, so visibility can be checked at once.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(prot.Protocol, &esc);
    EXPECT_FALSE(prot.isVisible()) << "Esc closes the window";
}

// The workbench's protocol window by the keyboard alone: Tab leaves the text
// for every button in the order they stand (writing no tab into the
// protocol), Space presses the button that has the focus, Ctrl+S saves and
// F8 prints as in the framework's protocol window; the saved file starts with
// the protocol's own first line.
TEST_F(ProtocolTest, WorkbenchProtocolButtonsAreReachedByTheKeyboard)
{
    TCashProtocol prot;
    prot.SetProtocol({QStringLiteral("--- Мастер таблиц ---"), QString(), QStringLiteral("Добавлена таблица X")},
                     QStringLiteral("Протокол изменений"), QStringLiteral("changes.txt"));
    prot.show();
    prot.activateWindow();
    // QApplication::focusWidget() is null unless a window of the program is active, so keys cannot
    // be sent before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&prot, 30000));
    prot.Protocol->setFocus();
    const QString text = prot.Protocol->toPlainText();

    // The key goes to whichever widget has the focus at that moment, so repeated presses follow
    // the focus along the buttons. A failed ASSERT_TRUE leaves the lambda, not the test.
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    };
    QList<QWidget*> reached;
    for (int i = 0; i < 5; ++i) {
        press(Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_EQ(reached, (QList<QWidget*>{prot.PrnBtn, prot.SaveBtn, prot.bnFont, prot.PrintBtn, prot.CancelBtn}));
    EXPECT_EQ(prot.Protocol->toPlainText(), text) << "Tab wrote into the protocol";

    // Space on "Сохранить".
    prot.Protocol->setFocus();
    // By the order checked above, the first Tab reaches PrnBtn and the second SaveBtn.
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), prot.SaveBtn);
    SaveScreenshot(&prot, "workbench-protocol-save-has-the-keyboard");
    ChosenFile = TempFile(QStringLiteral("space.txt"));
    press(Qt::Key_Space);
    EXPECT_EQ(prot.SaveBtnTag(), 1);
    EXPECT_EQ(ReadAll(ChosenFile),
              QStringLiteral("--- Мастер таблиц ---\n\nДобавлена таблица X\n").toUtf8());

    // Ctrl+S from the text.
    prot.Protocol->setFocus();
    ChosenFile = TempFile(QStringLiteral("ctrl-s.txt"));
    // SaveBtnTag() is already 1 from the save by Space, so a further request is what shows that
    // Ctrl+S worked. The new file name keeps the two results apart.
    const size_t asked = Requests.size();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Requests.size(), asked + 1) << "Ctrl+S asks for the file";
    EXPECT_TRUE(ReadAll(ChosenFile).startsWith("--- Мастер таблиц ---\n"));

    // F8 prints.
    int printDialogs = 0;
    // The focus is still in the text, so F8 is handled from there. False cancels the dialog, and
    // the counter shows that it was asked for once.
    THookScope<IPrintDialogPresenter> printDialog([&](QPrintDialog&) {
        ++printDialogs;
        return false;
    });
    press(Qt::Key_F8);
    EXPECT_EQ(printDialogs, 1);
    SaveScreenshot(&prot, "workbench-protocol-keyboard");
}
