#pragma once
// "Допустимые значения": one value of a value list is picked; the window is
// sized to the texts by the rules of common/ValList.h.
#include "common/ValList.h"

#include <QDialog>

class QFrame;
class QPushButton;
class QTreeWidget;

class TValListChooserForm : public QDialog {
    Q_OBJECT
public:
    explicit TValListChooserForm(QWidget* owner = nullptr);

    QTreeWidget* ListBox;
    QFrame* Panel1;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    // The chosen line, whole.
    QString ChosenLine;
    // The smallest size the user may shrink the window to.
    QSize MinTrack;

    // Caption, titles, rows and sizes for the request.
    void Setup(const TValListRequest& request);
    int SelectedRow() const;
    void SelectRow(int row);
    // The measures as built, before the rows were laid out.
    TValListGeometry BuiltGeometry() const;

public slots:
    void OkBtnClick();
    void FormShow();
    void Panel1Resize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QStringList m_lines;
};

void RegisterValListWindow();
void ReleaseValListWindow();
