#pragma once
// The OpenOffice document generator without its window: a run copies the
// template into a folder of its own, lets the table type's library prepare
// table data, unpacks the content and meta parts, evaluates the document
// formulas kept as user fields, rewrites the content with every marker
// replaced, every marked table's template row repeated per data row and
// every picture embedded, packs the parts back and, when asked, prints.
#include "printforms/OfficeRunner.h"
#include "printforms/PrintInterpr.h"
#include "printforms/PrtItem.h"

#include "platform/Exception.h"
#include "platform/WholeFile.h"
#include "platform/WorkFolder.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TDataSet;
class TEvalProt;
class TEvaluate;
class TEvIdConst;
class TEvIdsBF;
class TEvIds;
class TEvIdsDB;
class TInsList;
class TMasOb;
class TPrtMasob;
class TPrintFmlItem;
class TStringParams;
class TTovsList;
class TXTable;

// What the print interpreter gives a generation.
struct TOOSettings {
    int Copies = 1;
    bool CloseWhenFinished = false;
    TStringParams* Params = nullptr;
    bool Print = false;
    // Called before each row's document in list mode.
    std::function<void(TMasOb* places)> RowEvent;
    // The common-places scope in the evaluator, replaced for every row in
    // list mode; null for none.
    TEvIdsBF** PlacesScope = nullptr;
    TInsList* RowList = nullptr;
    bool ByList = false;
    bool PrefixedPlaceNames = false;
    // Full path of the document to make; empty: one in a folder of the
    // generation's own, removed with it.
    QString OutputFile;
    QString TemplateFile;
    QString Caption;
    TEvIdsBF* DocScope = nullptr;
    TEvaluate* Evaluator = nullptr;
    TMasOb* Places = nullptr;
};
TOOSettings OOSettingsOf(TPrintInterpr& in, const TGenerateRequest& request);

class TOOIntrpThread;

// The state a generation window holds: the settings, the document made,
// and what the user can do with it afterwards.
class TOOGeneration {
public:
    explicit TOOGeneration(const TOOSettings& settings);
    virtual ~TOOGeneration();
    TOOGeneration(const TOOGeneration&) = delete;
    TOOGeneration& operator=(const TOOGeneration&) = delete;

    // The run: its failures are shown (ShowException) and close the window.
    void RunGeneration();
    // The document made without a window, copied into the work folder
    // "cfg_p_rab"; the path of the copy, empty when it failed (shown).
    QString GenerateToWorkFolder(const QString& templateFile);
    // Stops a run under way between steps and rows.
    void Stop();
    bool Running() const { return m_run != nullptr; }

    void PrintDocument();
    void OpenInOffice(bool preview);
    // The evaluator's protocol when it has errors or remarks, else null.
    const TEvalProt* Protocol() const;
    // Removes the document unless it is the output file.
    void DeleteTempDocument();
    // A copy of the document in the work folder "cfg_p_rab", named after
    // the template; its path. Raises when it cannot be made.
    QString KeepInWorkFolder() const;

    TOOSettings Settings;
    QString TempDocument;
    bool CloseWhenFinished = false;
    // 0 not printed, 2 printing, 1 printed.
    int Printed = 0;
    TOfficeRunner Runner;

    // What the window shows; without a window nothing is shown but the errors.
    std::function<void(const QString& text)> Status;
    // A document formula failed: true to go on, false to stop.
    std::function<bool(const QString& caption, const QString& text)> AskFormulaError;
    std::function<void(const std::exception& e)> ShowException;

    // The folder of the generation's documents.
    QString DocumentFolder() const { return m_documents.path(); }

protected:
    friend class TOOIntrpThread;
    TWorkFolder m_documents;
    TOOIntrpThread* m_run = nullptr;
    std::unique_ptr<TEvalProt> m_ownProtocol;
    TEvIdConst* m_rowNumber = nullptr;
};

// One run of the generator.
class TOOIntrpThread {
public:
    explicit TOOIntrpThread(TOOGeneration& generation);
    virtual void Run();
    virtual ~TOOIntrpThread();
    TOOIntrpThread(const TOOIntrpThread&) = delete;
    TOOIntrpThread& operator=(const TOOIntrpThread&) = delete;

    void Stop() { m_stop = true; }
    bool Stopped() const { return m_stop; }

    // The parts of the working copy, a ".doc" made ".odt" first; the unpack
    // folder.
    QString PrepareTemplate(QString& path);
    QString UnpackParts(const QString& path);
    void FillContent(const QString& folder);
    void RepackDocument(const QString& folder, const QString& document);

    void OnField(QString& marker);
    void OnTableOpen(const QString& marker);
    void OnTableFormula(const QString& marker);
    void OnRowsDone(const QString& marker);
    bool OnRowFetch();
    void OnRowNext();
    void OnRowField(QString& marker, int cell);
    void OnFooterStart();
    void OnTableClose();
    void OnFooterField(QString& marker, int cell);
    int32_t TableDataOp(int32_t code, TMasOb* places, void* extra);
    QString WritePicture(const class TPrintImageItem& item);

protected:
    // A table formula failed: warned and written to the protocol; the item
    // is marked failed by the caller. evaluatorError is null for other
    // exceptions.
    virtual void TableFormulaFailed(const QString& formula, const class EEvExcept* evaluatorError,
                                    const Exception& error);

    enum class TKind { None, List, Query, Form, Stored };
    struct TFormulaItem {
        TEvIdConst* Constant;  // owned by the document scope
        bool Failed = false;
        QString Formula;
    };

    void RunDocument();
    // By list: the row of the row list's key at index (stepping over keys
    // not found), or the data set's current row (its first when first),
    // made current with its event run and its places scope renewed; false
    // when the list or the data set is done.
    bool PrepareListRow(TXTable* rows, bool useList, int& index, bool first);
    // By list, the row printed: its key leaves the row list, or the data
    // set moves on.
    void ListRowPrinted(TXTable* rows, bool useList, int index);
    // The formula item of a marker, read once a run; null for no formula marker.
    const TPrintFmlItem* FmlItem(const QString& marker);
    void Status(const QString& text);
    QString FindTemplate() const;
    void PrepareHook();
    void EvaluateDocumentFormulas(const QString& folder);
    void ReleaseTable();
    void RemoveRowScope();
    // The row's values taken into the row scope in place; false when the
    // fresh scope differs in names or types and has to replace it.
    bool RefreshRowScope(TEvIdsBF& fresh);
    // For a query's row scope: its constants bound to the fields, and the
    // row's values taken from them; false when unbound or a type changed.
    void BindRowFields();
    bool RefreshRowFromFields();
    // The evaluator of a formula: one of its own over the document
    // evaluator's scopes, so that a formula compiles once while the scopes
    // stay, however the formulas of a row alternate.
    TEvaluate& CompiledFor(const QString& formula);
    // Before a scope the compiled formulas read changes or goes.
    void DropCompiled();
    int32_t CallHook(int32_t code, TMasOb* places, void* extra);
    void FinishDocument();
    // Prints the copies; a failure keeps the document where the message
    // says it is.
    void PrintKeepingOnFailure();

    TOOGeneration& m_g;
    bool m_stop = false;
    bool m_endedAtOnce = false;
    std::unique_ptr<TTovsList> m_tovs;
    TPrintHook m_hook = nullptr;
    bool m_hookPrepared = false;
    bool m_nextRow = false;
    std::unique_ptr<TWorkFolder> m_work;
    QString m_unpackFolder;
    // The output file the user named: its folder walked once and held, the
    // document's entry there; every later step of the document (its
    // conversion's result, the removal of the copy converted, the parts
    // read and the document written back) is made there. None without an
    // output file.
    TNameWalk m_output;
    TFileId m_outputId;
    bool m_picturesWritten = false;
    QStringList m_pictures;

    // The table being filled.
    TKind m_kind = TKind::None;
    std::unique_ptr<class TPrintTableItem> m_table;
    std::unique_ptr<TDataSet> m_tableData;
    TMasOb* m_tablePlaces = nullptr;
    std::unique_ptr<TPrtMasob> m_ownedPlaces;
    std::unique_ptr<class TTblInfo> m_tableInfo;
    std::unique_ptr<TEvIdsBF> m_fieldScope;
    bool m_totalsLent = false;
    TEvIdsDB* m_dataScope = nullptr;
    TEvIdsBF* m_rowScope = nullptr;
    TEvIdConst* m_columnSum = nullptr;
    std::vector<TFormulaItem> m_formulas;
    TPrtItogList m_columnTotals;
    std::map<QString, std::unique_ptr<TPrintFmlItem>> m_fmlItems;
    std::vector<std::pair<TEvIdConst*, class TField*>> m_rowFields;
    // The macro values of a "TableSQL" query; null for none.
    const QStringList* m_macroValues = nullptr;
    // Last: the programs hand their identifiers back to scopes freed after them.
    std::vector<std::pair<TEvIds*, bool>> m_compiledScopes;
    std::map<QString, std::unique_ptr<TEvaluate>> m_compiled;
};
