/*
 * Collects error and remark entries for evaluations, and runs an evaluator so that errors reported
 * on the way raise an exception only after the calculation has finished.
 */
#include "evaluator/EvalProt.h"

#include "evaluator/Evaluate.h"
#include "platform/Exception.h"

void TEvalProt::Add(const QString& message, bool isError, int position)
{
    QString prefix;
    if (isError) {
        prefix = position != 0 ? QStringLiteral("Ошибка (поз.%1): ").arg(position) : QStringLiteral("Ошибка: ");
        m_lastError = message;
        ++m_errors;
    } else {
        prefix = QStringLiteral("Замечание: ");
        ++m_remarks;
    }
    QString text = message;
    text.replace(u'\n', u' ');
    m_lines << QStringLiteral("Формула: ") + m_formula << prefix + text << QString();
}

QString TEvalProt::GetSummary() const
{
    return QStringLiteral("Число ошибок: %1, замечаний: %2").arg(m_errors).arg(m_remarks);
}

void TEvalProtScope::Run()
{
    TEvalProt* protocol = m_evaluator->GetProtocol();
    if (protocol) {
        protocol->SetFormula(m_evaluator->GetText());
        // The protocol's counter goes on over many runs, so only errors added after this point
        // fail the present one.
        m_errorsAtStart = protocol->Errors();
    }
    // Reports count only while this run is under way, however it ends.
    struct TActive {
        bool& Flag;
        ~TActive() { Flag = false; }
    } active{m_active};
    // Set after the guard exists, so an exception from CalculateSelf also clears it; without a
    // protocol it stays false.
    m_active = protocol != nullptr;
    m_evaluator->CalculateSelf();
    if (protocol && protocol->Errors() > m_errorsAtStart)
        throw Exception(protocol->LastError());
}

void TEvalProtScope::Report(const QString& message, int position)
{
    if (m_active && m_evaluator->GetProtocol())
        m_evaluator->GetProtocol()->Add(message, true, position);
}
