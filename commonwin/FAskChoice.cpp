/*
 * Asks a question with a group of radio buttons and closes with a modal result, in a plain form
 * and in one whose buttons choose the output. SetAlternatives builds the radio buttons with their
 * indexes as ids in the button group, so the checked id is the answer. The first setVisible(true)
 * runs FormShow, which fits the window to its content; question, alternatives and hidden buttons
 * must be settled before that. Arrange lays out the panels and radio buttons at each new size, but
 * does not move the push buttons. Key presses on the buttons pass through eventFilter.
 */
#include "commonwin/FAskChoice.h"

#include "commonwin/Glyphs.h"
#include "commonwin/Help.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QScreen>
#include <QStyle>

namespace {
constexpr int kBottomHeight = 41;
constexpr int kButtonW = 85;
constexpr int kButtonH = 25;
}

TFAskChoice::TFAskChoice(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FAskChoice"));
    resize(281, 170);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    AskLabel = new QLabel(TopPanel);
    AskLabel->setObjectName(QStringLiteral("AskLabel"));
    AskLabel->setWordWrap(true);
    AskLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    AskLabel->setGeometry(8, 5, 281 - 16, 33);

    AskGroup = new QGroupBox(QStringLiteral(" Что будем делать? "), this);
    AskGroup->setObjectName(QStringLiteral("AskGroup"));
    AskButtons = new QButtonGroup(this);
    AskButtons->setExclusive(true);
    // Comes for the alternative that goes off as well as for the one that goes on, so FollowChoice
    // must bear being run twice for one choice.
    connect(AskButtons, &QButtonGroup::idToggled, this, [this](int, bool) { FollowChoice(); });

    BottomPanel = new QFrame(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    OkButton = new QPushButton(MakeGlyph(TGlyph::Ok), QStringLiteral("OK"), BottomPanel);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = new QPushButton(MakeGlyph(TGlyph::Cancel), QStringLiteral("Отмена"), BottomPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    HelpButton = new QPushButton(MakeGlyph(TGlyph::Help), QStringLiteral("Справка"), BottomPanel);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    OkButton->setGeometry(11, 8, kButtonW, kButtonH);
    CancelButton->setGeometry(98, 8, kButtonW, kButtonH);
    HelpButton->setGeometry(185, 8, kButtonW, kButtonH);
    OkButton->setDefault(true);
    // Return on a button presses that button; elsewhere OK.
    CancelButton->setAutoDefault(true);
    HelpButton->setAutoDefault(true);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &TFAskChoice::reject);
    connect(HelpButton, &QPushButton::clicked, this, &TFAskChoice::HelpButtonClick);
    // F1 anywhere in the window, as "Справка" while it is offered.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [this] {
        if (HelpButton->isVisible())
            HelpButtonClick();
    });
    // Keys go to the focused widget first, so each button needs the filter for digits and letters
    // to work wherever the focus is; SetAlternatives does the same for the radio buttons.
    for (QWidget* w : {static_cast<QWidget*>(OkButton), static_cast<QWidget*>(CancelButton),
                       static_cast<QWidget*>(HelpButton)})
        w->installEventFilter(this);
    Arrange();
}

void TFAskChoice::SetAlternatives(const QStringList& items)
{
    // The old radio buttons leave the button group as they are deleted, so the ids can start from
    // 0 again. Nothing is chosen afterwards until SetItemIndex or the user does it.
    qDeleteAll(m_radios);
    m_radios.clear();
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items.at(i), AskGroup);
        AskButtons->addButton(r, i);
        r->installEventFilter(this);
        // A child added to a window already on screen stays hidden until it is shown.
        r->show();
        m_radios.append(r);
    }
    FollowChoice();
    Arrange();
}

void TFAskChoice::FollowChoice()
{
    // Tab reaches the group at its chosen alternative only (the first one
    // while none is chosen), so the keyboard's frame marks the choice.
    const int chosen = ItemIndex();
    int tabStop = chosen;
    for (int i = 0; tabStop < 0 && i < m_radios.size(); ++i)
        if (m_radios.at(i)->isEnabled())
            tabStop = i;
    for (int i = 0; i < m_radios.size(); ++i)
        m_radios.at(i)->setFocusPolicy(i == tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    QRadioButton* focused = qobject_cast<QRadioButton*>(QApplication::focusWidget());
    // Focus resting on another alternative is brought to the chosen one; focus on a push button or
    // elsewhere is left alone.
    if (chosen >= 0 && focused && m_radios.contains(focused) && focused != m_radios.at(chosen))
        m_radios.at(chosen)->setFocus(Qt::OtherFocusReason);
}

bool TFAskChoice::MoveChoice(int step)
{
    const int n = int(m_radios.size());
    if (n == 0)
        return false;
    int i = ItemIndex();
    // With nothing chosen the walk starts just outside the list: forward from -1 reaches 0, back
    // from n reaches n - 1.
    if (i < 0)
        i = step > 0 ? -1 : n;
    for (int k = 0; k < n; ++k) {
        // The added n keeps the remainder from being negative: of 3 alternatives, back from 0
        // gives (-1 + 3) % 3 = 2. At most n steps are tried, so a group with all alternatives
        // disabled ends with false.
        i = ((i + step) % n + n) % n;
        if (m_radios.at(i)->isEnabled()) {
            m_radios.at(i)->setChecked(true);
            m_radios.at(i)->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

QRadioButton* TFAskChoice::Radio(int index) const
{
    return index >= 0 && index < m_radios.size() ? m_radios.at(index) : nullptr;
}

int TFAskChoice::ItemIndex() const
{
    return AskButtons->checkedId();
}

// An index outside the list clears the choice. An exclusive group does not let its checked button
// be unchecked, so exclusivity is lifted for that moment.
void TFAskChoice::SetItemIndex(int index)
{
    if (QRadioButton* r = Radio(index)) {
        r->setChecked(true);
    } else if (QAbstractButton* checked = AskButtons->checkedButton()) {
        AskButtons->setExclusive(false);
        checked->setChecked(false);
        AskButtons->setExclusive(true);
    }
}

void TFAskChoice::Arrange()
{
    const int w = width();
    const int h = height();
    // isHidden, not isVisible: before the window shows, its children are not visible either,
    // though nobody has hidden them.
    const int top = TopPanel->isHidden() ? 0 : m_topHeight;
    TopPanel->setGeometry(0, 0, w, m_topHeight);
    BottomPanel->setGeometry(0, h - kBottomHeight, w, kBottomHeight);
    const int groupH = std::max(0, h - top - kBottomHeight);
    AskGroup->setGeometry(4, top, std::max(0, w - 8), std::max(0, groupH - 2));
    // Alternatives share the group's height evenly, as a radio group does.
    const QRect inner = AskGroup->contentsRect();
    const int n = int(m_radios.size());
    if (n == 0)
        return;
    const int titleH = AskGroup->fontMetrics().height();
    const int avail = std::max(n, inner.height() - titleH + inner.top() - 4);
    const int step = avail / n;
    const int y0 = std::max(inner.top(), titleH);
    for (int i = 0; i < n; ++i) {
        QRadioButton* r = m_radios.at(i);
        const int rh = std::min(step, r->sizeHint().height());
        // Centred in its slot: with a step of 24 and a button 18 high it sits 3 below the slot's
        // top.
        r->setGeometry(10, y0 + i * step + (step - rh) / 2, std::max(0, inner.width() - 14), rh);
    }
}

void TFAskChoice::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Arrange();
}

void TFAskChoice::setVisible(bool visible)
{
    // Fitted before the window is on screen: window flags cannot change later.
    if (visible && !m_fitted) {
        // FormShow is virtual, so the print form's own layout runs here too. It sets m_fitted,
        // which keeps a second show from growing the window again.
        FormShow();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->availableGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QDialog::setVisible(visible);
    // The keyboard starts on the chosen alternative.
    if (visible)
        FollowChoice();
    if (visible)
        if (QRadioButton* r = Radio(ItemIndex()); r && r->isEnabled())
            r->setFocus(Qt::OtherFocusReason);
}

void TFAskChoice::FormShow()
{
    m_fitted = true;
    // Long alternatives: a wider window, the buttons spread with it.
    for (const QString& item : m_items) {
        // One alternative over 40 characters is enough, and the break keeps several of them from
        // widening the window repeatedly. At a width of 281, w is 14: the window grows by 56 and
        // the buttons move by 14, 28 and 42, so the gaps grow evenly.
        if (item.size() > 40) {
            const int w = int(width() * 0.05);
            resize(width() + 4 * w, height());
            // Qt holds back the resize event of a window not yet shown, so a resize here needs a
            // direct Arrange before the sizes of the inner widgets are read.
            Arrange();
            const QString text = AskLabel->text();
            AskLabel->clear();
            AskLabel->resize(AskLabel->width() + 4 * w, AskLabel->height());
            AskLabel->setText(text);
            OkButton->move(OkButton->x() + w, OkButton->y());
            CancelButton->move(CancelButton->x() + 2 * w, CancelButton->y());
            HelpButton->move(HelpButton->x() + 3 * w, HelpButton->y());
            break;
        }
    }
    // Alternatives never cut: a font wider than the one the window was drawn
    // for widens the window to the longest of them.
    {
        const int client = AskGroup->contentsRect().width();
        int needed = client;
        // 10 is the left offset Arrange gives a radio button and 14 what it takes off the width: a
        // hint of 300 needs 324, and then gets 310.
        for (QRadioButton* r : m_radios)
            needed = std::max(needed, r->sizeHint().width() + 10 + 14);
        if (needed > client) {
            const int grow = needed - client;
            resize(width() + grow, height());
            Arrange();
            AskLabel->resize(AskLabel->width() + grow, AskLabel->height());
            for (QPushButton* b : {OkButton, CancelButton, HelpButton})
                b->move(b->x() + grow / 2, b->y());
        }
    }
    if (AskLabel->text().isEmpty()) {
        TopPanel->hide();
        resize(width(), height() - m_topHeight);
        Arrange();
    } else {
        const int labelH = AskLabel->heightForWidth(AskLabel->width());
        AskLabel->resize(AskLabel->width(), labelH);
        // Makes the strip 10 higher than the wrapped question: a label of 48 gives 48 - 43 + 10 =
        // 15, and 43 becomes 58. The window grows by the same amount, so the group is not
        // squeezed.
        const int delta = labelH - m_topHeight + 10;
        m_topHeight += delta;
        resize(width(), height() + delta);
        Arrange();
    }
    const int n = int(m_items.size());
    // The drawn size suits three alternatives; each one more or fewer changes the height by a
    // quarter of the group's. With 5 of them and a group 84 high that is 2 * 84 / 4 = 42 more.
    if (n != 3)
        resize(width(), height() + (n - 3) * AskGroup->height() / 4);
    Arrange();

    const bool help = m_helpContext != 0 && !HelpFileName().isEmpty();
    HelpButton->setVisible(help);
    const int pw = BottomPanel->width();
    const bool cancel = !CancelButton->isHidden();
    // Two buttons are spread with about equal gaps: in a panel 281 wide, (281 - 85 - 85 - 2) / 3
    // gives 36, so the left one starts at 36 and the right one at 281 - 36 - 85 - 1 = 159. With
    // all three shown the earlier positions stand.
    if (help && !cancel) {
        const int left = (pw - OkButton->width() - HelpButton->width() - 2 * BevelWidth) / 3;
        OkButton->move(left, OkButton->y());
        HelpButton->move(pw - left - HelpButton->width() - BevelWidth, HelpButton->y());
    } else if (!help && cancel) {
        const int left = (pw - OkButton->width() - CancelButton->width() - 2 * BevelWidth) / 3;
        OkButton->move(left, OkButton->y());
        CancelButton->move(pw - left - CancelButton->width() - BevelWidth, CancelButton->y());
    } else if (!help && !cancel) {
        OkButton->move((pw - OkButton->width() - 2 * BevelWidth) / 2, OkButton->y());
    }
    // Goes with reject and closeEvent, which also refuse to end the dialog while the cancel button
    // is hidden.
    if (!cancel)
        setWindowFlag(Qt::WindowCloseButtonHint, false);

    if (AutoWidth && !m_radios.isEmpty()) {
        const QFontMetrics fm(AskGroup->font());
        const int client = AskGroup->contentsRect().width();
        int needed = client;
        for (QRadioButton* r : m_radios)
            needed = std::max(needed, fm.horizontalAdvance(r->text()) + r->x() + 25);
        resize(width() + needed - client, height());
    }
    Arrange();
}

void TFAskChoice::HelpButtonClick()
{
    ApplicationHelpContext(m_helpContext);
}

void TFAskChoice::reject()
{
    // Without a cancel button only OK ends the dialog.
    if (CancelButton->isHidden())
        return;
    QDialog::reject();
}

void TFAskChoice::closeEvent(QCloseEvent* event)
{
    if (CancelButton->isHidden()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TFAskChoice::FormKeyDown(QKeyEvent* event)
{
    if (CancelButton->isHidden() && event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier))
        return true;
    if (DigitKeys) {
        const int key = event->key();
        // The key less Key_1 is the index, so the key 2 picks index 1. The choice closes the
        // dialog at once, with no OK needed.
        if (key > Qt::Key_0 && key < 0x80 && key - Qt::Key_1 < m_radios.size()) {
            SetItemIndex(key - Qt::Key_1);
            done(mrOk);
            return true;
        }
    }
    return false;
}

bool TFAskChoice::FormKeyPress(QKeyEvent* event)
{
    const QString text = event->text().toUpper();
    // Return, Tab, Space and other keys without a visible character pass on, so that they still
    // work the focused button.
    if (text.size() != 1 || !text.at(0).isPrint() || text.at(0).isSpace())
        return false;
    const QChar ch = text.at(0);
    const int n = int(m_radios.size());
    if (n == 0)
        return false;
    const int current = std::max(0, ItemIndex());
    // Starts after the present choice and goes round, so repeated presses walk through captions
    // with the same first letter: of 4, from index 2 it tries 3, 0, 1.
    for (int step = 1; step < n; ++step) {
        const int i = (current + step) % n;
        QRadioButton* r = m_radios.at(i);
        const QString caption = r->text();
        if (!caption.isEmpty() && caption.at(0).toUpper() == ch && r->isEnabled()) {
            r->setChecked(true);
            r->setFocus();
            return true;
        }
    }
    return false;
}

bool TFAskChoice::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(key) || FormKeyPress(key))
            return true;
        // The arrows walk the alternatives, the choice with the keyboard.
        const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        if (plain && m_radios.contains(qobject_cast<QRadioButton*>(watched))) {
            const int k = key->key();
            if (k == Qt::Key_Down || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Left) {
                MoveChoice(k == Qt::Key_Down || k == Qt::Key_Right ? 1 : -1);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

TFAskPrintChoice::TFAskPrintChoice(QWidget* parent) : TFAskChoice(parent)
{
    setObjectName(QStringLiteral("FAskPrintChoice"));
    AskGroup->setTitle(QStringLiteral(" Что будем печатать? "));
    OkButton->setText(QStringLiteral("Принтер"));
    OkButton->setIcon(MakeGlyph(TGlyph::Print));
    OkButton->setDefault(false);
    // Otherwise one press would run accept as well as done(mrNo).
    disconnect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(mrNo); });
    ExcelButton = new QPushButton(QStringLiteral("MS Excel"), BottomPanel);
    ExcelButton->setObjectName(QStringLiteral("ExcelButton"));
    ExcelButton->setGeometry(98, 8, kButtonW, kButtonH);
    ExcelButton->setAutoDefault(true);
    // The base constructor's loop ran before this button existed, so it gets its filter here.
    ExcelButton->installEventFilter(this);
    connect(ExcelButton, &QPushButton::clicked, this, [this] { done(mrYes); });
    CancelButton->move(185, 8);
}

void TFAskPrintChoice::FormShow()
{
    TFAskChoice::FormShow();
    HelpButton->hide();
    const int pw = BottomPanel->width();
    // The base has fitted the window by now, so the width is final and its button positions are
    // replaced. In a panel 281 wide the gap is (281 - 3 * 85 - 2) / 4 = 6, and the buttons start
    // at 6, 97 and 188.
    const int gap = (pw - OkButton->width() - ExcelButton->width() - CancelButton->width() - 2 * BevelWidth) / 4;
    OkButton->move(gap, OkButton->y());
    ExcelButton->move(OkButton->x() + OkButton->width() + gap, ExcelButton->y());
    CancelButton->move(ExcelButton->x() + ExcelButton->width() + gap, CancelButton->y());
    if (ExcelButton->text().contains(QLatin1String("Word")))
        ExcelButton->setIcon(MakeGlyph(TGlyph::Word));
}
