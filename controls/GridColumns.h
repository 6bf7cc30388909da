#pragma once
// The columns of the data grid without their window: which field a column
// shows, its assigned look, its title (lines split at ";"), its editing
// style and the marks of the title sort the user sets with Shift-clicks.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TPreXDBGridColumns;
class TXColumn;

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
enum TColumnAlignment { taLeftJustify, taRightJustify, taCenter };

// The characters a field shows, as the field's display width.
int FieldDisplayWidth(const TField* field);

// A cell's text in its column: a number through the column's display (or,
// editing, edit) format, a date through its display format; a format whose
// section for the value is empty, and anything else, as the shown text.
QString ColumnValueText(const TXColumn& column, const TField* field, const QVariant& value, bool editing,
                        const QString& shown);

// Text width in pixels of a text in some font; the window lends the font.
using TTextWidth = std::function<int(const QString&)>;

class TXColumnTitle {
public:
    explicit TXColumnTitle(TXColumn* column) : m_column(column) {}
    TXColumn* Column() const { return m_column; }

    // The assigned caption, else the field's name (the data set has no
    // display label), else the column's FieldName.
    QString GetCaption() const;
    void SetCaption(const QString& caption);
    bool CaptionAssigned() const { return m_captionAssigned; }
    TColumnAlignment GetAlignment() const { return m_alignment; }
    void SetAlignment(TColumnAlignment a);
    void RestoreDefaults();
    void Assign(const TXColumnTitle& other);

private:
    TXColumn* m_column;
    QString m_caption;
    bool m_captionAssigned = false;
    TColumnAlignment m_alignment = taLeftJustify;
    bool m_alignmentAssigned = false;
};

class TXColumn {
public:
    explicit TXColumn(TPreXDBGridColumns* collection = nullptr);
    virtual ~TXColumn() = default;
    TXColumn(const TXColumn&) = delete;
    TXColumn& operator=(const TXColumn&) = delete;

    TPreXDBGridColumns* Collection() const { return m_collection; }
    int Index() const;

    int Tag = 0;
    int DropDownRows = 7;
    TColumnButtonStyle ButtonStyle = cbsAuto;
    bool CanClick = false;
    bool Pressed = false;
    int SortPosition = 0;  // 1-based place in the title sort, 0 unsorted
    bool SortAscending = true;
    bool LongTextAsHint = false;
    int UserIndex = -1;
    int UserWidth = -1;
    bool HyperLink = false;
    // The texts of a number or date field: "positive;negative;zero" number
    // formats or a date format; empty keeps the field's own text.
    QString DisplayFormat;
    QString EditFormat;
    // The in-place editor's mask (the system's syntax).
    QString EditMask;

    const QString& FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& name);
    // Looked up in the collection's data set on first use.
    TField* GetField() const;
    void SetField(TField* field);
    // Forgets the bound field: the data set made its fields anew.
    void Unbind() { m_field = nullptr; }

    int GetWidth() const;
    void SetWidth(int width);
    bool WidthAssigned() const { return m_widthAssigned; }
    bool GetReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);
    bool ReadOnlyAssigned() const { return m_readOnlyAssigned; }
    // The field's alignment (numbers to the right) unless assigned.
    TColumnAlignment GetAlignment() const;
    void SetAlignment(TColumnAlignment a);
    QStringList& PickList() { return m_pickList; }
    const QStringList& PickList() const { return m_pickList; }
    void SetPickList(const QStringList& items) { m_pickList = items; }

    TXColumnTitle& Title() { return m_title; }
    const TXColumnTitle& Title() const { return m_title; }

    // The width the column takes unassigned: the field's display width in
    // digits of the column font and the widest title line, whichever is
    // larger; 64 without a collection.
    int DefaultWidth(const TTextWidth& digitWidthOf, const TTextWidth& titleWidthOf) const;
    virtual void Assign(const TXColumn& source);
    virtual void RestoreDefaults();

private:
    friend class TPreXDBGridColumns;
    friend class TXColumnTitle;
    void Changed();

    TPreXDBGridColumns* m_collection;
    QString m_fieldName;
    mutable TField* m_field = nullptr;
    int m_width = 0;
    bool m_widthAssigned = false;
    bool m_readOnly = false;
    bool m_readOnlyAssigned = false;
    TColumnAlignment m_alignment = taLeftJustify;
    bool m_alignmentAssigned = false;
    QStringList m_pickList;
    TXColumnTitle m_title{this};
};

enum TDBGridColumnsState { csDefault, csCustomized };

class TPreXDBGridColumns {
public:
    TPreXDBGridColumns() = default;
    TPreXDBGridColumns(const TPreXDBGridColumns&) = delete;
    TPreXDBGridColumns& operator=(const TPreXDBGridColumns&) = delete;

    // The data set the columns look their fields up in.
    TDataSet* DataSet = nullptr;
    int DefaultColumnWidth = 64;
    // Told of every change; the grid lays itself out again.
    std::function<void(TXColumn* changed)> OnChanged;

    TXColumn* Add();
    int Count() const { return int(m_items.size()); }
    TXColumn* Items(int index) const { return m_items.at(size_t(index)).get(); }
    void SetItems(int index, const TXColumn& column) { Items(index)->Assign(column); }
    int IndexOf(const TXColumn* column) const;
    void Delete(int index);
    void Clear();
    void Move(int from, int to);

    TDBGridColumnsState State() const { return m_customized ? csCustomized : csDefault; }
    void SetState(TDBGridColumnsState state);
    // One column per field of the data set, in field order.
    void RebuildColumns();
    // The default state: one column per visible field, rebuilt with every
    // layout of the grid, not customised.
    void BuildDefault();
    void RestoreDefaults();

    // Changes inside an update block are told once, at its end.
    void BeginUpdate() { ++m_updates; }
    void EndUpdate();
    void Notify(TXColumn* column);

private:
    std::vector<std::unique_ptr<TXColumn>> m_items;
    bool m_customized = false;
    int m_updates = 0;
    bool m_pending = false;
};

// ----------------------------------------------------------- title sort

// The Shift-click sort over a set of columns: collected from the first
// Shift+title click until Shift is released.
class TTitleSort {
public:
    explicit TTitleSort(TPreXDBGridColumns& columns) : m_columns(columns) {}
    bool Collecting() const { return m_collecting; }
    // A left click on a column's title; only a Shift-click changes marks.
    void TitleClick(TXColumn* column, bool shift);
    // Shift was released; true when a gesture ended (tell the sort once).
    bool ShiftReleased();

private:
    TPreXDBGridColumns& m_columns;
    bool m_collecting = false;
};

// "NAME;DATE DESC" for the positions 1, 2, ...; empty without any.
QString GetSortText(const TPreXDBGridColumns& columns);
void ClearSortMarks(TPreXDBGridColumns& columns);
// Lines "name=direction"; false and nothing changed when a name names no
// column.
bool SetSortMarks(TPreXDBGridColumns& columns, const QStringList& lines);
// The picture of a column's sort mark: 3..11 ascending 1..9, 12..20
// descending; -1 unsorted. Positions past 9 show 9.
int SortMarkImage(const TXColumn& column);

// ----------------------------------------------------------- title text

QStringList TitleLines(const QString& caption);
// The title row's height for these captions: the most lines times the
// line height, plus 4; one line without captions.
int TitleRowHeight(const QStringList& captions, int lineHeight);

// Where the title writer puts each line of a caption in a cell.
struct TTitleLine {
    QString Text;
    int X = 0;  // from the cell's left edge
    int Y = 0;  // top of the line from the cell's top edge
};
// The lines of a caption in a cell of that width and height, offset by dx
// and dy: placed by the alignment when the widest fits, else left-placed,
// leading blanks gone and long lines cut with "...".
std::vector<TTitleLine> LayTitle(const QString& caption, int cellWidth, int cellHeight, int dx, int dy,
                                 TColumnAlignment alignment, int lineHeight, const TTextWidth& width);
