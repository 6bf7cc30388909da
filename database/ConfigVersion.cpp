/*
 * Keeps a version number in one of two configuration parameters, its low byte scrambled by a bit
 * permutation. Writing and reading both check the record number first and then pick the
 * declaration by it. The two scrambling functions are inverses of each other for non-negative
 * versions.
 */
#include "database/ConfigVersion.h"

#include "common/MessageBox.h"
#include "database/ConfigDB.h"

namespace {

// Bit i of the minor part goes to bit kPermutation[i] of the stored byte.
constexpr int kPermutation[8] = {5, 2, 7, 0, 6, 3, 1, 4};

TDescript g_oneTable(QStringLiteral("kfg_OneTable"), QStringLiteral("Одиночный вызов"), cfgInteger, false,
                     QStringLiteral("0"));
TDescript g_multyTab(QStringLiteral("kfg_MultyTab"), QStringLiteral("Массовая операция"), cfgInteger, false,
                     QStringLiteral("0"));

bool BadRecord(int record, const char* function)
{
    if (record == 1 || record == 2)
        return false;
    ShowMessageBox(QStringLiteral("Ошибочное обращение к функции ") + QLatin1String(function) +
                       QStringLiteral("\nНеверно задан номер конфигурационной переменной."),
                   QString(), MB_OK | MB_ICONHAND);
    return true;
}

}  // namespace

TDescript& VersionDescript(int record)
{
    return record == 2 ? g_multyTab : g_oneTable;
}

// The permutation touches only the low byte; the rest passes through. Version 259 is 256 + 3: bits
// 0 and 1 go to bits 5 and 2, giving 36, so 292 is stored.
int ScrambleVersion(int version)
{
    const int low = version & 0xFF;
    int scrambled = 0;
    for (int i = 0; i < 8; ++i)
        if (low & (1 << i))
            scrambled |= 1 << kPermutation[i];
    return (version / 256) * 256 + scrambled;
}

int UnscrambleVersion(int stored)
{
    const int low = stored & 0xFF;
    int plain = 0;
    for (int i = 0; i < 8; ++i)
        if (low & (1 << kPermutation[i]))
            plain |= 1 << i;
    return (stored / 256) * 256 + plain;
}

void EncodeVer(int version, int record)
{
    if (BadRecord(record, "EncodeVer"))
        return;
    ConfigDB().SetDescriptInteger(VersionDescript(record), ScrambleVersion(version), 1,
                                  TDateTime(2.0), TDateTime(71565.0));
}

int DecodeVer(int record)
{
    if (BadRecord(record, "DecodeVer"))
        return 0;
    TDescript* both[] = {&g_oneTable, &g_multyTab};
    ConfigDB().LoadValues(both, 2);
    // Zero unscrambles to zero, so the declared default "0" reads as no version.
    return UnscrambleVersion(VersionDescript(record).Value.AsInteger());
}
