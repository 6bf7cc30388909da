/*
 * Turns a mode number, a caller's item string and facts about a form into a list of menu entries,
 * and answers what to show, remember and return for a chosen one. The constructor decodes the mode
 * once; Build then starts the entries, the preselected index and the rows flag afresh. Questions
 * about entries read what Build left, so it must run first and an index must belong to the current
 * list.
 */
#include "printforms/PrintMenu.h"

// Modes from 8 up set the detached flag and drop to 0..7; a value beyond 4 either way sets the
// extended flag; the rest is the level Build tests. So 13 gives detached, then 5, extended and
// level 1. A negative mode lets the facts choose level 2 or 1.
TPrintMenu::TPrintMenu(int mode, const QString& items, const TPrintMenuFacts& facts) : m_facts(facts), m_items(items)
{
    if (mode >= 8) {
        m_detached = true;
        mode %= 8;
    }
    if (mode == 7)
        m_items.clear();
    // Read before the reduction below, which turns 5 into 1 and would lose its difference from a
    // plain 1.
    m_extended = mode < -4 || mode > 4;
    if (mode < 0)
        mode = facts.DescriptionHasPrintForms || facts.TypeHasPrintFunction ? 2 : 1;
    else
        mode %= 4;
    m_mode = mode;
}

QString TPrintMenu::LastChoiceDesignation(const QString& alias)
{
    return QStringLiteral("prt_") + alias.left(11);
}

int TPrintMenu::ProcedureMarker(const QString& text)
{
    // Positions count from 1, so a word at the very start still differs from 0, no marker.
    // REPORTFORMAT in any letter case wins over EXCELFORMAT, which must be in capitals and at
    // position 0 gives -1.
    const qsizetype report = text.toUpper().indexOf(QLatin1String("REPORTFORMAT"));
    if (report >= 0)
        return int(report) + 1;
    const qsizetype excel = text.indexOf(QLatin1String("EXCELFORMAT"));
    if (excel >= 0)
        return -(int(excel) + 1);
    return 0;
}

void TPrintMenu::Build(const QString& lastChoice, const TPrintMenuCatalogue& catalogue)
{
    m_entries.clear();
    m_rowsEntry = false;
    int preselected = -1;
    if (m_mode >= 2 && m_facts.HasDescription) {
        m_entries.push_back({TPrintMenuEntry::Document,
                             m_facts.TypePrintCaption.isEmpty() ? QStringLiteral("Печатную форму документа по шаблону")
                                                                : m_facts.TypePrintCaption,
                             QString(), 0, 0});
        if (m_facts.MarkedRows > 0 || m_facts.UserFilter) {
            m_entries.push_back({TPrintMenuEntry::Rows,
                                 QStringLiteral("То же для всех ") +
                                     (m_facts.MarkedRows > 0 ? QStringLiteral("отмеченных")
                                                             : QStringLiteral("отфильтрованных")) +
                                     QStringLiteral(" строк"),
                                 QString(), 0, 0});
            // From here on only a caller's code with "!" can take the preselection away from this
            // entry.
            m_rowsEntry = true;
            preselected = int(m_entries.size()) - 1;
        }
    }
    const QStringList elements = m_items.split(u';');
    const QString title = elements.value(0).isEmpty() ? StandardTitle() : elements.value(0);
    if (m_mode >= 1 && (m_facts.HasDescription || m_facts.QueryData) && !m_items.isEmpty()) {
        if (m_extended) {
            m_entries.push_back({TPrintMenuEntry::Caller, title, QString(), 0, 0});
            if (!m_rowsEntry)
                preselected = int(m_entries.size()) - 1;
        } else {
            m_entries.push_back({TPrintMenuEntry::Standard, title, QString(), 0, 0});
        }
    }
    // Element 0 was the title, so i is also the caller's entry number. "T;List=L*;Sum" gives code
    // "L*" with marker 1, then code "2" with marker 0.
    for (qsizetype i = 1; i < elements.size(); ++i) {
        const QString& element = elements[i];
        const qsizetype eq = element.indexOf(u'=');
        const QString caption = eq >= 0 ? element.left(eq) : element;
        const QString code = eq >= 0 ? element.mid(eq + 1) : QString::number(i);
        m_entries.push_back({TPrintMenuEntry::Caller, caption, code, int(i), code.contains(u'*') ? 1 : 0});
        if (code == lastChoice && (!m_rowsEntry || code.contains(u'!')))
            preselected = int(m_entries.size()) - 1;
    }
    QStringList seen;
    for (const QString& element : m_facts.Templates.split(u';')) {
        if (element.isEmpty() || seen.contains(element, Qt::CaseInsensitive)) {
            seen << element;
            continue;
        }
        seen << element;
        QString name, text;
        int sourceKind = 0, kind = 0;
        TPrintMenuEntry entry;
        if (catalogue.FindTemplate && catalogue.FindTemplate(element, name, sourceKind, kind)) {
            // A template that is found but does not fit ends here; the procedure lookup is not
            // tried for it.
            if (!(sourceKind == 0 || sourceKind == 1 || kind == 3))
                continue;
            entry = {TPrintMenuEntry::Template, name, element, 0, kind == 3 ? 0 : 1};
        } else if (element.startsWith(u'@') && catalogue.FindProcedure &&
                   catalogue.FindProcedure(element.mid(1), name, text)) {
            entry = {TPrintMenuEntry::Procedure, name, element.mid(1), 0, ProcedureMarker(text)};
        } else {
            continue;
        }
        m_entries.push_back(entry);
        if (!m_rowsEntry && entry.Text.compare(lastChoice, Qt::CaseInsensitive) == 0)
            preselected = int(m_entries.size()) - 1;
    }
    // An empty list gives 0 too, so callers check Entries() before using the index.
    m_preselected = preselected < 0 ? 0 : preselected;
}

QStringList TPrintMenu::Captions() const
{
    QStringList captions;
    for (const TPrintMenuEntry& e : m_entries)
        captions << e.Caption;
    return captions;
}

bool TPrintMenu::UsesPrintChoice() const
{
    if (m_mode < 2 && !m_extended)
        return true;
    for (const TPrintMenuEntry& e : m_entries)
        if (e.Kind == TPrintMenuEntry::Template || e.Kind == TPrintMenuEntry::Procedure || e.AllowsExcel())
            return true;
    return false;
}

QString TPrintMenu::DialogCaption() const
{
    // The limit must equal the one in DialogQuestion, or some captions would show twice or not at
    // all.
    return m_facts.Caption.size() < 40 ? m_facts.Caption : QStringLiteral("Печать");
}

QString TPrintMenu::DialogQuestion() const
{
    return m_facts.Caption.size() < 40 ? QString() : m_facts.Caption;
}

QString TPrintMenu::LastChoiceValue(int index) const
{
    const TPrintMenuEntry& e = m_entries.at(size_t(index));
    switch (e.Kind) {
    case TPrintMenuEntry::Template:
    case TPrintMenuEntry::Procedure:
    case TPrintMenuEntry::Caller:
        return e.Text;
    // The empty value replaces the remembered code, so the next Build finds no match for it.
    default:
        return {};
    }
}

int TPrintMenu::Result(int index, TPrintOutput output) const
{
    const TPrintMenuEntry& e = m_entries.at(size_t(index));
    switch (e.Kind) {
    case TPrintMenuEntry::Standard:
        return 0;
    case TPrintMenuEntry::Document:
    case TPrintMenuEntry::Rows:
        return 1;
    case TPrintMenuEntry::Caller:
        if (e.Data == 0)
            return 0;
        // Entry 3 with code "L*" gives 5 for the printer and 105 for MS Excel.
        return e.Data + 2 + (e.Text.contains(u'*') && output == TPrintOutput::Excel ? 100 : 0);
    default:
        return 2;
    }
}

int TPrintMenu::ReportFormat(TPrintOutput output)
{
    switch (output) {
    case TPrintOutput::Excel:
        return 2;
    case TPrintOutput::Printer:
        return 1;
    case TPrintOutput::Undecided:
        return 0;
    }
    return 0;
}
