#pragma once
// "Пути к файлам конфигурации": the path stores of the configuration and
// the DAT-file descriptions of the one selected, over TDatPathsEditor.
#include "database/DatPathsEditor.h"

#include <QDialog>

class QGroupBox;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;

class TfrmPath : public QDialog {
    Q_OBJECT
public:
    TfrmPath(TDatPathsEditor& editor, QWidget* owner = nullptr);

    QToolButton* btnFindDB;
    QToolButton* btnDeleteDB;
    QToolButton* btnConvert;
    QToolButton* btnUpRow;
    QToolButton* btnDownRow;
    QGroupBox* GroupBox1;
    QListWidget* lbFiles;
    QGroupBox* GroupBox2;
    QTableWidget* SG;
    QPushButton* BitBtn1;
    // Set when closing ends the program.
    bool EndProgram = false;

    // Shows the editor's state.
    void Refresh();

public slots:
    void btnFindDB_Click();
    void btnDeleteDB_Click();
    void btnConvertClick();
    void btnUpRowClick();
    void btnDownRowClick();
    void ClickFileName();
    void SGDblClick();
    void SGSetEditText(int row, int column);
    void BitBtn1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    template <class F>
    void Guard(F&& action);
    TDatPathsEditor& m_editor;
    bool m_filling = false;
    bool m_closing = false;
};

// Lends the paths window as IDatPathsWindow.
void RegisterPathsWindow();
void ReleasePathsWindow();
