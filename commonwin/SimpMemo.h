#pragma once
// A plain text editing window: the caller puts a text in, shows it modally
// and takes the text back when it was confirmed.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QWidget;

class TSimpleMemoEdit : public QDialog {
    Q_OBJECT
public:
    explicit TSimpleMemoEdit(QWidget* owner = nullptr);

    QPlainTextEdit* Memo;
    QWidget* BottomPanel;
    QPushButton* OkButton;
    QPushButton* CancelButton;
};
