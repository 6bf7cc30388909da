/*
 * Runs small modal dialogs and returns the index of the chosen alternative, or -1. AskChoice and
 * AskPrintChoice split one text into radio buttons, hide a wait window that is up, and put it back
 * once their dialog is gone; SelectFromList shows a list and leaves the wait window alone. During
 * a print choice, PrintChoiceClick suits the two output buttons to the selected item. It works on
 * a TPrintChoiceState that InitPrintChoiceState must reset for each dialog, because the first
 * click call records the buttons' starting state there.
 */
#include "commonwin/AskChoice.h"

#include "commonwin/FAskChoice.h"
#include "commonwin/Glyphs.h"
#include "common/MessageBox.h"
#include "commonwin/S_Menu.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Drops one trailing empty line, so a text ending in a line break makes no blank button. Blank
// lines elsewhere stay and keep their index: "A\r\n\r\nB\r\n" gives A, an empty alternative and B.
// An empty text gives an empty list.
QStringList SplitAlternatives(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Puts the wait window back after a dialog, as it was before.
void RestoreWait(bool waitShown)
{
    // With no wait window to show, pending events are handled here so that the windows under the
    // closed dialog can repaint before the caller goes on.
    if (waitShown)
        ShowWaitWindow(true);
    else
        QCoreApplication::processEvents();
}

} // namespace

int AskChoice(const QString& caption, const QString& question, const QString& alternatives, int defaultIndex,
              int helpContext, const QString& groupCaption, const QString& okCaption, quint32 disabledMask,
              bool showCancel, bool digitKeys, bool autoWidth)
{
    const bool waitShown = IsWaitWindowShown();
    int result = -1;
    {
        TFAskChoice dlg;
        dlg.setWindowTitle(caption);
        dlg.AskLabel->setText(question);
        dlg.SetAlternatives(SplitAlternatives(alternatives));
        dlg.SetItemIndex(defaultIndex);
        dlg.SetHelpContext(helpContext);
        dlg.DigitKeys = digitKeys;
        dlg.CancelButton->setVisible(showCancel);
        dlg.AutoWidth = autoWidth;
        if (!groupCaption.isEmpty())
            dlg.AskGroup->setTitle(groupCaption);
        if (!okCaption.isEmpty()) {
            dlg.OkButton->setText(okCaption);
            if (okCaption == u"Печать")
                dlg.OkButton->setIcon(MakeGlyph(TGlyph::Print));
        }
        if (waitShown)
            HideWaitWindow();
        if (disabledMask != 0) {
            int firstEnabled = -1;
            for (int i = 0; i < dlg.RadioCount(); ++i) {
                // The mask covers 32 alternatives; later ones stay enabled. The i < 32 test must
                // come first, since shifting a 32-bit value by 32 or more is undefined. With mask
                // 5 (binary 101), alternatives 0 and 2 are disabled and 1 becomes firstEnabled.
                const bool disabled = i < 32 && (disabledMask & (quint32(1) << i));
                dlg.Radio(i)->setEnabled(!disabled);
                if (!disabled && firstEnabled < 0)
                    firstEnabled = i;
            }
            // A default that the mask disabled gives way to the first enabled alternative: mask 5
            // with default 0 selects 1. If none is enabled, OK is disabled instead.
            QRadioButton* def = dlg.Radio(defaultIndex);
            if (def && !def->isEnabled()) {
                if (firstEnabled >= 0)
                    dlg.SetItemIndex(firstEnabled);
                else
                    dlg.OkButton->setEnabled(false);
            }
        }
        if (dlg.exec() == mrOk)
            result = dlg.ItemIndex();
    }
    // The block above has destroyed the dialog by now, so the wait window does not come back over
    // a dialog still alive.
    RestoreWait(waitShown);
    return result;
}

// Call it before each dialog: a DefaultMode left from an earlier one would keep PrintChoiceClick
// from reading the new buttons. The list is borrowed and must outlive the dialog.
void InitPrintChoiceState(TPrintChoiceState& state, QList<TAskPrintItem*>* items)
{
    state.Items = items;
    state.DefaultMode = -1;
    state.OkEnabled = true;
}

int AskPrintChoice(const QString& caption, const QString& question, const QString& alternatives, bool& excel,
                   int defaultIndex, const QString& excelCaption, TNotifyEvent onClick)
{
    const bool waitShown = IsWaitWindowShown();
    int result = -1;
    try {
        TFAskPrintChoice dlg;
        dlg.setWindowTitle(caption);
        dlg.AskLabel->setText(question);
        dlg.SetAlternatives(SplitAlternatives(alternatives));
        dlg.SetItemIndex(defaultIndex);
        if (onClick)
            QObject::connect(dlg.AskButtons, &QButtonGroup::idClicked, &dlg,
                             [&dlg, onClick](int) { onClick(dlg.AskGroup); });
        // One of the two buttons becomes the default. This must precede the first onClick call,
        // where PrintChoiceClick reads it into DefaultMode.
        dlg.ExcelButton->setDefault(excel);
        dlg.OkButton->setDefault(!excel);
        if (!excelCaption.isEmpty())
            dlg.ExcelButton->setText(excelCaption);
        if (waitShown)
            HideWaitWindow();
        // idClicked comes from clicks alone, so the handler is called once by hand to suit the
        // buttons to the preselected alternative.
        if (onClick)
            onClick(dlg.AskGroup);
        const int code = dlg.exec();
        const int index = dlg.ItemIndex();
        // mrYes stands for the second output and mrNo for the printer. Any other code leaves excel
        // as the caller passed it and the result at -1.
        if (code == mrYes) {
            excel = true;
            result = index;
        } else if (code == mrNo) {
            excel = false;
            result = index;
        }
    } catch (const Exception& e) {
        ShowExceptionMessage(&e);
        result = -1;
    }
    RestoreWait(waitShown);
    return result;
}

void PrintChoiceClick(TPrintChoiceState& state, QObject* sender)
{
    auto* group = qobject_cast<QGroupBox*>(sender);
    auto* dlg = group ? qobject_cast<TFAskPrintChoice*>(group->window()) : nullptr;
    if (!dlg)
        return;
    QPushButton* ok = dlg->OkButton;
    QPushButton* xl = dlg->ExcelButton;
    // Read once, because the code below changes the same default and enabled flags; a later
    // reading would take its own changes for the starting state.
    if (state.DefaultMode == -1) {
        if (xl->isEnabled() && xl->isDefault())
            state.DefaultMode = 2;
        else if (ok->isEnabled() && ok->isDefault())
            state.DefaultMode = 1;
        else
            state.DefaultMode = 0;
        state.OkEnabled = ok->isEnabled();
    }
    const int index = dlg->ItemIndex();
    const TAskPrintItem* item = nullptr;
    if (state.Items && index >= 0 && index < state.Items->size())
        item = state.Items->at(index);
    // Kind 0 is allowed whatever its ExcelMode, while kinds 3, 4 and 5 need a nonzero one. Kind 3
    // with ExcelMode -1 is allowed but turns the printer off; with ExcelMode 0 it loses the second
    // output. An index outside the list leaves item null and counts as not allowed.
    const bool allowed = item
        && (item->Kind == 0 || ((item->Kind == 3 || item->Kind == 4 || item->Kind == 5) && item->ExcelMode != 0));
    if (allowed) {
        xl->setEnabled(true);
        if (item->ExcelMode < 0) {
            ok->setDefault(false);
            ok->setEnabled(false);
            xl->setDefault(true);
        } else {
            // Brings back the recorded state, which an alternative with a negative ExcelMode may
            // have overridden one click earlier.
            xl->setDefault(state.DefaultMode == 2);
            ok->setEnabled(state.OkEnabled);
            ok->setDefault(state.DefaultMode == 1 && state.OkEnabled);
        }
        ok->setText(QStringLiteral("Принтер"));
    } else {
        xl->setEnabled(false);
        xl->setDefault(false);
        ok->setEnabled(state.OkEnabled);
        ok->setDefault(state.DefaultMode == 1 && state.OkEnabled);
        ok->setText(QStringLiteral("Печать"));
    }
}

// The list keeps its size and holds null pointers afterwards, so a second call does no harm. The
// items must have been created with new.
void FreePrintItems(QList<TAskPrintItem*>& items)
{
    for (TAskPrintItem*& item : items) {
        delete item;
        item = nullptr;
    }
}

int SelectFromList(const QStringList& items, const QString& prompt, int initialIndex)
{
    TS_Menu dlg(&items, prompt);
    // An index of 0, below 0 or past the end leaves the row that TS_Menu itself set.
    if (initialIndex > 0 && initialIndex < items.size())
        dlg.ListBox1->setCurrentRow(initialIndex);
    if (dlg.exec() != QDialog::Accepted)
        return -1;
    // currentRow is -1 when no row is current, so an accepted dialog without a row looks the same
    // as a cancelled one.
    return dlg.ListBox1->currentRow();
}
