#pragma once
// The windows of a field's reference-book check and choice: the field
// error dialog, the calculator and the calendar placed at the field; the
// condition dialogs' "···" choice of a field's value; the calculator of the
// system menu.
#include <QDialog>
#include <QPoint>

class QLabel;
class QLineEdit;
class QPushButton;
class TXTable;

// The calculator: digits, the four operations, the sign, the per cent,
// "C" and the result. OK takes the value shown.
class TCalculatorForm : public QDialog {
    Q_OBJECT
public:
    explicit TCalculatorForm(QWidget* owner = nullptr);
    void SetValue(double value);
    double Value() const;
    // One key as typed: a digit, ",", "+", "-", "*", "/", "=", "%", "±", "C".
    void Press(const QString& key);
    QLineEdit* Display;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    double m_left = 0;
    QString m_operation;
    bool m_fresh = true;  // the next digit starts a new number
    void Apply();
};

// Where the calendar of a field opens: below the control (a grid's current
// cell), kept on its screen; without one at the current cell of the owner's
// table-form grid, else in the main window's middle.
QPoint CalendarPlace(QObject* anchor, const TXTable* owner = nullptr);

// The calculator from the value; true with the confirmed value.
bool RunCalculator(QWidget* owner, double& value);

void RegisterFieldChoiceWindows();
void ReleaseFieldChoiceWindows();
