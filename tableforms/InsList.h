#pragma once
// The marked rows of one grid: the key texts of the marked records in the
// order of marking, the mark colour ("cfg_inscolor") and the counter's
// text. Rows are tested by their place in the view, so painting and marking never move
// the data set's cursor.
#include "tables/ArchiveSupport.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class TDataSet;
class TDescript;
class TField;

class TInsList : public IMarkedRowList {
public:
    static constexpr quint32 DefaultColor = 255;  // red

    TInsList() = default;
    ~TInsList() override = default;
    TInsList(const TInsList&) = delete;
    TInsList& operator=(const TInsList&) = delete;

    // Binds the key field and reads the operator's mark colour.
    void Attach(TField* keyField);
    TField* KeyField() const { return m_keyField; }
    const QString& KeyFieldName() const { return m_keyFieldName; }

    bool IsCurrentMarked() override;
    quint32 MarkColor() const override { return m_color; }
    void ChooseMarkColor() override { ChooseColor(); }
    bool IsRowMarked(int row) const;
    bool IsKeyMarked(const QString& key) const { return m_marked.contains(key); }

    // clear: every mark goes; otherwise the current record's mark toggles
    // and a browsing data set moves on. Then the counter.
    void MarkCommand(bool clear);
    // Nothing without a key field or while its data set is inserting.
    void ToggleKey(const QString& key);
    void ToggleRow(int row);
    // Marks every record not yet marked; the counter is the caller's.
    void MarkAll();
    // Toggles the current row, then the rows toward the previous one, the
    // previous one included, stopping at either end.
    void ToggleRange(int currentRow, int previousRow);
    void ShowCount();
    // The colour dialog; true when a colour was chosen and stored.
    bool ChooseColor();
    // The row-colour handler a host may install in its grid.
    bool RowColor(TDataSet* dataSet, quint32& color);
    std::function<bool(TDataSet*, quint32&)> PreviousRowColor;

    int Count() const { return int(m_marked.size()); }
    // Every mark goes; the counter and the grid are the caller's.
    void Clear()
    {
        m_keys.clear();
        m_marked.clear();
    }
    const QStringList& Keys() const { return m_keys; }
    // "Отмечено: N"
    QString CounterText() const;

    // The host's grid repainted; the counter shown with its text and colour
    // (the mark colour when there are marks, black otherwise).
    std::function<void()> Repaint;
    std::function<void(const QString& text, quint32 color)> ShowCounter;

    static TDescript& ColorDescript();

private:
    QString KeyOfRow(int row) const;
    void Toggle(const QString& key);

    TField* m_keyField = nullptr;
    QString m_keyFieldName;
    quint32 m_color = DefaultColor;
    QStringList m_keys;
    QHash<QString, bool> m_marked;
};
