/*
 * Keeps marks as key texts held twice: a hash answers whether a key is marked, a list remembers
 * the order of marking, and both change together. Attach comes first, since without a key field
 * marking and testing do nothing. Grid rows are turned into key texts and then toggle the same way
 * as the current record. Painting asks RowColor, which falls back on the handler set in
 * PreviousRowColor.
 */
#include "tableforms/InsList.h"

#include "database/ConfigDB.h"
#include "platform/db/DataSet.h"

TDescript& TInsList::ColorDescript()
{
    // One description is shared by the lists, so the default text written by Attach is common to
    // them.
    static TDescript descript(QStringLiteral("cfg_inscolor"), QStringLiteral("Цвет для выделения отмеченных строк"),
                              cfgText, true, QString());
    return descript;
}

void TInsList::Attach(TField* keyField)
{
    m_keyField = keyField;
    TDescript& descript = ColorDescript();
    // The number is padded to ten places, 255 getting seven spaces in front; the trim below
    // removes such padding before the digit test.
    descript.DefaultText = QStringLiteral("%1").arg(m_color, 10);
    // A value that cannot be read, or is not all digits, keeps the colour.
    QString text;
    try {
        ConfigDB().GetDescriptString(descript, text);
    } catch (const std::exception&) {
        text.clear();
    }
    text = text.trimmed();
    bool digits = !text.isEmpty();
    for (QChar c : text)
        digits = digits && c.isDigit() && c.unicode() < 128;
    bool ok = false;
    // The digit test refuses a sign such as +5, which toUInt would accept; ok refuses overflow, as
    // with 4294967296.
    const quint32 color = text.toUInt(&ok);
    if (digits && ok)
        m_color = color;
    m_keyFieldName = keyField ? keyField->FieldName() : QString();
}

QString TInsList::KeyOfRow(int row) const
{
    return FieldValueText(m_keyField->DataType(), m_keyField->DataSet()->ViewCell(row, m_keyField));
}

bool TInsList::IsCurrentMarked()
{
    return m_keyField && !m_marked.isEmpty() && m_marked.contains(m_keyField->AsString());
}

bool TInsList::IsRowMarked(int row) const { return m_keyField && !m_marked.isEmpty() && m_marked.contains(KeyOfRow(row)); }

void TInsList::Toggle(const QString& key)
{
    // Marking again puts a key at the end: with A and B marked, toggling A twice leaves B, A.
    if (m_marked.remove(key))
        m_keys.removeOne(key);
    else {
        m_marked.insert(key, true);
        m_keys << key;
    }
}

void TInsList::ToggleKey(const QString& key)
{
    if (!m_keyField || m_keyField->DataSet()->State() == dsInsert)
        return;
    Toggle(key);
}

void TInsList::ToggleRow(int row)
{
    if (m_keyField)
        ToggleKey(KeyOfRow(row));
}

void TInsList::MarkCommand(bool clear)
{
    if (clear) {
        m_keys.clear();
        m_marked.clear();
    } else if (m_keyField) {
        TDataSet* dataSet = m_keyField->DataSet();
        if (dataSet->State() == dsInsert)
            return;
        Toggle(m_keyField->AsString());
        if (dataSet->State() == dsBrowse)
            dataSet->Next();
    }
    ShowCount();
}

void TInsList::MarkAll()
{
    if (!m_keyField)
        return;
    TDataSet* dataSet = m_keyField->DataSet();
    const int rows = dataSet->ViewRowCount();
    m_marked.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QString key = KeyOfRow(row);
        // Rows that share a key text give one mark, so Count may be less than the row count.
        if (!m_marked.contains(key)) {
            m_marked.insert(key, true);
            m_keys << key;
        }
    }
}

void TInsList::ToggleRange(int currentRow, int previousRow)
{
    if (!m_keyField || currentRow == previousRow)
        return;
    const int rows = m_keyField->DataSet()->ViewRowCount();
    // From row 5 back to row 2 the step is -1: row 5 toggles first, then 4, 3 and 2.
    const int step = previousRow > currentRow ? 1 : -1;
    ToggleRow(currentRow);
    for (int k = 1, row = currentRow + step; k <= std::abs(previousRow - currentRow); ++k, row += step) {
        if (row < 0 || row >= rows)
            break;
        ToggleRow(row);
    }
}

QString TInsList::CounterText() const { return QStringLiteral("Отмечено: ") + QString::number(Count()); }

void TInsList::ShowCount()
{
    if (Repaint)
        Repaint();
    if (ShowCounter)
        ShowCounter(CounterText(), Count() > 0 ? m_color : 0);
}

bool TInsList::ChooseColor()
{
    TDescript* descript = &ColorDescript();
    // The dialog works on a copy, so a cancelled choice leaves the mark colour as it was.
    quint32 color = m_color;
    if (!ChooseColorParam(&color, &descript, 1, nullptr, -1, QString(), 0))
        return false;
    m_color = color;
    if (Count() > 0)
        ShowCount();
    return true;
}

bool TInsList::RowColor(TDataSet* dataSet, quint32& color)
{
    if (dataSet && IsCurrentMarked()) {
        color = m_color;
        return true;
    }
    return PreviousRowColor ? PreviousRowColor(dataSet, color) : false;
}
