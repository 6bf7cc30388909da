#pragma once
// The input field of every dialog: a one-line edit that holds a typed value.
// In view mode it shows the value formatted and takes no typing; in edit
// mode the text is parsed and validated when the user leaves it. A strip of
// small buttons at the right edge offers OK, Cancel and the reference book
// (F7).
#include "common/FieldAccess.h"
#include "common/MValue.h"
#include "controls/GetMessages.h"

#include <QColor>
#include <QLineEdit>
#include <QToolButton>

#include <functional>

class QMenu;
class QScrollBar;
class TGetEdit;
class TGetEButton;

enum TypeValueGE { gtNum = 0, gtChar = 1, gtDate = 2, gtBool = 3, gtX = 4, gtXX = 5, gtXXX = 6, gtUnkn = 7, gtInt = 8 };
enum TGEAlign { geaAuto, geaLeft, geaRight };

using TValidEvent = std::function<void(QObject* sender, TValidInfo& info)>;
using TF7Event = std::function<void(QObject* sender, TF7Info& info)>;
using TInitEvent = std::function<void(QObject* sender, TMValue& value)>;

// One reference-book key binding.
class TF7EventDesc {
public:
    TF7EventDesc(TGetEButton* strip, const QString& hint) : m_strip(strip), m_hint(hint) {}
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    const QString& Hint() const { return m_hint; }
    void SetHint(const QString& hint);

private:
    TGetEButton* m_strip;
    bool m_enabled = false;
    QString m_hint;
};

// The four bindings: F7 alone, Alt+F7, Ctrl+F7, Shift+F7.
class TF7EventDescs {
public:
    explicit TF7EventDescs(TGetEButton* strip);
    TF7EventDesc Only, Alt, Ctrl, Shift;
    // The binding of a kind (0 F7, 1 Shift, 2 Alt, 3 Ctrl).
    TF7EventDesc& OfKind(int kind);
};

// One button of the strip; the reference-book button is pressed by hand.
class TGetEBtn : public QToolButton {
    Q_OBJECT
public:
    explicit TGetEBtn(QWidget* parent) : QToolButton(parent) {}
    bool ManualPress = false;
};

// The strip of OK, Cancel and reference-book buttons.
class TGetEButton : public QWidget {
    Q_OBJECT
public:
    explicit TGetEButton(TGetEdit* field);
    int ButtonWidth() const { return m_buttonWidth; }
    int Count() const { return m_count; }
    // Shows the buttons asked for; the count changes the strip's width.
    void SetCount(int count);
    void UpdateHints();
    TGetEBtn* OkButton() const { return m_ok; }
    TGetEBtn* CancelButton() const { return m_cancel; }
    TGetEBtn* F7Button() const { return m_f7; }

    std::function<void()> OnOkClick, OnCancelClick;
    std::function<void(int kind)> OnF7Click;
    std::function<void()> OnResize;

private:
    TGetEdit* m_field;
    int m_buttonWidth;
    int m_count = 0;
    TGetEBtn* m_ok = nullptr;
    TGetEBtn* m_cancel = nullptr;
    TGetEBtn* m_f7 = nullptr;
    TGetEBtn* MakeButton(const QIcon& icon, const QString& hint);
};

class TGetEdit : public QLineEdit, public IGetControl {
    Q_OBJECT
public:
    explicit TGetEdit(QWidget* parent = nullptr);
    ~TGetEdit() override;

    // The value.
    const TMValue& Value() const { return m_value; }
    const TMValue& OldValue() const { return m_oldValue; }
    void SetValue(const TMValue& value);
    int Type() const { return m_value.GetType(); }
    void SetType(int type);
    void ResetValue();

    // Modes.
    bool SetEditMode(bool edit);
    bool InEditMode() const { return m_editMode; }
    virtual void EndEdit();
    virtual void CancelEdit();
    virtual void DoF7(int kind);

    QString GetText() const { return text(); }
    QString SetTextQuiet(const QString& text);

    // Properties.
    const QString& EditMask() const { return m_editMask; }
    void SetEditMask(const QString& mask);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);
    // The lines a word-wrapping field shows its text in (1 otherwise).
    int WrappedLineCount() const;
    // The wrapped line the cursor stands on (0 for a one-line field).
    int CursorLine() const;
    // A word-wrapping field without buttons and with the 3D look scrolls its
    // lines with a vertical scroll bar; its value is the pixels scrolled.
    bool HasVerticalScrollBar() const;
    QScrollBar* VerticalScrollBar() const { return m_vScroll; }
    bool OCButtons() const { return m_ocButtons; }
    void SetOCButtons(bool on);
    bool First = false;
    QColor ColorAlt = QColor(0, 255, 255);
    TGEAlign GEAlign() const { return m_geAlign; }
    void SetGEAlign(TGEAlign align);
    // The platform's read-only switch (view mode is something else).
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    QChar PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(QChar c);
    // Without the 3D look the field never shows the reference-book button.
    bool Ctl3D = true;
    bool Validated = false;

    // The stored hint, and the composite one of the reference-book button.
    void SetHintF7(const QString& hint);
    QString StoredHintF7() const { return m_hintF7; }
    QString HintF7() const;

    void SetOnF7(TF7Event handler);
    void SetOnF7Keys(TF7Event handler);
    const TF7Event& OnF7() const { return m_onF7; }
    const TF7Event& OnF7Keys() const { return m_onF7Keys; }
    TValidEvent OnWhen, OnValid, OnValidL2;
    TInitEvent OnInit;

    TF7EventDescs& F7Keys() { return *m_f7Keys; }
    TGetEButton* Strip() const { return m_strip; }
    // The number of strip buttons the field asks for now.
    int WantedButtons() const;
    void UpdateStrip();

    // The context menu with its items prepared as for an opening at the
    // pointer; the field owns it.
    QMenu* PrepareContextMenu();

    // Clipboard commands as the field answers them.
    void CopyCommand();
    void CutCommand();
    void PasteCommand();

    qintptr GetMessage(quint32 message, qintptr wParam, qintptr lParam) override;

    virtual bool DoWhen();
    virtual bool DoValid();
    virtual bool DoValidL2();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Key down: true when the key is consumed.
    virtual bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Key press of a character: true when it goes on to the edit.
    virtual bool KeyPress(QChar c);

private:
    // The leaving a focus-out put off while a box or dialog stood over the
    // window, once the window has the keyboard again elsewhere.
    void LeaveIfFocusMoved();
    // The focus-out's own work: the edit ends (a refused value takes the
    // focus back) and the field looks left.
    void Leave();

    TMValue m_value;
    TMValue m_oldValue;
    QString m_editMask;
    bool m_editMode = false;
    bool m_wordWrap = false;
    bool m_ocButtons = false;
    bool m_readOnly = false;
    bool m_enterEnded = false;
    bool m_refocusing = false;
    QChar m_passwordChar;
    TGEAlign m_geAlign = geaAuto;
    QString m_hintF7 = QStringLiteral("Справочник");
    QColor m_normalColor;
    bool m_showingAlt = false;
    TF7Event m_onF7, m_onF7Keys;
    TGetEButton* m_strip;
    TF7EventDescs* m_f7Keys;
    QMenu* m_menu = nullptr;
    QScrollBar* m_vScroll;
    int m_scrollTop = 0;  // pixels of wrapped lines scrolled out at the top

    void ShowValue();
    void ApplyTextMargins();
    void ShowColor(bool alt);
    bool AcceptsChar(QChar c) const;
    bool CanRunF7(int kind) const;
    void SendMove(bool forward);
    void TakeF7Value(const TMValue& value);
    void PlaceStrip();
    // The text of a word-wrapping field laid out in its text rectangle
    // (Area); Shift is the vertical offset of the lines scrolled.
    struct TWrappedText;
    void LayoutWrapped(TWrappedText& w) const;
    // Sets the scroll range to the wrapped text; with followCursor the
    // cursor's line is scrolled into view.
    void SyncWrapScroll(bool followCursor);
    void PlaceScrollBar();
    // Up or Down over the wrapped lines; false on the first or last line.
    bool MoveWrappedLine(bool down, bool mark);
};

// The kind of reference-book action of the modifiers held: Shift alone 1,
// Alt alone 2, Ctrl alone 3, nothing 0, -1 for other combinations.
int F7KindOfModifiers(Qt::KeyboardModifiers modifiers);
