#pragma once
// "Допустимые значения": one value of a list of lines (value, tab,
// comment), shown in two header columns; SelectFromValueList sizes the
// window to the texts and hands the value back into a text or a field.
#include <QDialog>
#include <QStringList>

class QHeaderView;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QWidget;
class TField;

class TValListLookupForm : public QDialog {
    Q_OBJECT
public:
    explicit TValListLookupForm(QWidget* owner = nullptr);

    QTreeWidget* ListBox;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QWidget* Panel1;

    QHeaderView* Header() const;
    // The rows: the whole lines, value in the first column, comment in the second.
    void SetLines(const QStringList& lines);
    void SetTitles(const QString& value, const QString& comment);
    void SetSectionWidths(int value, int comment);
    // Without a comment column the value column takes the whole width.
    void RemoveCommentSection();
    int SelectedRow() const;
    void SelectRow(int row);
    QString ChosenLine() const { return m_chosen; }
    // The key search of a typed character.
    void SearchKey(QChar ch);

public slots:
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceButtons();
    QString m_chosen;
};

// The line's value (before its first tab) and comment.
QString ValueOfLine(const QString& line);
QString CommentOfLine(const QString& line);

// Shows the list with the current value preselected: the holder's text, else
// the field's. Returns the chosen line's index or -1. With a holder the value
// goes into it, else into the field (appending a record to an empty data set).
int SelectFromValueList(const QStringList& lines, TField* field, QString* holder, const QString& header,
                        int widthHint, QWidget* owner = nullptr);

// Lends the chooser to the logic folders.
void RegisterValueListChooser();
void ReleaseValueListChooser();
