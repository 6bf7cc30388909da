/*
 * Runs an input field with two modes, showing and editing. m_value holds the typed value and the
 * line edit's text is merely its shown form, rebuilt by ShowValue. SetEditMode opens the edit
 * after OnWhen and closes it by parsing the text and running OnValid, returning true while the
 * field is still being edited. Keys pass from keyPressEvent through KeyDown for commands and
 * KeyPress for characters; F7 goes to DoF7, and moves between controls go to the parent form as
 * messages. Wrapped text is laid out by LayoutWrapped, which painting, mouse, cursor and scrolling
 * share so that they agree.
 */
#include "controls/GetEdit.h"

#include "common/MessageBox.h"
#include "commonwin/Clipboard.h"
#include "commonwin/Glyphs.h"
#include "commonwin/KeyboardPopup.h"
#include "controls/EditMask.h"
#include "controls/KGetForm.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

// The cursor position at x in a wrapped line. The end of a line that wraps or
// breaks is the start of the next one: the cursor stays before its break (the
// CR LF of a line break, the blank or last character of a wrapped line).
int CursorInLine(const QTextLayout& layout, const QTextLine& line, qreal x)
{
    const int to = line.xToCursor(x);
    if (line.lineNumber() == layout.lineCount() - 1)
        return to;
    const QString& text = layout.text();
    // For "ab", CR, LF, "cd" the first line ends at 4; the break takes it to 3 and the CR to 2, so
    // a click far to the right puts the cursor behind the "b" and not on the next line.
    int end = line.textStart() + line.textLength();
    if (end > line.textStart() && text.at(end - 1) == QChar::LineSeparator) {
        --end;
        if (end > line.textStart() && text.at(end - 1) == QChar(0x200B))
            --end;
    } else if (end > line.textStart()) {
        --end;
    }
    return qMin(to, end);
}

QString WithCrLf(QString text)
{
    // Every lone line feed becomes CR LF.
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // A line feed that already follows a carriage return is left alone, so converting a text
        // twice changes nothing.
        if (text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            out += u'\r';
        out += text.at(i);
    }
    return out;
}

bool IsNumeric(int type)
{
    return type == vtNumber || type == vtInteger;
}

// The shown text of a value that cannot be written as text is empty.
QString PlainText(const TMValue& v)
{
    if (v.GetType() == vtUnknown)
        return v.AsString();
    return v.GetText();
}

// F10 as the system key it is (alone or with Shift, the desktop's menu
// key) opens the field's menu.
bool IsMenuKey(const QKeyEvent& key)
{
    return KeyboardPopupKey(key) != TPopupKey::None;
}

}  // namespace

int F7KindOfModifiers(Qt::KeyboardModifiers modifiers)
{
    // The mask drops flags such as the keypad's, so they do not spoil the comparisons. Two
    // modifiers together match no binding and give -1.
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (modifiers == Qt::NoModifier)
        return 0;
    if (modifiers == Qt::ShiftModifier)
        return 1;
    if (modifiers == Qt::AltModifier)
        return 2;
    if (modifiers == Qt::ControlModifier)
        return 3;
    return -1;
}

// ---- key bindings ---------------------------------------------------------------

void TF7EventDesc::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    m_strip->UpdateHints();
}

void TF7EventDesc::SetHint(const QString& hint)
{
    m_hint = hint;
    m_strip->UpdateHints();
}

TF7EventDescs::TF7EventDescs(TGetEButton* strip)
    : Only(strip, QStringLiteral("Справочник")), Alt(strip, QStringLiteral("Справочник1")),
      Ctrl(strip, QStringLiteral("Справочник2")), Shift(strip, QStringLiteral("Справочник3"))
{
}

TF7EventDesc& TF7EventDescs::OfKind(int kind)
{
    // The numbers are those of F7KindOfModifiers. A number outside 1 to 3 falls to the plain
    // binding, so DoF7 checks the range first.
    switch (kind) {
    case 1: return Shift;
    case 2: return Alt;
    case 3: return Ctrl;
    default: return Only;
    }
}

// ---- the strip ------------------------------------------------------------------

TGetEButton::TGetEButton(TGetEdit* field) : QWidget(field), m_field(field)
{
    const qreal dpi = field->screen() ? field->screen()->logicalDotsPerInch() : 96.0;
    // 12 pixels at 96 dpi, scaled with the screen: 144 dpi gives 18.
    m_buttonWidth = qRound(12 * dpi / 96.0);
    // A strip that took the focus would make the field leave its edit before the click on OK or
    // Cancel arrives.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    resize(0, 20);
}

TGetEBtn* TGetEButton::MakeButton(const QIcon& icon, const QString& hint)
{
    auto* b = new TGetEBtn(this);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    if (icon.isNull())
        b->setText(QStringLiteral("…"));
    else
        b->setIcon(icon);
    b->setToolTip(hint);
    b->show();
    return b;
}

void TGetEButton::SetCount(int count)
{
    // The count also says which buttons: 1 is F7 alone, 2 is OK and Cancel, 3 is the three
    // together. WantedButtons builds its sum to fit this.
    const bool wantOk = count >= 2;
    const bool wantF7 = count == 1 || count == 3;
    if (wantOk && !m_ok) {
        m_ok = MakeButton(MakeGlyph(TGlyph::Ok), QStringLiteral("Ok Enter"));
        connect(m_ok, &QToolButton::clicked, this, [this] { if (OnOkClick) OnOkClick(); });
        m_cancel = MakeButton(MakeGlyph(TGlyph::Cancel), QStringLiteral("Отмена Esc"));
        connect(m_cancel, &QToolButton::clicked, this, [this] { if (OnCancelClick) OnCancelClick(); });
    } else if (!wantOk && m_ok) {
        delete m_ok;
        delete m_cancel;
        m_ok = m_cancel = nullptr;
    }
    if (wantF7 && !m_f7) {
        m_f7 = MakeButton(QIcon(), m_field->HintF7());
        m_f7->ManualPress = true;
        connect(m_f7, &QToolButton::clicked, this, [this] {
            // Modifiers held during the click choose the binding as they do with the F7 key; an
            // unknown combination counts as plain F7.
            const int kind = F7KindOfModifiers(QApplication::keyboardModifiers());
            if (OnF7Click)
                OnF7Click(kind < 0 ? 0 : kind);
            UpdateHints();
        });
    } else if (!wantF7 && m_f7) {
        delete m_f7;
        m_f7 = nullptr;
    }
    // OnResize leads back here through PlaceStrip. m_count is stored before that call, so the
    // second pass finds no change and the recursion ends.
    const bool changed = count != m_count;
    m_count = count;
    const int h = height();
    int x = 0;
    for (TGetEBtn* b : {m_ok, m_cancel, m_f7}) {
        if (!b)
            continue;
        b->setGeometry(x, 0, m_buttonWidth, h);
        x += m_buttonWidth;
    }
    resize(m_buttonWidth * count, h);
    setVisible(count > 0);
    if (changed && OnResize)
        OnResize();
}

void TGetEButton::UpdateHints()
{
    if (m_f7)
        m_f7->setToolTip(m_field->HintF7());
}

// ---- the field -------------------------------------------------------------------

TGetEdit::TGetEdit(QWidget* parent)
    : QLineEdit(parent), m_value(QString()), m_oldValue(QString())
{
    m_vScroll = new QScrollBar(Qt::Vertical, this);
    m_vScroll->setFocusPolicy(Qt::NoFocus);
    m_vScroll->setCursor(Qt::ArrowCursor);
    m_vScroll->hide();
    // The user's scrolling arrives here; SyncWrapScroll blocks this signal when it sets the bar
    // itself.
    connect(m_vScroll, &QScrollBar::valueChanged, this, [this](int top) {
        m_scrollTop = top;
        update();
    });
    m_strip = new TGetEButton(this);
    // The bindings keep a pointer to the strip and refresh its hints, so the strip has to exist
    // first.
    m_f7Keys = new TF7EventDescs(m_strip);
    m_strip->OnOkClick = [this] { EndEdit(); };
    m_strip->OnCancelClick = [this] { CancelEdit(); };
    m_strip->OnF7Click = [this](int kind) { DoF7(kind); };
    m_strip->OnResize = [this] { ApplyTextMargins(); PlaceStrip(); };
    resize(width(), 20);
    m_normalColor = palette().color(QPalette::Base);
    // The field starts in show mode, where the line edit is kept read-only and typing reaches it
    // by way of SetEditMode.
    QLineEdit::setReadOnly(true);
    ShowValue();
    // The line edit repaints only its one line's cursor; wrapped lines repaint
    // whole, and the cursor's line stays in view.
    const auto follow = [this] {
        if (m_wordWrap) {
            SyncWrapScroll(true);
            update();
        }
    };
    connect(this, &QLineEdit::cursorPositionChanged, this, follow);
    connect(this, &QLineEdit::selectionChanged, this, follow);
    connect(this, &QLineEdit::textChanged, this, follow);
}

TGetEdit::~TGetEdit()
{
    // The strip and the scroll bar are child widgets that Qt deletes; the bindings are deleted by
    // hand.
    delete m_f7Keys;
}

void TGetEdit::SetValue(const TMValue& value)
{
    // No OnWhen or OnValid runs, and m_oldValue stays, so a value set during an edit is still
    // undone by CancelEdit.
    m_value = value;
    ShowValue();
    update();
}

void TGetEdit::SetType(int type)
{
    if (type == gtX || type == gtXX || type == gtXXX) {
        ShowMessageBox(QStringLiteral("Неверный тип значения!"), QString(), MB_OK | MB_ICONHAND);
        return;
    }
    // An equal type keeps the present value; a change of type replaces it with that type's
    // starting value.
    if (type == Type())
        return;
    switch (type) {
    case gtNum: m_value = TMValue(0.0); break;
    case gtDate: m_value = TMValue(TNullDate()); break;
    case gtBool: m_value = TMValue(false); break;
    case gtInt: m_value = TMValue(0); break;
    case gtUnkn: m_value = TMValue(TMValue(QString()), vtUnknown); break;
    default: m_value = TMValue(QString()); break;
    }
    ShowValue();
}

void TGetEdit::ResetValue()
{
    m_value.Clear(m_value.GetType());
    ShowValue();
}

QString TGetEdit::SetTextQuiet(const QString& t)
{
    const QSignalBlocker block(this);
    setText(t);
    // Read back from the line edit, since an input mask or length limit may have altered the text.
    return text();
}

void TGetEdit::SetEditMask(const QString& mask)
{
    m_editMask = mask;
    ShowValue();
}

void TGetEdit::SetOCButtons(bool on)
{
    m_ocButtons = on;
    if (parentWidget())
        UpdateStrip();
}

void TGetEdit::SetOnF7(TF7Event handler)
{
    m_onF7 = std::move(handler);
    if (parentWidget())
        UpdateStrip();
    update();
}

void TGetEdit::SetOnF7Keys(TF7Event handler)
{
    m_onF7Keys = std::move(handler);
    if (parentWidget())
        UpdateStrip();
}

void TGetEdit::SetGEAlign(TGEAlign align)
{
    m_geAlign = align;
    // Showing the value again during an edit would wipe out the typing; the new alignment appears
    // when the edit ends.
    if (!m_editMode)
        ShowValue();
}

void TGetEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Two conditions meet in Qt's one flag: the text is writable in edit mode and then just if the
    // field is not read-only.
    QLineEdit::setReadOnly(!m_editMode || m_readOnly);
}

void TGetEdit::SetPasswordChar(QChar c)
{
    m_passwordChar = c;
    setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void TGetEdit::SetHintF7(const QString& hint)
{
    m_hintF7 = hint.isEmpty() ? QStringLiteral("Справочник") : hint;
    m_strip->UpdateHints();
}

QString TGetEdit::HintF7() const
{
    QStringList lines;
    // OnF7 goes before the plain binding, in the same order as CanRunF7 and DoF7. With OnF7 set
    // and the Alt binding enabled, the hint has two lines, one ending in "F7" and one in "Alt+F7".
    if (m_onF7)
        lines << m_hintF7 + QStringLiteral(" F7");
    else if (m_onF7Keys && m_f7Keys->Only.Enabled())
        lines << m_f7Keys->Only.Hint() + QStringLiteral(" F7");
    if (m_onF7Keys) {
        if (m_f7Keys->Alt.Enabled())
            lines << m_f7Keys->Alt.Hint() + QStringLiteral(" Alt+F7");
        if (m_f7Keys->Shift.Enabled())
            lines << m_f7Keys->Shift.Hint() + QStringLiteral(" Shift+F7");
        if (m_f7Keys->Ctrl.Enabled())
            lines << m_f7Keys->Ctrl.Hint() + QStringLiteral(" Ctrl+F7");
    }
    if (lines.isEmpty())
        return m_hintF7 + QStringLiteral(" F7");
    return lines.join(u'\n');
}

int TGetEdit::WantedButtons() const
{
    // OK and Cancel count 2 and exist while editing; F7 adds 1 when Ctl3D is on and something can
    // run. An editing field with both gives 3.
    int n = m_editMode && m_ocButtons ? 2 : 0;
    const bool anyKey = m_f7Keys->Only.Enabled() || m_f7Keys->Alt.Enabled() || m_f7Keys->Ctrl.Enabled() ||
                        m_f7Keys->Shift.Enabled();
    if (Ctl3D && (m_onF7 || (m_onF7Keys && anyKey)))
        ++n;
    return n;
}

void TGetEdit::UpdateStrip()
{
    m_strip->SetCount(WantedButtons());
    m_strip->UpdateHints();
    PlaceStrip();
}

void TGetEdit::PlaceStrip()
{
    const int h = qMax(0, height() - 2);
    // The height is set before SetCount, which sizes the buttons by it. A field 20 high gets a
    // strip 18 high, one pixel from the top.
    m_strip->resize(m_strip->width(), h);
    m_strip->SetCount(m_strip->Count() == WantedButtons() ? m_strip->Count() : WantedButtons());
    m_strip->move(width() - m_strip->width() - 1, 1);
}

bool TGetEdit::HasVerticalScrollBar() const
{
    // The bar and the strip share the right edge, so the bar gives way as soon as the strip has a
    // button.
    return m_wordWrap && Ctl3D && m_strip->Count() == 0;
}

void TGetEdit::PlaceScrollBar()
{
    if (!HasVerticalScrollBar()) {
        m_vScroll->hide();
        return;
    }
    const int w = m_vScroll->sizeHint().width();
    m_vScroll->setGeometry(width() - w - 1, 1, w, qMax(0, height() - 2));
    m_vScroll->show();
}

void TGetEdit::ApplyTextMargins()
{
    // The bar is placed first because its width enters the margin below.
    PlaceScrollBar();
    int right = m_strip->Count() ? m_strip->width() : 0;
    if (HasVerticalScrollBar())
        right += m_vScroll->width();
    setTextMargins(0, 0, right, 0);
    // Other margins wrap the text at other places, so the scroll range has to be computed again.
    SyncWrapScroll(false);
}

void TGetEdit::ShowColor(bool alt)
{
    QPalette p = palette();
    // The normal colour is taken just on the change from normal to alternate. On a repeated call
    // the palette already holds ColorAlt, which would be remembered as normal.
    if (alt && !m_showingAlt)
        m_normalColor = p.color(QPalette::Base);
    p.setColor(QPalette::Base, alt ? ColorAlt : m_normalColor);
    setPalette(p);
    m_showingAlt = alt;
}

void TGetEdit::ShowValue()
{
    const int type = m_value.GetType();
    QString t;
    QString mask;
    if (m_editMode) {
        if (IsNumeric(type)) {
            t = PlainText(m_value);
        } else if (type == vtText) {
            t = WithCrLf(m_value.FormatText(m_editMask));
        } else if (type == vtDate) {
            // An edited date gets an input mask with two or four year digits, as the system's
            // short date format has them; the other types are edited without one.
            mask = QtInputMask(FormatSettings().ShortDateFormat.contains(QStringLiteral("yyyy"))
                                   ? QStringLiteral("##.##.####")
                                   : QStringLiteral("##.##.##"));
            t = m_value.IsEmpty() ? QString() : PlainText(m_value);
        } else {
            t = PlainText(m_value);
        }
    } else if (type == vtText) {
        t = WithCrLf(m_value.FormatText(m_editMask));
    } else if (type == vtDate) {
        // An empty date is shown as an empty text, not as a formatted null date.
        if (!m_value.IsEmpty())
            t = m_editMask.isEmpty() ? PlainText(m_value) : m_value.FormatText(m_editMask);
    } else if (type == vtUnknown) {
        t = m_value.AsString();
    } else {
        t = m_value.FormatText(m_editMask);
    }
    // The text changes here by code, not by typing, so the textChanged and cursor followers must
    // stay quiet.
    const QSignalBlocker block(this);
    // The mask goes in before the text, which it shapes; it is left alone when equal, as setting
    // it makes Qt rework the present text.
    if (inputMask() != mask)
        setInputMask(mask);
    // Auto puts numbers on the right, but in edit mode the text stands on the left whatever the
    // setting.
    const bool right = !m_editMode && (m_geAlign == geaRight || (m_geAlign == geaAuto && IsNumeric(type)));
    setAlignment(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    setText(t);
}

bool TGetEdit::SetEditMode(bool edit)
{
    if (edit) {
        // The result tells whether the field is being edited now: true if it already was, false if
        // OnWhen refused.
        if (m_editMode || !DoWhen())
            return m_editMode;
        // The mode is switched before ShowValue, which picks the editing form of the text by it.
        m_editMode = true;
        QLineEdit::setReadOnly(m_readOnly);
        ShowValue();
        // This is the value CancelEdit returns to and OnValid receives as the old one.
        m_oldValue = m_value;
        ShowColor(false);
        UpdateStrip();
        ApplyTextMargins();
        return true;
    }
    if (!m_editMode)
        return false;
    // A read-only field has nothing to parse or validate, so closing it goes the way of a cancel.
    if (m_readOnly) {
        CancelEdit();
        return m_editMode;
    }
    QString t = text();
    // An untouched date mask still leaves its separators, as in "  .  .    "; without this such a
    // text would be parsed as a date instead of counting as empty.
    if (m_value.GetType() == vtDate && t.trimmed().remove(FormatSettings().DateSeparator).trimmed().isEmpty())
        t.clear();
    // With the mask "#" a cleared number means zero.
    if (t.isEmpty() && m_editMask == QStringLiteral("#") && IsNumeric(m_value.GetType()))
        t = QStringLiteral("0");
    // The text is parsed into a copy, so one that cannot be read does not damage m_value.
    TMValue parsed = m_value;
    bool ok = parsed.SetAsText(t, false);
    if (ok) {
        m_value = parsed;
        ok = DoValid();
        // OnValid may have dropped the edit through EditOpen; CancelEdit has then already restored
        // value and display, and nothing may be done twice.
        if (!m_editMode)  // the validation cancelled the edit
            return false;
    }
    if (!ok) {
        // The value goes back but ShowValue is not called, so the refused text stays in the field
        // for correction.
        m_value = m_oldValue;
        return true;
    }
    m_editMode = false;
    QLineEdit::setReadOnly(true);
    setCursorPosition(0);
    ShowValue();
    // The focus can still be here, as after Enter or F9; the field then shows the colour of a
    // focused one.
    if (hasFocus())
        ShowColor(true);
    deselect();
    UpdateStrip();
    ApplyTextMargins();
    return false;
}

void TGetEdit::EndEdit()
{
    SetEditMode(false);
}

void TGetEdit::CancelEdit()
{
    if (m_wordWrap && !m_readOnly && m_editMode && text() != PlainText(m_oldValue)) {
        // A changed multi-line text is not dropped without asking. If the answer is not OK the
        // edit goes on, so callers have to look at m_editMode afterwards.
        if (ShowMessageBox(QStringLiteral("Отменить все внесенные изменения?"), QStringLiteral("Многосточный текст"),
                           MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
            return;
    }
    if (!m_editMode)
        return;
    m_editMode = false;
    QLineEdit::setReadOnly(true);
    m_value = m_oldValue;
    setCursorPosition(0);
    ShowValue();
    ShowColor(true);
    deselect();
    UpdateStrip();
    ApplyTextMargins();
}

bool TGetEdit::DoWhen()
{
    if (!OnWhen)
        return true;
    TValidInfo info;
    info.Value = m_value;
    OnWhen(this, info);
    // The handler may open the edit and still send the focus elsewhere; its info.Value is not read
    // back.
    if (info.Apply && info.FocusControl)
        info.FocusControl->setFocus();
    return info.Apply;
}

bool TGetEdit::DoValid()
{
    if (!OnValid) {
        Validated = true;
        return true;
    }
    TValidInfo info(m_oldValue);
    info.Value = m_value;
    // The handler is taken out while it runs. If its message box or focus change ends the edit
    // again, the nested DoValid finds no handler and does not ask twice. It is put back on an
    // exception too, and a handler assigned meanwhile is overwritten.
    TValidEvent handler = std::move(OnValid);
    OnValid = nullptr;
    try {
        handler(this, info);
    } catch (...) {
        OnValid = std::move(handler);
        throw;
    }
    OnValid = std::move(handler);
    if (info.Apply) {
        // The handler may have corrected the value; SetEditMode then shows that one.
        m_value = info.Value;
        if (info.FocusControl)
            info.FocusControl->setFocus();
        Validated = true;
    } else if (info.EditOpen == 2) {
        CancelEdit();
    }
    return info.Apply;
}

bool TGetEdit::DoValidL2()
{
    if (!OnValidL2)
        return true;
    TValidInfo info;
    info.Value = m_value;
    // The typed text is read into the copy alone, so this second check changes neither m_value nor
    // the edit mode.
    info.Value.SetAsTextLenient(text());
    OnValidL2(this, info);
    return info.Apply;
}

bool TGetEdit::CanRunF7(int kind) const
{
    // OnF7 serves plain F7 even when the plain binding is disabled; the other kinds depend on
    // their own binding.
    if (kind == 0 && m_onF7)
        return true;
    return m_onF7Keys && m_f7Keys->OfKind(kind).Enabled();
}

void TGetEdit::TakeF7Value(const TMValue& value)
{
    m_value = value;
    ShowValue();
}

void TGetEdit::DoF7(int kind)
{
    if (kind < 0 || kind > 3 || !CanRunF7(kind))
        return;
    // A copy, so the call goes on undisturbed if the handler replaces the field's F7 events.
    const TF7Event handler = (kind == 0 && m_onF7) ? m_onF7 : m_onF7Keys;
    // Taking the focus makes the field left behind validate its typing; if that is refused, it
    // takes the focus back and hasFocus below is false.
    setFocus(Qt::OtherFocusReason);
    TGetEBtn* button = m_strip->F7Button();
    const bool pressed = hasFocus() && DoWhen() && button;
    if (pressed)
        button->setDown(true);
    // The destructor lets the button up on each way out, also by return or exception.
    struct Release {
        TGetEBtn* b;
        ~Release() { if (b) b->setDown(false); }
    } release{pressed ? button : nullptr};

    TF7Info info;
    info.Keys = static_cast<quint8>(kind);
    info.Value = m_value;
    handler(this, info);
    if (!info.Apply)
        return;
    // The handler's ModalResult decides how its value enters the field: 1 passes validation, 6
    // skips it when no edit is open, 2 ends an open edit and then stores the value, 5 opens the
    // edit with it, and other numbers store it in the present mode.
    switch (info.ModalResult) {
    case 1:
    case 6:
        // With OK and Cancel buttons the choice is a proposal: it stands in an open edit until the
        // user confirms it.
        if (m_ocButtons) {
            if (SetEditMode(true))
                TakeF7Value(info.Value);
        } else if (m_editMode) {
            TakeF7Value(info.Value);
            // False means the edit has ended with the value accepted, so the form may go on to the
            // next control.
            if (!SetEditMode(false))
                SendMove(true);
        } else {
            const TMValue prevValue = m_value;
            const TMValue prevOld = m_oldValue;
            const QString prevText = text();
            // DoValid hands m_oldValue to the handler as the old value, so it must be set before
            // the chosen one replaces m_value.
            m_oldValue = m_value;
            TakeF7Value(info.Value);
            bool accepted;
            if (info.ModalResult == 6) {
                Validated = true;
                accepted = true;
            } else {
                accepted = DoValid();
            }
            if (accepted) {
                ShowValue();
                SendMove(true);
            } else {
                // After a refusal the former state is put back first, so that opening the edit
                // remembers the right old value. The chosen value is then offered in the edit for
                // correction.
                m_value = prevValue;
                m_oldValue = prevOld;
                SetTextQuiet(prevText);
                if (SetEditMode(true))
                    TakeF7Value(info.Value);
            }
        }
        break;
    case 2:
        if (!SetEditMode(false))
            TakeF7Value(info.Value);
        break;
    case 5:
        if (SetEditMode(true))
            TakeF7Value(info.Value);
        break;
    default:
        TakeF7Value(info.Value);
        break;
    }
}

void TGetEdit::SendMove(bool forward)
{
    if (parentWidget())
        SendToParentForm(this, kgmMove, forward ? 1 : 0);
}

qintptr TGetEdit::GetMessage(quint32 message, qintptr, qintptr)
{
    switch (message) {
    case kgmFirst:
        if (First) {
            setFocus(Qt::OtherFocusReason);
            return 1;
        }
        return 0;
    case kgmEndEdit:
        // 1 tells the form that the value was refused and the field is still being edited; 0 lets
        // it go on.
        return SetEditMode(false) ? 1 : 0;
    case kgmValidL2:
        return DoValidL2() ? 0 : 1;
    case kgmCancelOne:
        // 1 reports that there was an edit to cancel. kgmCancelAll below does the same work but
        // answers 0.
        if (m_editMode) {
            CancelEdit();
            return 1;
        }
        return 0;
    case kgmCancelAll:
        if (m_editMode)
            CancelEdit();
        return 0;
    case kgmInit:
        if (OnInit)
            OnInit(this, m_value);
        ShowValue();
        return 0;
    default:
        return 0;
    }
}

bool TGetEdit::AcceptsChar(QChar c) const
{
    const int type = m_value.GetType();
    if (type == vtInteger)
        return c == u'+' || c == u'-' || c.isDigit();
    // The character is judged alone, not its place in the number; the whole text is parsed when
    // the edit ends. Both signs and the exponent letter pass.
    if (type == vtNumber)
        return c == u'+' || c == u'-' || c == FormatSettings().DecimalSeparator || c.isDigit() || c == u'E' ||
               c == u'e';
    return true;
}

bool TGetEdit::KeyDown(int key, Qt::KeyboardModifiers mods)
{
    // True means the key is used up; false sends it on to the clipboard and character handling of
    // keyPressEvent.
    mods &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    const bool none = mods == Qt::NoModifier;
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt) {
        m_strip->UpdateHints();
        return true;
    }
    if (key == Qt::Key_F7) {
        const int kind = F7KindOfModifiers(mods);
        if (kind >= 0)
            DoF7(kind);
        return true;
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (m_editMode) {
        if (key == Qt::Key_F9 && none) {
            SetEditMode(false);
            return true;
        }
        if (enter && none) {
            // In wrapped text Enter is a line break, so F9, Tab or the OK button ends such an
            // edit.
            if (m_wordWrap) {
                insert(QStringLiteral("\n"));
                return true;
            }
            m_enterEnded = true;
            if (!SetEditMode(false))
                SendMove(true);
            return true;
        }
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            // The focus moves on once the value is accepted; Shift+Tab and Backtab both go
            // backwards.
            if (!SetEditMode(false))
                SendMove(!(mods & Qt::ShiftModifier) && key != Qt::Key_Backtab);
            return true;
        }
        if (key == Qt::Key_Backspace && mods == Qt::AltModifier) {
            undo();
            return true;
        }
        // The line edit knows one line: Up and Down walk the wrapped lines.
        if (m_wordWrap && (key == Qt::Key_Up || key == Qt::Key_Down) &&
            !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            MoveWrappedLine(key == Qt::Key_Down, mods & Qt::ShiftModifier);
            return true;
        }
        // Arrows, Home, End and Delete thus keep their usual text meaning during an edit, whereas
        // in show mode they are commands.
        return false;  // the edit (or the character check) takes it
    }
    if (none && (enter || key == Qt::Key_Delete || key == Qt::Key_F9)) {
        if (SetEditMode(true)) {
            // F9 opens the edit with the cursor at the start, as does Enter in wrapped text.
            // Otherwise the whole text is selected, so the next character replaces it.
            if (key == Qt::Key_F9 || (enter && m_wordWrap)) {
                deselect();
                setCursorPosition(0);
            } else {
                selectAll();
            }
        }
        return true;
    }
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier) {
        // The value is cleared after the edit has opened, so m_oldValue still holds it and Esc
        // brings it back.
        if (SetEditMode(true)) {
            m_value.Clear(m_value.GetType());
            ShowValue();
        }
        return true;
    }
    if (key == Qt::Key_End && none) {
        if (parentWidget())
            SendToParentForm(this, kgmLast);
        return true;
    }
    if (key == Qt::Key_Home && none) {
        if (parentWidget())
            SendToParentForm(this, kgmFirst);
        return true;
    }
    // Plain Enter opens the field, so Ctrl+Enter is the way to give the dialog its Enter, sent as
    // 13.
    if (enter && mods == Qt::ControlModifier) {
        if (parentWidget())
            SendToParentForm(this, kgmDialogKey, 13);
        return true;
    }
    if (key == Qt::Key_Escape && none) {
        if (parentWidget())
            SendToParentForm(this, kgmDialogKey, 27);
        return true;
    }
    if ((key == Qt::Key_C || key == Qt::Key_Insert) && mods == Qt::ControlModifier) {
        CopyCommand();
        return true;
    }
    if ((key == Qt::Key_Insert && mods == Qt::ShiftModifier) || (key == Qt::Key_V && mods == Qt::ControlModifier)) {
        PasteCommand();
        return true;
    }
    // Outside an edit the arrows walk between the controls of the form.
    if (none && (key == Qt::Key_Left || key == Qt::Key_Up)) {
        SendMove(false);
        return true;
    }
    if (none && (key == Qt::Key_Right || key == Qt::Key_Down)) {
        SendMove(true);
        return true;
    }
    return false;
}

bool TGetEdit::KeyPress(QChar c)
{
    if (c == u'\t')
        return false;
    if (!m_editMode) {
        if (c == u'\r' || c == u'\x1b' || c == QChar(0x16))
            return false;
        if (!SetEditMode(true))
            return false;
        // The character that opens the edit is inserted over the selection and so replaces the
        // shown value.
        selectAll();
    }
    if (c == u'\x1b') {
        CancelEdit();
        // A form left with one Esc: the dropped edit does not keep it open,
        // whether the edit began from a key or a click.
        if (const auto* form = dynamic_cast<TKGetForm*>(GetParentForm(this)); form && form->ClosesOnEscape())
            SendToParentForm(this, kgmDialogKey, 27);
        return false;
    }
    if (c == u'\r')
        return !m_enterEnded;
    if (c == u'\b')
        return true;
    if (!AcceptsChar(c)) {
        QApplication::beep();
        return false;
    }
    return true;
}

void TGetEdit::keyPressEvent(QKeyEvent* event)
{
    m_enterEnded = false;
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (KeyDown(key, mods)) {
        event->accept();
        return;
    }
    const QString chars = event->text();
    const bool command = mods & (Qt::ControlModifier | Qt::AltModifier);
    if (m_editMode && (event->matches(QKeySequence::Paste))) {
        PasteCommand();
        return;
    }
    if (m_editMode && (event->matches(QKeySequence::Cut))) {
        CutCommand();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        CopyCommand();
        return;
    }
    // Key chords and keys without text do not pass the character check. In show mode a key without
    // text is ignored, so that Qt offers it to the parent.
    if (chars.isEmpty() || command) {
        if (m_editMode || !chars.isEmpty() || key == Qt::Key_Escape)
            QLineEdit::keyPressEvent(event);
        else
            event->ignore();
        return;
    }
    QChar c = chars.at(0);
    if (key == Qt::Key_Escape)
        c = u'\x1b';
    else if (key == Qt::Key_Backspace)
        c = u'\b';
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        c = u'\r';
    // Either sign on the keyboard gives the system's decimal separator: with "," set, typing 1.5
    // enters 1,5.
    if (m_value.GetType() == vtNumber && (c == u',' || c == u'.'))
        c = FormatSettings().DecimalSeparator;
    if (!KeyPress(c)) {
        event->accept();
        return;
    }
    // Control characters keep Qt's own action, such as Backspace. Printable ones are inserted from
    // c, since the event still holds the sign before the replacement above.
    if (c == u'\b' || c == u'\r' || !c.isPrint())
        QLineEdit::keyPressEvent(event);
    else
        insert(QString(c));
}

void TGetEdit::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
        m_strip->UpdateHints();
    QLineEdit::keyReleaseEvent(event);
}

void TGetEdit::SetWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    // A scroll offset from the former layout has no meaning in the new one.
    m_scrollTop = 0;
    ApplyTextMargins();
    update();
}

// One wrapped layout: Area is the text rectangle in widget coordinates, and Shift moves the lines
// up by the scrolled distance, so it is zero or negative.
struct TGetEdit::TWrappedText {
    QTextLayout Layout;
    QRect Area;
    qreal Shift = 0;
};

void TGetEdit::LayoutWrapped(TWrappedText& w) const
{
    QTextLayout& layout = w.Layout;
    QRect& area = w.Area;
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    area = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    area.adjust(2, 1, -2, -1);
    // Same length as the text, so that positions stay the edit's: a line
    // feed breaks the line, a carriage return takes no room.
    // The line edit's display text has its line breaks as blanks.
    QString shown = echoMode() == QLineEdit::Normal ? text() : displayText();
    // Characters are replaced one for one. "ab", CR, LF, "cd" stays six long and "c" is at 4 in
    // both texts, so a cursor position needs no conversion.
    for (QChar& c : shown)
        if (c == u'\n')
            c = QChar::LineSeparator;
        else if (c == u'\r')
            c = QChar(0x200B);
    layout.setText(shown);
    layout.setFont(font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line gets its width before the next is created, because the width decides where the
        // next one starts.
        line.setLineWidth(area.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    w.Shift = -m_scrollTop;
}

void TGetEdit::SyncWrapScroll(bool followCursor)
{
    if (!m_wordWrap) {
        m_scrollTop = 0;
        return;
    }
    TWrappedText w;
    LayoutWrapped(w);
    int content = 0;
    if (w.Layout.lineCount() > 0) {
        const QTextLine last = w.Layout.lineAt(w.Layout.lineCount() - 1);
        content = int(std::ceil(last.y() + last.height()));
    }
    const int page = qMax(1, w.Area.height());
    // Five lines of 16 are 80 high; in an area of 40 the top can go down to 40. With the cursor in
    // the fourth line (48 to 64) and the top at 0, the view moves to 64 - 40 = 24, just enough to
    // show it.
    const int maxTop = qMax(0, content - page);
    int top = m_scrollTop;
    // Only typing and cursor moves pull the view along; after a change of margins the user's
    // scroll place is kept within the bounds.
    if (followCursor) {
        const QTextLine current = w.Layout.lineForTextPosition(cursorPosition());
        if (current.isValid()) {
            if (current.y() < top)
                top = int(std::floor(current.y()));
            else if (current.y() + current.height() > top + page)
                top = int(std::ceil(current.y() + current.height())) - page;
        }
    }
    m_scrollTop = qBound(0, top, maxTop);
    // Without the block the bar's valueChanged would write m_scrollTop and ask for another repaint
    // from within this update.
    const QSignalBlocker block(m_vScroll);
    m_vScroll->setRange(0, maxTop);
    m_vScroll->setPageStep(page);
    m_vScroll->setSingleStep(qMax(1, fontMetrics().height()));
    m_vScroll->setValue(m_scrollTop);
    m_vScroll->setEnabled(maxTop > 0);
}

int TGetEdit::CursorLine() const
{
    if (!m_wordWrap)
        return 0;
    TWrappedText w;
    LayoutWrapped(w);
    const QTextLine current = w.Layout.lineForTextPosition(cursorPosition());
    return current.isValid() ? current.lineNumber() : 0;
}

bool TGetEdit::MoveWrappedLine(bool down, bool mark)
{
    TWrappedText w;
    LayoutWrapped(w);
    const int pos = cursorPosition();
    const QTextLine current = w.Layout.lineForTextPosition(pos);
    if (!current.isValid())
        return false;
    const int target = current.lineNumber() + (down ? 1 : -1);
    if (target < 0 || target >= w.Layout.lineCount())
        return false;
    const QTextLine line = w.Layout.lineAt(target);
    // The column is kept by its x coordinate, not by a character count, since letters differ in
    // width.
    const int to = CursorInLine(w.Layout, line, current.cursorToX(pos));
    // A negative step goes back: from 7 to 2 it is -5. With mark set the selection grows along.
    cursorForward(mark, to - pos);
    return true;
}

int TGetEdit::WrappedLineCount() const
{
    if (!m_wordWrap)
        return 1;
    TWrappedText w;
    LayoutWrapped(w);
    return w.Layout.lineCount();
}

void TGetEdit::paintEvent(QPaintEvent* event)
{
    if (!m_wordWrap) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
    TWrappedText w;
    LayoutWrapped(w);
    QList<QTextLayout::FormatRange> selection;
    if (hasSelectedText()) {
        QTextLayout::FormatRange range;
        range.start = selectionStart();
        range.length = selectionLength();
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selection << range;
    }
    p.setClipRect(w.Area);
    p.setPen(palette().color(QPalette::Text));
    // The mouse handling subtracts the same origin; if one is changed, clicks no longer hit the
    // drawn characters unless the other follows.
    const QPointF origin(w.Area.left(), w.Area.top() + w.Shift);
    w.Layout.draw(&p, origin, selection);
    if (hasFocus() && m_editMode)
        w.Layout.drawCursor(&p, origin, cursorPosition());
}

void TGetEdit::mousePressEvent(QMouseEvent* event)
{
    if (m_wordWrap && m_editMode && event->button() == Qt::LeftButton && hasFocus()) {
        // The line edit knows one line only: place the cursor by the wrapped lines.
        TWrappedText w;
        LayoutWrapped(w);
        const QPointF at = event->position() - QPointF(w.Area.left(), w.Area.top() + w.Shift);
        for (int i = 0; i < w.Layout.lineCount(); ++i) {
            const QTextLine line = w.Layout.lineAt(i);
            // The first line whose lower edge is below the click is the one hit; a click under the
            // text goes to the last line.
            if (at.y() < line.y() + line.height() || i == w.Layout.lineCount() - 1) {
                setCursorPosition(CursorInLine(w.Layout, line, at.x()));
                break;
            }
        }
        return;
    }
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        PrepareContextMenu()->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The first click merely brings the focus, which lets the former field validate; a second
        // one opens the edit.
        if (!hasFocus()) {
            setFocus(Qt::MouseFocusReason);
            return;
        }
        if (!m_editMode)
            SetEditMode(true);
    }
    QLineEdit::mousePressEvent(event);
}

void TGetEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_editMode && event->button() == Qt::LeftButton) {
        SetEditMode(true);
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

void TGetEdit::wheelEvent(QWheelEvent* event)
{
    // The scroll bar takes the wheel and reports the new place through valueChanged.
    if (m_wordWrap && m_vScroll->isVisible()) {
        QApplication::sendEvent(m_vScroll, event);
        return;
    }
    QLineEdit::wheelEvent(event);
}

void TGetEdit::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging in show mode would select text, which just an open edit should have.
    if (!m_editMode && event->buttons() != Qt::NoButton)
        return;
    QLineEdit::mouseMoveEvent(event);
}

void TGetEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!m_editMode) {
        if (ColorAlt != m_normalColor || ColorAlt == palette().color(QPalette::Button))
            ShowColor(true);
        // Qt selects the whole text when the focus comes by Tab; a shown value has no selection.
        deselect();
    }
}

void TGetEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A box or menu opened on top of the dialog is no leaving.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason || m_refocusing)
        return;
    Leave();
}

void TGetEdit::Leave()
{
    if (SetEditMode(false)) {
        // A refused value takes the focus back. The flag stops focus events raised by this from
        // running Leave, and so the validation, once more.
        m_refocusing = true;
        setFocus(Qt::OtherFocusReason);
        m_refocusing = false;
    } else {
        ShowColor(false);
    }
}

void TGetEdit::LeaveIfFocusMoved()
{
    // A handler may move the focus while its box or file dialog stands over
    // the window (F7's choice puts it on OK): the field is left then, its
    // typing validated, and no longer looks as if it had the keyboard.
    if (!isActiveWindow() || hasFocus() || m_refocusing || (!m_editMode && !m_showingAlt))
        return;
    // The window's own focus widget is asked; the field's children do not count as another place.
    QWidget* focus = window()->focusWidget();
    if (focus && focus != this && !isAncestorOf(focus))
        Leave();
}

void TGetEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // The strip gets its place before the margins, which are computed from its width.
    PlaceStrip();
    ApplyTextMargins();
}

void TGetEdit::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // A menu asked for by key opens at the field's corner, since the mouse may be anywhere.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(0, 0));
    PrepareContextMenu()->popup(at);
}

bool TGetEdit::event(QEvent* e)
{
    // The window has the keyboard again: its focus is set after this event.
    if (e->type() == QEvent::WindowActivate && (m_editMode || m_showingAlt))
        QTimer::singleShot(0, this, [this] { LeaveIfFocusMoved(); });
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab belongs to the field while it edits; F10 opens the menu.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // Passed directly to keyPressEvent, because QWidget::event would move the focus on Tab
            // before the edit could end.
            if (m_editMode) {
                keyPressEvent(k);
                return true;
            }
        }
        if (IsMenuKey(*k)) {
            PrepareContextMenu()->popup(mapToGlobal(QPoint(0, height())));
            return true;
        }
    }
    // Accepting the override makes Qt deliver these as ordinary key presses instead of running a
    // shortcut of the window.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || IsMenuKey(*k)) {
            e->accept();
            return true;
        }
    }
    return QLineEdit::event(e);
}

void TGetEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && parentWidget()) {
        for (QLabel* label : parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == this)
                label->setEnabled(isEnabled());
    }
}

// ---- clipboard ------------------------------------------------------------------

void TGetEdit::CopyCommand()
{
    // A password never leaves the field.
    if (!m_passwordChar.isNull())
        return;
    // An edit copies its selection; a shown field copies the whole value, written by its mask.
    if (m_editMode)
        copy();
    else
        CopyValueToClipboard(m_value, m_editMask);
}

void TGetEdit::CutCommand()
{
    if (!m_passwordChar.isNull())
        return;
    if (m_editMode || SetEditMode(true))
        cut();
}

void TGetEdit::PasteCommand()
{
    if (m_editMode) {
        insert(PasteTextFromClipboard());
        return;
    }
    // The edit is opened before the value is replaced, so m_oldValue keeps the former one for a
    // cancel.
    if (!SetEditMode(true))
        return;
    TMValue v = m_value;
    // If the clipboard does not fit, the field stays open with its old value. If it does, the
    // clipboard's text is inserted over the shown one and can be edited further.
    if (PasteValueFromClipboard(v, true)) {
        m_value = v;
        ShowValue();
        selectAll();
        insert(PasteTextFromClipboard());
    }
}

// ---- context menu ----------------------------------------------------------------

QMenu* TGetEdit::PrepareContextMenu()
{
    // The menu is built once; captions, visibility and enabling are set anew at each opening. The
    // states below address actions by index, so an action added or moved here shifts those
    // numbers, separators included.
    if (!m_menu) {
        m_menu = new QMenu(this);
        auto add = [this](const QString& caption, const QString& shortcut, auto fn) {
            QAction* a = m_menu->addAction(caption);
            if (!shortcut.isEmpty())
                a->setShortcut(QKeySequence(shortcut));
            connect(a, &QAction::triggered, this, fn);
            return a;
        };
        // The menu lists Alt before Shift, so its order is not that of the kinds: the second entry
        // runs kind 2 and the third kind 1.
        add(QString(), QStringLiteral("F7"), [this] { DoF7(0); });
        add(QString(), QStringLiteral("Alt+F7"), [this] { DoF7(2); });
        add(QString(), QStringLiteral("Shift+F7"), [this] { DoF7(1); });
        add(QString(), QStringLiteral("Ctrl+F7"), [this] { DoF7(3); });
        m_menu->addSeparator();
        add(QStringLiteral("Отменить действие"), QString(), [this] { undo(); });
        m_menu->addSeparator();
        add(QStringLiteral("Вырезать"), QStringLiteral("Shift+Del"), [this] { CutCommand(); });
        add(QStringLiteral("Копировать"), QStringLiteral("Ctrl+Ins"), [this] { CopyCommand(); });
        add(QStringLiteral("Вставить"), QStringLiteral("Shift+Ins"), [this] { PasteCommand(); });
        add(QStringLiteral("Удалить"), QString(), [this] {
            if (m_editMode || SetEditMode(true))
                del();
        });
        m_menu->addSeparator();
        add(QStringLiteral("Выбрать все"), QString(), [this] { selectAll(); });
        m_menu->addSeparator();
        // One action serves both ways: it opens a shown field and confirms an edited one, and its
        // caption below follows the mode.
        add(QStringLiteral("OK"), QStringLiteral("Enter"), [this] { SetEditMode(!m_editMode); });
        add(QStringLiteral("Отмена"), QStringLiteral("Esc"), [this] { CancelEdit(); });
    }
    const QList<QAction*> a = m_menu->actions();
    // 0-3 bindings, 4 sep, 5 undo, 6 sep, 7 cut, 8 copy, 9 paste, 10 delete,
    // 11 sep, 12 select all, 13 sep, 14 confirm, 15 cancel.
    a[0]->setText(m_onF7 ? m_hintF7 : m_f7Keys->Only.Hint());
    a[0]->setVisible(CanRunF7(0));
    a[1]->setText(m_f7Keys->Alt.Hint());
    a[1]->setVisible(CanRunF7(2));
    a[2]->setText(m_f7Keys->Shift.Hint());
    a[2]->setVisible(CanRunF7(1));
    a[3]->setText(m_f7Keys->Ctrl.Hint());
    a[3]->setVisible(CanRunF7(3));
    a[4]->setVisible(a[0]->isVisible() || a[1]->isVisible() || a[2]->isVisible() || a[3]->isVisible());
    const bool writableEdit = m_editMode && !m_readOnly;
    const bool password = !m_passwordChar.isNull();
    // These make sense just in a writable edit, so a shown field keeps the bindings, copy, paste
    // and the open action.
    for (int i : {5, 6, 7, 10, 11, 12, 13, 15})
        a[i]->setVisible(writableEdit);
    a[5]->setEnabled(isUndoAvailable());
    a[7]->setEnabled(!password && hasSelectedText());
    a[10]->setEnabled(hasSelectedText());
    // No selection is needed outside an edit, where CopyCommand takes the whole value.
    a[8]->setEnabled(!password && (!m_editMode || hasSelectedText()));
    a[9]->setVisible(!m_readOnly);
    a[9]->setEnabled(QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasText());
    a[12]->setEnabled(selectedText().size() != text().size());
    a[14]->setText(m_editMode ? QStringLiteral("OK") : QStringLiteral("Открыть поле"));
    a[14]->setVisible(!m_readOnly);
    return m_menu;
}
