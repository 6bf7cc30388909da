#pragma once
// The splash window "ТАЛВЕК": a picture on a panel, shown while the logon
// connects.
#include <QWidget>

class QFrame;
class QLabel;

class TTalvekImage : public QWidget {
public:
    explicit TTalvekImage(QWidget* owner = nullptr);
    // Takes the picture, fits the window to it and centres it on the screen;
    // false when the file holds no picture.
    bool SetPicture(const QString& file);

    QFrame* Panel1;
    QLabel* Image;
};
