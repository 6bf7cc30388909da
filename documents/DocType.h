#pragma once
// The in-memory row of a document type (SPR_DOK) with the counter state
// that the numbering keeps beside it.
#include "common/NullDate.h"

#include <QString>

#include <cstdint>

class TReeInfo {
public:
    virtual ~TReeInfo() = default;

    // Without everything: the integers and the counter state only.
    void Clear(bool everything = false);

    int32_t TIP = 0;
    QString NAME_D, NAME_R, NAME_SD;
    int32_t SROK_XR = 0;
    QString N_START;
    int32_t N_POS = 0;
    int32_t COPIES = 0;
    QString D_LEVEL;
    int32_t WHERE_OPL = 0;
    QString AUTO_OPL;
    int32_t WHERE_BOOK = 0;
    QString AUTO_BOOK, N_GRUP, N_TIME;
    TNullDate N_DATE;
    QString PRINUD, ISTEXT, FORMAT, AUTO_G_X, WHERE_KAS, WHERE_CH71;
    int32_t SKL_OTN = 0, USA_OTN = 0, VOZM_GUR = 0;
    QString NAME_T, NAME_F;
    int32_t TYP_OSN = 0;
    QString N_XOZ, CONTROL, TFPERIOD, NAME_REP, TFCHILDS, SUMMESTO, OTDMESTO, TABMESTO, NEWDATE, AUTO_PRINT;
    QString TableName, DatabaseName;
    int32_t S_VKURS = 0;
    QString TFORMS, REETABLES;
    QString EDITREG, VIEWREG, REEPERIOD, EMAILTEXT, RECIPIENT, CHECKSEND, MAILSEND, AUTOSAVEPF, AUTO_G_X_B, SUMMESTO_B,
        NO_OPLATA;
    TNullDate BANEDITDATE;
    QString OTD_FIELD, OTD_FIELD2, BOOK_DATA_P;
    int32_t AVANSES = 0;
    QString BPADDPROV, BPDELPROV, HELP_ID_TF, HELP_ID_SF, DATMESTO, BPSFACTIVE, BPTBFILLED, BPSFBSAVE;
    int32_t FILL_NPP = 0;
    QString VALBOOK;
    int32_t CounterId = 0;
    int32_t CounterBranch = 0;
    int32_t MaxNumberLength = 0;
    TNullDate LatestCounterDate;
    QString DATE_FIELD, BPAFTERCRE, BPAFTERCHA;
    int32_t RESTRICT_MASTER = 0, RESTRICT_SLAVE = 0;
};

class TDataSet;
class TTblInfo;

// Fills the record from the data set's current SPR_DOK row; the table name
// and database come from the description.
void LoadDocType(TDataSet* dataSet, TReeInfo& info, const TTblInfo& description);

// Flags: 1 silent, 2 the type must be kept in registers. A type code of 0
// lets the user choose a type (ChooseDocType); the chosen code comes back.
bool ReadDocType(int& docType, int flags, TReeInfo& info);

class TMValue;
class TPositionParams;
class TRestrictParam;
class TXTable;

// The chooser of the table form "SPR_DOK" over a prepared data set, lent by
// the table-form windows: 1 when a row was chosen (the data set stands on it).
// Until they lend it, a choice fails with the service's message.
class IDocTypeLookup {
public:
    static QString ServiceName() { return QStringLiteral("Выбор типа документа в справочнике"); }
    static constexpr bool Optional = true;
    virtual ~IDocTypeLookup() = default;
    virtual int LookupDocType(TXTable& dataSet, const TPositionParams& position, const TRestrictParam* restriction) = 0;
};

// The dialog "Выбор типа документа" over the types of one register, rows of
// "code<TAB>name": the row chosen, -1 when cancelled.
class IDocTypeSelect {
public:
    static QString ServiceName() { return QStringLiteral("Выбор типа документа реестра"); }
    virtual ~IDocTypeSelect() = default;
    virtual int SelectDocType(const QStringList& rows, int current) = 0;
};

// The preselecting value may be absent; allowed types are codes separated
// by commas (empty: all). 1 when the user chose a row. Errors of the lookup
// pass to the caller.
int ChooseDocType(int& docType, TReeInfo& info, const TMValue* preselect, const QString& allowedTypes);
// Modes: 1 silent, 2 the user chooses among the register's types and the
// choice is remembered.
bool ReadDocTypeByForm(const QString& registerAlias, TReeInfo& info, int mode);
// The register tables from the stored query "SPR_DOK_TAB_LOAD"; no rows keep
// the column's text.
void LoadRegisterTables(QString& reeTables, int docType);
// Type codes separated by commas, rewritten from the integers they hold;
// anything else raises "Неверный список типов документов".
QString DocTypeCodeList(const QString& text);
// The warehouse-archive hint of a warehouse type, or the empty text.
QString WarehouseArchiveHint(const TReeInfo& info, const TNullDate& docDate);

// Appends the codes of the types kept in the register, comma-separated;
// an error is shown and gives false.
bool GetRegisterDocTypes(QString& list, const QString& registerAlias);
