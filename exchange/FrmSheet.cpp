#include "exchange/FrmSheet.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "platform/Exception.h"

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
    if (!NewFile && QFileInfo(FileName).isFile()) {
        ShowMessageBox(QStringLiteral("Файл уже существует:\n%1\n\nКнига Excel не заменяется: выберите имя нового файла.")
                           .arg(QDir::toNativeSeparators(FileName)),
                       QString(), MB_OK);
        return false;
    }
    try {
        return Sheet->SaveWorkbook(FileName);
    } catch (const Exception& e) {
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

void TfrmSheet::Show()
{
    Sheet->SetVisible(true);
}
