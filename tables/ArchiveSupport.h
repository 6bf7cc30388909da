#pragma once
// Archive codes of reference tables: a numeric field with the alias
// "STATUS_KOD" marks a record no longer in use (an empty or zero status is
// a current record). Archived rows are painted in their own colour, and a
// lookup window can hide them through a server filter.
#include <QString>
#include <QStringList>

class TDataSet;
class TDescript;
class TServFilter;
class TTblField;
class TTblInfoBase;
class TXTable;

// The "STATUS_KOD" field of a qualifying description (alias without regard
// to case, field type number); null otherwise.
const TTblField* ArchiveStatusField(const TTblInfoBase& info);
// " and (MAIN.<status> IS NULL OR MAIN.<status> = 0)", empty for a table
// that does not qualify.
QString ArchiveWhereText(const TTblInfoBase& info);
// Whether the current record holds a status other than 0.
bool IsArchivedRecord(TXTable& table);

// The marked rows of a window's grid, as the row colours use them; the
// window's list of marked rows answers.
class IMarkedRowList {
public:
    virtual ~IMarkedRowList() = default;
    virtual bool IsCurrentMarked() = 0;
    virtual quint32 MarkColor() const = 0;
    // The list's own colour dialog, which keeps the colour it chooses.
    virtual void ChooseMarkColor() = 0;
};

// "StatusKodColor" and "StatusKodHide", declared once for the module.
TDescript& StatusKodColorDescript();
TDescript& StatusKodHideDescript();

// The colour parameters of table forms. Declarations not loaded since the
// configuration database was connected first get their defaults (mask
// letter "Y": the colour takes the declaration's default; otherwise the
// colour becomes it) and are loaded in one request; then a current value of
// digits only becomes the colour.
void ReadColorParams(quint32* colours, TDescript* const* descripts, int count, const QString& mask);
// The user picks which colour to set (asked when there is more than one,
// a marked-row list or a default index of 0 or more) and chooses it in the
// colour dialog; the colour is kept as the operator's value. True when a
// colour was changed and stored; errors are shown.
bool ChooseColorParam(quint32* colours, TDescript* const* descripts, int count, IMarkedRowList* markedRows,
                      int defaultIndex, const QString& mask, int helpContext);

class TArchiveSupport {
public:
    static constexpr quint32 DefaultColor = 12632256; // 192 in each of red, green and blue
    explicit TArchiveSupport(TXTable* table) : Table(table) {}

    TXTable* Table;
    quint32 ArchiveColor = DefaultColor;
    bool HideArchive = false;
    TServFilter* ArchiveFilter = nullptr; // the data set's, not owned
    IMarkedRowList* MarkedRows = nullptr;  // the window's, not owned
    QString ButtonCaption;

    // The colour of the painted row; false when it gets none.
    bool ArchiveRowColor(TDataSet* dataSet, quint32& color) const;
    // With bySender the hiding is switched and stored as the operator's
    // "StatusKodHide"; then the filter, the button and the caption follow it
    // and the data set is re-queried.
    void ToggleArchive(bool bySender, QString& windowCaption);
    // The colour settings of the window's menu: the archive colour or the
    // marked-row colour. True when the grid is to be repainted.
    bool ChooseColors();
};
