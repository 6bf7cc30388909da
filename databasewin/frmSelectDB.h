#pragma once
// The small chooser "Выбор БД" of a reserve database.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TfrmSelectDB : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDB(QWidget* owner = nullptr);

    QLabel* Label1;
    QComboBox* cbDB;
    QPushButton* btOK;
    QPushButton* btCancel;
};
