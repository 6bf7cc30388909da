#pragma once
// The workbench's change protocol window: plain text on an edit control,
// saved without header lines, printed, in a font the user keeps; its size
// and place are kept in the user's settings.
#include <QDialog>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;
class QToolButton;

class TCashProtocol : public QDialog {
    Q_OBJECT
public:
    explicit TCashProtocol(QWidget* parent = nullptr);
    ~TCashProtocol() override;

    void SetProtocol(const QStringList& lines, const QString& caption, const QString& fileName);
    void AddDateAndLines(const QString& text, const QStringList& lines);
    int SaveBtnTag() const { return m_saveTag; }
    QString SaveFileName() const { return m_saveFileName; }

    bool FixedPitchOnly = false;
    QString FontKey = QStringLiteral("PROT_FONT");
    QString FontDescription = QStringLiteral("Шрифт для показа протокола выполнения");

    QFrame* pUp;
    QLabel* Date;
    QTextEdit* Protocol;
    QFrame* pDown;
    QToolButton* PrnBtn;
    QToolButton* SaveBtn;
    QToolButton* bnFont;
    QPushButton* PrintBtn;
    QPushButton* CancelBtn;

public slots:
    void SaveBtnClick();
    void bnFontClick();
    void FormShow();
    void PrnBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ProtocolKeyDown(QKeyEvent* event);
    void SavePlacement();
    void RestorePlacement();
    int m_saveTag = 0;
    QString m_saveFileName = QStringLiteral("Protocol.txt");
};
