#pragma once
// The table editor's lookup, value-import, trigger and physical-table rules
// without widgets: which controls a lookup source and type enable, what each
// source remembers, the lines of the group choosers and of the variant and
// linked-field lists, and the names a chosen table or trigger gives.
#include "configbase/TfInfoBase.h"
#include "tables/TblEdit.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

// ---- lookup types and sources

// "связь отсутствует" .. "забор значения из справочника", by code 0..4.
const QStringList& LookupTypeNames();
// The document register offers only 0, 1 and 4 unless it links "DOC@NOM_D".
bool ReducedLookupTypes(int source, const QString& link);
std::vector<int> LookupTypeCodes(bool reduced);
// The type kept after the list changed: itself when offered, else 1.
int LookupTypeInList(int type, bool reduced);

// What the lookup sheet enables and shows (EnableLookupControls).
struct TLookupControls {
    bool LinkEdit = false;    // the link field's edit and label
    bool LinkButton = false;
    bool ClearTarget = false; // the object and link edits emptied
    bool ObjectVisible = true;
    bool ObjectEdit = false;  // the object edit and label, the group button, edit and labels
    bool ObjectButton = false;
    bool ClearGroup = false;
    bool RegisterEdit = false;
    bool RegisterButton = false;
    bool ClearRegister = false;
    bool OptionPagesVisible = true;
    bool QueryBoxVisible = false;
    bool QueryControls = false;
    bool ParamsButton = false;
    bool MacroButton = false;
    bool QueryCountsBlank = false; // the count labels without numbers
    bool AutoFill = false;         // the box
    bool AutoFillLabel = false;
    bool Prefix = false;
    bool PrefixVisible = true;
    bool Expressions = false;       // restriction, filter, caption edits
    bool ExpressionButtons = false; // their wizard and check buttons
    bool ServerFilter = false;      // its edit
    bool ServerFilterButtons = false;
    bool Message = false;           // the message label and memo
    bool HideEdit = false;
    bool MessageSheetVisible = true;
    bool ServerFilterSheetVisible = true;
    bool ValidateVisible = false;
    bool ValidateEnabled = false;
    bool ClearMessage = false;
    bool ClearOptions = false;      // restriction, filter, caption, server filter, message; boxes off
    bool ClearRegisterOptions = false;
    bool ActivateCaptionSheet = false; // when the message or server-filter sheet was active
};
struct TLookupState {
    int Source = 0;
    int Type = 0;
    bool Target = false;
    bool Options = false;
    bool ReadOnly = false;
    bool HasObject = false; // the field's LookupObject is not empty
    int Params = 0;         // the lookup query's parameters and macro-parameters
    int Macros = 0;
};
TLookupControls LookupControlStates(const TLookupState& state);

// The lookup sheet as typed.
struct TLookupPageInput {
    int Source = 0;
    QString ObjectText;
    QString LinkText;     // the link edit (sources 0 and 2)
    QString RegisterText; // the document-register edit
    QString GroupText;
    bool AutoFill = false;
    QString Restrict;
    bool Prefix = false;
    QString Caption;
    QString Filter;
    QString Message;
    bool RestrictCheck = false;
    bool FilterCheck = false;
    QString ServerFilter;
    bool ServerFilterCheck = false;
    bool HideEdit = false;
    // The query form's parameter and macro-parameter texts.
    QString QueryParams;
    QString QueryMacros;
};
// StoreLookup: the object, source, link and group with target; the options
// with options (for the query form only the two value texts).
void StoreLookup(TTblField& field, const TLookupPageInput& input, bool target, bool options);
// The same for a form column; its group is the text's leading number.
void StoreLookup(TTfColumn& column, const TLookupPageInput& input, bool target, bool options);
// A whole number of the text; 0 when empty or not a number.
int WholeNumberOf(const QString& text);

// What each source last showed: object, link, restriction, filter.
struct TLookupTexts {
    QString Object;
    QString Link;
    QString Restrict;
    QString Filter;
};
class TLookupSourceMemory {
public:
    void Clear() { m_texts = {}; }
    const TLookupTexts& At(int source) const { return m_texts[Slot(source)]; }
    // Remembers what the old source showed, takes the new source and puts
    // its remembered texts into the field.
    void Switch(TTblField& field, int oldSource, const TLookupTexts& shown, int newSource);
    void Switch(TTfColumn& column, int oldSource, const TLookupTexts& shown, int newSource);

private:
    static size_t Slot(int source) { return source >= 0 && source <= 2 ? size_t(source) : 0; }
    std::array<TLookupTexts, 3> m_texts;
};

// The object name of a query: bare in the group "Основная", else "GROUP.ALIAS".
QString LookupQueryName(const QString& group, const QString& alias);

// A caption of a table form (source 0) or query (source 2); "???" unknown.
using TLookupCaptionOf = std::function<QString(int source, const QString& object)>;

// ---- the field-group chooser of the main link

struct TLookupGroupLine {
    QString Text;
    const TTblField* Field = nullptr; // the representative; null for the first and last lines
    int GroupNo = 0;
    int Source = -1;
    QString Object;
};
struct TLookupGroupLines {
    std::vector<TLookupGroupLine> Lines;
    int Selected = 0;
    int NextFree = 1;
};
// "0\t[нет группы]", one line per group of the table, the next free number
// with "\t[новая группа]" last.
TLookupGroupLines LookupGroupLines(const TTblInfoBase& info, int currentSource, const QString& currentObject,
                                   const QString& currentGroupText, const TLookupCaptionOf& captionOf);

// ---- value import

// A field keeps at most nine variants that "Добавить" makes.
constexpr int kMaxImportVariants = 9;
bool CanAddImport(const TTblField& field);
// The line of a variant in the list.
QString ImportLineText(int source, const QString& groupText, const QString& object, const QString& link);
QString ImportLineText(const TImportedLookup& lookup);
// The labels of the import sheet for a source: object, link, source name.
struct TImportCaptions {
    QString Object;
    QString Link;
    QString Source;
};
TImportCaptions ImportSourceCaptions(int source);
// The source a shown source name stands for.
int ImportSourceOf(const QString& sourceCaption);

struct TImportPageInput {
    QString SourceCaption;
    QString GroupText;
    QString ObjectText;
    QString LinkText;
    bool OwnLink = false;
    int Absent = 0;
};
void StoreImport(TImportedLookup& lookup, const TImportPageInput& input);

// The group chooser of an import.
struct TImportGroupLine {
    QString Text;
    const TTblField* Field = nullptr;
    QString Key;
};
struct TImportGroupLines {
    std::vector<TImportGroupLine> Lines;
    int Selected = -1;
};
TImportGroupLines ImportGroupLines(const TTblInfoBase& info, int currentSource, const QString& currentObject,
                                   const QString& currentGroupText, const TLookupCaptionOf& captionOf);

// "Связанные поля": the label of the field's own link and the fields filled
// from the same reference book and group.
QString MainLinkText(const TTblField& field);
QStringList LinkedFieldLines(const TTblInfoBase& info, const TTblField& field);

// ---- triggers

// The row made current after one was removed; -1 when none is left.
int RowAfterRemoval(int removedRow, int remaining);
// A trigger query name for the list: not twice, and a name the server takes.
TTblEditCheck CheckTriggerName(const TTblInfoBase& info, const QString& name);

// ---- the physical-table chooser

// The editor's table name as the chooser lists it (".DB", ".DBF").
QString PresetTableName(const QString& tableName, int serverType);
// 0 when the description has fields ("ничего не менять"), else 2.
int ProposedFieldAction(const TTblInfoBase& info);
struct TChosenTable {
    QString TableName;
    int ServerType = -1; // -1: as it was
};
// On a desktop database the extension picks the server type and goes.
TChosenTable ChosenTableName(const QString& chosen, bool standardAlias);
// The columns read from the server: action 1 appends those no field
// describes yet (by physical name), 2 replaces the fields by them.
void ApplyTableColumns(TTblInfoBase& info, const TTblInfoBase& columns, int fieldAction);
