#pragma once
// The markers of Word and OpenOffice print templates: "tvsql" and the parts
// of a formula, a data table, a formula column or a picture, separated by
// "»". Parsing a text that is no marker of the kind answers false and leaves
// the item alone.
#include "printforms/PrtItem.h"

#include <QString>

#include <cstdint>

class TEvaluate;
class TParams;
class TTblInfo;
class TXTable;

class TPrintFmlItem : public TPrtItem {
public:
    TPrintFmlItem(const QString& formula, const QString& label, const QString& options, const QString& description)
        : TPrtItem(formula, label, options, description)
    {
    }
    explicit TPrintFmlItem(const TPrtItem& other) : TPrtItem(other) {}

    bool ParseMarker(const QString& text);
    QString MarkerText() const;
};

class TPrintTableItem {
public:
    TPrintTableItem(const QString& listName, const QString& sourceName, const QString& formText, int32_t templateRow,
                    const QString& kind)
        : ListName(listName), SourceName(sourceName), FormText(formText), Kind(kind), TemplateRow(templateRow)
    {
    }
    TPrintTableItem(const TPrintTableItem&) = default;
    TPrintTableItem& operator=(const TPrintTableItem&) = default;
    virtual ~TPrintTableItem() = default;

    bool ParseMarker(const QString& text);
    // The option is not written; put "(" option ")" into Kind for that.
    QString MarkerText() const;

    // "TableReg": the SELECT of the data-source text for the table.
    QString ConditionSelect(const TTblInfo& table, TEvaluate& evaluator) const;
    // "TableReg": key fields and formulas of the data-source text become the
    // data set's key restriction.
    void ApplyKeyRestriction(TXTable& table, TEvaluate& evaluator) const;
    // "TableSQL": parameter names and values of the data-source text.
    void ApplyQueryParams(TParams& params, TEvaluate& evaluator) const;
    // Kind from its 9th character on.
    QString SourceText() const { return Kind.mid(8); }

    QString ListName;
    QString SourceName;
    QString FormText;
    QString Kind;
    QString Option;
    int32_t TemplateRow = 2;
};

class TPrintFmlTableItem {
public:
    TPrintFmlTableItem(const QString& name, const QString& formula) : Name(name), Formula(formula) {}
    TPrintFmlTableItem(const TPrintFmlTableItem&) = default;
    TPrintFmlTableItem& operator=(const TPrintFmlTableItem&) = default;
    virtual ~TPrintFmlTableItem() = default;

    bool ParseMarker(const QString& text);
    QString MarkerText() const;

    QString Name;
    QString Formula;
};

class TPrintImageItem {
public:
    TPrintImageItem(const QString& placeName, bool inTable) : PlaceName(placeName), InTable(inTable) {}
    TPrintImageItem(const TPrintImageItem&) = default;
    TPrintImageItem& operator=(const TPrintImageItem&) = default;
    virtual ~TPrintImageItem() = default;

    bool ParseMarker(const QString& text);
    QString MarkerText() const;

    QString PlaceName;
    // Taken from the current row of the table being filled.
    bool InTable = true;
};

// Removes the folder with everything in it, its read-only subfolders too;
// an empty name and a root folder never, and links are never followed or
// removed beyond the link itself: nothing is changed through one.
void DeleteFolderTree(const QString& folder);
// False for an empty name, a root folder and what is no folder.
bool FolderTreeRemovable(const QString& folder);
