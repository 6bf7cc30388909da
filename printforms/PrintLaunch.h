#pragma once
// Printing from a table form: the chooser of the template to print, the
// document print from the current row or once per row, the filling of the
// common places for each row, and the check that the current row is still
// the same on the server.
#include "printforms/PrintFormAssignment.h"

#include <QString>

#include <vector>

class TMasOb;
class TTfInfo;
class TXTable;

// What the office generators tell of this computer, for the icons.
TOfficeFacts CurrentOfficeFacts();

// The icon of a template in the chooser: -1 an internal form, 0 a usable
// Word document, 1 a template the store lacks, 2 a Word document that cannot
// be printed here, 3 an OpenOffice document.
enum : int { ciNone = -1, ciWord = 0, ciMissing = 1, ciWordStop = 2, ciOpenOffice = 3 };
int ChooserImage(const QString& documentName, qint32 wordVersion, const TOfficeFacts& facts);

// One question of the chooser: template list L ("a;b", "*" all, "*GROUP" a
// group), key K (the last choice is remembered under it in "CONFIG.DAT";
// "+K" mails the document, "*alias" preselects without remembering) and a
// caption that replaces the standard one.
class TPrintTemplateChoice {
public:
    struct TRow {
        QString Alias;
        QString Caption;
        int Image = ciNone;
        QString TableForm;  // the template's own table form, "" for none
    };

    TPrintTemplateChoice(const QString& list, const QString& key, const QString& caption,
                         const TOfficeFacts& facts = CurrentOfficeFacts());

    // A list of one alias needs no question: the alias.
    bool IsSingle() const;
    QString SingleAlias() const;
    bool MailMode() const { return m_mail; }
    QString Key() const { return m_key; }
    QString WindowCaption() const;
    QString Prompt() const;

    // Reads the last choice and the catalogue of the template store.
    void Fill();
    const std::vector<TRow>& Rows() const { return m_rows; }
    // The row of the last choice or the preselection; -1 when none.
    int Preselected() const { return m_preselected; }
    // OK is possible on the row: a template the store holds.
    bool CanAccept(int row) const;
    // Sorts by alias (0) or caption (1); the row that was at `keep` is
    // returned at its new place.
    int SortRows(int column, int keep);
    // The answer for OK on the row: empty while a Word template is open for
    // editing (after the message); a choice is remembered.
    QString Accept(int row);

private:
    QString m_list;
    QString m_key;
    QString m_caption;
    QString m_preselect;
    bool m_mail = false;
    bool m_remember = true;
    TOfficeFacts m_facts;
    std::vector<TRow> m_rows;
    int m_preselected = -1;
};

// The last choice under a key; empty when none is stored.
QString LastPrintTemplate(const QString& key);
void RememberPrintTemplate(const QString& key, const QString& alias);

// The template chooser: the alias to print, empty when cancelled.
QString ChoosePrintTemplate(const QString& list, const QString& key, const QString& caption);

// Re-reads the current row from the server unless "kfg_PFRefresh" is 0 (or
// forced); raises table error 16010 when the row is gone and 16012 when it
// is no longer the current row.
void RefreshRowBeforePrint(TXTable& table, bool forced);
// Before each row of a print by list: the places of the bound table's row.
void FillPrintPlacesForRow(TMasOb* places);

// Prints one template chosen by the user: kinds as IDocumentPrint's.
bool PrintDocument(TTfInfo& info, TXTable* dataSet, int copies, bool refresh, int kind);
bool PrintDocumentForTableForm(const QString& tableForm, TXTable* dataSet, int copies, int kind);

// Lends the document print to the table forms and the chooser to the
// procedure language.
void RegisterPrintLaunch();
void ReleasePrintLaunch();
