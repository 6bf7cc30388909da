#pragma once
// The choice of one field of a table description, a table form or a stored
// query from a three-column list ("Поле", "Тип", "Описание") whose columns
// follow the header's sections.
#include "queries/QueryResultField.h"

#include <QDialog>

#include <variant>
#include <vector>

class QCheckBox;
class QFrame;
class QHeaderView;
class QLabel;
class QListView;
class QPushButton;
class TTblField;
class TTfColumn;
class TSelFieldModel;

// The object a line stands for; none gives empty texts.
using TSelFieldObject = std::variant<std::monostate, const TTblField*, const TTfColumn*, const TQueryResultField*>;

struct TSelFieldTexts {
    QString Name;
    QString Type;
    QString Description;
};

// N C D L, "*" for other types of table fields and form columns.
QString TblTypeLetter(int type);
// N C D L I M P, "*" for others.
QString QueryTypeLetter(int type);
TSelFieldTexts SelFieldTexts(const TSelFieldObject& object);

class TSelFieldForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelFieldForm(QWidget* owner = nullptr);
    ~TSelFieldForm() override;

    QFrame* Panel;
    QHeaderView* HeaderControl;
    QListView* ListBox;
    QLabel* StatusLabel;
    QCheckBox* cbSortDesc;
    QCheckBox* cbNullsFirst;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // The lines; the objects stay the caller's.
    void AddLine(const TSelFieldObject& object);
    void AddLines(const std::vector<TSelFieldObject>& objects);
    int LineCount() const;
    void SetCurrentLine(int index);
    int CurrentLine() const;

    // The texts the line shows at the sections' widths, a text too long for
    // its span cut before "...".
    QStringList ShownTexts(int line) const;

    // After the OK result: the chosen line's object unless it is a form
    // column, which goes to SelectedColumn.
    TSelFieldObject SelectedField;
    const TTfColumn* SelectedColumn = nullptr;

public slots:
    void ShowForm();
    void OkBtnClick();
    void HeaderResize();
    void SectionResize(int section);
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TSelFieldModel* m_model;
};
