/*
 * Shows the windows in which the user edits filter conditions and colouring settings, and lends
 * them to the program through a registered service. The base window pairs a list of condition
 * items with a column of operator rows; two derived windows add a default mark with import, and a
 * list of colour settings. LeaveRow reads the visible edits into the current item, CondSelect
 * commits that item and moves to another, and PlaceRows builds the edits anew from the item's
 * values. m_updating is set while code changes the widgets, so that their signals are not taken
 * for the user's actions. Each window needs BeforeShowModal before exec.
 */
#include "tableswin/CondForms.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "commonwin/AskChoice.h"
#include "commonwin/ColorDialog.h"
#include "commonwin/Help.h"
#include "configbase/ConfigBase.h"
#include "controls/EditMask.h"
#include "controls/InputPickers.h"
#include "controls/SmallPickers.h"
#include "filters/CondDialogs.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

namespace {

// The edits are 21 pixels high, which leaves a gap of 2 between lines.
constexpr int kLine = 23;
// The radio buttons start at 24 and are 146 wide, so they end at 170 and the edits begin just
// clear of them.
constexpr int kEditX = 172;
constexpr int kEditW = 130;
// Narrow enough for two edits in a row: with both choosers the range end starts at 309, the "+"
// stands at 423 and the "не" box spans 469 to 513, inside the 516 of the rows.
constexpr int kRangeW = 88;
// The "···" chooser and its gap.
constexpr int kChooserW = 25;
// The rows' width: the range row with both choosers, "+", "-" and "не".
constexpr int kRowsW = 516;
// The dialog's width, its right-hand buttons placed from it.
constexpr int kFormW = kRowsW + 264;

// The rows on screen, top to bottom: every code but 2.
const int kRowOrder[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// 16x16 operator pictures on silver, silver drawn transparent.
QPixmap OperatorIcon(int code)
{
    // Indexed by operator code, so the order must follow the codes. Places 2 and 13 hold no glyph.
    static const char* glyphs[] = {"=", "≡", "", ">", "<", "≥", "≤", "⊂", "⊃", "a…", "…a", "≈", "↔", ""};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    // Returned before a painter is opened, so these operators get a fully transparent picture of
    // the same size and list captions stay aligned.
    if (code == coNone || code == coNotEqual)
        return pixmap;
    QPainter painter(&pixmap);
    painter.setPen(QColor(0, 0, 128));
    QFont font = painter.font();
    const QString glyph = QString::fromUtf8(glyphs[code]);
    // Glyphs of two characters, such as "a…", are drawn at 8 pixels to fit the 16-pixel square;
    // single ones take 12.
    font.setPixelSize(glyph.size() > 1 ? 8 : 12);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
    return pixmap;
}

QPushButton* Button(QWidget* parent, const QString& text, const QRect& rect)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(rect);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press the
    // one in focus instead of OK.
    b->setAutoDefault(false);
    return b;
}

void ShowError(const std::exception& e)
{
    ShowExceptionMessage(&e);
}

// An edit the dialog puts the focus in takes typing at once: its whole text
// is selected (a date's empty mask too), so the first character goes to the
// start. A click places the caret itself.
void EnterEdit(QLineEdit* edit)
{
    edit->setFocus();
    edit->selectAll();
}

// The import's file: the dialog opens where the last import went, the first
// time where the program last chose a file. Empty when cancelled.
QString ChooseImportFile(QWidget* owner, QString& importDir, const QString& title, const QString& initial)
{
    if (importDir.isEmpty())
        importDir = LastFileFolder();
    QString file = initial;
    // The flags admit only a file and path that exist and hide the read-only box.
    if (!ExecuteOpenFileDialog(owner, file, title, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                               importDir, QStringLiteral("(*.dat)|*.dat"), 1, QStringLiteral("dat")))
        return QString();
    importDir = QFileInfo(file).absolutePath();
    return file;
}

} // namespace

// ---------------------------------------------------------------- TCondForm

TCondForm::TCondForm(TCondDialog& dialog, QWidget* owner) : QDialog(owner), m_dialog(dialog)
{
    setObjectName(QStringLiteral("CondForm"));
    setWindowTitle(dialog.Caption);
    setFixedSize(kFormW, 430);

    pnButtons = new QWidget(this);
    pnButtons->setGeometry(0, 0, kFormW, 76);
    gbSchemes = new QGroupBox(QStringLiteral(" Сохраненные &настройки "), pnButtons);
    gbSchemes->setGeometry(8, 4, 452, 66);
    SchemaCmb = new QComboBox(gbSchemes);
    SchemaCmb->setGeometry(10, 22, 200, 24);
    SaveBtn = Button(gbSchemes, QStringLiteral("С&охранить как..."), QRect(216, 22, 118, 26));
    DelBtn = Button(gbSchemes, QStringLiteral("&Удалить"), QRect(338, 22, 80, 26));
    DelBtn->setEnabled(false);
    OkBtn = Button(pnButtons, QStringLiteral("ОК"), QRect(kFormW - 190, 10, 86, 26));
    OkBtn->setDefault(true);
    CancelBtn = Button(pnButtons, QStringLiteral("Отмена"), QRect(kFormW - 96, 10, 86, 26));
    HelpBtn = Button(pnButtons, QStringLiteral("Справка"), QRect(kFormW - 96, 42, 86, 26));
    gbStatus = new QGroupBox(QStringLiteral(" Статус фильтра "), this);
    gbStatus->setGeometry(236, 376, kRowsW + 20, 46);
    lbStatus = new QLabel(gbStatus);
    lbStatus->setGeometry(10, 18, kRowsW, 20);
    QFont bold = lbStatus->font();
    bold.setBold(true);
    lbStatus->setFont(bold);
    gbStatus->hide();

    CondList = new QListWidget(this);
    CondList->setGeometry(8, 80, 220, 306);
    CondList->setIconSize(QSize(16, 16));
    ClearAll = Button(this, QStringLiteral("&Снять все условия"), QRect(8, 394, 220, 28));
    ClearAll->setEnabled(false);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setGeometry(236, 80, kRowsW + 20, 342);
    m_rows = new QWidget;
    // Thirteen rows of 23 pixels and 40 spare make 339 to begin with; PlaceRows sets the height
    // again for the lines it shows.
    m_rows->resize(kRowsW, 13 * kLine + 40);
    ScrollBox1->setWidget(m_rows);
    // Icons and Radios are indexed by operator code, not by screen position. Slot 2 gets no
    // widgets, which is why loops over the whole of Radios test for null.
    for (int code : kRowOrder) {
        const TCondOperatorRow& row = CondOperatorRows()[size_t(code)];
        Icons[size_t(code)] = new QLabel(m_rows);
        Icons[size_t(code)]->setPixmap(OperatorIcon(code));
        Icons[size_t(code)]->resize(16, 16);
        // A QLabel has no click signal, so eventFilter watches for the mouse release.
        Icons[size_t(code)]->installEventFilter(this);
        auto* radio = new QRadioButton(QString::fromUtf8(row.Caption), m_rows);
        radio->setObjectName(QString::fromLatin1(row.RadioName));
        radio->setEnabled(false);
        radio->resize(146, 20);
        Radios[size_t(code)] = radio;
        connect(radio, &QRadioButton::clicked, this, [this, code] {
            if (!m_updating)
                RadioButtonClick(code);
        });
    }
    cbNegation = new QCheckBox(QStringLiteral("не"), m_rows);
    cbNegation->resize(44, 20);
    cbNegation->hide();
    bAll = Button(m_rows, QStringLiteral("···"), QRect(0, 0, 24, 21));
    // Without focus of its own the button leaves it in the edit, so the line the user was on stays
    // the current one.
    bAll->setFocusPolicy(Qt::NoFocus);
    bAll->hide();
    bRangeTo = Button(m_rows, QStringLiteral("···"), QRect(0, 0, 24, 21));
    bRangeTo->setFocusPolicy(Qt::NoFocus);
    bRangeTo->hide();
    bAddValue = Button(m_rows, QStringLiteral("+"), QRect(0, 0, 21, 21));
    bAddValue->setToolTip(QStringLiteral("Добавить значение"));
    bAddValue->hide();
    bDelValue = Button(m_rows, QStringLiteral("-"), QRect(0, 0, 21, 21));
    bDelValue->setToolTip(QStringLiteral("Удалить значение"));
    bDelValue->hide();

    // This signal also comes when code fills the list or moves its current row, hence the check.
    connect(CondList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_updating)
            CondSelect(row);
    });
    connect(SchemaCmb, qOverload<int>(&QComboBox::activated), this, &TCondForm::SelSchema);
    connect(SaveBtn, &QPushButton::clicked, this, &TCondForm::SaveBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TCondForm::DelBtnClick);
    connect(ClearAll, &QPushButton::clicked, this, &TCondForm::ClearAllClick);
    connect(OkBtn, &QPushButton::clicked, this, &TCondForm::OkClick);
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        // OkClick disables OK while the filter is being applied, so an enabled OK means that
        // nothing is running and the window can close. Otherwise the target is marked as
        // interrupted, and OkClick reads the mark when OnApply returns.
        if (OkBtn->isEnabled() || !m_dialog.Target) {
            reject();
            return;
        }
        // Pressed while the filtering runs: it stops there.
        m_dialog.Target->Interrupted = true;
        ShowStatus(QStringLiteral("Фильтрация прервана"), true);
    });
    connect(HelpBtn, &QPushButton::clicked, this,
            [this] { OpenHtmlHelp(this, QStringLiteral("..\\help\\Talvek2.chm"), HH_HELP_CONTEXT, 101); });
    connect(bAddValue, &QPushButton::clicked, this, &TCondForm::bAddValueClick);
    connect(bDelValue, &QPushButton::clicked, this, &TCondForm::bDelValueClick);
    connect(bAll, &QPushButton::clicked, this, &TCondForm::bAllClick);
    connect(bRangeTo, &QPushButton::clicked, this, &TCondForm::bRangeToClick);
    connect(cbNegation, &QCheckBox::clicked, this, &TCondForm::cbNegationClick);
    // Gives the rows their places while no item is chosen yet; no edits are made at this point.
    PlaceRows();
}

// Fills the window from the dialog object. It runs after construction and before exec, and reopens
// the item that was current last time.
void TCondForm::BeforeShowModal()
{
    SchemaCmb->clear();
    SchemaCmb->addItems(m_dialog.Schemes);
    SchemaCmb->setCurrentIndex(m_dialog.SchemeIndex);
    DelBtn->setEnabled(m_dialog.SchemeIndex >= 0);
    FillList();
    if (CondList->count() > 0 && m_dialog.Work) {
        int current = m_dialog.Work->CurrentItem;
        // A remembered position may no longer fit the list: with 5 items a stored 7 becomes 0, and
        // the corrected value is written back.
        if (current < 0 || current >= CondList->count())
            current = m_dialog.Work->CurrentItem = 0;
        CondSelect(current);
    }
    ClearAll->setEnabled(m_dialog.ActiveCount > 0);
}

// Rebuilds the list with the operator pictures. The old state of m_updating is put back, not
// simply cleared, so a caller that had set it keeps its protection.
void TCondForm::FillList()
{
    const bool was = m_updating;
    m_updating = true;
    CondList->clear();
    if (m_dialog.Work)
        for (const auto& item : *m_dialog.Work)
            CondList->addItem(new QListWidgetItem(QIcon(OperatorIcon(item->Operator)), item->Caption));
    m_updating = was;
}

// Called when the user changes a condition: what is on screen no longer equals the saved scheme,
// so no scheme stays selected. Changes made by code under m_updating do not count.
// SchemeDeselected lets a derived window react.
void TCondForm::Deselect()
{
    if (m_updating)
        return;
    m_dialog.SchemeIndex = -1;
    SchemaCmb->setCurrentIndex(-1);
    DelBtn->setEnabled(false);
    SchemeDeselected();
}

// Moves the window to another item in a fixed order: take in the edits of the old item, commit it,
// load the new one, enable the rows it allows, then show its operator. If the old edits do not
// convert, the move is undone.
void TCondForm::CondSelect(int index)
{
    if (m_item) {
        if (!LeaveRow()) {
            // A value that does not convert keeps its item on display.
            const bool was = m_updating;
            m_updating = true;
            // The list has already moved to the new row by now, so it is set back, with m_updating
            // on to keep this from calling CondSelect again.
            CondList->setCurrentRow(m_dialog.ItemIndex);
            m_updating = was;
            return;
        }
        m_dialog.CommitItem(*m_item);
    }
    m_item = m_dialog.Work ? m_dialog.Work->GetItem(index) : nullptr;
    m_dialog.ItemIndex = index;
    // No such item, for instance in an empty list: the rows are disabled and the edits removed.
    if (!m_item) {
        for (QRadioButton* r : Radios)
            if (r)
                r->setEnabled(false);
        m_code = coNone;
        PlaceRows();
        return;
    }
    // The working group and the target both note the position, so either can restore it.
    m_dialog.Work->CurrentItem = index;
    if (m_dialog.Target)
        m_dialog.Target->CurrentItem = index;
    {
        const bool was = m_updating;
        m_updating = true;
        CondList->setCurrentRow(index);
        m_updating = was;
    }
    TField* field = m_item->FieldCount > 0 ? m_item->Fields[0] : nullptr;
    // An item without an active condition is offered the field's present value. Extra values go
    // first: of 3 values, deleting index 1 twice leaves one, which then gets the field's text as
    // value and as range end.
    if (!m_item->IsActive() && m_item->Values.Count() > 0 && field) {
        while (m_item->Values.Count() > 1)
            m_item->Values.Delete(1);
        TValueItem::SetText(m_item->Values.GetItem(0)->Value, field->AsString());
        TValueItem::SetText(m_item->Values.GetItem(0)->RangeEnd, field->AsString());
    }
    const bool off = m_item->PrepareForField(m_dialog.FilterDialog, m_dialog.NoMemo);
    // The rows open to the user depend on the item and the dialog's options. LeaveRow later reads
    // the state of one of these buttons, so this must be done before any edits are read back.
    for (int code : kRowOrder)
        Radios[size_t(code)]->setEnabled(m_dialog.RowEnabled(*m_item, code, off));
    // -1 says that no row is on display yet. Without it RadioButtonClick would read the edits,
    // which still hold the previous item's text, into the new item.
    m_code = -1;
    RadioButtonClick(m_item->Operator);
}

// Shows the row of an operator and makes it the item's. There are three cases: the same row again
// just takes in its edits; a different row also drops the selected scheme; with m_code at -1 the
// row is shown without reading edits or touching the scheme.
void TCondForm::RadioButtonClick(int code)
{
    if (!m_item)
        return;
    if (m_code >= 0 && code == m_code) {
        // The row chosen again shows what its lines hold: both ends of a
        // range are kept. A value that does not convert keeps its edit.
        if (!LeaveRow())
            return;
    } else if (m_code >= 0) {
        // The typed values go into the item first, so they carry over to the edits of the new row.
        // The operator changes even if one of them does not convert.
        LeaveRow();
        Deselect();
    }
    m_updating = true;
    m_dialog.SetOperator(*m_item, code);
    // Read back from the item, so the row shown is the operator the item holds after SetOperator.
    m_code = m_item->Operator;
    Radios[size_t(m_code)]->setChecked(true);
    if (auto* entry = CondList->item(m_dialog.ItemIndex))
        entry->setIcon(QIcon(OperatorIcon(m_code)));
    ClearAll->setEnabled(m_dialog.ActiveCount > 0);
    // Set before PlaceRows, which puts the choosers beside this line.
    m_focusLine = 0;
    PlaceRows();
    m_updating = false;
    // Operators without an edit leave the list of edits empty, and the focus then stays where it
    // is.
    if (!m_values.empty())
        EnterEdit(m_values[0]);
}

// Lays out the whole column: the row on display grows by one line for each value and pushes the
// rows below it down. It reads only the item, so edits not yet taken in by LeaveRow are lost.
void TCondForm::PlaceRows()
{
    // The lines of the row on display are made anew from the item's values.
    for (QWidget* w : m_values) {
        w->hide();
        // Deleted later because this can run inside a key event of the very edit being removed;
        // hidden at once so it does not show until then.
        w->deleteLater();
    }
    for (QWidget* w : m_rangeEnds) {
        w->hide();
        w->deleteLater();
    }
    for (QWidget* w : m_lineLabels) {
        w->hide();
        w->deleteLater();
    }
    m_values.clear();
    m_rangeEnds.clear();
    m_lineLabels.clear();
    cbNegation->hide();
    bAll->hide();
    bRangeTo->hide();
    bAddValue->hide();
    bDelValue->hide();

    // False without an item, without a row on display, or for an operator that needs no value.
    const bool shown = m_item && m_code >= 0 && CondOperatorRows()[size_t(m_code)].HasEdit;
    // A multi-value operator with 3 values gets 3 lines, and one blank line when it has none.
    // Other operators get 1 line however many values the item holds; a row without an edit gets 0.
    const int lines = shown ? (IsMultiValueOperator(m_code) ? std::max(1, m_item->Values.Count()) : 1) : 0;
    const QString mask = m_item && m_item->ValueKind == vkDate ? QtInputMask(DateEditMask(QString())) : QString();
    const bool chooser = shown && HasChooser();
    const bool range = m_code == coRange;
    // A line: the value, its chooser; on the range row "до", the range end
    // and its chooser.
    const int valueW = range ? kRangeW : kEditW;
    // With both choosers on the range row: 172 + 88 + 25 + 4 puts "до" at 289, the range end at
    // 309, and the end of the line at 309 + 88 + 1 + 25 = 423. A plain value without a chooser
    // ends at 303.
    const int toX = kEditX + valueW + (chooser ? kChooserW : 0) + 4;
    const int endX = toX + 20;
    const int right = (range ? endX + kRangeW : kEditX + valueW) + 1 + (chooser ? kChooserW : 0);
    int y = 4;
    for (int code : kRowOrder) {
        Icons[size_t(code)]->move(4, y + 2);
        Radios[size_t(code)]->move(24, y);
        if (code == m_code && shown) {
            const QString lower = Radios[size_t(code)]->text().toLower();
            for (int i = 0; i < lines; ++i) {
                const int top = y + i * kLine;
                if (i > 0) {
                    // Further values widen a plain condition, so they are joined by "или"; under
                    // negation none of them may match, so the joining text is "и не".
                    auto* label = new QLabel((m_item->Negated ? QStringLiteral("и не ") : QStringLiteral("или ")) + lower,
                                             m_rows);
                    label->setGeometry(24, top + 2, 146, 18);
                    label->show();
                    m_lineLabels.push_back(label);
                }
                // Null when the item has no values yet; the single line is then shown blank.
                const TValueItem* value = m_item->Values.GetItem(i);
                auto* edit = new QLineEdit(m_rows);
                // The mask goes in before the text, so that the text is laid into it.
                edit->setInputMask(mask);
                edit->setGeometry(kEditX, top, valueW, 21);
                edit->setText(value ? TValueItem::Text(value->Value) : QString());
                edit->installEventFilter(this);
                edit->show();
                m_values.push_back(edit);
                if (range) {
                    auto* to = new QLabel(QStringLiteral("до"), m_rows);
                    to->setGeometry(toX, top + 3, 18, 16);
                    to->show();
                    m_lineLabels.push_back(to);
                    auto* end = new QLineEdit(m_rows);
                    end->setInputMask(mask);
                    end->setGeometry(endX, top, kRangeW, 21);
                    end->setText(value ? TValueItem::Text(value->RangeEnd) : QString());
                    end->installEventFilter(this);
                    end->show();
                    m_rangeEnds.push_back(end);
                }
            }
            if (chooser) {
                // One chooser serves all the lines and stands beside the one in focus; eventFilter
                // moves it as the focus moves.
                bAll->move(kEditX + valueW + 1, y + m_focusLine * kLine);
                bAll->show();
                if (range) {
                    bRangeTo->move(endX + kRangeW + 1, y + m_focusLine * kLine);
                    bRangeTo->show();
                }
            }
            if (IsMultiValueOperator(m_code)) {
                bAddValue->move(right, y);
                bAddValue->show();
                // The first line cannot be removed, so "-" appears only with more than one line
                // and the focus below the first.
                if (m_values.size() > 1 && m_focusLine > 0) {
                    bDelValue->move(right + 22, y + m_focusLine * kLine);
                    bDelValue->show();
                }
                cbNegation->setChecked(m_item->Negated);
                cbNegation->move(right + 46, y + 1);
                cbNegation->show();
            }
            // Three values take 69 pixels, so the next row starts that much lower.
            y += lines * kLine;
        } else {
            y += kLine;
        }
    }
    m_rows->resize(kRowsW, y + 8);
}

// Reads the visible edits into the item's values. At the first text that does not convert it puts
// the focus there and returns false; lines before it are already stored. With no item or no edits
// there is nothing to lose and it returns true.
bool TCondForm::LeaveRow()
{
    if (!m_item || m_values.empty())
        return true;
    // The conversion is told whether literal comparison is open for this item, judged by its radio
    // button.
    const bool literal = Radios[coLiteralEqual]->isEnabled();
    // What an unfilled date looks like inside the mask: blanks for the digits, with the dots in
    // place.
    const QString emptyMask = m_values[0]->inputMask().isEmpty() ? QString() : QStringLiteral("  .  .    ");
    for (size_t i = 0; i < m_values.size(); ++i) {
        // The blank line shown for an empty list has no value behind it yet, so one is added here.
        while (m_item->Values.Count() <= int(i))
            m_item->Values.Add();
        TValueItem* value = m_item->Values.GetItem(int(i));
        QString normalized;
        QString text = m_values[i]->text();
        // QLineEdit::text() leaves out the blanks of a mask, so an untouched date comes as ".."
        // and counts as empty.
        if (!m_values[i]->inputMask().isEmpty() && text.trimmed() == QStringLiteral(".."))
            text.clear();
        if (!ApplyValueText(text, m_item->ValueKind, literal, emptyMask, value->Value, &normalized)) {
            m_values[i]->setFocus();
            return false;
        }
        if (i < m_rangeEnds.size()) {
            QString end = m_rangeEnds[i]->text();
            if (!m_rangeEnds[i]->inputMask().isEmpty() && end.trimmed() == QStringLiteral(".."))
                end.clear();
            if (!ApplyValueText(end, m_item->ValueKind, literal, emptyMask, value->RangeEnd, &normalized)) {
                m_rangeEnds[i]->setFocus();
                return false;
            }
        } else {
            // A line without a range end clears the one left from an earlier range operator.
            TValueItem::SetText(value->RangeEnd, QString());
        }
    }
    return true;
}

bool TCondForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        for (int code : kRowOrder)
            if (watched == Icons[size_t(code)]) {
                // A click on a row's picture takes the focus to its button.
                if (Radios[size_t(code)]->isEnabled())
                    Radios[size_t(code)]->setFocus();
                return true;
            }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Focus events raised while the rows are being rebuilt pass by, as the lists of edits are
    // changing then.
    if (!edit || m_updating)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Either edit of a range belongs to the same line, so both lists are searched.
        for (size_t i = 0; i < m_values.size(); ++i)
            if (m_values[i] == edit || (i < m_rangeEnds.size() && m_rangeEnds[i] == edit))
                m_focusLine = int(i);
        // A visible "+" means that the row takes several values; "-" needs that, a second line and
        // a focus below the first.
        bDelValue->setVisible(bAddValue->isVisible() && m_values.size() > 1 && m_focusLine > 0);
        // Only the height changes; the horizontal place was set by PlaceRows for the operator on
        // display.
        bDelValue->move(bDelValue->x(), edit->y());
        bAll->move(bAll->x(), edit->y());
        bRangeTo->move(bRangeTo->x(), edit->y());
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The arrows walk through the operators instead of moving the caret. RadioButtonClick
        // stores the edits on the way.
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            Deselect();
            const bool textRows = m_item && m_item->ValueKind == vkText && !m_dialog.NoTextOps;
            int code = m_code;
            // Skips disabled rows and stops on coming back to the row it started from, so with no
            // other enabled row nothing changes.
            do
                code = NextOperatorRow(code, key->key() == Qt::Key_Down, textRows);
            while (code != m_code && !Radios[size_t(code)]->isEnabled());
            if (code != m_code) {
                RadioButtonClick(code);
                // RadioButtonClick has put the focus in the new edit; it moves on to the radio
                // button of the chosen row.
                Radios[size_t(code)]->setFocus();
            }
            return true;
        }
        // F7 does the work of the "···" button for the edit in focus, the range end included.
        if (key->key() == Qt::Key_F7 && bAll->isVisible()) {
            const bool rangeEnd = std::find(m_rangeEnds.begin(), m_rangeEnds.end(), edit) != m_rangeEnds.end();
            ChooseValue(rangeEnd && bRangeTo->isVisible());
            return true;
        }
        // Other keys count as an edit of the conditions: the scheme is deselected and the key goes
        // on to the edit.
        Deselect();
    }
    return QDialog::eventFilter(watched, event);
}

// Adds a line with the field's present value as its start. The edits are taken in first, because
// PlaceRows builds the lines again from the item.
void TCondForm::bAddValueClick()
{
    if (!LeaveRow())
        return;
    TValueItem* value = m_item->Values.Add();
    // If the list was empty, the first Add makes only the value of the line already on screen, so
    // a second is added for the new line.
    if (m_item->Values.Count() == 1)
        value = m_item->Values.Add();
    TField* field = m_item->FieldCount > 0 ? m_item->Fields[0] : nullptr;
    if (field) {
        TValueItem::SetText(value->Value, field->AsString());
        if (m_code == coRange)
            TValueItem::SetText(value->RangeEnd, field->AsString());
    }
    // The new value is the last one, and the choosers and "-" are to stand beside it.
    m_focusLine = m_item->Values.Count() - 1;
    PlaceRows();
    EnterEdit(m_values.back());
    Deselect();
}

void TCondForm::bDelValueClick()
{
    // Index 0 is refused: the first line stays.
    if (!m_item || m_focusLine <= 0 || m_focusLine >= m_item->Values.Count())
        return;
    // Keeps what was typed in the other lines, which PlaceRows is about to rebuild from the item.
    LeaveRow();
    m_item->Values.Delete(m_focusLine);
    m_focusLine -= 1;
    PlaceRows();
    if (m_focusLine < int(m_values.size()))
        EnterEdit(m_values[size_t(m_focusLine)]);
    Deselect();
}

// Tells whether "···" has anything to open. A caller's LookupService decides alone when there is
// one; otherwise the data set must be a TXTable, with a choice service registered and a
// description for the field. ChooseValue goes the same way, so the two must change together.
bool TCondForm::HasChooser() const
{
    // The caller's chooser, or the reference book of the field.
    TField* field = m_item && m_item->FieldCount > 0 ? m_item->Fields[0] : nullptr;
    if (m_dialog.LookupService)
        return m_dialog.LookupService->CanLookup(field);
    if (auto* table = dynamic_cast<TXTable*>(m_dialog.DataSet))
        if (IFieldValueChoice* choice = TService<IFieldValueChoice>::Find())
            if (const TTblField* described = table->GetTblField(field))
                return choice->HasChoice(*described);
    return false;
}

void TCondForm::bAllClick() { ChooseValue(false); }

void TCondForm::bRangeToClick() { ChooseValue(true); }

// Lets the user pick a value for the current line, for its range end if asked and present. The
// text goes into the edit; the item gets it when LeaveRow runs.
void TCondForm::ChooseValue(bool rangeEnd)
{
    if (!m_item || m_values.empty())
        return;
    const size_t line = size_t(std::min<int>(m_focusLine, int(m_values.size()) - 1));
    QLineEdit* target = rangeEnd && line < m_rangeEnds.size() ? m_rangeEnds[line] : m_values[line];
    target->setFocus();
    TField* field = m_item->FieldCount > 0 ? m_item->Fields[0] : nullptr;
    QString text = target->text();
    bool chosen = false;
    if (m_dialog.LookupService)
        chosen = m_dialog.LookupService->Lookup(field, text);
    else if (auto* table = dynamic_cast<TXTable*>(m_dialog.DataSet))
        if (IFieldValueChoice* choice = TService<IFieldValueChoice>::Find())
            if (const TTblField* described = table->GetTblField(field))
                chosen = choice->LookupFieldValue(this, *described, text);
    if (chosen) {
        target->setText(text);
        // Text set by code sends no key event, so the scheme has to be deselected here.
        Deselect();
    }
}

void TCondForm::cbNegationClick()
{
    Deselect();
    if (!m_item)
        return;
    m_item->Negated = cbNegation->isChecked();
    // m_code is -1 while no row is on display, which must not be used as an index.
    const QString lower = Radios[size_t(std::max(m_code, 0))]->text().toLower();
    // The list also holds the "до" labels of range rows; they are told apart by their text and
    // left as they are.
    for (QLabel* label : m_lineLabels)
        if (label->text() != QStringLiteral("до"))
            label->setText((m_item->Negated ? QStringLiteral("и не ") : QStringLiteral("или ")) + lower);
}

// Empties the conditions of all items and shows the current one again without an operator.
void TCondForm::ClearAllClick()
{
    Deselect();
    m_dialog.ClearAll();
    FillList();
    ClearAll->setEnabled(false);
    if (m_item) {
        // Keeps RadioButtonClick from reading the old edits back into the item just cleared.
        m_code = -1;
        m_updating = true;
        // FillList has rebuilt the list and lost its current row; it is put back without starting
        // CondSelect.
        CondList->setCurrentRow(m_dialog.ItemIndex);
        m_updating = false;
        RadioButtonClick(coNone);
    }
}

void TCondForm::SelSchema(int index)
{
    if (index < 0)
        return;
    try {
        // Let go before the scheme is loaded, or CondSelect would commit the old item over the new
        // conditions.
        m_item = nullptr;
        m_dialog.SelSchema(index);
        FillList();
        DelBtn->setEnabled(true);
        CondSelect(std::max(0, m_dialog.ItemIndex));
        ClearAll->setEnabled(m_dialog.ActiveCount > 0);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TCondForm::SaveBtnClick()
{
    // The row on display must reach its item first, or the scheme would be saved without the
    // latest typing.
    if (!LeaveRow())
        return;
    TSvSchemaForm ask(this);
    ask.NameEdit->addItems(m_dialog.Schemes);
    ask.NameEdit->setCurrentText(m_dialog.SelectedScheme());
    if (ask.exec() != QDialog::Accepted || ask.Name().isEmpty())
        return;
    try {
        // The combo box is filled again after saving, as the name may be new and the scheme's
        // position different.
        m_dialog.SaveScheme(ask.Name(), true);
        SchemaCmb->clear();
        SchemaCmb->addItems(m_dialog.Schemes);
        SchemaCmb->setCurrentIndex(m_dialog.SchemeIndex);
        DelBtn->setEnabled(true);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TCondForm::DelBtnClick()
{
    if (ShowOwnedMessageBox(this, QStringLiteral("Удалить настройку?"), QStringLiteral("Внимание"),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    try {
        m_dialog.DeleteScheme();
        SchemaCmb->clear();
        SchemaCmb->addItems(m_dialog.Schemes);
        SchemaCmb->setCurrentIndex(-1);
        DelBtn->setEnabled(false);
        SchemeDeselected();
        // With its scheme gone, the conditions that came from it are cleared as well.
        ClearAllClick();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TCondForm::ShowStatus(const QString& text, bool red)
{
    lbStatus->setText(text);
    QPalette palette = lbStatus->palette();
    palette.setColor(QPalette::WindowText, red ? Qt::red : Qt::black);
    lbStatus->setPalette(palette);
    gbStatus->show();
    // Lets the text be painted before the filtering, which runs in this same thread, holds up the
    // event loop.
    QApplication::processEvents();
}

// Takes in the last row, has the dialog confirm, and, when there is a handler and something to
// filter by, applies the filter while the window is still open.
void TCondForm::OkClick()
{
    if (!LeaveRow())
        return;
    int result = IDCANCEL;
    // A refusal leaves the window open for further editing.
    if (!m_dialog.Confirm(result))
        return;
    TCondGroup* target = m_dialog.Target;
    if (result == IDOK && m_dialog.OnApply && target && target->HasConditions()) {
        // Besides stopping a second press, this is how the Cancel button knows that filtering is
        // running.
        OkBtn->setEnabled(false);
        // Stopping needs the target to call back during the work, so an interval of 0 rules it
        // out, and so does mode 2, filtering only on select. Cancel is disabled then.
        const bool interruptible = target->CallbackInterval != 0 && m_dialog.FilterMode != 2;
        if (!interruptible)
            CancelBtn->setEnabled(false);
        ShowStatus(QStringLiteral("Выполняется фильтрация...") +
                       (interruptible ? QStringLiteral(" Esc - отмена") : QString()),
                   false);
        m_dialog.OnApply(true);
        m_dialog.Applied = true;
        // An interrupted run ends with IDNO, so the caller can tell it from a finished one and
        // from a cancelled window.
        if (target->Interrupted)
            result = IDNO;
    }
    done(result);
}

// ---------------------------------------------------------------- the filter form

TCondFilterForm::TCondFilterForm(TCondDialog& dialog, QWidget* owner) : TCondForm(dialog, owner)
{
    setObjectName(QStringLiteral("CondFilterForm"));
    cbDefalt = new QCheckBox(gbSchemes);
    cbDefalt->setGeometry(10, 48, 18, 16);
    cbDefalt->setEnabled(false);
    Label1 = new QLabel(QStringLiteral("Использовать по умолчанию"), gbSchemes);
    Label1->setGeometry(28, 48, 180, 16);
    Label1->setEnabled(false);
    // The text is a separate label, so a click on it has to be passed to the box by eventFilter.
    Label1->installEventFilter(this);
    gbSchemes->setFixedHeight(68);
    ImportBtn = Button(gbSchemes, QStringLiteral("&Импорт всех настроек..."), QRect(216, 50, 202, 16));
    ImportBtn->setGeometry(216, 48, 202, 18);
    cbOnlyForSelect = new QCheckBox(QStringLiteral("Учитывать фильтр только при выборке"), m_rows);
    cbOnlyForSelect->hide();
    // The wish is noted in any case, but it is written to a scheme only when one is selected.
    connect(cbDefalt, &QCheckBox::clicked, this, [this] {
        m_dialog.DefaultScheme = cbDefalt->isChecked();
        try {
            if (m_dialog.SchemeIndex >= 0)
                m_dialog.SetDefault(m_dialog.DefaultScheme);
        } catch (const std::exception& e) {
            ShowError(e);
        }
    });
    // Mode 2 applies the filter only on select, mode 1 is the ordinary one; OkClick looks at this
    // mode too.
    connect(cbOnlyForSelect, &QCheckBox::clicked, this,
            [this] { m_dialog.FilterMode = cbOnlyForSelect->isChecked() ? 2 : 1; });
    connect(ImportBtn, &QPushButton::clicked, this, &TCondFilterForm::ImportBtnClick);
    // Qt calls the slots of a signal in the order they were connected, so the base window has
    // already loaded the scheme when this one reads its marks.
    connect(SchemaCmb, qOverload<int>(&QComboBox::activated), this, [this] {
        SyncDefault();
        if (cbOnlyForSelect->isVisible()) {
            m_dialog.SyncOnlyForSelect();
            cbOnlyForSelect->setChecked(m_dialog.OnlyForSelect);
        }
    });
}

void TCondFilterForm::BeforeShowModal()
{
    // Goes first: it lays out the rows, and their height places the box below them.
    TCondForm::BeforeShowModal();
    SyncDefault();
    // Only groups that know a default scheme show the mark.
    const bool defaults = m_dialog.Target && m_dialog.Target->DefaultScheme;
    cbDefalt->setVisible(defaults);
    Label1->setVisible(defaults);
    cbOnlyForSelect->setVisible(m_dialog.OnlyForSelectVisible);
    cbOnlyForSelect->move(8, m_rows->height());
    // Room for the box under the last row.
    m_rows->resize(m_rows->width(), m_rows->height() + 26);
    if (m_dialog.OnlyForSelectVisible) {
        m_dialog.SyncOnlyForSelect();
        cbOnlyForSelect->setChecked(m_dialog.OnlyForSelect);
    }
}

bool TCondFilterForm::eventFilter(QObject* watched, QEvent* event)
{
    // Clicking the label toggles the box.
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease && Label1->isEnabled()) {
        // click() sends the clicked signal, which setChecked would not, so the handler of the box
        // runs as for a direct click.
        cbDefalt->click();
        return true;
    }
    return TCondForm::eventFilter(watched, event);
}

// Brings the default mark in line with the combo box: without a selected scheme it is disabled and
// unchecked, whatever DefaultScheme holds.
void TCondFilterForm::SyncDefault()
{
    const bool selected = !SchemaCmb->currentText().isEmpty();
    cbDefalt->setEnabled(selected);
    Label1->setEnabled(selected);
    cbDefalt->setChecked(selected && m_dialog.DefaultScheme);
}

void TCondFilterForm::SchemeDeselected()
{
    // Changed conditions belong to no scheme, so they cannot be the default one.
    m_dialog.DefaultScheme = false;
    SyncDefault();
}

void TCondFilterForm::SaveBtnClick()
{
    TCondForm::SaveBtnClick();
    // After saving, a scheme is selected, and the mark becomes available for it.
    SyncDefault();
}

void TCondFilterForm::DelBtnClick()
{
    TCondForm::DelBtnClick();
    m_dialog.DefaultScheme = false;
    SyncDefault();
}

void TCondFilterForm::ImportBtnClick()
{
    const QString file = ChooseImportFile(this, FImportDir, QStringLiteral("Выбор файла с настройками установки фильтра "),
                                          QStringLiteral("config.dat"));
    if (file.isEmpty())
        return;
    // The configuration already in use cannot serve as the source of an import.
    if (TCondDialog::IsOwnConfig(file)) {
        ShowOwnedMessageBox(this, QStringLiteral("Файл '%1' уже используется").arg(file), QStringLiteral("Сообщение"),
                            MB_OK | MB_ICONHAND);
        return;
    }
    try {
        m_item = nullptr;
        // The window is refilled on a result of 0; the list of schemes may have changed as a
        // whole, so the first item is shown.
        if (m_dialog.ImportSchemes(file) == 0) {
            SchemaCmb->clear();
            SchemaCmb->addItems(m_dialog.Schemes);
            SchemaCmb->setCurrentIndex(m_dialog.SchemeIndex);
            FillList();
            CondSelect(0);
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
    SyncDefault();
}

// ---------------------------------------------------------------- the colouring window

TCondColorForm::TCondColorForm(TCondColorDialog& dialog, QWidget* owner) : TCondForm(dialog, owner), m_color(dialog)
{
    // m_color and m_dialog refer to the same object; m_color gives access to what its colouring
    // type adds. The base constructor has made all the common widgets, and this one hides the
    // schemes and moves the rest.
    setObjectName(QStringLiteral("CondColorForm"));
    setWindowTitle(QStringLiteral("Настройки раскрашивания"));
    // The top panel grows from 76 to 206 pixels and the window by the same 130, from 430 to 560.
    setFixedSize(kFormW, 560);
    gbSchemes->hide();
    pnButtons->setGeometry(0, 0, kFormW, 206);
    gbNastrList = new QGroupBox(QStringLiteral(" Список настроек "), pnButtons);
    gbNastrList->setGeometry(8, 4, 300, 196);
    NastrNameEdit = new QLineEdit(gbNastrList);
    NastrNameEdit->setGeometry(10, 22, 200, 22);
    NastrNameEdit->setEnabled(false);
    NastrNameList = new QListWidget(gbNastrList);
    NastrNameList->setGeometry(10, 48, 200, 138);
    NewNastrBtn = Button(gbNastrList, QStringLiteral("&Добавить"), QRect(216, 22, 76, 26));
    DelNastrBtn = Button(gbNastrList, QStringLiteral("&Удалить"), QRect(216, 52, 76, 26));
    CondMovUpBtn = Button(gbNastrList, QStringLiteral("▲"), QRect(216, 96, 36, 26));
    CondMovDownBtn = Button(gbNastrList, QStringLiteral("▼"), QRect(256, 96, 36, 26));
    for (QPushButton* b : {DelNastrBtn, CondMovUpBtn, CondMovDownBtn})
        b->setEnabled(false);
    gbNastrColor = new QGroupBox(QStringLiteral(" Настройка цвета "), pnButtons);
    gbNastrColor->setGeometry(316, 76, 240, 96);
    gbNastrColor->setEnabled(false);
    auto* label3 = new QLabel(QStringLiteral("Цвет"), gbNastrColor);
    label3->setGeometry(10, 24, 30, 16);
    InstColor = new QFrame(gbNastrColor);
    InstColor->setGeometry(44, 22, 40, 20);
    InstColor->setFrameShape(QFrame::Box);
    InstColor->setAutoFillBackground(true);
    EditColorBtn = Button(gbNastrColor, QStringLiteral("&Выбор цвета"), QRect(94, 20, 136, 24));
    ColChar = new QRadioButton(QStringLiteral("Цвет символов"), gbNastrColor);
    ColChar->setGeometry(10, 50, 200, 18);
    ColChar->setChecked(true);
    ColBackgr = new QRadioButton(QStringLiteral("Цвет фона"), gbNastrColor);
    ColBackgr->setGeometry(10, 70, 200, 18);
    cbActiveGroup = new QCheckBox(QStringLiteral("Настройка активна"), pnButtons);
    cbActiveGroup->setGeometry(320, 178, 200, 20);
    cbActiveGroup->setEnabled(false);
    ImportBtn = Button(pnButtons, QStringLiteral("&Импорт всех настроек..."), QRect(470, 42, 180, 26));
    HelpBtn->move(470, 10);
    OkBtn->move(316, 10);
    CancelBtn->move(392, 10);
    OkBtn->resize(70, 26);
    CancelBtn->resize(70, 26);
    HelpBtn->setGeometry(kFormW - 96, 10, 86, 26);
    ImportBtn->setGeometry(316, 42, kFormW - 326, 26);
    CondList->setGeometry(8, 214, 220, 300);
    CondList->setEnabled(false);
    ClearAll->setGeometry(8, 522, 220, 28);
    ScrollBox1->setGeometry(236, 214, kRowsW + 20, 336);
    gbStatus->hide();

    // The base window's OK handler must go, or both would run on one press.
    disconnect(OkBtn, nullptr, this, nullptr);
    connect(OkBtn, &QPushButton::clicked, this, &TCondColorForm::ColorOkClick);
    connect(NastrNameList, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the list reports row -1, which is not a choice.
        if (m_updating || row < 0)
            return;
        LeaveRow();
        // Dropped before the switch, because ShowSetting commits a non-null item, and by then
        // another setting would be the current one.
        m_item = nullptr;
        m_color.Select(row);
        ShowSetting();
    });
    connect(NewNastrBtn, &QPushButton::clicked, this, [this] {
        LeaveRow();
        m_item = nullptr;
        if (!m_color.NewSetting())
            return;
        ShowSetting();
        NastrNameEdit->setFocus();
        NastrNameEdit->selectAll();
    });
    connect(DelNastrBtn, &QPushButton::clicked, this, &TCondColorForm::DelNastrBtnClick);
    NastrNameList->installEventFilter(this);
    // textEdited comes from typing alone, so the setText in ShowSetting does not rename anything.
    connect(NastrNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_color.Rename(text);
        // The edit is not left blank: it shows the name the setting has after Rename.
        if (text.isEmpty())
            NastrNameEdit->setText(m_color.Work->Name);
        if (auto* entry = NastrNameList->item(m_color.Current))
            entry->setText(m_color.Work->Name);
    });
    connect(CondMovUpBtn, &QPushButton::clicked, this, [this] {
        m_color.Move(true);
        ShowSetting();
    });
    connect(CondMovDownBtn, &QPushButton::clicked, this, [this] {
        m_color.Move(false);
        ShowSetting();
    });
    connect(EditColorBtn, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(ColorFromNumber(m_color.Work->Color), this);
        // An invalid colour is how QColorDialog reports a cancel.
        if (!chosen.isValid())
            return;
        m_color.SetColor(ColorNumber(chosen));
        ShowSetting();
    });
    connect(ColChar, &QRadioButton::clicked, this, [this] {
        m_color.SetRole(true);
        ShowSetting();
    });
    connect(ColBackgr, &QRadioButton::clicked, this, [this] {
        m_color.SetRole(false);
        ShowSetting();
    });
    connect(cbActiveGroup, &QCheckBox::clicked, this, [this](bool on) { m_color.SetActive(on); });
    connect(ImportBtn, &QPushButton::clicked, this, &TCondColorForm::ImportBtnClick);
    // A second handler beside the base one: choosing an operator marks the settings as changed.
    for (QRadioButton* r : Radios)
        if (r)
            connect(r, &QRadioButton::clicked, this, [this] { m_color.Changed = true; });
    connect(ClearAll, &QPushButton::clicked, this, [this] { m_color.Changed = true; });
}

// Replaces the base preparation, as there are no schemes here: it selects the first setting, if
// there is one, and shows it.
void TCondColorForm::BeforeShowModal()
{
    QPalette palette = NastrNameList->palette();
    // The list's own text and background colours are handed over as the colours of the grid.
    m_color.GridFontColor = ColorNumber(palette.color(QPalette::Text));
    m_color.GridBrushColor = ColorNumber(palette.color(QPalette::Base));
    if (!m_color.Settings.empty())
        m_color.Select(0);
    ShowSetting();
    // Without settings the user starts by adding one.
    if (m_color.Settings.empty())
        NewNastrBtn->setFocus();
    else
        NastrNameList->setFocus();
    // Comes last, so that filling the window does not count as a change by the user.
    m_color.Changed = false;
}

// Redraws the whole window from the current setting and is called after each change of the list,
// colour or role. An item still on display is read back and committed first, so its edits survive
// the redraw.
void TCondColorForm::ShowSetting()
{
    if (m_item) {
        LeaveRow();
        m_color.CommitItem(*m_item);
        m_item = nullptr;
    }
    // Clearing and refilling the list would otherwise call the row handler, which calls this
    // method again.
    m_updating = true;
    NastrNameList->clear();
    for (const auto& group : m_color.Settings)
        NastrNameList->addItem(group->Name);
    NastrNameList->setCurrentRow(m_color.Current);
    const bool any = m_color.Current >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{NastrNameEdit, DelNastrBtn, gbNastrColor, CondList, cbActiveGroup})
        w->setEnabled(any);
    // Of three settings the first cannot move up and the last, at index 2, cannot move down; with
    // none selected both are disabled.
    CondMovUpBtn->setEnabled(any && m_color.Current > 0);
    CondMovDownBtn->setEnabled(any && m_color.Current + 1 < int(m_color.Settings.size()));
    TCondGroup* work = m_color.Work;
    NastrNameEdit->setText(any ? work->Name : QString());
    QPalette palette = InstColor->palette();
    palette.setColor(QPalette::Window, any ? ColorFromNumber(work->Color) : QColor(Qt::white));
    InstColor->setPalette(palette);
    // Without a setting the choice falls back to the colour of the characters.
    ColChar->setChecked(!any || work->TextColor);
    ColBackgr->setChecked(any && !work->TextColor);
    cbActiveGroup->setChecked(any && work->Active);
    m_updating = false;
    m_item = nullptr;
    FillList();
    if (any && CondList->count() > 0) {
        // The remembered item is held within the list: with 5 rows a 7 becomes 4 and a -1 becomes
        // 0. The count check before it is needed, as clamp requires an upper bound not below the
        // lower.
        CondSelect(std::clamp(m_color.ItemIndex, 0, CondList->count() - 1));
    } else {
        for (QRadioButton* r : Radios)
            if (r)
                r->setEnabled(false);
        // No row is on display, so PlaceRows takes away the edits of the setting shown before.
        m_code = -1;
        PlaceRows();
    }
    ClearAll->setEnabled(any && m_color.ActiveCount > 0);
}

void TCondColorForm::DelNastrBtnClick()
{
    if (!m_color.DeleteSetting())
        return;
    // The item on display belonged to the deleted setting.
    m_item = nullptr;
    ShowSetting();
    if (m_color.Current >= 0)
        NastrNameList->setFocus();
}

// Deselect calls this when a condition is edited. There are no schemes to clear here, so it serves
// to note the change.
void TCondColorForm::SchemeDeselected()
{
    m_color.Changed = true;
}

bool TCondColorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NastrNameList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (DelNastrBtn->isEnabled())
            DelNastrBtnClick();
        // Delete is used up by the list even when there is nothing to delete.
        return true;
    }
    return TCondForm::eventFilter(watched, event);
}

// Takes in and commits the item on display, then lets the dialog confirm. A text that does not
// convert, a result of 0 or an error keeps the window open.
void TCondColorForm::ColorOkClick()
{
    if (!LeaveRow())
        return;
    if (m_item)
        m_color.CommitItem(*m_item);
    try {
        const int result = m_color.Confirm();
        if (result != 0)
            done(result);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TCondColorForm::ImportBtnClick()
{
    QString description = QStringLiteral("конфигурации рабочего места");
    QString initial = QStringLiteral("config.dat");
    // With form groups there are two possible sources: choice 0 is the file describing the table
    // forms, choice 1 the workplace configuration, whose names are already set above. A negative
    // answer is a cancel.
    if (m_color.FormGroups) {
        const int choice = AskChoice(QStringLiteral("Импорт настроек"),
                                     QStringLiteral("Выбор файла с настройками раскрашивания "),
                                     QStringLiteral("из файла с описанием табличных форм\nиз файла конфигурации "
                                                    "рабочего места"),
                                     0, 0, QStringLiteral(" Откуда будем импортировать? "));
        if (choice < 0)
            return;
        if (choice == 0) {
            description = QStringLiteral("с описанием табличных форм");
            initial = QStringLiteral("tfman.dat");
        }
    }
    const QString file =
        ChooseImportFile(this, FImportDir, QStringLiteral("Выбор файла с настройками раскрашивания "), initial);
    if (file.isEmpty())
        return;
    // Asked only without form groups, when the settings come from the workplace configuration.
    if (!m_color.FormGroups && TCondDialog::IsOwnConfig(file)) {
        ShowOwnedMessageBox(this, QStringLiteral("Файл '%1' уже используется").arg(file), QStringLiteral("Сообщение"),
                            MB_OK | MB_ICONHAND);
        return;
    }
    try {
        LeaveRow();
        // The item belongs to the settings about to be replaced, so ShowSetting must not commit it
        // afterwards.
        m_item = nullptr;
        if (m_color.LoadSettingsFrom(file, description))
            ShowSetting();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// ---------------------------------------------------------------- the lender

namespace {

// Lets code that knows only ICondDialogs open these windows. Each call builds a window for the
// given dialog object, runs it modally and destroys it, so results remain in that object.
class TCondDialogWindows : public ICondDialogs {
public:
    int AskInterrupted() override
    {
        return AskChoice(QStringLiteral("Установка фильтра"), QStringLiteral("Обработка для данного фильтра была прервана"),
                         QStringLiteral("изменить условия фильтра\nзаполнить условия заново"), 0);
    }
    int ShowCondForm(TCondDialog& dialog) override
    {
        std::unique_ptr<TCondForm> form;
        // A filter dialog gets the window with the default mark and import; other uses get the
        // plain one.
        if (dialog.FilterDialog)
            form = std::make_unique<TCondFilterForm>(dialog, QApplication::activeWindow());
        else
            form = std::make_unique<TCondForm>(dialog, QApplication::activeWindow());
        form->BeforeShowModal();
        const int result = form->exec();
        // Closing by reject gives QDialog::Rejected, which is 0, while callers work with message
        // box codes, so it becomes IDCANCEL. Other codes, such as IDNO after an interruption, pass
        // through.
        return result == QDialog::Rejected ? IDCANCEL : result;
    }
    int ShowColorForm(TCondColorDialog& dialog) override
    {
        TCondColorForm form(dialog, QApplication::activeWindow());
        form.BeforeShowModal();
        const int result = form.exec();
        return result == QDialog::Rejected ? IDCANCEL : result;
    }
};

// The service registry is given this object's address, so it has static lifetime and outlasts the
// windows it opens.
TCondDialogWindows g_condWindows;

} // namespace

// Must run before the dialogs are asked for through TService; ReleaseCondDialogWindows takes the
// same object out again.
void RegisterCondDialogWindows()
{
    TService<ICondDialogs>::Register(&g_condWindows);
}

void ReleaseCondDialogWindows()
{
    TService<ICondDialogs>::Unregister(&g_condWindows);
}
