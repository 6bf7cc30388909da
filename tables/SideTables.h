#pragma once
// Pictures and files kept outside a table's rows: the row holds a key, the
// bytes lie in the side table registered as the table's alias plus "_G"
// (first field the key, second the picture). Every statement binds its
// values; each call makes its own queries and frees them on the way out.
#include "common/MValue.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TField;
class TTblInfo;
class TQuery;

// The side table's alias of a table.
QString SideTableAlias(const QString& tableAlias);

// The picture stored under the key; an empty key or a missing row clears
// the value (keeping its type) without or after asking the database.
void ReadPicture(const QString& tableAlias, const TMValue& key, TMValue& picture);

// Makes the bytes to store when the picture is not given as a value.
using TPictureFill = std::function<QByteArray()>;

// Stores the picture under the main record's key, making a row and a key
// when the record has none or its row is missing; the key goes into the
// main record's field. An empty picture without a fill routine deletes the
// row and clears the key.
void WritePicture(const QString& tableAlias, const TMValue& picture, TField* keyField,
                  const TPictureFill& fill = {});

// Deletes the row of the record's key; unless keepKey, the key field is
// cleared (the record is put into editing for it).
void DeletePicture(const QString& tableAlias, TField* keyField, bool keepKey);

// A free key for a new row: one above the largest number, or the next free
// digit text of the key column's width for a character key; nothing for a
// key the server makes. The query runs on the side table's database.
void NewPictureKey(TQuery& query, const TTblInfo& side, TMValue& key);

// Whether the side table's key is made by the server.
bool SideKeyIsGenerated(const TTblInfo& side);
