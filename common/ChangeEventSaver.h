#pragma once
// Silences a field's change handler for a scope: the handler's own writes to
// the field must not call it again. Put back on every way out.
#include "platform/db/DataSet.h"

#include <functional>
#include <utility>

class TChangeEventSaver {
public:
    explicit TChangeEventSaver(TField* field) : m_field(field)
    {
        if (m_field)
            m_saved = std::exchange(m_field->OnChange, nullptr);
    }
    ~TChangeEventSaver()
    {
        if (m_field)
            m_field->OnChange = std::move(m_saved);
    }
    TChangeEventSaver(const TChangeEventSaver&) = delete;
    TChangeEventSaver& operator=(const TChangeEventSaver&) = delete;

private:
    std::function<void(TField*)> m_saved;
    TField* m_field;
};
