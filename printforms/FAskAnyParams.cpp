/*
 * Builds and runs the dialog that asks for parameter values, and writes them back to the caller's
 * list on OK. FillRows makes a row for each parameter to be asked, then lets the stored history
 * replace the starting values. Each row carries the index of its parameter and an Entered flag,
 * and StoreValues copies back just the rows that have the flag set. Rows are placed by hand, so
 * AddRow, PlaceRows and showEvent share the same row height of 22 pixels. AskAnyParams must fill
 * the rows before the dialog is shown, because the first show sizes the window by them.
 */
#include "printforms/FAskAnyParams.h"

#include "printforms/AnyParams.h"
#include "printforms/FQPrmHist.h"
#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "commonwin/WindowPlacement.h"
#include "controls/GetButton.h"
#include "controls/GetEdit.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

const QString HistoryLoadError = QStringLiteral("Ошибка работы с историей значений:\n");
const QString HistoryPickError = QStringLiteral("Ошибка вызова истории значений:\n");

void ShowPrefixed(const QString& prefix, const std::exception& e)
{
    const Exception prefixed(prefix + QString::fromUtf8(e.what()));
    ShowExceptionMessage(&prefixed);
}

} // namespace

TMValue HistoryValueOfType(const QString& text, int type)
{
    switch (type) {
    case vtNumber: return TMValue(TextToFloat(text));
    case vtDate: return TMValue(TextToNullDate(text));
    case vtLogical:
    // A logical value is read as a whole number too, and both come back typed vtInteger.
    // Truncation goes toward zero: "2.9" gives 2 and "-2.9" gives -2.
    case vtInteger: return TMValue(TMValue(int(std::trunc(TextToFloat(text)))), vtInteger);
    default: return TMValue(text);
    }
}

namespace {

// The history keeps a value by the text its edit shows while it is typed
// in: an empty date is the blanks and separators of its mask, trimmed, not
// an empty text (which is what an absent value of any type gives).
QString HistoryText(const TGetEdit& edit)
{
    const TMValue& value = edit.Value();
    if (edit.Type() == vtDate && value.IsEmpty())
        return QStringLiteral(".  .");
    return value.AsString();
}

} // namespace

TFAskAnyParams::TParamPanel::TParamPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    resize(429, 20);
    Label = new QLabel(this);
    Label->move(4, 3);
    Edit = new TGetEdit(this);
    Edit->setGeometry(300, 0, 110, 20);
}

TFAskAnyParams::TFAskAnyParams(TAnyParams& list, const QString& title, QWidget* parent)
    : TKGetForm(parent), m_list(list), m_title(title), m_historyOn(IsParamHistoryOn())
{
    setWindowTitle(QStringLiteral("Заполнение параметров"));
    resize(447, 200);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("Panel1"));
    auto* label1 = new QLabel(QStringLiteral("Наименование параметра"), header);
    label1->move(8, 4);
    auto* label2 = new QLabel(QStringLiteral("Значение параметра"), header);
    label2->setObjectName(QStringLiteral("Label2"));
    auto* bevel = new QFrame(header);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setObjectName(QStringLiteral("Bevel1"));

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->verticalScrollBar()->setTracking(true);
    // The host of the rows takes the scroll box's width; its height is the rows'.
    m_rowsHost = new QWidget;
    ScrollBox1->setWidgetResizable(true);
    // The scroll area takes ownership of the host here, which is why the host was made without a
    // parent.
    ScrollBox1->setWidget(m_rowsHost);

    BottomPanel = new QWidget(this);
    btnOK = new TGetButton(QStringLiteral("ОК"), BottomPanel);
    btnOK->setDefault(true);
    btnOK->ModalResult = mrOk;
    btnOK->AutoClose = true;
    btnCancel = new TGetButton(QStringLiteral("Отмена"), BottomPanel);
    btnCancel->Cancel = true;
    btnCancel->AutoClose = true;
    btnCancel->ModalResult = mrCancel;
    lDescr = new QLabel(BottomPanel);
    lDescr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    btnHistory = new QPushButton(QStringLiteral("Выбрать"), BottomPanel);
    connect(btnHistory, &QPushButton::clicked, this, &TFAskAnyParams::btnHistoryClick);
    // finished is emitted before exec() returns, so the caller of AskAnyParams finds the list
    // already filled. Any result other than mrOk leaves the list as it was.
    connect(this, &QDialog::finished, this, [this](int result) {
        if (result == mrOk)
            StoreValues();
    });

    // Fixed parts laid out by hand, as the window grows the rows follow.
    auto place = [this, header, label2, bevel] {
        const int w = width(), h = height();
        header->setGeometry(0, 0, w, 24);
        label2->move(w - 135, 4);
        bevel->setGeometry(0, 21, w, 2);
        // What is left between the 24 pixel header and the 36 pixel bottom panel: 140 in a window
        // 200 high.
        ScrollBox1->setGeometry(0, 24, w, h - 24 - 36);
        BottomPanel->setGeometry(0, h - 36, w, 36);
        btnOK->setGeometry(8, 6, 80, 25);
        btnCancel->setGeometry(94, 6, 80, 25);
        btnHistory->setGeometry(w - 88, 6, 80, 25);
        // Fills the space between the buttons: in a window 447 wide it runs from 180 to 353, six
        // pixels short of the history button at 359.
        lDescr->setGeometry(180, 6, w - 88 - 186, 25);
    };
    m_placeFixed = place;
    place();
}

void TFAskAnyParams::resizeEvent(QResizeEvent* event)
{
    TKGetForm::resizeEvent(event);
    if (m_placeFixed)
        m_placeFixed();
    // The rows come after the fixed parts, as their width is taken from the scroll box just laid
    // out.
    PlaceRows();
}

void TFAskAnyParams::PlaceRows()
{
    // The rows follow the scroll box's width, less room for its scroll bar.
    const int width = ScrollBox1->width() - 2;
    for (TParamPanel* row : Rows) {
        // In a window 447 wide the row gets 425 and its edit starts at 296. A row is never
        // narrower than 300, which keeps the edit at 171 or further right and leaves room for the
        // label.
        row->resize(std::max(width - 20, 300), 20);
        row->Edit->move(row->width() - 129, 0);
    }
    // Three pixels above the first row and 22 for each one, so five rows need 113. AddRow's
    // positions and the height wanted in showEvent use the same formula and must change with it.
    m_rowsHost->setMinimumHeight(22 * int(Rows.size()) + 3);
}

TFAskAnyParams::TParamPanel* TFAskAnyParams::AddRow(const QString& label, const TMValue& value)
{
    auto* row = new TParamPanel(m_rowsHost);
    // Rows does not hold the new row yet, so its size is the new row's index: the first lands at
    // 3, the second at 25.
    row->move(0, 3 + 22 * int(Rows.size()));
    Rows.push_back(row);
    row->Label->setText(label);
    row->Label->adjustSize();
    row->Edit->SetValue(value);
    TGetEdit* edit = row->Edit;
    row->Edit->installEventFilter(this);
    // Connected after the starting value is set, and textEdited reports the user's editing, not
    // setText. Code that gives the edit a value to be stored must therefore set Entered itself, as
    // the history does.
    connect(edit, &QLineEdit::textEdited, this, [row] { row->Entered = true; });
    return row;
}

bool TFAskAnyParams::eventFilter(QObject* watched, QEvent* event)
{
    // Losing the focus is deliberately not handled: when the focus goes to the history button,
    // m_current still names the edit the button is to fill.
    if (event->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<TGetEdit*>(watched))
            SetCurrentEdit(edit);
    return TKGetForm::eventFilter(watched, event);
}

void TFAskAnyParams::SetCurrentEdit(TGetEdit* edit)
{
    m_current = edit;
    lDescr->setText(edit ? edit->toolTip() : QString());
}

TFAskAnyParams::TParamPanel* TFAskAnyParams::CurrentRow() const
{
    for (TParamPanel* row : Rows)
        if (row->Edit == m_current)
            return row;
    return nullptr;
}

void TFAskAnyParams::FillRows()
{
    if (!m_title.isEmpty()) {
        setWindowTitle(QStringLiteral("Запрос параметров: ") + m_title);
        WidenToTitle(this);
    }
    // A second call starts over, so rows from an earlier fill are deleted first; the pointers in
    // Rows are plain and would otherwise dangle or double.
    for (TParamPanel* row : Rows)
        delete row;
    Rows.clear();
    m_rowMap.clear();
    for (int i = 0; i < m_list.Count(); ++i) {
        TAnyParam* p = m_list.GetItem(i);
        if (!p->GetAsk())
            continue;
        m_rowMap.push_back(i);
        TParamPanel* row = AddRow(p->GetDescription(), p->GetValue());
        // Parameters that are not asked get no row, so row and list positions differ: with ask
        // flags yes, no, yes the two rows have indexes 0 and 2.
        row->ParamIndex = qint16(i);
        row->Edit->setToolTip(p->GetName() + QStringLiteral(": ") + AnyParamTypeText(p->GetType()));
        row->show();
    }
    PlaceRows();
    if (!Rows.empty())
        Rows.front()->Edit->setFocus();
    // Runs last because it goes through the finished rows, replacing the list's own values with
    // remembered ones.
    SyncHistory(false);
}

void TFAskAnyParams::SyncHistory(bool save)
{
    if (!m_historyOn || m_list.Count() == 0) {
        btnHistory->hide();
        return;
    }
    TFQPrmHist history(this);
    try {
        for (TParamPanel* row : Rows) {
            // The history is keyed by the template title and the label, which is the parameter's
            // description, not its name. btnHistoryClick must use the same key to find what is
            // saved here.
            const QString param = row->Label->text();
            if (save) {
                history.AddValue(phPrintForm, m_title, param, HistoryText(*row->Edit));
                continue;
            }
            if (!history.LoadHistory(phPrintForm, m_title, param)) {
                // This also turns off saving: SyncHistory(true) returns at its first check once
                // the flag is false. The rows already filled keep their values.
                m_historyOn = false;
                btnHistory->hide();
                continue;
            }
            if (history.GetCount() > 0) {
                row->Edit->SetValue(HistoryValueOfType(history.GetLastValue(), row->Edit->Type()));
                // Counts as entered, so a remembered value reaches the list on OK even if the user
                // types nothing.
                row->Entered = true;
            }
        }
    } catch (const std::exception& e) {
        // An error ends the loop, so later rows are neither loaded nor saved. It goes no further
        // than the message: when saving, StoreValues still goes on to write the list.
        ShowPrefixed(HistoryLoadError, e);
    }
}

void TFAskAnyParams::btnHistoryClick()
{
    TParamPanel* row = CurrentRow();
    if (!row)
        return;
    try {
        TFQPrmHist history(this);
        history.LoadHistory(phPrintForm, m_title, row->Label->text());
        const QString picked = history.PickValue(HistoryText(*row->Edit));
        row->Edit->SetValue(HistoryValueOfType(picked, row->Edit->Type()));
        row->Entered = true;
    } catch (const std::exception& e) {
        ShowPrefixed(HistoryPickError, e);
    }
}

void TFAskAnyParams::StoreValues()
{
    // Every edit is ended before any value is read, so the history and the list below take the
    // same final values.
    for (TParamPanel* row : Rows)
        row->Edit->EndEdit();
    SyncHistory(true);
    for (TParamPanel* row : Rows) {
        // The history has received all rows, but an untouched row leaves its parameter exactly as
        // it was.
        if (!row->Entered)
            continue;
        TAnyParam* p = m_list.GetItem(row->ParamIndex);
        // Clear keeps the parameter's type, whereas SetValue would replace it with the type of the
        // edit's value.
        if (IsEmptyValue(row->Edit->Value()))
            p->Clear();
        else
            p->SetValue(row->Edit->Value());
    }
}

void TFAskAnyParams::showEvent(QShowEvent* event)
{
    TKGetForm::showEvent(event);
    // The size and position are worked out on the first show alone; later shows keep what the user
    // has made of them.
    if (m_shown)
        return;
    m_shown = true;
    setMinimumSize(size());
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const int wanted = 22 * int(Rows.size()) + 3;
    int h = height();
    // Grows by just the missing height: ten rows want 223, the box has 140 in a window 200 high,
    // so the window becomes 283. Beyond 90% of the screen height the rows scroll instead.
    if (ScrollBox1->height() < wanted)
        h = std::min(h + wanted - ScrollBox1->height(), int(screen.height() * 0.9));
    int w = width();
    if (!Rows.empty()) {
        // The width a label may take before it comes closer than 10 pixels to the edit. With the
        // edit at 296 that is 286, so a label 350 wide widens the window by 64. One row is enough
        // to measure, as PlaceRows puts all edits at the same x.
        const int gap = Rows.back()->Edit->x() - 10;
        int widest = 0;
        for (TParamPanel* row : Rows)
            widest = std::max(widest, row->Label->width());
        if (widest > gap)
            w = std::min(w + widest - gap, screen.width());
    }
    resize(w, h);
    move(screen.center() - rect().center());
    PlaceRows();
}

bool AskAnyParams(TAnyParams& list, const QString& title)
{
    auto dialog = std::make_unique<TFAskAnyParams>(list, title);
    dialog->FillRows();
    return dialog->exec() == mrOk;
}
