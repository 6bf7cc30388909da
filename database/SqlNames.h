#pragma once
// Names taken from metadata go into SQL text as they are when they are plain
// identifiers (optionally "OWNER.NAME"); anything else is double-quoted.
#include <QString>

QString SqlIdentifier(const QString& name);
bool IsPlainSqlIdentifier(const QString& name);
