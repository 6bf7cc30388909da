/*
 * Hands e-mail requests to functions the running program exports. Both entry points pack their
 * texts and flag into one call record on the stack and go through a shared caller, which finds the
 * export by name, runs it and restores the current folder.
 */
#include "procedures/BPEMail.h"

#include "common/MessageBox.h"
#include "common/ProgramExports.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

namespace {

void CallMailExport(const QString& exportName, TEMailingCall& call)
{
    // Taken before the lookup, so that every way out can put the folder back even if the export
    // changed it.
    const QString folder = QDir::currentPath();
    try {
        const TProgramExport function = FindProgramExport(exportName);
        if (!function)
            throw Exception(QStringLiteral("Эта операция не предусмотрена в задаче ") +
                            QCoreApplication::applicationName());
        function(call.Flag, &call);
    } catch (const Exception& e) {
        ShowMessageBox(QStringLiteral("Произошла ошибка при отправке электронной почты.\n") + e.Message(), QString(),
                       MB_ICONEXCLAMATION);
    } catch (...) {
        // Anything that is no Exception passes on to the caller, so the folder is restored here
        // first.
        QDir::setCurrent(folder);
        throw;
    }
    QDir::setCurrent(folder);
}

}  // namespace

void CallEMailing(TDataSet* dataSet, const QString& text1, const QString& text2, const QString& text3,
                  const QString& text4, quint8 flag)
{
    TEMailingCall call{dataSet, {text1, text2, text3, text4}, flag};
    CallMailExport(QStringLiteral("EMailing"), call);
}

void CallMailing(const QString& text1, const QString& text2, const QString& text3, const QString& text4, quint8 flag)
{
    TEMailingCall call{nullptr, {text1, text2, text3, text4}, flag};
    CallMailExport(QStringLiteral("Mailing"), call);
}

QString GetComputerNameText()
{
    return QSysInfo::machineHostName().left(255);
}
