#pragma once
// A combo box whose selection passes OnValid, with multi-column items and a
// status control that shows one column of the selected item.
#include "controls/GetEdit.h"

#include <QComboBox>

#include <optional>
#include <vector>

// One column of a multi-column item as drawn: text, left offset, and
// whether a line stands before it.
struct TComboColumn {
    QString Text;
    int Left = 0;
    bool Line = false;
    bool operator==(const TComboColumn&) const = default;
};
// The columns of an item by its view and widths; none when the platform
// drawing applies.
std::optional<std::vector<TComboColumn>> ComboColumns(const QString& item, const QString& sep,
                                                      const QString& view, const QString& widths);

class TGetComboBox : public QComboBox, public IGetControl {
    Q_OBJECT
public:
    explicit TGetComboBox(QWidget* parent = nullptr);
    TValidEvent OnValid;
    std::function<void(QObject*)> OnCloseUp;
    bool Validated = false;
    bool ExtendedUI = true;
    int DroppedWidth = 0;
    bool DropOnFocus = false;
    bool MultiColumn = false;
    QString ColumnsView, ColumnsViewDropped, ColumnsWidths;

    const QString& ColumnSep() const { return m_columnSep; }
    void SetColumnSep(const QString& sep) { m_columnSep = sep.isEmpty() ? QStringLiteral("=") : sep; }
    QWidget* StatusControl() const { return m_status; }
    void SetStatusControl(QWidget* control);
    int StatusColumn() const { return m_statusColumn; }
    void SetStatusColumn(int column);
    // The status text for the current item.
    QString StatusText() const;

    int SavedIndex() const { return m_saved; }
    // Selects without the change handling; the saved index stays.
    void SetItemIndexQuiet(int index);
    int ItemIndex() const { return currentIndex(); }
    bool Dropped() const { return m_dropped; }

    void showPopup() override;
    void hidePopup() override;
    qintptr GetMessage(quint32 message, qintptr wParam, qintptr lParam) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_columnSep = QStringLiteral("=");
    QWidget* m_status = nullptr;
    int m_statusColumn = 0;
    int m_saved = -1;
    bool m_dropped = false;
    bool m_restoring = false;
    bool m_mousePressed = false;
    void IndexChanged(int index);
    bool Validate();
    void UpdateStatus();
    void Restore();
};
