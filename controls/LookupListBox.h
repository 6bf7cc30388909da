#pragma once
// The suggestion list under a lookup cell: it asks the reference book on a
// worker thread 300 ms after the last key, shows the values that match the
// typed text in a pop-up without taking the focus, and puts the chosen one
// into the field. The grid's suggesting cell editor hosts it.
#include "controls/DBGrid.h"
#include "controls/LookupSuggest.h"

#include <QListWidget>

#include <functional>
#include <memory>

class TTblField;
class TTblInfo;
class TXTable;

class TLookupListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TLookupListBox(QWidget* parent);
    ~TLookupListBox() override;

    std::function<void(TLookupListBox*)> OnChoose;

    // Prepares the list for a field of the edited table; true when the
    // field gets suggestions.
    bool SetLookup(TXTable* table, const TTblField* field);
    void SetText(const QString& text) { m_requests.SetText(text); }
    void CloseUp(bool accept);
    // Enter and Escape (without Alt) close a dropped list and are consumed
    // (the key becomes 0).
    void HandleKey(int& key, Qt::KeyboardModifiers modifiers);
    void DropDown();
    bool Dropped() const { return m_dropped; }
    int RowLimit() const { return m_rowLimit; }
    static constexpr int ItemHeight = 11;

    TSuggestRequests& Requests() { return m_requests; }
    const QString& DatabaseName() const { return m_databaseName; }
    const QString& TableName() const { return m_tableName; }
    const QString& ResultField() const { return m_resultField; }
    const QString& ExtraCondition() const { return m_extraCondition; }
    // The last error of a request; errors are not shown while typing.
    const QString& LastError() const { return m_lastError; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void ShowSuggestions(const QStringList& rows);
    std::unique_ptr<IXAutoComplete> MakeSource();

    TSuggestRequests m_requests;
    int m_rowLimit;
    QString m_databaseName;
    QString m_tableName;
    QString m_resultField;
    QString m_extraCondition;
    QVariantMap m_params;
    std::shared_ptr<TTblInfo> m_tblInfo;
    QWidget* m_anchor;
    bool m_dropped = false;
    QString m_lastError;
    int m_threadNo = 0;
};

// The grid's cell editor with suggestions from the reference book.
class TXDBGridLookupInplaceEditor : public TXInplaceEdit {
    Q_OBJECT
public:
    TXDBGridLookupInplaceEditor(TXCustomDBGrid* grid, QWidget* parent);
    TLookupListBox* List() const { return m_list; }
    void UpdateContents() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Choose();
    TXCustomDBGrid* m_dbGrid;
    TLookupListBox* m_list;
};

// Whether a grid column's field gets the suggesting editor: suggestions on
// and the table's field passes the test of suggestions.
bool UsesSuggestions(TDataSet* dataSet, const TField* field);
