#pragma once
// The access rights that the rights file ("useraccs.dat") keeps per menu
// item: under the root one part per menu file ("MNUUSER" and the menu
// file's name), under it one part per item, named by the item's code.
#include <QString>

class TCustomConfigBase;

// "MNUUSER" followed by the upper-cased name of the menu file without its
// folder and extension.
QString MenuRightsPartName(const QString& menuFile);

// Whether the store keeps rights for the item; creates nothing.
bool HasMenuItemRights(TCustomConfigBase& store, const QString& partName, const QString& code);

// Moves the rights of one item to another code: the destination is filled
// from a copy of the source held in memory, and the source goes only once
// the destination is complete. Nothing happens when the source has no
// rights. A failed move raises "Ошибка при создании временного файла прав
// доступа." and leaves the source as it was.
void MoveMenuItemRights(TCustomConfigBase& store, const QString& partName, const QString& fromCode,
                        const QString& toCode);
