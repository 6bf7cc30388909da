#pragma once
// Archive codes of reference tables: a numeric field with the alias
// "STATUS_KOD" marks a record no longer in use (an empty or zero status is
// a current record). Archived rows are painted in their own colour, and a
// lookup window can hide them through a server filter.
#include <QString>
#include <QStringList>

#include <functional>

class TDataSet;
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

// The colour parameters of table forms: a current value of digits only
// becomes the colour; with mask letter "Y" the default is the declaration's.
void ReadColorParams(quint32* colours, const QStringList& designations, const QString& mask);

class TArchiveSupport {
public:
    static constexpr quint32 DefaultColor = 12632256; // 192 in each of red, green and blue
    explicit TArchiveSupport(TXTable* table) : Table(table) {}

    TXTable* Table;
    quint32 ArchiveColor = DefaultColor;
    bool HideArchive = false;
    TServFilter* ArchiveFilter = nullptr; // the data set's, not owned
    // The window's marked rows: whether the current one is marked, and their colour.
    std::function<bool()> IsCurrentMarked;
    quint32 MarkColor = 0;
    // Stores the hiding as the operator's "StatusKodHide".
    std::function<void(int)> StoreHide;
    QString ButtonCaption;

    // The colour of the painted row; false when it gets none.
    bool ArchiveRowColor(TDataSet* dataSet, quint32& color) const;
    // With bySender the hiding is switched and stored; then the filter, the
    // button and the caption follow it and the data set is re-queried.
    void ToggleArchive(bool bySender, QString& windowCaption);
};
