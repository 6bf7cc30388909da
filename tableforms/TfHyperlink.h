#pragma once
// Hyperlink columns of table forms: the card form a column opens, with the
// keys of the current record. Showing a table form modally comes with the
// opening of table forms, which lends it.
#include "common/Service.h"

#include <QString>
#include <QStringList>

#include <functional>

class TTfColumn;

// The event whose procedure a hyperlink column runs.
inline const QString TfHyperlinkEvent = QStringLiteral("переход по гиперссылке");
// Why a card opened by a hyperlink cannot be changed.
inline const QString TfHyperlinkViewReason =
    QStringLiteral("Изменять это поле не допускается, если\nэкранная форма вызвана по гиперссылке");

class ITfModalForms {
public:
    static QString ServiceName() { return QStringLiteral("Показ табличной формы по ключу"); }
    static constexpr bool Optional = true;
    virtual ~ITfModalForms() = default;
    // The form of the alias shown modally over the records of these key
    // values, in view mode for the reason.
    virtual void ShowFormModal(const QString& alias, const QStringList& keyFields, const QStringList& keyValues,
                               const QString& viewReason) = 0;
};

// A card link: the card form's key fields (the column's lookup key fields)
// and the values of the record's fields named by the column's key fields.
struct TTfCardLink {
    QStringList KeyFields;
    QStringList KeyValues;
};
// At most four pairs: a restriction holds no more. False when the column
// opens no card or no key values come out.
bool TfCardLink(const TTfColumn& column, const std::function<QString(const QString& alias)>& valueOf,
                TTfCardLink& link);

// The program's lender of ITfModalForms: the catalogue's modal showing.
void RegisterTfModalForms();
void ReleaseTfModalForms();
