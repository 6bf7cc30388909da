#pragma once
// The Word document generator without its window. A run copies the template
// (a ".doc" converted to ".docx" by LibreOffice first) into a folder of its
// own, computes the document formulas kept in document variables, walks the
// fields of the document once and puts in place of every marker its value,
// a picture or a filled table, saves the document and, when asked, exports
// it to PDF, prints it (once, or per row of the data set) and runs the
// after-procedure. Table data, row scopes, sums and pictures are those of
// the OpenOffice generator; the document side is our own WordprocessingML
// server. A filling that failed or was stopped is never printed, exported
// or saved as the output file.
#include "printforms/OOGenerator.h"
#include "printforms/WordServer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TPrintFmlItem;
class TPrintImageItem;
class TPrintTableItem;
class TWIntrpThread;

struct TWordSettings : TOOSettings {
    QString Alias;
    QString AfterProcedure;
    // The preview and the editor opened by themselves ("kfg_WordAView",
    // "kfg_WordOnErr").
    bool AutoPreview = false;
    bool OpenOnError = true;
};
TWordSettings WordSettingsOf(TPrintInterpr& in, const TGenerateRequest& request);

class TWordGeneration : public TOOGeneration {
public:
    explicit TWordGeneration(const TWordSettings& settings);
    ~TWordGeneration() override;

    // The run; its failures are shown and set Failed.
    void Generate();
    // The document made without a window, kept in the work folder
    // "cfg_p_rab" under the template's name; empty when it failed (shown).
    QString GenerateToFile();

    // The finished document as PDF in the file, whole; raises when
    // LibreOffice is missing or fails.
    void ExportToPdf(const QString& file);
    // Whether the document was changed (by the editor) since it was made.
    bool IsDocumentDirty() const;
    // The edited document copied over the output file.
    void SaveToOutput();

    TWordSettings Word;
    QString WorkFile;
    bool Failed = false;
    bool PrintedDocument = false;
    int Version = 16;
    QDateTime MadeAt;
    // Shows the document in the editor after a failed run (when asked).
    std::function<void()> ShowDocument;

private:
    friend class TWIntrpThread;
};

class TWIntrpThread : public TOOIntrpThread {
public:
    explicit TWIntrpThread(TWordGeneration& generation);
    ~TWIntrpThread() override;

    void Run() override;
    virtual void Fill(int version, const QString& folder);

    void OpenTemplate();
    void EvaluateDocumentFormulas();
    void InsertFormula(const TPrintFmlItem& item, int64_t* total);
    // The picture of the item put at the selection: from the common places,
    // or from the table's row when the item says so.
    void InsertPicture(const TPrintImageItem& item);
    void CollectFmlTableItems(QStringList& list);
    void FillTable(const TPrintTableItem& item, const QString& marker, QStringList& list);
    // One row made from the table's template row, appended to the rows;
    // totals holds the column total of each of the row's fields, found on
    // the first row.
    void FillDetailRow(const WordCtl::TRowTemplate& row, QByteArray& rows, std::vector<TPrtItog*>& totals);

    WordCtl::TWordServer Server;
    bool PrintedOnce = false;

protected:
    void TableFormulaFailed(const QString& formula, const EEvExcept* evaluatorError, const Exception& error) override;

private:
    void MakeWorkingFile(const QString& templ);
    QString FormulaText(const TPrintFmlItem& item, int64_t* total);
    QByteArray PictureMarkup(const TPrintImageItem& item);
    void CheckStop();
    void SetRowNumber(double value);
    double RowNumberValue() const;
    void FinishFilledDocument();
    void RunAfterProcedure();

    TWordGeneration& m_w;
    TEvIdConst* m_rowNumber = nullptr;
};
