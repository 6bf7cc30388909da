// The printer settings window: its logic without a display (local and
// default mode, printers, fonts, results) and the window itself offscreen.
#include "reports/ReportTestUtil.h"
#include "Screenshots.h"

#include "commonwin/WindowTestUtils.h"
#include "reportswin/PrtInfoEditForm.h"
#include "reportswin/ReportFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Tests the print settings editor twice over: as bare logic through TPrtInfoEditor, then through
// the real window opened by EditPrintSettings. In the logic tests ShowForm fills State from the
// settings, the test edits State and calls DataChanged, and Ok or Save writes the result out.
// Passing a record selects editing of that record; passing null selects the stored defaults, which
// the tests read back with LoadDefaults. Font dialogs are answered by a hook in the fixture,
// message boxes by the inherited answer, with each one shown kept in boxes.
void Shot(QWidget* window, const QString& name)
{
    SaveScreenshot(window, name);
}

// Stands in for the font dialog: the hook hands back chosenFont as if the user had picked it, or
// reports a cancelled dialog when chosenFont is empty.
class PrtInfoEditTest : public ReportFixture {
protected:
    PrtInfoEditTest()
    {
        fonts.emplace([this](QWidget*, QFont& font, bool printerFonts) {
            askedPrinterFonts = printerFonts;
            if (!chosenFont)
                return false;
            font = *chosenFont;
            return true;
        });
    }
    // The hook captures this and reads chosenFont, which is declared after fonts and so destroyed
    // before it. Resetting here removes the hook while everything it uses is still alive.
    ~PrtInfoEditTest() override { fonts.reset(); }

    std::optional<THookScope<IFontDialog>> fonts;
    std::optional<QFont> chosenFont;
    // Holds the flag of the latest font dialog only, and is set even when that dialog is
    // cancelled.
    bool askedPrinterFonts = false;
};

TEST_F(PrtInfoEditTest, LocalModeWithoutPrinters)
{
    TPrtInfo record;
    record.LeftMargin = 12;
    record.Landscape = 1;
    record.HeadingMode = 2;
    record.KeepGroups = true;
    TPrtInfoEditor editor(&record, QStringLiteral("SALES"), true);
    EXPECT_TRUE(editor.LocalMode());
    EXPECT_EQ(editor.PageCaption(), "Отчет: SALES");
    editor.DataChanged();  // nothing before the window is up
    EXPECT_FALSE(editor.Changed());

    editor.ShowForm();
    const TPrtInfoEditState& s = editor.State;
    EXPECT_FALSE(s.PrinterSetupEnabled);
    EXPECT_FALSE(s.PrnFontEnabled);
    EXPECT_EQ(s.LeftMargin, "12");
    EXPECT_FALSE(s.Portrait);
    EXPECT_EQ(s.HeadingMode, 2);
    EXPECT_TRUE(s.KeepGroups);
    // The editor puts a space in front of the face and the size, so the expected strings start
    // with one.
    EXPECT_EQ(s.PrnFontName, " Arial");
    EXPECT_EQ(s.PrnFontSize, " 10");
    EXPECT_EQ(s.ScrFontName, " MS Sans Serif");
    EXPECT_EQ(editor.Result(true), 0);  // OK without a change

    // Text that is not a number ends up as 0 in the record, not as the former 12.
    editor.State.LeftMargin = QStringLiteral("abc");
    editor.State.RightMargin = QStringLiteral("7");
    editor.State.Portrait = true;
    editor.State.HorizontalLines = true;
    editor.DataChanged();
    EXPECT_TRUE(editor.Changed());
    EXPECT_EQ(record.LeftMargin, 12);  // nothing reaches the record before OK
    editor.Ok();
    EXPECT_EQ(record.LeftMargin, 0);
    EXPECT_EQ(record.RightMargin, 7);
    EXPECT_EQ(record.Landscape, 0);
    EXPECT_TRUE(record.HorizontalLines);
    // Result(true) gives 0 with no change, 1 for a change and 2 when SaveSettings is also set;
    // Result(false) gives 0 even though the record was changed.
    EXPECT_EQ(editor.Result(true), 1);
    editor.State.SaveSettings = true;
    EXPECT_EQ(editor.Result(true), 2);
    EXPECT_EQ(editor.Result(false), 0);
    EXPECT_EQ(editor.Cancel(nullptr), TPrtInfoEditor::caCancelled);  // local mode asks nothing
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PrtInfoEditTest, PrintersChosenByName)
{
    AppPrinter().Printers = {"A", "B"};
    // The default printer differs from the record's on purpose: index 0 below shows that the
    // record's "A" wins over the default "B".
    printer->Default = QStringLiteral("B");
    printer->Openable = {"A", "B"};
    TPrtInfo record;
    record.PrinterName = QStringLiteral("A");
    TPrtInfoEditor editor(&record, QString(), false);
    editor.ShowForm();
    EXPECT_EQ(editor.State.Printers, (QStringList{"A", "B"}));
    EXPECT_EQ(editor.State.PrinterIndex, 0);
    EXPECT_TRUE(editor.State.PrinterSetupEnabled);
    // Selecting touches only the working copy; the record gets "B" at Ok.
    editor.PrinterSelect(1);
    EXPECT_EQ(editor.Working().PrinterName, "B");
    EXPECT_TRUE(editor.Working().PrinterValid);

    // The fake printer accepts its properties dialog and answers landscape, which must clear
    // Portrait and count as a change without a DataChanged call here.
    printer->PropertiesAnswer = true;
    printer->PropertiesLandscape = true;
    editor.PrinterSetup(nullptr);
    EXPECT_FALSE(editor.State.Portrait);
    EXPECT_TRUE(editor.Changed());
    editor.Ok();
    EXPECT_EQ(record.PrinterName, "B");
    EXPECT_EQ(record.Landscape, 1);
}

TEST_F(PrtInfoEditTest, ChosenFontsAndTheirDerivedTypes)
{
    TPrtInfo record;
    TPrtInfoEditor editor(&record, QString(), false);
    editor.ShowForm();
    QFont times(QStringLiteral("Times New Roman"));
    times.setPointSize(14);
    times.setItalic(true);
    chosenFont = times;

    // The type chosen here is the one that PrnFontPick changes and that the PrnFont fields of
    // State show.
    editor.FontTypeChange(pftTotals);
    editor.PrnFontPick(nullptr);
    EXPECT_FALSE(askedPrinterFonts);  // no valid printer
    EXPECT_EQ(editor.State.PrnFontName, " Times New Roman");
    EXPECT_EQ(editor.State.PrnFontSize, " 14");
    EXPECT_TRUE(editor.State.PrnFontLook.italic());
    const TPrnFonts& fonts = editor.Working().Fonts;
    EXPECT_EQ(fonts.GetByType(pftTotals).Font.Size, 14);
    EXPECT_EQ(fonts.GetByType(pftTotalsBold + 6).Font.Size, 14);  // bold italic underlined totals follow
    EXPECT_EQ(fonts.GetByType(pftTotalsBold + 6).Font.LogFont.Face(), "Times New Roman");
    // The totals choice spreads to the types derived from totals, while the data font keeps its
    // size 10.
    EXPECT_EQ(fonts.GetByType(pftData).Font.Size, 10);

    editor.FontTypeChange(pftData);
    EXPECT_EQ(editor.State.PrnFontName, " Arial");
    chosenFont.reset();  // cancelled: nothing changes
    editor.ScrFontPick(nullptr);
    EXPECT_EQ(editor.State.ScrFontName, " MS Sans Serif");
    chosenFont = times;
    editor.ScrFontPick(nullptr);
    EXPECT_EQ(editor.Working().ScreenFont.Size, 14);
    editor.Ok();
    EXPECT_EQ(record.Fonts.GetByType(pftTotals).Font.LogFont.Face(), "Times New Roman");
    EXPECT_EQ(record.ScreenFont.LogFont.Face(), "Times New Roman");
}

TEST_F(PrtInfoEditTest, DefaultModeAsksBeforeLosingChanges)
{
    {
        TPrtInfo defaults;
        defaults.BottomMargin = 30;
        defaults.Save();  // "CONFIG.DAT"
    }
    struct Case {
        int answer;
        TPrtInfoEditor::TCancelAnswer result;
        // BottomMargin expected in the stored defaults after the answer: 8 if the edit was saved,
        // 30 if it was not.
        int32_t stored;
    };
    const Case cases[] = {{IDYES, TPrtInfoEditor::caAccepted, 8},
                          {IDNO, TPrtInfoEditor::caCancelled, 30},
                          {IDCANCEL, TPrtInfoEditor::caStay, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Emptied for each case, so the count of one below also proves that the first Cancel, made
        // before any edit, showed no box.
        boxes.clear();
        answer = c.answer;
        TPrtInfoEditor editor(nullptr, QStringLiteral("ignored"), false);
        EXPECT_EQ(editor.PageCaption(), "Отчеты");
        editor.ShowForm();
        EXPECT_EQ(editor.State.BottomMargin, "30");
        EXPECT_EQ(editor.Cancel(nullptr), TPrtInfoEditor::caCancelled);  // no change: no question
        editor.State.BottomMargin = QStringLiteral("8");
        editor.DataChanged();
        EXPECT_EQ(editor.Cancel(nullptr), c.result);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, "Внимание");
        EXPECT_EQ(boxes[0].Text, "Сохранить изменения?");
        TPrtInfo stored;
        stored.LoadDefaults();
        EXPECT_EQ(stored.BottomMargin, c.stored);
        // Yes has stored 8, so 30 is put back; otherwise the next case would open with the wrong
        // margin.
        if (c.answer == IDYES) {
            EXPECT_EQ(editor.Result(true), 1);
            TPrtInfo reset;
            reset.BottomMargin = 30;
            reset.Save();
        }
    }
}

TEST_F(PrtInfoEditTest, SaveButtonWritesTheDefaultsAndWaitsForTheNextChange)
{
    TPrtInfoEditor editor(nullptr, QString(), false);
    editor.ShowForm();
    EXPECT_FALSE(editor.State.SaveEnabled);
    editor.State.TopMargin = QStringLiteral("21");
    editor.DataChanged();
    EXPECT_TRUE(editor.State.SaveEnabled);
    editor.Save();
    EXPECT_FALSE(editor.State.SaveEnabled);
    EXPECT_FALSE(editor.Changed());
    TPrtInfo stored;
    stored.LoadDefaults();
    EXPECT_EQ(stored.TopMargin, 21);
    // Save has already written the change and cleared it, so closing afterwards reports nothing
    // left to apply.
    EXPECT_EQ(editor.Result(true), 0);
}

TEST_F(PrtInfoEditTest, WindowOffscreen)
{
    TPrtInfo record;
    record.TopMargin = 9;
    int result = -1;
    // Proves that the window really opened: if the callback never ran, none of the checks inside
    // it would fail.
    bool checked = false;
    // Set up before EditPrintSettings is called, because that call returns only after the callback
    // has closed the window.
    OnModal<TPrtInfoEditForm>([&](TPrtInfoEditForm* form) {
        checked = true;
        EXPECT_EQ(form->windowTitle(), "Настройка печати");
        EXPECT_EQ(form->ReportsPage->tabText(0), "Отчет: SALES");
        EXPECT_FALSE(form->PrinterSetupBtn->isEnabled());
        EXPECT_FALSE(form->PrnFontBtn->isEnabled());
        EXPECT_TRUE(form->ScrFontBtn->isEnabled());
        EXPECT_TRUE(form->LowerPanel->isVisible());
        EXPECT_FALSE(form->ButtonPanel->isVisible());
        EXPECT_TRUE(form->SaveSettingsBox->isVisible());
        // Index 2 is the top margin: 9 comes from the record, and the 14 typed below goes back to
        // it.
        EXPECT_EQ(form->MarginEdits[2]->text(), "9");
        EXPECT_TRUE(form->PortraitBtn->isChecked());
        EXPECT_TRUE(form->HeadingModeBtns[1]->isChecked());
        EXPECT_EQ(form->FontTypeCombo->count(), 7);
        EXPECT_EQ(form->PrnFontName->text(), " Arial");
        Shot(form, QStringLiteral("prtinfoedit_local"));
        form->MarginEdits[2]->setText(QStringLiteral("14"));
        form->LandscapeBtn->setChecked(true);
        form->SaveSettingsBox->setChecked(true);
        form->OkBtnClick();
    });
    result = EditPrintSettings(nullptr, &record, QStringLiteral("SALES"), true);
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(record.TopMargin, 14);
    EXPECT_EQ(record.Landscape, 1);

    // Without the save box and without changes: 0.
    OnModal<TPrtInfoEditForm>([](TPrtInfoEditForm* form) {
        EXPECT_FALSE(form->SaveSettingsBox->isVisible());
        form->OkBtnClick();
    });
    EXPECT_EQ(EditPrintSettings(nullptr, &record, QStringLiteral("SALES"), false), 0);

    // Default mode shows the other buttons.
    OnModal<TPrtInfoEditForm>([](TPrtInfoEditForm* form) {
        EXPECT_EQ(form->ReportsPage->tabText(0), "Отчеты");
        EXPECT_TRUE(form->ButtonPanel->isVisible());
        EXPECT_FALSE(form->LowerPanel->isVisible());
        EXPECT_FALSE(form->SaveBtn->isEnabled());
        Shot(form, QStringLiteral("prtinfoedit_default"));
        // Ticking the box must reach the editor as a change by itself, which enables Save; saving
        // disables it again, so Cancel then closes with result 0.
        form->KeepGroupsBox->setChecked(true);
        EXPECT_TRUE(form->SaveBtn->isEnabled());
        form->SaveBtnClick();
        EXPECT_FALSE(form->SaveBtn->isEnabled());
        form->CancelBtnClick();
    });
    EXPECT_EQ(EditPrintSettings(nullptr, nullptr, QString(), false), 0);
    // The result of 0 does not tell whether Save wrote anything, so the defaults are read back.
    TPrtInfo stored;
    stored.LoadDefaults();
    EXPECT_TRUE(stored.KeepGroups);
}

} // namespace
