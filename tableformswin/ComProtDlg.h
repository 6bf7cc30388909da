#pragma once
// "Протокол сравнения описаний": the protocol window of a comparison of two
// descriptions with its answers "Дальше", "Импорт" and "Выход" (or
// "Отмена"). The comparisons reach it through IComparisonProtocolWindow.
#include "commonwin/CashBookProtocolDlg.h"
#include "tableforms/TblCompare.h"

class TComProtDlg : public TCashBookProtocolDlg {
    Q_OBJECT
public:
    explicit TComProtDlg(QWidget* owner = nullptr);

    // Lines, title and default file name; the options choose the buttons.
    void Fill(const QStringList& lines, const QString& title, int options, const QString& fileName);
    // The answer as the comparison reads it: IDCANCEL, IDYES or IDOK.
    int Answer() const;

    QPushButton* ImportBtn;
    QPushButton* ExitBtn;

public slots:
    void ImportBtnClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

void RegisterComparisonProtocolWindow();
void ReleaseComparisonProtocolWindow();
