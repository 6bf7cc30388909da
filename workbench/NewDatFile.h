#pragma once
// A new DAT file made from the new version's file: the way to get a copy of
// a configuration base with another block size. The version dialog offers it
// as "Создать новый dat-файл".
#include <QString>

// Builds the target afresh from the source's contents with the block size (a
// negative one takes the source's) and carries over the version byte, type
// code and own priority. The copy is built beside the target and moved into
// place only when complete, so a failure leaves an existing target as it was.
// False when refused or failed (the user has been told).
bool CreateDatCopy(const QString& source, const QString& target, int blockSize);

// CreateDatCopy, then "Файл ... успешно создан." titled with the caption.
void CreateNewDatFile(const QString& source, const QString& target, int blockSize, const QString& caption);
