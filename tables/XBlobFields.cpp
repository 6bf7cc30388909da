/*
 * Goes through the data set for both reading and writing, and keeps a picture's text until
 * RecordVisit moves on; while a record is being inserted, the field's own value is used.
 */
#include "tables/XBlobFields.h"

#include "tables/XTable.h"

bool TXGraphicField::Loaded() const
{
    return m_loaded && m_visit == m_table.RecordVisit;
}

QString TXGraphicField::Text()
{
    if (m_table.State() == dsInsert)
        return m_field.AsString();
    if (!Loaded()) {
        m_text = m_table.ReadBlobText(&m_field);
        m_visit = m_table.RecordVisit;
        m_loaded = true;
    }
    return m_text;
}

QString TXBlobField::Text() const
{
    return m_table.ReadBlobText(&m_field);
}

void TXBlobField::SetText(const QString& text)
{
    m_table.WriteBlobText(&m_field, text);
}
