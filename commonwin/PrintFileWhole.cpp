/*
 * Lets a PDF printer write to a substitute path and puts the result under the chosen name only
 * after checking it. AskPdfFile settles the name, the TPrintFileWhole constructor redirects the
 * printer, and Commit follows once painting has ended; the destructor restores the printer's file
 * name.
 */
#include "commonwin/PrintFileWhole.h"

#include "common/FileDialogs.h"
#include "platform/PlainFile.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

bool AskPdfFile(QWidget* owner, QPrinter& printer, const QString& dialogTitle)
{
    if (printer.outputFormat() != QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        return true;
    QString name = printer.docName().trimmed();
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]"));
    // Characters that file names may not hold become underscores: "Report 1/2" is proposed as
    // "Report 1_2.pdf".
    name.replace(unsafe, QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("Документ");
    name += QStringLiteral(".pdf");
    if (!ExecuteSaveFileDialog(owner, name, dialogTitle, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN,
                               LastFileFolder(), QStringLiteral("Документ PDF (*.pdf)|*.pdf"), 1, QStringLiteral("pdf")))
        return false;
    printer.setOutputFileName(name);
    return true;
}

TPrintFileWhole::TPrintFileWhole(QPrinter& printer) : m_printer(printer)
{
    // Leaves both members empty, which the destructor and Commit take as nothing to do.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return;
    m_target = printer.outputFileName();
    m_file = std::make_unique<TWholeFile>(m_target);
    printer.setOutputFileName(m_file->LibraryPath());
}

TPrintFileWhole::~TPrintFileWhole()
{
    // Raises nothing: it may run while a fault unwinds.
    try {
        if (!m_target.isEmpty())
            m_printer.setOutputFileName(m_target);
    } catch (...) {
    }
}

void TPrintFileWhole::Commit()
{
    if (!m_file)
        return;
    // Taken out of the member, so a second Commit does nothing and the file object is released on
    // every way out.
    const std::unique_ptr<TWholeFile> file = std::move(m_file);
    // The printer does not report its failed writes: a document cut short
    // lacks its end mark.
    QFile written;
    const int fd = OpenPlainFile(QFile::encodeName(file->LibraryPath()), O_RDONLY);
    // The QFile owns the descriptor only once opened.
    if (fd >= 0 && !written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
    bool whole = false;
    // A longer file keeps the seek to the last 16 bytes in range; trimming allows for a line break
    // after the end mark.
    if (written.isOpen() && written.size() > 16) {
        const QByteArray head = written.read(8);
        written.seek(written.size() - 16);
        whole = head.startsWith("%PDF-") && written.read(16).trimmed().endsWith("%%EOF");
    }
    if (!whole) {
        const int error = LikelyWriteError(QFileInfo(m_target).absolutePath());
        file->Fail(error ? FileWriteFaultText(error) : QStringLiteral("Документ записан не полностью."));
    }
    file->Commit();
}
