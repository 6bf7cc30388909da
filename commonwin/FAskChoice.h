#pragma once
// The choice window: a question, a radio group of alternatives, OK, cancel
// and help; and its print variant with a printer and a second output button.
#include "common/FieldAccess.h"

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Modal results beyond accept and reject: mrOk, mrCancel, mrYes, mrNo of
// common/FieldAccess.h.

class TFAskChoice : public QDialog {
    Q_OBJECT
public:
    explicit TFAskChoice(QWidget* parent = nullptr);

    void SetAlternatives(const QStringList& items);
    QStringList Alternatives() const { return m_items; }
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Radio(int index) const;
    int RadioCount() const { return int(m_radios.size()); }
    void SetHelpContext(int context) { m_helpContext = context; }
    int HelpContext() const { return m_helpContext; }
    // Fits the window to its content; run once before the window shows.
    virtual void FormShow();

    bool DigitKeys = false;
    bool AutoWidth = false;

    QFrame* TopPanel;
    QLabel* AskLabel;
    QGroupBox* AskGroup;
    QButtonGroup* AskButtons;
    QFrame* BottomPanel;
    QPushButton* OkButton;
    QPushButton* CancelButton;
    QPushButton* HelpButton;

public slots:
    void HelpButtonClick();
    void reject() override;
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // True when the key was taken.
    bool FormKeyDown(QKeyEvent* event);
    bool FormKeyPress(QKeyEvent* event);
    void Arrange();
    // The keyboard's stop in the group follows the choice.
    void FollowChoice();
    // The choice one enabled alternative on (step 1) or back (-1), round.
    bool MoveChoice(int step);

    static constexpr int BevelWidth = 1;
    int m_topHeight = 43;

private:
    QStringList m_items;
    QList<QRadioButton*> m_radios;
    int m_helpContext = 0;
    bool m_fitted = false;
};

class TFAskPrintChoice : public TFAskChoice {
    Q_OBJECT
public:
    explicit TFAskPrintChoice(QWidget* parent = nullptr);
    void FormShow() override;

    QPushButton* ExcelButton;
};
