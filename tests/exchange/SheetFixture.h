#pragma once
// A worksheet wrapper with one printer, its sends written down, message
// boxes answered and seen, and a folder for the files it writes.
#include "XlsxRead.h"

#include "common/MessageBox.h"
#include "exchange/OleSheet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A file's bytes; empty when it cannot be read.
inline QByteArray FileContents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void PutFileContents(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class TSheetTest : public ::testing::Test {
protected:
    int Printers = 1;
    THookScope<IPrinterCount> printerScope{[this] { return Printers; }};
    QStringList Boxes;
    TMessageBoxPresenterScope boxScope{[this](const TMessageBoxRequest& r) {
        Boxes << r.text;
        return IDOK;
    }};
    QStringList Sent;
    QTemporaryDir Dir;

    std::unique_ptr<TOleSheet> MakeSheet(int version = GetExcelVersion())
    {
        auto sheet = std::make_unique<TOleSheet>(version);
        sheet->Journal = &Sent;
        return sheet;
    }
    // Saves into the test folder and reads the file back.
    xlsxread::TBook SaveAndRead(TOleSheet& sheet, const QString& name = QStringLiteral("book.xlsx"))
    {
        const QString path = Dir.filePath(name);
        EXPECT_TRUE(sheet.SaveWorkbook(path));
        return xlsxread::TBook::Read(path);
    }
    // The items of the queue as "Name=Value Ranges".
    static QStringList Items(const TOleSheet& sheet)
    {
        QStringList list;
        for (const auto& item : sheet.PendingProperties)
            list << item->Name + QLatin1Char('=') + item->Value + QLatin1Char(' ') + item->Ranges;
        return list;
    }
};
