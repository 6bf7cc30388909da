/*
 * Holds the rules of the print settings window without touching its controls. Edits gather in
 * State and in the working record m_working, and Apply is the step that turns State into settings
 * and hands them to the caller's record or the user's defaults. ShowForm has to run before
 * DataChanged counts anything. m_changed then decides whether Ok and Save write, whether Cancel
 * asks and what Result returns.
 */
#include "reportswin/PrtInfoEditor.h"

#include "common/MessageBox.h"
#include "configbase/TfLayout.h"
#include "reportswin/ReportFonts.h"

namespace {

// Blanks around the number are accepted; anything that is not a whole number becomes 0. So " 12 "
// gives 12, while "12.5" and an empty field give 0.
int32_t MarginValue(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

void DescribeFontBlock(const TPrnFontBlock& block, QString& name, QString& size, QFont& look)
{
    name = QLatin1Char(' ') + block.LogFont.Face();
    size = QLatin1Char(' ') + QString::number(block.Size);
    // The look takes the face but not the size, so the sample appears at a default size and the
    // real one is read from the size caption.
    look = QFont(block.LogFont.Face());
    // Only a weight of exactly 700 shows as bold; 600 or 800 does not.
    look.setBold(block.LogFont.Weight == 700);
    look.setItalic(block.LogFont.Italic != 0);
    look.setUnderline(block.LogFont.Underline != 0);
    look.setStrikeOut(block.LogFont.StrikeOut != 0);
}

// The record pointer is kept for Apply and is not owned. Printers is filled already here because
// the window builds its list before ShowForm runs.
TPrtInfoEditor::TPrtInfoEditor(TPrtInfo* record, const QString& name, bool showSaveBox)
    : m_record(record), m_name(name), m_showSaveBox(showSaveBox)
{
    if (m_record)
        m_working.Assign(*m_record);
    else
        m_working.LoadDefaults();
    State.Printers = m_working.Printer->Printers;
}

QString TPrtInfoEditor::PageCaption() const
{
    return LocalMode() ? QStringLiteral("Отчет: ") + m_name : QStringLiteral("Отчеты");
}

void TPrtInfoEditor::ShowPrnFont()
{
    DescribeFontBlock(m_working.Fonts.GetByType(State.FontType).Font, State.PrnFontName, State.PrnFontSize,
                      State.PrnFontLook);
}

void TPrtInfoEditor::ShowScrFont()
{
    DescribeFontBlock(m_working.ScreenFont, State.ScrFontName, State.ScrFontSize, State.ScrFontLook);
}

void TPrtInfoEditor::ShowForm()
{
    // Changes reported while State is being filled do not count. The flag goes up again only after
    // the last field is set.
    m_loaded = false;
    State.Printers = m_working.Printer->Printers;
    if (m_working.SelectPrinter(false)) {
        State.PrinterIndex = m_working.Printer->PrinterIndex();
    } else {
        // Without a usable printer, its setup and the printer fonts cannot be chosen. The screen
        // font and the remaining settings stay available.
        State.PrinterSetupEnabled = false;
        State.PrnFontEnabled = false;
    }
    State.FontType = pftData;
    ShowPrnFont();
    ShowScrFont();
    State.LeftMargin = QString::number(m_working.LeftMargin);
    State.RightMargin = QString::number(m_working.RightMargin);
    State.TopMargin = QString::number(m_working.TopMargin);
    State.BottomMargin = QString::number(m_working.BottomMargin);
    State.Portrait = m_working.Landscape == 0;
    State.LineInterval = m_working.LineInterval;
    State.HeadingMode = m_working.HeadingMode;
    State.VerticalLines = m_working.VerticalLines;
    State.HorizontalLines = m_working.HorizontalLines;
    State.HeaderLines = m_working.HeaderLines;
    State.KeepGroups = m_working.KeepGroups;
    m_loaded = true;
}

void TPrtInfoEditor::DataChanged()
{
    // m_changed and SaveEnabled rise together here and fall together in Save, so after the first
    // edit further calls do nothing until the next save.
    if (m_loaded && !State.SaveEnabled) {
        m_changed = true;
        State.SaveEnabled = true;
    }
}

void TPrtInfoEditor::PrinterSelect(int index)
{
    if (index < 0)
        return;
    // Going through -1 makes the second call a real change of index even when the same printer is
    // chosen again. The device mode is updated after it, for the printer now selected.
    m_working.Printer->SetPrinterIndex(-1);
    m_working.Printer->SetPrinterIndex(index);
    m_working.UpdateDevMode();
    State.PrinterIndex = index;
}

void TPrtInfoEditor::PrinterSetup(QWidget* owner)
{
    // The user may have switched the orientation in the window, so the working record gets it
    // before the printer dialog opens. On acceptance it is read back, since the dialog can change
    // it too.
    m_working.Landscape = State.Portrait ? 0 : 1;
    if (!m_working.PrinterProperties(owner))
        return;
    State.Portrait = m_working.Landscape == 0;
    DataChanged();
}

void TPrtInfoEditor::PrnFontPick(QWidget* owner)
{
    // The reference points into the working record, so the chosen font lands there directly and
    // Apply need not copy it.
    TPrnFont& entry = m_working.Fonts.GetByType(State.FontType);
    if (!ChoosePrnFont(owner, m_working.PrinterValid, entry.Font))
        return;
    ShowPrnFont();
    // Only these three types cause the derived fonts to be worked out again. Changing another
    // type, such as the page footer, leaves the other fonts alone.
    if (State.FontType == pftData || State.FontType == pftColumnHeads || State.FontType == pftTotals)
        m_working.Fonts.DeriveFonts();
    DataChanged();
}

void TPrtInfoEditor::ScrFontPick(QWidget* owner)
{
    if (!ChoosePrnFont(owner, false, m_working.ScreenFont))
        return;
    ShowScrFont();
    DataChanged();
}

void TPrtInfoEditor::FontTypeChange(int type)
{
    // The list reports -1 when nothing is selected. That and types past the stored fonts are
    // ignored, and the font shown stays.
    if (type < 0 || type >= PrnStoredFontCount)
        return;
    State.FontType = type;
    ShowPrnFont();
}

void TPrtInfoEditor::Apply()
{
    m_working.LeftMargin = MarginValue(State.LeftMargin);
    m_working.RightMargin = MarginValue(State.RightMargin);
    m_working.TopMargin = MarginValue(State.TopMargin);
    m_working.BottomMargin = MarginValue(State.BottomMargin);
    m_working.Landscape = State.Portrait ? 0 : 1;
    m_working.LineInterval = State.LineInterval;
    // A mode outside the range is brought to its nearest end: 7 is stored as 2.
    m_working.HeadingMode = static_cast<uint8_t>(std::clamp(State.HeadingMode, 0, 2));
    m_working.VerticalLines = State.VerticalLines;
    m_working.HorizontalLines = State.HorizontalLines;
    m_working.HeaderLines = State.HeaderLines;
    m_working.KeepGroups = State.KeepGroups;
    if (m_record) {
        m_record->Assign(m_working);
    } else {
        // The defaults are always written to the user's configuration file, whatever file and path
        // the working record had before.
        m_working.SettingsFile = GetConfigDatName();
        m_working.SettingsPath.clear();
        m_working.Save();
    }
}

// m_changed stays set on purpose, because Result reads it after the window has closed.
void TPrtInfoEditor::Ok()
{
    if (m_changed)
        Apply();
}

void TPrtInfoEditor::Save()
{
    if (!m_changed)
        return;
    Apply();
    m_changed = false;
    State.SaveEnabled = false;
}

TPrtInfoEditor::TCancelAnswer TPrtInfoEditor::Cancel(QWidget* owner)
{
    // With a record, cancelling drops the edits without a question: they live in the working copy,
    // and the caller's record gets them only through Apply.
    if (LocalMode() || !m_changed)
        return caCancelled;
    switch (ShowOwnedMessageBox(owner, QStringLiteral("Сохранить изменения?"), QStringLiteral("Внимание"),
                                MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        // The change flag is not cleared, so Result gives 1 for this way out, just as for OK.
        Apply();
        return caAccepted;
    case IDNO: return caCancelled;
    // The cancel button of the question, or closing it, keeps the settings window open with its
    // edits.
    default: return caStay;
    }
}

// Save clears the change flag, so pressing "Сохранить" and then OK without another edit gives 0,
// although the defaults were written.
int TPrtInfoEditor::Result(bool accepted) const
{
    if (!accepted || !m_changed)
        return 0;
    return State.SaveSettings ? 2 : 1;
}
