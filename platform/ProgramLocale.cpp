#include "platform/ProgramLocale.h"

#include <QByteArray>
#include <QCollator>

#include <clocale>
#include <locale.h>

namespace {

locale_t Classic()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return classic;
}

// A collator per thread and case rule: one is not to be shared between
// threads.
const QCollator& Collator(Qt::CaseSensitivity cs)
{
    thread_local const QCollator collators[2] = {[] {
                                                     QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
                                                     c.setCaseSensitivity(Qt::CaseInsensitive);
                                                     return c;
                                                 }(),
                                                 QCollator(QLocale(QLocale::English, QLocale::UnitedStates))};
    return collators[cs == Qt::CaseSensitive ? 1 : 0];
}

}  // namespace

void PinProgramLocale()
{
    // Qt made the characters UTF-8 and needs them so: C.UTF-8 where the
    // system has it, else what Qt chose.
    const QByteArray characters = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_ALL, "C");
    if (!setlocale(LC_CTYPE, "C.UTF-8"))
        setlocale(LC_CTYPE, characters.constData());
    QLocale::setDefault(ProgramLocale());
}

QLocale ProgramLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

TClassicNumbers::TClassicNumbers() : m_saved(nullptr)
{
    if (const locale_t classic = Classic())
        m_saved = uselocale(classic);
}

TClassicNumbers::~TClassicNumbers()
{
    if (m_saved)
        uselocale(static_cast<locale_t>(m_saved));
}

int CollateText(QStringView a, QStringView b, Qt::CaseSensitivity cs)
{
    return Collator(cs).compare(a, b);
}

QCollatorSortKey CollationKey(const QString& text, Qt::CaseSensitivity cs)
{
    return Collator(cs).sortKey(text);
}
