#pragma once
// What the template editor's element, column, group and band pages type,
// as plain values: the window fills them from its controls, the model shows
// a template part into them and stores them back after its checks.
#include "reports/XRInfo.h"

#include <QString>
#include <QStringList>

#include <array>

class TTblInfo;

// The element page's controls.
struct TXRElementInput {
    QString ID;
    QString Description;
    QStringList CaptionLines;
    bool Vertical = false;
    bool Wrap = false;
    bool Hidden = false;
    bool NoDelete = false;
    bool Reserved = false;
    bool ExcelGroupColumn = false;
    // 0 left, 1 right, 2 centre; -1 none checked.
    int CaptionAlign = 2;
    // "Печатать на каждом фрагменте": the effective state and whether the
    // box may be changed (first level only).
    bool FixedChecked = false;
    bool FixedEnabled = false;
    QString CrossPath;
    QString CrossAlias;
    QString CrossKeyField;  // empty: none selected
    QString CaptionFormula;
};

// The column pages' controls.
struct TXRColumnInput {
    // 0 "Поле таблицы/запроса", 1 "Выражение", 2 "Расшифровка по справочнику".
    int SourceButton = 0;
    bool DictVisible = false;
    bool DictChecked = false;
    QString FieldName;  // empty: none selected
    QString Expression;
    bool LineNumbers = false;
    bool LineNumbersPerTable = false;
    QString LookupFields;
    QString LookupTable;  // empty: none selected
    QString LookupKeyFields;
    QString LookupResultField;
    // The reference table's description, for the result field's type.
    const TTblInfo* LookupDescription = nullptr;
    bool Sum = false;        // "Суммировать"
    bool ByColumns = false;  // "По колонкам"
    bool Round = false;
    QString DecimalsText;
    int AlignCode = 0;  // -1 none selected
    QString WidthText;
    QString Format;
    QString ZeroFormat;
    QString NegativeFormat;
    int Duplicates = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QString Alias;
    QString OfficialNumber;
};

// Which element and column controls are enabled.
struct TXRElementEnabling {
    bool Element = false;  // identity, boxes, caption, alignment, cross column, "Удалить"
    bool Fixed = false;
    bool Column = false;   // every column control not named below
    bool SourceButtons = false;  // the three source buttons, expression edit and buttons
    bool Decimals = false;
    bool LineNumbers = false;
    bool LineNumbersPerTable = false;
    bool Sum = false;
    bool ByColumns = false;
};

// The element sub-pages a refused store activates.
enum class TXRElementPage { Definition, Special, Column, Cross };
enum class TXRElementControl { None, ID, KeyField, CaptionFormula, Field, Expression, Decimals, Width, CrossPath };

// A store's outcome: where a refusal points, and the ID proposed when the
// user asked for a new one.
struct TXRPageStore {
    bool Ok = true;
    int Page = 0;
    int Control = 0;
    QString ProposedID;
};

// The group page's controls.
struct TXRGroupInput {
    QString ID;
    QString Name;
    QString Expression;
    QString TotalsCondition;
    QString HeaderCondition;
    bool NoDelete = false;
    bool Separate = false;
    bool PerPage = false;
    bool OneLineFont = false;
    // "не подводить итоги под группой из одной строки": 0 unchecked, 1
    // grayed, 2 checked (as Qt::CheckState).
    int OneLineBox = 0;
};
enum class TXRGroupPage { Definition, Special };
enum class TXRGroupControl { None, ID, Expression, TotalsCondition, HeaderCondition };

// The band page's controls.
struct TXRBandsInput {
    std::array<bool, bsCount> Switches{};
    std::array<QStringList, 4> Lines;  // by TXRBand
    QString TitlePath;
    QString TitleAlias;
};

// A DAT file of stored queries is named by a file in the DAT folder: no
// folder part, no "..". An empty name stands for "queries.dat".
bool IsDatFileName(const QString& name);
QString DatFileNameError(const QString& name);

// A formula's marker characters removed: one opening marker at the start,
// one closing marker at the end.
QString StripFormulaMarkers(const QString& text, QChar open, QChar close);

// The rounding decimals edit: digits only, within 0..MaxDecimals.
constexpr int MaxDecimals = 15;
bool ParseDecimals(const QString& text, int& decimals, QString* error);
