#pragma once
// One document of a type found in its register: by the number typed (the
// document must be visible to the operator), by its identifier, or chosen
// in the register's table form (restricted to a partner when one is
// known). The found document's record goes into the places.
#include <QString>

#include <memory>

class TDataSet;
class TMasOb;
class TReePos;
class TTfCom;
class TTfInfo;
class TXTable;

// Search options.
enum : int {
    dsoNoPartnerChoice = 1,  // never hand over to the choice by partner
    dsoAbsentIsError = 2,    // a number not in the register is refused without a question
    dsoQuiet = 4,            // no messages but access and errors, no choice window, no retries
    dsoNoCompletion = 8,     // the standard places are not completed
    dsoNoPlaces = 16,        // only DOC@ID is added; the number comes from the record
    dsoAnyType = 32,         // a type without register is found at once
    dsoRefreshCompletion = 64,
};

// A blank number with a partner goes to the choice by partner (unless bit
// 1); anything else to the register search.
bool SelectDocument(int docType, QString& number, TReePos* position, int options, TMasOb* places, int partner,
                    int* documentId);
// The type may be 0 (the registry lets the user choose one and it comes
// back); the additional data set goes on to the completion of the places.
bool SelectDocument(int& docType, QString& number, TReePos* position, int options, TMasOb* places, int partner,
                    int* documentId, TDataSet* additional);
bool FindDocumentInRegister(int& docType, QString& number, int options, TMasOb* places, int partner,
                            int* documentId, TReePos* position, TDataSet* additional);
// The register's choice window showing only the partner's documents (a
// partner below 1 is none).
bool SelectDocumentByPartner(int docType, QString& number, int partner, TMasOb* places, int options,
                             int* documentId, TReePos* position);

// The condition of the choice by partner and its caption texts; the
// server kind picks the null function (COALESCE on Firebird, NVL on
// Oracle, ISNULL elsewhere). Empty columns are unknown.
struct TPartnerChoiceClause {
    QString Clause;
    QString PartnerText;
    QString BranchText;
};
TPartnerChoiceClause PartnerChoiceClause(int serverType, const QString& typeColumn, int docType,
                                         const QString& payerColumn, const QString& receiverColumn, int partner,
                                         const QString& branch);

// The choice window of the counting route over the documents of one number
// that the operator may see: made over the register's data set (standing on
// its last record), its description and the copy of its component, which
// the window owns from then on; lent by the documents' windows.
class IRegisterChoiceWindow {
public:
    virtual ~IRegisterChoiceWindow() = default;
    // The caption its set-up gave, and the one it shows.
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString& caption) = 0;
    // Modal; 1 when the user chose a document (the data set stands on it).
    virtual int ShowModal() = 0;
    // Never shown: the data set is closed and the window's close handler
    // runs with the action 0.
    virtual void CloseUnshown() = 0;
};
class IRegisterDocumentChoice {
public:
    static QString ServiceName() { return QStringLiteral("Выбор документа с номером в реестре"); }
    virtual ~IRegisterDocumentChoice() = default;
    virtual std::unique_ptr<IRegisterChoiceWindow> CreateWindow(TXTable& dataSet, TTfInfo& info,
                                                                std::unique_ptr<TTfCom> component) = 0;
};
