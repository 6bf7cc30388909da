#pragma once
// The buffered data set: fields by name and position with their types and
// sizes, a cursor over rows held in memory, edit and insert of the current
// row, and cached updates that an update object or a handler writes back.
#include "platform/db/DbError.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TUpdateSQL;

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftLargeint, ftFloat, ftBCD, ftCurrency, ftBoolean,
    ftDate, ftTime, ftDateTime, ftBlob, ftMemo,
};

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
// What an error event makes of a failed edit, post or delete: the error
// goes on, a silent abort, or another try.
enum class TDataAction { Fail, Abort, Retry };
enum TUpdateKind { ukModify = 0, ukInsert = 1, ukDelete = 2 };
enum TUpdateAction { uaFail = 0, uaAbort = 1, uaSkip = 2, uaRetry = 3, uaApplied = 4 };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };
// A data field holds a column of the rows read; a calculated one is filled
// by the data set's calculation for the current record and read only.
enum TFieldKind { fkData, fkCalculated };

// The Qt value type that carries a field type.
QMetaType MetaTypeOfField(TFieldType type);
bool IsTextField(TFieldType type);
// A value of the type as the data set shows it: dates "dd.mm.yyyy", numbers in
// full, logicals "True"/"False"; null empty.
QString FieldValueText(TFieldType type, const QVariant& value);

// How the database compares a text field's values, as its column's
// character set and collation order them: by code points (the binary orders
// of the Unicode sets, and data sets the program fills itself), by the bytes
// of a single-byte code page (that set's binary order), or Unknown: an order
// the program does not reproduce (a dictionary, case- or accent-blind
// collation, a column of another character set than the connection's, a
// value the statement computes). Trailing blanks are left out, the shorter
// of two texts otherwise equal coming first; or, for PadSpace, the shorter
// is padded with blanks ("ab" after "ab" followed by a control character).
//
// The server's UPPER writes a letter as its simple capital (one character
// for one: ß and ﬁ stay) where the column's code page holds that capital;
// over a column of NONE it changes a to z alone, over UNICODE_FSS the
// letters of the basic plane alone.
struct TTextOrder {
    enum TKind : uint8_t { CodePoints, Bytes, Unknown };
    enum TFold : uint8_t { Capitals, AsciiLetters, BasicPlaneCapitals };
    TKind Kind = CodePoints;
    QByteArray CodePage;  // the code page's name, for Bytes
    bool PadSpace = false;
    TFold Fold = Capitals;

    bool operator==(const TTextOrder& other) const = default;
};

// How deep the AND, OR and NOT of a statement's condition may nest, and how
// many characters it may have, for the database to take it from this
// thread. The embedded engine parses and runs a condition in the program's
// own process, recursing once a level: about 400 bytes of stack each
// (measured: a run of 20,900 ORs fills 8 MB, 2,500 fill 1 MB), and a
// deeper one ends the process. A fourth of the thread's stack bounds it,
// and 4,000 levels at most (a remote server's threads may have less);
// 1,000,000 characters keep a statement far below the engine's 10 MB.
int ConditionNestingBound();
constexpr int kConditionLengthBound = 1000000;

// Whether the database engine takes a statement's condition from this
// thread: it nests no deeper than ConditionNestingBound, is no longer than
// kConditionLengthBound, and its compared values fit the engine's request.
// A run of ANDs nests as a run of ORs does, a level an item (measured: 5,500
// items fill 2 MB), and so does an IN list, a level a value. The engine
// keeps a work area for every compared value and refuses a request whose
// areas pass 10 MB ("request size limit exceeded"): about 100 bytes a value
// compared with a column (measured: a column IN 105,000 numbers or 100,000
// texts is taken, 110,000 numbers are not), and 40 bytes more for each
// function around the column, copied for every value of its IN lists
// (UPPER(TRIM(S)) IN 58,000 texts is taken, 60,000 are not). The bound is
// three fourths of that. The condition is read as written: every AND, OR
// and comma a level and a value, every parenthesis a level.
bool EngineTakesCondition(QStringView condition);

// Whether the server is given a condition: the engine takes it, and its
// compared values, each counted once more for every function around the
// column, are at most kComparedValuesBound. The server compares every row
// it reads with an IN list's or an OR run's values one by one, the
// functions evaluated again for each (measured on Firebird 3 over 100,000
// rows: 100 numbers 0.5 s, 100 texts under UPPER(TRIM()) 3.5 s, 1,000
// numbers 3.9 s), where the client reads the rows and looks each row's
// value up in the list's set (0.25 s: bench_condition_costs). A condition
// past the bound stays with the client for the grid, the count, the totals
// and the search alike.
constexpr qint64 kComparedValuesBound = 64;
bool ServerTakesCondition(QStringView condition);

class TField {
public:
    TField(TDataSet* dataSet, int index, QString name, TFieldType type, int size, int precision = 0,
           TFieldKind kind = fkData);

    TDataSet* DataSet() const { return m_dataSet; }
    TFieldKind FieldKind() const { return m_kind; }
    bool Calculated() const { return m_kind == fkCalculated; }
    int Index() const { return m_index; }
    const QString& FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    int Size() const { return m_size; }          // declared characters of a text field
    int Precision() const { return m_precision; }
    // Bytes the field takes in a record buffer: a text field's characters and
    // its terminating zero, a number its binary width.
    int DataSize() const;

    QVariant Value() const;      // null QVariant of the field's type when null
    // The current record's cell as the data set holds it, without a copy;
    // valid until the data set moves or changes.
    const QVariant& CurrentCell() const;
    QVariant OldValue() const;   // value before the current change
    bool IsNull() const;
    QString AsString() const;
    qint32 AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    // The text shown when the field is edited.
    QString Text() const { return AsString(); }
    // The table (or view) and column the field reads, as the database names
    // them; empty for a value the statement computes and for data sets
    // filled by the program.
    const QString& OriginTable() const { return m_originTable; }
    const QString& OriginColumn() const { return m_originColumn; }

    // Writes need edit or insert state; they run OnValidate, then OnChange.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& v) { SetValue(v); }
    void SetAsInteger(qint32 v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsBytes(const QByteArray& v) { SetValue(v); }
    void Clear() { SetValue(QVariant()); }

    int Tag = 0;
    bool ReadOnly = false;
    bool Visible = true;  // shown in grids
    bool Required = false;
    std::function<void(TField*)> OnValidate;
    std::function<void(TField*)> OnChange;

private:
    friend class TDataSet;
    TDataSet* m_dataSet;
    int m_index;
    QString m_name;
    TFieldType m_type;
    int m_size;
    int m_precision;
    TFieldKind m_kind;
    QVariant m_null;  // the field's null value, read where there is no cell
    QString m_originTable;
    QString m_originColumn;
};

// Reads or writes a blob field as a byte stream; a write stream stores its
// bytes into the field when it is closed or destroyed.
class TBlobStream : public QBuffer {
public:
    TBlobStream(TField* field, QIODevice::OpenMode mode);
    ~TBlobStream() override;
    void close() override;

private:
    TField* m_field;
    QByteArray m_data;
    bool m_write;
};

// A test of the record under test made from a filter text (the filters
// folder makes it from the text's expression).
class TRecordTest {
public:
    virtual ~TRecordTest() = default;
    // Takes the fields it reads from the data set, before a pass over the
    // rows; a field the data set no longer has lets no row pass.
    virtual void Bind(const TDataSet& dataSet) = 0;
    // May raise to stop the pass: the rows then stay as they were.
    virtual bool Accept() const = 0;
    // After the pass, also one stopped.
    virtual void PassEnded() {}
};

// Links a data set to controls; the data-change handler hears of changes.
struct TDataSource {
    TDataSet* DataSet = nullptr;
    std::function<void(TDataSource*, TField*)> OnDataChange;
};

using TBookmark = qint64;

// One column of a result: name, type, declared characters, decimals.
struct TColumnInfo {
    QString Name;
    TFieldType Type = ftUnknown;
    int Size = 0;
    int Precision = 0;
};

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };

// What a view of the rows hears, in its own terms. The rows shown are the
// ones the filter keeps, with the record being inserted at its place.
// Inserts and removes come as pairs around the change, so that between
// them the rows read as before it; while controls are disabled the data set
// holds them back and sends one reset when they are enabled again.
class TDataSetObserver {
public:
    virtual ~TDataSetObserver() = default;
    virtual void BeginInsert(int first, int last) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(int first, int last) = 0;
    virtual void EndRemove() = 0;
    // Rows, fields or their order changed: everything is read again.
    virtual void Reset() = 0;
    // The values of a row changed; -1: of every row (calculated ones).
    virtual void RowChanged(int row) = 0;
    // The current record is now the row shown at this place (-1: none).
    virtual void CurrentChanged(int row) = 0;
};

class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    QString Name;
    TDataSource* MasterSource = nullptr;  // the data source this set takes as master

    void Open();
    void Close();
    // Closes and opens again. An opening that fails (its filtering pass
    // stopped, the server refusing it) leaves the data set open on the rows
    // it had, on the same record, and raises; so does one that reads other
    // fields than it had.
    void Reread();
    bool Active() const { return m_state != dsInactive; }
    TDataSetState State() const { return m_state; }

    int FieldCount() const { return int(m_fields.size()); }
    // The data fields come first, the calculated ones after them.
    int DataFieldCount() const { return m_dataFields; }
    TField* Fields(int index) const;               // raises outside the range
    TField* FindField(const QString& name) const;  // without regard to case; null when none
    TField* FieldByName(const QString& name) const;  // raises when none
    QVariant FieldValues(const QString& name) const { return FieldByName(name)->Value(); }

    // Cursor.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const { return int(m_rows.size()) - m_hiddenCount; }
    int RecNo() const { return m_cur + 1; }  // 1-based, 0 when empty
    // The value of a data field in the row at a 0-based position, without
    // moving the cursor; a null of the field's type outside the rows.
    QVariant RowValue(int row, const TField* field) const;
    void MoveBy(int distance);
    bool Locate(const QString& keyFields, const QVariantList& values, int options = 0);
    TBookmark GetBookmark() const;
    // The bookmark of the record the fields read now: the row a filter tests
    // or a calculation fills, else the current one; 0 for a new record.
    TBookmark FieldsRecordId() const;
    bool BookmarkValid(TBookmark bm) const;
    void GotoBookmark(TBookmark bm);

    // Bound controls stop following the data set while it is disabled; the
    // calls nest. The observer hears nothing meanwhile and one reset at the
    // end when anything changed.
    void DisableControls() { ++m_controlsDisabled; }
    void EnableControls();
    bool ControlsDisabled() const { return m_controlsDisabled > 0; }

    // The one observer of the rows (the item model), owned by the data set.
    void SetObserver(std::unique_ptr<TDataSetObserver> observer);
    TDataSetObserver* Observer() const { return m_observer.get(); }

    // The rows as a view shows them: those the filter keeps, and the record
    // being inserted at its place.
    int ViewRowCount() const;
    // The place of the current record among them, -1 when none.
    int ViewCurrentRow() const;
    // A field's value in the row shown at a place, read without moving the
    // cursor: the edit buffer for the current record, calculated fields
    // computed for that row alone. Null outside the rows or the fields.
    QVariant ViewValue(int row, const TField* field) const { return ViewCell(row, field); }
    // The same without a copy, for reading cell after cell: the reference
    // holds until the data set changes or another row's calculated field is read.
    const QVariant& ViewCell(int row, const TField* field) const;
    // The bookmark of the row shown at a place, read without moving the
    // cursor; 0 for the record being inserted and outside the rows.
    TBookmark ViewBookmark(int row) const;
    // Makes the row shown at a place current in one move (one scroll
    // event); an edit or insert in progress is posted or cancelled first.
    // A place outside the rows leaves the cursor where it is.
    void MoveToViewRow(int row);

    // Changes.
    void Edit();
    void Insert();
    void Append();
    void Post();
    // Discards the edit or the new record: it never posts, also when a view
    // that is told of it tries to move the cursor or post meanwhile.
    void Cancel();
    void Delete();
    // Post when modified, else cancel; the edit links write their text first.
    void CheckBrowseMode();
    bool Modified() const { return m_modified; }
    // Controls holding edited text that is not in its field yet (a grid's
    // cell editor) write it when the record posts or leaves editing, as
    // typed text is never dropped unseen; a text the field refuses raises,
    // and the record stays in editing. Returns the id that removes the link.
    int AddEditLink(std::function<void(TDataSet*)> link);
    void RemoveEditLink(int id);
    // The edit links write their text into the current record's fields.
    void UpdateRecord();

    bool CachedUpdates = false;
    TUpdateSQL* UpdateObject = nullptr;
    bool UpdatesPending() const;
    TUpdateStatus UpdateStatus() const;
    void ApplyUpdates();   // every pending change, in the order of the rows
    void CommitUpdates();  // forgets the applied changes
    void CancelUpdates();

    std::function<void(TDataSet*, TUpdateKind, TUpdateAction&)> OnUpdateRecord;
    std::function<void(TDataSet*, const EDatabaseError&, TUpdateKind, TUpdateAction&)> OnUpdateError;
    std::function<void(TDataSet*)> AfterPost;
    std::function<void(TDataSet*)> BeforePost;
    // Before an edit or a delete, ahead of the data set's own work before
    // it; after a delete, and once a new record is filled, behind its own.
    std::function<void(TDataSet*)> BeforeEdit;
    std::function<void(TDataSet*)> BeforeDelete;
    std::function<void(TDataSet*)> AfterDelete;
    std::function<void(TDataSet*)> OnNewRecord;
    // A database error of the edit, post or delete itself (not of the
    // events before it); the action says what follows.
    using TDataErrorEvent = std::function<void(TDataSet*, const EDatabaseError&, TDataAction&)>;
    TDataErrorEvent OnEditError;
    TDataErrorEvent OnPostError;
    TDataErrorEvent OnDeleteError;
    std::function<void(TDataSet*)> AfterScroll;
    // Runs once a close has emptied the data set.
    std::function<void(TDataSet*)> AfterClose;
    // Fills the calculated fields of the current record; runs when one of
    // them is first read after a move or a change.
    std::function<void(TDataSet*)> OnCalcFields;

    // The calculated fields behind the data fields; fields of the same
    // names and types are kept. Allowed at any time outside editing.
    struct TCalcFieldDef {
        QString Name;
        TFieldType Type = ftString;
        int Size = 0;
    };
    void DefineCalculatedFields(const std::vector<TCalcFieldDef>& defs);
    // One more calculated field; a field of that name and type is kept.
    TField* AddCalculatedField(const TCalcFieldDef& def);
    // Computes the calculated fields again on their next read.
    void InvalidateCalcFields();
    bool Calculating() const { return m_calculating; }

    // The client-side record filter: while Filtered, the rows the handler
    // rejects are passed over by every move and not counted. The handler
    // sees the row under test as the current record; no scroll event runs.
    using TFilterRecordEvent = std::function<bool(TDataSet*)>;
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);
    const TFilterRecordEvent& FilterHandler() const { return m_filterHandler; }
    void SetFilterHandler(TFilterRecordEvent handler);
    // The filter text, an expression over the fields, and the test made
    // from it: while Filtered a row must pass the test as well as the
    // handler. An empty text comes without a test. Set through
    // SetDataSetFilter (filters/FilterText.h), which refuses a text the
    // data set cannot apply.
    const QString& FilterText() const { return m_filterText; }
    const std::shared_ptr<TRecordTest>& FilterTest() const { return m_filterTest; }
    virtual void SetFilterText(const QString& text, std::shared_ptr<TRecordTest> test);
    // Tests every row again and goes to the first one kept.
    void Refilter();
    // The order in which the database compares the text field's values
    // (code points here: the rows are the program's own).
    virtual TTextOrder TextOrder(const TField& field) const;
    // The character set of the connection the data set reads through, and
    // the code page of its texts; empty for any text (the program's own rows,
    // a Unicode connection).
    virtual QString ConnectionCharSet() const { return QString(); }
    virtual QByteArray ConnectionCodePage() const { return QByteArray(); }

    // Told of every move of the cursor, after AfterScroll: data sets that
    // follow this one (details of a master) listen here. Returns the id that
    // removes the listener.
    int AddScrollListener(std::function<void(TDataSet*)> listener);
    void RemoveScrollListener(int id);

protected:
    // The filter text kept without testing the rows again.
    void StoreFilterText(const QString& text, std::shared_ptr<TRecordTest> test);
    // The data set's own work after every move of the cursor, before
    // AfterScroll.
    virtual void DoAfterScroll() {}
    // Fills a new record once Insert or Append made it, in the insert state.
    virtual void DoOnNewRecord() {}
    // The data set's own work around its changes. An exception out of a
    // before-hook stops the change, leaving the state as it was; the post
    // hooks run the BeforePost and AfterPost events.
    virtual void DoBeforeEdit() {}
    virtual void DoAfterEdit() {}
    virtual void DoBeforeInsert() {}
    virtual void DoAfterInsert() {}
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeDelete() {}
    virtual void DoAfterDelete() {}

    // Fills the field definitions and the rows; called by Open.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // The rows before a reread that failed are back, after InternalClose.
    virtual void InternalKeptRows() {}
    // Fills the calculated fields of the current record; runs OnCalcFields.
    virtual void CalculateFields();

    struct TFieldDef {
        QString Name;
        TFieldType Type = ftUnknown;
        int Size = 0;
        int Precision = 0;
    };
    // Sets the fields; field objects of the same names and types are kept, so
    // that pointers to them and their settings live through a reopen.
    void DefineFields(const std::vector<TFieldDef>& defs);
    // The table and column a data field reads (OriginTable, OriginColumn).
    void SetFieldOrigin(int index, const QString& table, const QString& column);
    void AppendRow(QVector<QVariant>&& values);
    // A new row at the end whose FieldCount() cells the caller fills; they
    // live in large blocks shared by the rows read, so that reading
    // allocates nothing per row.
    QVariant* AppendRowCells();

private:
    friend class TField;
    struct TRow {
        QVector<QVariant> Values;         // own cells once changed; unused while Cells is set
        const QVariant* Cells = nullptr;  // the row's cells as read, in m_blocks
        QVector<QVariant> Old;  // values before the pending change
        TUpdateStatus Status = usUnmodified;
        TBookmark Id = 0;
        bool Hidden = false;  // rejected by the record filter
    };

    const TRow* CurrentRow() const;
    const QVariant* RowCells(const TRow& row) const
    {
        return row.Cells ? row.Cells : row.Values.constData();
    }
    int RowWidth(const TRow& row) const { return row.Cells ? FieldCount() : int(row.Values.size()); }
    QVector<QVariant> RowValues(const TRow& row) const;
    // Gives the row cells of its own, to be changed.
    void OwnCells(TRow& row) const;
    QVariant RawValue(int field) const;
    const QVariant& RawCell(int field, const QVariant& null) const;
    QVariant RawOldValue(int field) const;
    void SetRawValue(TField* field, const QVariant& value);
    void CheckActive() const;
    void CheckBrowseState(const char* what) const;
    void Scrolled();
    void InsertAt(bool atEnd);
    // Runs the operation, its database errors handed to the error event.
    void CheckOperation(const std::function<void()>& operation, const TDataErrorEvent& onError);
    // The post itself, between the events before and after it.
    void PostRecord();
    // Notices to the observer: none while there is none, while controls are
    // disabled (held for one reset) or inside a change that resets anyway.
    bool Notifying();
    void SendReset();
    struct TResetScope {
        explicit TResetScope(TDataSet* ds) : DataSet(ds) { ++ds->m_resetDepth; }
        ~TResetScope();
        TDataSet* DataSet;
    };
    // Row places: the raw row of a kept row's place and back.
    int RawOfShown(int shown) const;
    int ShownOfRaw(int raw) const;
    int InsertViewRow() const;
    void RowsMoved() { m_shownValid = false; }
    const QVariant& OtherRowCalcCell(const TRow& row, int field, const QVariant& null) const;
    void ApplyOne(TRow& row, TUpdateKind kind);
    void UpdateNow(TRow& row, TUpdateKind kind);

    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<std::unique_ptr<QVariant[]>> m_blocks;
    qsizetype m_blockFree = 0;  // cells left in the last block
    std::vector<TRow> m_rows;
    std::vector<TRow> m_deleted;
    // The rows changed since the last commit, in the order posted: the id
    // and the raw place the row had then. Later inserts and deletes shift
    // that place by a few rows at most, so a commit finds its rows without
    // walking the others.
    struct TPending {
        TBookmark Id = 0;
        int At = 0;
    };
    std::vector<TPending> m_pending;
    int FindPendingRow(const TPending& pending) const;
    void ForgetPending(TBookmark id);
    TRow m_edit;
    const TRow* m_applyRow = nullptr;
    int m_cur = -1;
    int m_insertAt = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    bool m_cancelling = false;  // a cancel is telling the views
    TDataSetState m_state = dsInactive;
    TBookmark m_nextId = 1;
    std::vector<std::pair<int, std::function<void(TDataSet*)>>> m_scrollListeners;
    std::vector<std::pair<int, std::function<void(TDataSet*)>>> m_editLinks;
    int m_nextListener = 1;
    int m_controlsDisabled = 0;
    std::unique_ptr<TDataSetObserver> m_observer;
    int m_resetDepth = 0;
    bool m_held = false;  // a notice was held back while controls were disabled
    // The raw rows of the kept rows in order, while the filter hides some.
    mutable std::vector<int> m_shown;
    mutable bool m_shownValid = false;
    // The calculated values of one other row than the current one.
    mutable std::vector<QVariant> m_otherCalc;
    mutable quint64 m_otherCalcAt = 0;
    mutable const void* m_otherCalcRow = nullptr;
    int m_dataFields = 0;
    // The calculated values of the current record, valid while the stamp
    // they were computed at is the data set's.
    mutable std::vector<QVariant> m_calcValues;
    mutable quint64 m_calcStamp = 1;
    mutable quint64 m_calcAt = 0;
    mutable const void* m_calcRow = nullptr;  // the record they were computed for
    mutable bool m_calculating = false;
    void EnsureCalculated() const;
    bool m_filtered = false;
    TFilterRecordEvent m_filterHandler;
    QString m_filterText;
    std::shared_ptr<TRecordTest> m_filterTest;
    int m_hiddenCount = 0;
    // Marks the rows the filter rejects (none while not filtered).
    void FilterRows();
    int VisibleFrom(int index, int step) const;
};

inline const QVariant& TField::CurrentCell() const { return m_dataSet->RawCell(m_index, m_null); }

// How a parameter of a stored procedure carries its value.
enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// A query parameter: name, data type and value.
class TParam {
public:
    explicit TParam(QString name) : m_name(std::move(name)) {}
    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    TFieldType DataType = ftUnknown;
    TParamType ParamType = ptUnknown;
    const QVariant& Value() const { return m_value; }
    bool IsNull() const { return m_value.isNull(); }
    void SetValue(const QVariant& v);  // takes the type from the value when not set
    void SetTyped(TFieldType type, const QVariant& v);
    void Clear() { m_value = QVariant(MetaTypeOfField(DataType)); }
    QString AsString() const { return m_value.toString(); }

private:
    QString m_name;
    QVariant m_value;
};

class TParams {
public:
    int Count() const { return int(m_items.size()); }
    TParam* Items(int i) const { return m_items.at(size_t(i)).get(); }
    TParam* FindParam(const QString& name) const;    // without regard to case
    TParam* ParamByName(const QString& name) const;  // raises when none
    void Clear() { m_items.clear(); }
    // A new parameter at the end.
    TParam* CreateParam(TFieldType type, const QString& name, TParamType kind);

private:
    friend class TQuery;
    std::vector<std::unique_ptr<TParam>> m_items;
};

class TDatabase;
class TFbStatement;
class TFbWork;
class TFbConnection;
class TOdbcStatement;

// A data set from an SQL statement with ":NAME" parameters.
class TQuery : public TDataSet {
public:
    TQuery();
    ~TQuery() override;

    QString DatabaseName;
    // Off: colons in the text are not parameters. Set before the text.
    bool ParamCheck = true;
    TDatabase* Database() const;  // the database of that name, opened when needed

    QStringList SQL() const { return m_sql; }
    QString SQLText() const { return m_sql.join(u'\n'); }
    void SetSQL(const QStringList& lines);
    void SetSQL(const QString& text) { SetSQL(QStringList{text}); }
    void AddSQL(const QString& line);
    void ClearSQL() { SetSQL(QStringList{}); }

    TParams& Params() { return m_params; }
    TParam* ParamByName(const QString& name) const { return m_params.ParamByName(name); }

    // A statement prepared by the caller stays prepared across opens and
    // executions until the text changes or UnPrepare.
    void Prepare();
    void UnPrepare();
    bool Prepared() const { return m_prepared; }
    void ExecSQL();
    // The columns the statement gives, without fetching a row.
    std::vector<TColumnInfo> DescribeColumns();
    // A Firebird column's character set and collation, read from the
    // database once for each table of the result an open reads.
    TTextOrder TextOrder(const TField& field) const override;
    QString ConnectionCharSet() const override;
    QByteArray ConnectionCodePage() const override;
    // Rows the last ExecSQL (or the open of a change with RETURNING)
    // inserted, updated or deleted; -1 for other statements.
    int RowsAffected() const;

protected:
    void InternalOpen() override;

private:
    void ParseSql();
    // forRead: the statement is prepared to be read (else to write), for
    // the words of a call left unanswered.
    void PrepareOn(TDatabase* db, const TFbWork* work, bool forRead = true);
    void OpenOnFirebird(TDatabase* db, TFbConnection& connection);
    void OpenOnOdbc(TDatabase* db);
    std::vector<QVariant> OdbcValues() const;

    QStringList m_sql;
    QString m_positional;         // text with "?" in place of the names
    std::vector<int> m_occurrence;  // parameter index of each "?"
    TParams m_params;
    std::shared_ptr<TOdbcStatement> m_odbc;
    std::unique_ptr<TFbStatement> m_fb;
    QString m_preparedOn;
    bool m_prepared = false;
    bool m_keepPrepared = false;
    // Asked of the engine only when wanted: most executions never are.
    mutable int m_rowsAffected = -1;
    mutable bool m_rowsPending = false;
    // The text orders of the columns read, by "TABLE\nCOLUMN"; emptied at
    // each open, the tables may have changed since.
    mutable QHash<QString, TTextOrder> m_textOrders;
    mutable QSet<QString> m_textOrderTables;
};

// Three statements that write a cached change: ":NAME" stands for the new
// value of the field NAME, ":OLD_NAME" for its value before the change.
class TUpdateSQL {
public:
    TUpdateSQL();
    virtual ~TUpdateSQL();

    TDataSet* DataSet = nullptr;
    QString& SQL(TUpdateKind kind) { return m_sql[kind]; }
    QString ModifySQL() const { return m_sql[ukModify]; }
    QString InsertSQL() const { return m_sql[ukInsert]; }
    QString DeleteSQL() const { return m_sql[ukDelete]; }
    void SetModifySQL(const QString& s) { m_sql[ukModify] = s; }
    void SetInsertSQL(const QString& s) { m_sql[ukInsert] = s; }
    void SetDeleteSQL(const QString& s) { m_sql[ukDelete] = s; }

    // The query of one statement, made on first use on the data set's database.
    TQuery* Query(TUpdateKind kind);
    void SetParams(TUpdateKind kind);
    void ExecSQL(TUpdateKind kind);  // raises "Update failed" unless one row was touched
    void Apply(TUpdateKind kind) { SetParams(kind); ExecSQL(kind); }

private:
    QString m_sql[3];
    std::unique_ptr<TQuery> m_queries[3];
};
