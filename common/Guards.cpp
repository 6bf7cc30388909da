/*
 * Each constructor saves the current value in its initialiser list, before the body replaces it,
 * and the destructor writes it back. Nested guards of one kind must end in reverse order, as local
 * variables do, or an outdated value is restored.
 */
#include "common/Guards.h"

#include "common/SysUtils.h"

#include <QDir>

TLocal_DecimalSeparator::TLocal_DecimalSeparator(QChar separator)
    : m_saved(FormatSettings().DecimalSeparator)
{
    FormatSettings().DecimalSeparator = separator;
}

TLocal_DecimalSeparator::~TLocal_DecimalSeparator()
{
    FormatSettings().DecimalSeparator = m_saved;
}

TLocal_DateFormat::TLocal_DateFormat(const QString& shortDateFormat)
    : m_saved(FormatSettings().ShortDateFormat)
{
    FormatSettings().ShortDateFormat = shortDateFormat;
}

TLocal_DateFormat::~TLocal_DateFormat()
{
    FormatSettings().ShortDateFormat = m_saved;
}

TLocal_CurrentDirectory::TLocal_CurrentDirectory(const QString& directory)
    : m_saved(QDir::currentPath())
{
    // The result is not checked, so the code in the scope runs even when the folder was not
    // entered.
    QDir::setCurrent(directory);
}

TLocal_CurrentDirectory::~TLocal_CurrentDirectory()
{
    QDir::setCurrent(m_saved);
}
