#pragma once
// The print forms assigned to a table form: the templates of the store that
// the form may still take, and the assigned ones in print-menu order. The
// assignment is a ";"-separated text of aliases. TListPForms shows it.
#include <QString>
#include <QStringList>

#include <vector>

class TTfInfoBase;

// What the icons of document templates depend on.
struct TOfficeFacts {
    qint32 WordVersion = -1;  // the installed Word's; -1 unknown
    bool WordPrinting = false;
    bool OpenOfficeInstalled = false;
};

// The icon of a template in the assignment window: -1 an internal form,
// 0 a usable Word document, 1 one that is not, 2 an OpenOffice document
// while OpenOffice is installed, 3 while it is not.
int AssignedFormImage(const QString& documentName, qint32 wordVersion, const TOfficeFacts& facts);

class TPrintFormAssignment {
public:
    struct TRow {
        QString Alias;
        QString Caption;
        int Image = -1;
    };

    TPrintFormAssignment(const QString& list, const TTfInfoBase& info, const TOfficeFacts& facts = {});

    // Reads the catalogue of the print-template store. A failure leaves
    // what was filled.
    void Fill();

    // The templates that may still be assigned, in shown order.
    const std::vector<TRow>& Forms() const { return m_forms; }
    // The assigned ones in order; the window adds an empty last row after them.
    const std::vector<TRow>& Defined() const { return m_defined; }

    // Moves the forms rows before the assigned row `before` (-1: at the
    // top; Defined().size(): at the end). The result is the forms row to
    // select next (-1 when none is left).
    int Add(std::vector<int> rows, int before);
    // Moves the assigned rows back among the forms; the result is the
    // assigned row to select next (may be the empty last row).
    int Remove(std::vector<int> rows);
    // Moves one assigned row; its new place.
    int MoveUp(int row);
    int MoveDown(int row);

    // The buttons' states over the selected rows of either list.
    bool UpEnabled(const std::vector<int>& selectedDefined) const;
    bool DownEnabled(const std::vector<int>& selectedDefined) const;

    // Sorts the forms by alias (0) or caption (1).
    void SortForms(int column);
    int SortColumn() const { return m_sortColumn; }

    // The assigned aliases joined by ";".
    QString ResultText() const;

private:
    QString m_list;
    QString m_alias;
    QString m_tableAlias;
    TOfficeFacts m_facts;
    std::vector<TRow> m_forms;
    std::vector<TRow> m_defined;
    int m_sortColumn = 0;

    bool Allowed(const QString& group) const;
};
