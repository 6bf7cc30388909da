#pragma once
// The server-error window "Ошибка сервера": the error's text with the
// buttons Skip, Retry and Cancel, and a details part that walks through the
// error's engine entries one at a time or lists them all.
#include "database/ServerErrorView.h"

#include <QDialog>

#include <exception>

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

class TfrmEServ : public QDialog {
    Q_OBJECT
public:
    // Modal results of the buttons.
    enum { mrAbort = 3, mrRetry = 4, mrIgnore = 5 };

    explicit TfrmEServ(QWidget* parent = nullptr);

    // Shows the error modally with the button flags (esNoSkip, esNoRetry,
    // esNoDetails) and details page; the answer (esAnswer...).
    int Execute(const std::exception* error, int buttonFlags, int detailsPage);

    const TServerErrorView& View() const { return m_view; }

    QFrame* panFixed;
    QFrame* PanLabel;
    QLabel* WarnImage;
    QLabel* lbMessage;
    QWidget* panButtons;
    QPushButton* btnSkip;
    QPushButton* btnRetry;
    QPushButton* btnCancel;
    QPushButton* btnDetails;
    QFrame* panPullDown;
    QStackedWidget* ntbPullDown;
    QWidget* pgMemo;
    QWidget* pgList;
    QLabel* lbBdeTitle;
    QLabel* lbServerTitle;
    QLineEdit* edBdeError;
    QLineEdit* edBdeErrorAux;
    QLineEdit* edServerError;
    QPlainTextEdit* memError;
    QPushButton* btnPrevious;
    QPushButton* btnNext;
    QListWidget* lstErrors;

public slots:
    void FormCreate();
    void FormShow();
    void btnDetailsClick();
    void btnPreviousClick();
    void btnNextClick();
    void ShowCurrentError();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PlaceButtons();

    TServerErrorView m_view;
};

// Shows the error in a window of its own, freed after use; the answer.
int ShowServerErrorDialog(const std::exception* error, int buttonFlags, int detailsPage);
