#pragma once
// A small modal window in which the user ticks items of a list, then
// continues or cancels. Its own texts are those of month closing; a caller
// puts in its caption, explanation, button text and items.
#include <QDialog>

struct TCheckItemsQuestion;

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

class TFCheckItems : public QDialog {
    Q_OBJECT
public:
    explicit TFCheckItems(QWidget* parent = nullptr);

    // Set when the window was closed with the continue button.
    bool FContinue = false;

    QFrame* TopPanel;
    QLabel* Label1;
    QListWidget* RChLst;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    // An item with its check box; a disabled one cannot be ticked.
    void AddItem(const QString& text, bool checked, bool enabled = true);
    bool IsChecked(int index) const;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fits the top panel to the explanation: hidden when there is none,
    // taller or lower with the text, the window with it.
    void FormShow();
    bool m_fitted = false;
};

// The check list a procedure asks for ("CheckItems"): the window taller for
// long lists, up to 27 items without scrolling; true with the states
// confirmed by "Продолжить".
bool RunCheckItemsQuestion(TCheckItemsQuestion& question);

void RegisterCheckItemsRequest();
void ReleaseCheckItemsRequest();
