/*
 * Ties one target file name to an owned TOleSheet that is filled, saved and shown through it. The
 * usual path is SetOutputFileName, then OpenOutputFile, the writing calls, Save and
 * ShowAndRelease. NewFile and the sheet's opened file together decide whether Save may write over
 * an existing workbook, and a save refused with an exception keeps ShowAndRelease from showing it.
 */
#include "exchange/FrmSheet.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "platform/Exception.h"
#include "platform/StandardFault.h"

#include <QDir>
#include <QFileInfo>

TfrmSheet::TfrmSheet() : Sheet(std::make_unique<TOleSheet>())
{
}

TfrmSheet::~TfrmSheet() = default;

bool TfrmSheet::Save()
{
    if (IsEmptyValue(FileName))
        return false;
    // A workbook that exists and was not made new by this export keeps its
    // other sheets only when it is left alone.
    if (!NewFile && QFileInfo(FileName).isFile() &&
        Sheet->OpenedFile() != QFileInfo(FileName).absoluteFilePath()) {
        ShowMessageBox(QStringLiteral("Файл уже существует:\n%1\n\nКнига Excel не заменяется: выберите имя нового файла.")
                           .arg(QDir::toNativeSeparators(FileName)),
                       QString(), MB_OK);
        return false;
    }
    try {
        const bool saved = Sheet->SaveWorkbook(FileName);
        // A later save that goes through clears an earlier refusal, so the workbook can be shown
        // again.
        m_saveRefused = false;
        return saved;
    } catch (const Exception& e) {
        // Refused: the workbook is not built again to be shown.
        m_saveRefused = true;
        ShowMessageBox(e.Message(), QString(), MB_OK | MB_ICONHAND);
        return false;
    }
}

void TfrmSheet::Open()
{
    if (IsEmptyValue(FileName))
        throw Exception(QStringLiteral("Не задано имя файла"));
    if (CheckFileExists(FileName, false))
        OpenFile(FileName);
    else
        throw Exception(QStringLiteral("Не найден файл:\n") + FileName);
}

void TfrmSheet::OpenFile(const QString& name)
{
    try {
        Sheet->OpenWorkbook(name);
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("Не удалось открыть файл:\n") + name + QStringLiteral("\n\n") + e.Message());
    }
}

void TfrmSheet::NewWorkbook()
{
    // A sheet that has opened no file is kept with whatever it holds. Otherwise a new one takes
    // over the Excel version only; margins and the like have to be set again.
    if (!Sheet->OpenedFile().isEmpty())
        Sheet = std::make_unique<TOleSheet>(Sheet->ExcelVersion);
}

void TfrmSheet::Show()
{
    Sheet->SetVisible(true);
}

// The position is ignored; the call only ends the fresh state.
void TfrmSheet::SetStart(int, int)
{
    m_fresh = false;
}

void TfrmSheet::SetMargins(double left, double right, double top, double bottom)
{
    Sheet->SetLeftMargin(left);
    Sheet->SetRightMargin(right);
    Sheet->SetTopMargin(top);
    Sheet->SetBottomMargin(bottom);
}

void TfrmSheet::PutNumber(double value)
{
    Sheet->PutTypedValue(TMValue(value));
}

void TfrmSheet::PutDate(const TNullDate& date, const QString& format)
{
    // A blank format gives "dd.mm.yyyy", or "dd/mm/yyyy" when the sheet's separator is "/".
    const QString separator = Sheet->DateSeparator.isEmpty() ? QStringLiteral(".") : Sheet->DateSeparator;
    Sheet->PutDate(date, format.trimmed().isEmpty()
                             ? QStringLiteral("dd") + separator + QStringLiteral("mm") + separator + QStringLiteral("yyyy")
                             : format);
}

void TfrmSheet::SetOutputFileName(const QString& name)
{
    FileName = name.trimmed();
    // "report" becomes "report.xlsx"; a name with any suffix, such as "report.xls", is kept.
    if (!FileName.isEmpty() && QFileInfo(FileName).suffix().isEmpty())
        FileName += QStringLiteral(".xlsx");
    // Decided once, at this moment: a file that Save creates afterwards still counts as new, so
    // saving again is not refused.
    NewFile = !FileName.isEmpty() && !QFileInfo::exists(FileName);
}

void TfrmSheet::OpenOutputFile(bool replace)
{
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile())
        return;
    if (replace) {
        // Marking the existing file as new is what lets it past the check in Save; its content is
        // not read.
        NewFile = true;
        return;
    }
    // Made absolute because Save compares the opened file with the absolute path too.
    const QString path = QFileInfo(FileName).absoluteFilePath();
    // The workbook this target already has open stays as it is written.
    if (Sheet->OpenedFile() != path)
        OpenFile(path);
    // Save now accepts the target because it is the file the sheet has open.
    NewFile = false;
}

void TfrmSheet::ShowAndRelease()
{
    if (!m_saveRefused) {
        // Showing builds the workbook again (an existing one read anew):
        // a fault of the standard library (memory running out) is refused
        // as any other, naming the workbook.
        const QString file = FileName.isEmpty() ? Sheet->OpenedFile() : FileName;
        RefusingStandardFaults([this] { Sheet->SetVisible(true); },
                               [&file](const QString& cause) {
                                   throw Exception(
                                       file.isEmpty()
                                           ? QStringLiteral("Не удалось показать книгу Excel:\n%1").arg(cause)
                                           : QStringLiteral("Не удалось показать книгу Excel \"%1\":\n%2")
                                                 .arg(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()),
                                                      cause));
                               });
    }
    // Reached after a refused save as well, when nothing was shown.
    Sheet->ReleaseExcel();
}
