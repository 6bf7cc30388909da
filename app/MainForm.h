#pragma once
#include <QMainWindow>

// The main window: one command per metadata kind and the service menu.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};
