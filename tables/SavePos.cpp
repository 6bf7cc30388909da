/*
 * Stores the key values of a table's record and searches for them again, by Restore or else by the
 * destructor.
 */
#include "tables/SavePos.h"

#include "common/MessageBox.h"
#include "tables/XTable.h"

TLocal_SavePos::TLocal_SavePos(TXTable* dataSet, TDataSet* source) : m_dataSet(dataSet) { Save(source); }

TLocal_SavePos::~TLocal_SavePos()
{
    if (m_pending && m_dataSet && m_dataSet->Active()) {
        try {
            m_dataSet->LocateKeyValues(m_values);
        } catch (const Exception& e) {
            // An exception must not leave a destructor, so it is shown here.
            ShowExceptionMessage(&e);
        }
    }
}

void TLocal_SavePos::Save(TDataSet* source)
{
    if (m_dataSet && m_dataSet->Active())
        m_pending = m_dataSet->SaveKeyValues(m_values, source);
}

bool TLocal_SavePos::Restore()
{
    if (!m_pending || !m_dataSet || !m_dataSet->Active())
        return true;
    // Cleared first, so the destructor does not search again even when this raises.
    m_pending = false;
    return m_dataSet->LocateKeyValues(m_values);
}

void TLocal_SavePos::SetPending(bool pending)
{
    if (m_pending)
        m_pending = pending;
}
