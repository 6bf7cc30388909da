#pragma once
// The protocol window: a read-only text of lines that can be saved, printed,
// searched and copied, in a font the user chooses and keeps.
#include "commonwin/Glyphs.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TCashBookProtocolDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCashBookProtocolDlg(QWidget* parent = nullptr);

    void SetProtocol(const QStringList& lines, const QString& caption, const QString& fileName);
    void AddDateAndLines(const QString& text, const QStringList& lines);
    // Caption, date line (when shown) and an empty line with WriteHeader,
    // then the protocol lines.
    void WriteLines(QStringList& target) const;

    // The saved mark: 0 when created, 1 after a successful save.
    int SaveBtnTag() const { return m_saveTag; }
    // The file the save dialog proposes.
    QString SaveFileName() const { return m_saveFileName; }

    bool FixedPitchOnly = false;
    bool WriteHeader = true;
    QString FontKey = QStringLiteral("PROT_FONT");
    QString FontDescription = QStringLiteral("Шрифт для показа протокола выполнения");
    // Set by the close question option of TProtocolView.
    bool AskBeforeClose = false;

    QFrame* pUp;
    QLabel* Date;
    QFrame* sbFind;
    QLabel* lbFind;
    QLineEdit* eTexToFind;
    QPushButton* bFind;
    QCheckBox* cbMachCase;
    QRadioButton* rbUp;
    QRadioButton* rbDown;
    QToolButton* sbCloseFind;
    QPlainTextEdit* Protocol;
    QFrame* pDown;
    QToolButton* PrnBtn;
    QToolButton* SaveBtn;
    QToolButton* bnFont;
    QToolButton* FindButton;
    QPushButton* PrintBtn;
    QPushButton* CancelBtn;
    QMenu* EditMenu;
    QAction* PrintItem;
    QAction* SaveItem;
    QAction* FontItem;
    QAction* FindItem;
    QAction* CopyItem;
    QAction* SelAllItem;

public slots:
    void SaveBtnClick();
    void bnFontClick();
    void FormShow();
    void PrnBtnClick();
    void FindButtonClick();
    void bFindClick();
    void eTexToFindEnter();
    void eTexToFindExit();
    void sbCloseFindClick();
    void CopyItemClick();
    void SelAllItemClick();
    void EditMenuPopup();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_saveTag = 0;
    QString m_saveFileName = QStringLiteral("Protocol.txt");
    bool m_escCloses = true;
};

// Writes lines as this system's text (UTF-8, every line ended by LF), or, in
// the Windows form, as code page 1251 with CR LF; the file is replaced only
// once the new text is complete, and only a text file or a new one is
// replaced. Raises with the system's message when it cannot be written.
enum class TTextForm { Unix, Windows };
void SaveProtocolLines(const QStringList& lines, const QString& fileName, TTextForm form = TTextForm::Unix);

// What both protocol windows share: their tool buttons, and saving the
// lines under a name the user confirms (the current folder kept; a failure
// shown). True once written; fileName then holds the name.
QToolButton* ProtocolToolButton(QWidget* parent, TGlyph glyph, const QString& hint, const char* name);
bool SaveProtocolAs(QWidget* owner, QString& fileName, const QStringList& lines);
// Gives the text pane the font kept under the key (kept first when new).
void ApplyKeptProtocolFont(QWidget* text, const QString& key, const QString& description);
