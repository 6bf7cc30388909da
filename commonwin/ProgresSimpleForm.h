#pragma once
// The program-wide simple progress panel: borderless, always on top.
#include <QWidget>

class QLabel;
class QProgressBar;

class TProgresSimpleForm : public QWidget {
    Q_OBJECT
public:
    TProgresSimpleForm();
    QLabel* TextLabel;
    QProgressBar* ProgressBar;
    int Step = 1;
};
