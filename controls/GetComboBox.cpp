/*
 * Guards the selection of a combo box and draws its items in columns. Qt changes the index first;
 * IndexChanged then compares it with m_saved, the last accepted index, and Validate either lets
 * m_saved follow or Restore puts the old index back. While the list is open, changes wait for
 * hidePopup, which checks the final one. m_restoring silences this handling when the code itself
 * moves the index. ComboColumns splits an item for both the list delegate and the closed box, and
 * an accepted change also refreshes the status control.
 */
#include "controls/GetComboBox.h"

#include "platform/Exception.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

std::optional<std::vector<TComboColumn>> ComboColumns(const QString& item, const QString& sep, const QString& view,
                                                      const QString& widths)
{
    const QStringList cols = item.split(sep);
    if (cols.size() < 2)
        return std::nullopt;
    QList<int> order;
    if (view.trimmed().isEmpty()) {
        for (int i = 0; i < cols.size(); ++i)
            order << i;
    } else {
        // An entry that is no number gives 0, the first column; a number past the end is clamped
        // to the last column below.
        for (const QString& s : view.split(u';'))
            order << s.trimmed().toInt();
    }
    const QStringList w = widths.trimmed().isEmpty() ? QStringList() : widths.split(u';');
    // The last column has no width, so three columns need exactly two widths. Empty widths
    // therefore always end here and leave the drawing to Qt.
    if (order.size() > cols.size() || w.size() + 1 != cols.size())
        return std::nullopt;
    // With item "7=Bolt=Box", separator "=", an empty view and widths "40;60", the columns start
    // at 2, 44 and 106: each step adds the width and 2 for the line. The line hangs on the
    // column's number, not its place, so column 0 has none wherever it is shown.
    std::vector<TComboColumn> out;
    int left = 0;
    for (int i = 0; i < order.size(); ++i) {
        const int c = qBound(0, order.at(i), static_cast<int>(cols.size()) - 1);
        out.push_back({cols.at(c), left + 2, c > 0});
        if (i + 1 < order.size())
            left += (c < w.size() ? w.at(c).trimmed().toInt() : 0) + 2;
    }
    return out;
}

namespace {

void PaintColumns(QPainter& p, const QRect& rect, const std::vector<TComboColumn>& cols, const QColor& text)
{
    p.setPen(text);
    for (const TComboColumn& c : cols) {
        if (c.Line)
            p.drawLine(rect.left() + c.Left - 2, rect.top(), rect.left() + c.Left - 2, rect.bottom());
        p.drawText(rect.adjusted(c.Left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, c.Text);
    }
}

class TColumnDelegate : public QStyledItemDelegate {
public:
    explicit TColumnDelegate(TGetComboBox* box) : QStyledItemDelegate(box), m_box(box) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The open list follows ColumnsViewDropped, the closed box in paintEvent follows
        // ColumnsView, so the two can show different columns of one item.
        const auto cols = m_box->MultiColumn ? ComboColumns(index.data().toString(), m_box->ColumnSep(),
                                                            m_box->ColumnsViewDropped, m_box->ColumnsWidths)
                                             : std::nullopt;
        if (!cols) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        const bool enabled = (option.state & QStyle::State_Enabled);
        PaintColumns(*p, option.rect, *cols,
                     !enabled ? option.palette.color(QPalette::Disabled, QPalette::Text)
                              : option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    }

private:
    TGetComboBox* m_box;
};

}  // namespace

TGetComboBox::TGetComboBox(QWidget* parent) : QComboBox(parent)
{
    setMaxVisibleItems(8);
    setItemDelegate(new TColumnDelegate(this));
    view()->installEventFilter(this);
    connect(this, &QComboBox::currentIndexChanged, this, &TGetComboBox::IndexChanged);
    // Qt emits activated when the user picks an item, even the current one, but not for
    // setCurrentIndex, so OnCloseUp stays quiet on changes made by code.
    connect(this, &QComboBox::activated, this, [this] {
        if (OnCloseUp)
            OnCloseUp(this);
    });
}

void TGetComboBox::SetStatusControl(QWidget* control)
{
    if (control == m_status)
        return;
    m_status = control;
    UpdateStatus();
}

void TGetComboBox::SetStatusColumn(int column)
{
    if (column < 0)
        throw Exception(QStringLiteral("Номер колонки должен быть больше нуля"));
    if (column == m_statusColumn)
        return;
    m_statusColumn = column;
    UpdateStatus();
}

QString TGetComboBox::StatusText() const
{
    if (!MultiColumn || currentIndex() < 0)
        return QString();
    const QStringList cols = itemText(currentIndex()).split(m_columnSep);
    return m_statusColumn < cols.size() ? cols.at(m_statusColumn) : QString();
}

void TGetComboBox::UpdateStatus()
{
    if (!m_status)
        return;
    const QString text = StatusText();
    // A TGetEdit gets the text as a value without its validation, a label as its text, and another
    // widget through its "text" property.
    if (auto* edit = qobject_cast<TGetEdit*>(m_status))
        edit->SetValue(TMValue(text));
    else if (auto* label = qobject_cast<QLabel*>(m_status))
        label->setText(text);
    else
        m_status->setProperty("text", text);
}

void TGetComboBox::SetItemIndexQuiet(int index)
{
    // The former flag is put back rather than cleared, so a call made while a restore is running
    // does not end the silence early.
    const bool was = m_restoring;
    m_restoring = true;
    setCurrentIndex(index);
    m_restoring = was;
}

bool TGetComboBox::Validate()
{
    if (OnValid) {
        // Qt has already moved the index, so the old text must come from m_saved; -1 gives an
        // empty old value.
        TValidInfo info(TMValue(m_saved >= 0 ? itemText(m_saved) : QString()));
        info.Value = TMValue(currentText());
        OnValid(this, info);
        if (!info.Apply)
            return false;
    }
    Validated = true;
    UpdateStatus();
    return true;
}

void TGetComboBox::Restore()
{
    SetItemIndexQuiet(m_saved);
}

void TGetComboBox::IndexChanged(int index)
{
    if (index == m_saved || m_dropped || m_restoring)
        return;
    if (Validate())
        m_saved = index;
    else
        Restore();
}

void TGetComboBox::showPopup()
{
    if (DroppedWidth > 0)
        view()->setMinimumWidth(DroppedWidth);
    // Set before the list opens, so that walking through its items does not run OnValid for each
    // one.
    m_dropped = true;
    QComboBox::showPopup();
}

void TGetComboBox::hidePopup()
{
    QComboBox::hidePopup();
    m_dropped = false;
    // IndexChanged skipped what happened in the open list; the result is checked once here.
    // m_dropped must be false by now, or it would be skipped again.
    if (currentIndex() != m_saved && !m_restoring)
        IndexChanged(currentIndex());
}

bool TGetComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The base hidePopup is called directly, since the override would validate the item the
        // user is just giving up.
        m_restoring = true;
        QComboBox::hidePopup();
        m_dropped = false;
        setCurrentIndex(m_saved);
        m_restoring = false;
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

qintptr TGetComboBox::GetMessage(quint32, qintptr, qintptr)
{
    return 0;
}

void TGetComboBox::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_Escape) {
        if (m_dropped) {
            m_restoring = true;
            QComboBox::hidePopup();
            m_dropped = false;
            setCurrentIndex(m_saved);
            m_restoring = false;
        } else if (mods == Qt::NoModifier) {
            // With the list closed, Esc belongs to the form, which gets it as key 27.
            SendToParentForm(this, kgmDialogKey, 27);
        }
        return;
    }
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && m_dropped &&
        (mods == Qt::NoModifier || mods == Qt::ShiftModifier)) {
        // The list closes first, so the chosen item is validated before the focus moves on.
        hidePopup();
        focusNextPrevChild(!(mods & Qt::ShiftModifier) && event->key() != Qt::Key_Backtab);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TGetComboBox::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    // The focus coming back from the dropped list is no entry.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // The index found on entry becomes the accepted one, including one set quietly by
    // SetItemIndexQuiet.
    m_saved = currentIndex();
    // A mouse press opens the list by itself; dropping it here too would get in its way.
    if (!m_mousePressed && DropOnFocus && !m_dropped && event->reason() != Qt::MouseFocusReason)
        showPopup();
}

void TGetComboBox::mousePressEvent(QMouseEvent* event)
{
    m_mousePressed = true;
    QComboBox::mousePressEvent(event);
}

void TGetComboBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_mousePressed = false;
    QComboBox::mouseReleaseEvent(event);
}

void TGetComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    // Labels whose buddy is this box turn grey with it; just those with the same parent are looked
    // at.
    if (event->type() == QEvent::EnabledChange && parentWidget())
        for (QLabel* label : parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == this)
                label->setEnabled(isEnabled());
}

void TGetComboBox::paintEvent(QPaintEvent* event)
{
    const auto cols = MultiColumn && currentIndex() >= 0
                          ? ComboColumns(currentText(), m_columnSep, ColumnsView, ColumnsWidths)
                          : std::nullopt;
    if (!cols) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect r = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    PaintColumns(p, r, *cols, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
}
