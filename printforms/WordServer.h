#pragma once
// Word documents (.docx) read and written without Word: the WordprocessingML
// parts are held as element trees, and the server offers what the Word
// generator asks of a document: a selection that steps from field to field
// (form fields and simple fields, whose result text is the marker text),
// text and pictures put in place of the selected field, document
// variables, bookmarks, where the selection stands in a table, and table
// rows copied and removed; and for editing templates, markers written into
// form fields, stepping back over fields and bookmarks compared. Values go
// into the XML escaped; pictures become media parts with their relationship.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TPrintFmlItem;
class TPrintTableItem;
class TPrintImageItem;
class TPrintFmlTableItem;

namespace WordCtl {

// One element or text of a part; a text node has an empty name, and a node
// named RawXml holds markup written as it stands.
struct TXmlNode {
    static const QByteArray RawXml;

    QByteArray Name;
    std::vector<std::pair<QByteArray, QByteArray>> Attributes;
    QByteArray Text;
    TXmlNode* Parent = nullptr;
    std::vector<std::unique_ptr<TXmlNode>> Children;

    QByteArray Attribute(const QByteArray& name) const;
    void SetAttribute(const QByteArray& name, const QByteArray& value);
    int Index() const;
    TXmlNode* Add(std::unique_ptr<TXmlNode> child, int at = -1);
    std::unique_ptr<TXmlNode> Take();
    std::unique_ptr<TXmlNode> Clone() const;
    TXmlNode* Child(const QByteArray& name) const;
    // The nearest ancestor (or itself) of the name.
    TXmlNode* Up(const QByteArray& name);
    // The text of every "w:t" below, joined.
    QString Texts() const;
};

// A part parsed with expat; raises "<parser's text> на строке <n>\n".
class TXmlPart {
public:
    void Parse(const QByteArray& xml);
    QByteArray Write() const;
    std::unique_ptr<TXmlNode> Root;
};

// A table row to be repeated, written once as text with a place for each
// of its fields: the copies are made as text, not as node trees.
struct TRowTemplate {
    struct TField {
        QString Marker;     // the field's text
        int Column = 0;     // the column of its cell
        QByteArray Format;  // the run properties its value takes
        QByteArray Markup;  // the field itself, for one left as it is
        qsizetype At = 0;   // its place in Text
    };
    QByteArray Text;
    std::vector<TField> Fields;
};

// A caret position: before the child of that index of the node.
struct TWordPosition {
    TXmlNode* Node = nullptr;
    int Index = 0;
};

class TWordServer {
public:
    TWordServer();
    ~TWordServer();
    TWordServer(const TWordServer&) = delete;
    TWordServer& operator=(const TWordServer&) = delete;

    // The document's parts read; raises with the file named when it is no
    // Word document (zip entries are checked and bounded by the archive).
    void OpenDocument(const QString& path);
    // Writes the parts back into the document file, whole.
    void SaveDocument();
    // 1 save, anything else closes without saving.
    void CloseDocument(int saveOption);
    bool IsOpen() const { return m_document != nullptr; }
    QString DocumentPath() const { return m_path; }
    bool IsDocumentDirty() const { return m_dirty; }

    QString GetDocumentVar(const QString& name) const;
    // An empty value removes the variable, as Word does.
    void SetDocumentVar(const QString& name, const QString& value);

    // Selects the next field after the caret: 1, or 0 at the end.
    int NextField();
    // To the start of the document.
    void StartOfDocument();
    // The selected field's result text (its default text when it shows none).
    bool ReadSelectionText(QString& text) const;
    bool HasSelection() const { return m_selFirst >= 0; }

    // Selects the field before the selection (or the caret): 1, or 0 when
    // there is none.
    int PrevField();

    bool ReadFmlItem(TPrintFmlItem& item) const;
    bool ReadTableItem(TPrintTableItem& item) const;
    bool ReadImageItem(TPrintImageItem& item) const;
    bool ReadFmlTableItem(TPrintFmlTableItem& item) const;

    // The item's marker put in the selected form field, or in a new one
    // at the selection when the selection is in none.
    void WriteFmlItem(const TPrintFmlItem& item);
    void WriteTableItem(const TPrintTableItem& item);
    void WriteImageItem(const TPrintImageItem& item);
    void WriteFmlTableItem(const TPrintFmlTableItem& item);

    // Whether the selection (or the caret) is in a form field.
    bool IsInFormField() const;
    // A text form field named "tvsqlTextField" put in place of the selection,
    // the text its default and shown text; the caret after it.
    void InsertFormField(const QString& text);
    // notInField: a new form field of the text; otherwise the form field of
    // the selection renamed "tvsqlTextField" and given the text.
    void SetFormFieldText(const QString& text, bool notInField);

    // The selected field removed; the caret where it was.
    void EditClear();
    // The selected field replaced by the text in its first result run's
    // format ("\n" a line break); the caret after it.
    void InsertText(const QString& text);
    // The picture file embedded at the caret, the caret after it.
    void InsertPicture(const QString& path);
    // Markup put at the caret as it stands, the caret after it.
    void InsertMarkup(QByteArray xml);
    // The picture file embedded in the document, its run's markup to be put
    // in place by the caller.
    QByteArray PictureRun(const QString& path);
    // A run of the text ("\n" a line break) with the run properties given.
    static void AppendTextRun(QByteArray& out, const QString& text, const QByteArray& format);
    // The selected field's paragraph removed (emptied when a table cell
    // would be left without one); the caret where it was.
    void DeleteSelectionParagraph();
    // The selected field's paragraph emptied of its text.
    void ClearSelectionLine();
    TXmlNode* SelectedParagraph() const;
    // The paragraph removed when it holds nothing but its properties and
    // bookmarks, and the selection is not in it.
    void RemoveParagraphIfEmpty(TXmlNode* paragraph);
    // The caret in front of the selected field, nothing selected.
    void CollapseToStart();

    // 12: -1 inside a table, else 0; 13: the selection's row number in its
    // table; 16: its column number; 0 outside a table.
    int SelInfo(int type) const;

    // Bookmarks of the document: added around the selection (or at the caret).
    void AddBookmark(const QString& name);
    bool GotoBookmark(const QString& name);
    void DeleteBookmark(const QString& name);
    bool ExistingBookmark(const QString& name) const;
    // Where the first bookmark stands against the second, as Word answers:
    // 0 the same; 1 / 2 wholly after / before; 3 / 4 after / before and
    // overlapping; 5 the first holds the second, 6 the second the first;
    // 7 / 8 the same start, the first / second longer; 9 / 10 the same end,
    // the first / second longer; 11 / 12 right after / right before;
    // 13 one of them missing.
    int CmpBookmarks(const QString& first, const QString& second) const;

    // The table of the selection, null outside one.
    TXmlNode* SelectionTable() const;
    TXmlNode* SelectionRow() const;
    TXmlNode* SelectionCell() const;
    static std::vector<TXmlNode*> Rows(TXmlNode* table);
    static std::vector<TXmlNode*> Cells(TXmlNode* row);
    // The cell's column number; merged cells count as the columns they span.
    static int ColumnOf(TXmlNode* cell);
    // The row as text around its fields, in the order NextFieldIn meets them
    // cell by cell.
    TRowTemplate RowTemplate(TXmlNode* row) const;
    // Rows made from a row template put before the row.
    void InsertRowsBefore(TXmlNode* row, QByteArray rows);
    // The row removed; the caret where it stood.
    void DeleteRow(TXmlNode* row);
    // The caret before the node (or after it); no field selected.
    void PlaceCaret(TXmlNode* node, bool after);
    // The first field inside the node, after the caret when the caret is
    // inside it: selected, true; false when there is none.
    bool NextFieldIn(TXmlNode* node);

    // The main part, for tests and the picture count.
    TXmlPart& Document() { return *m_document; }
    int PictureCount() const { return m_pictures; }

private:
    struct TPicture {
        QString Entry;
        QByteArray Data;
    };
    bool FieldAt(TXmlNode* parent, int index, int& last) const;
    void TemplateFields(TXmlNode* node, int column, TRowTemplate& templ) const;
    bool FindField(TWordPosition from, TXmlNode* within);
    bool FindFieldBefore(TXmlNode* node, TWordPosition to, TXmlNode*& parent, int& first, int& last,
                         bool& reached) const;
    bool FormFieldOfSelection(TXmlNode*& parent, int& first, int& last) const;
    QString SelectedText() const;
    TXmlNode* SelectedRun() const;
    TXmlNode* Body() const;
    TXmlNode* DocVars(bool create);
    void ReplaceSelection(std::vector<std::unique_ptr<TXmlNode>> nodes);
    void AddRelationship(const QByteArray& id, const QString& target);
    void AddContentType(const QString& extension, const QByteArray& type);

    QString m_path;
    std::unique_ptr<TXmlPart> m_document;
    std::unique_ptr<TXmlPart> m_settings;
    std::unique_ptr<TXmlPart> m_relations;
    std::unique_ptr<TXmlPart> m_types;
    bool m_settingsChanged = false;
    bool m_settingsCreated = false;
    bool m_dirty = false;
    std::vector<TPicture> m_media;
    int m_pictures = 0;
    int m_nextBookmark = 0;
    // The selection: children m_selFirst..m_selLast of m_selParent; none
    // when m_selFirst < 0. The caret otherwise.
    TXmlNode* m_selParent = nullptr;
    int m_selFirst = -1;
    int m_selLast = -1;
    TWordPosition m_caret;
};

}  // namespace WordCtl
