#pragma once
// The system's files and databases speak code page 1251 (DBF texts: 866);
// texts inside the program are QString. Convert only at those boundaries.
#include <QByteArray>
#include <QString>
#include <QStringView>

QByteArray ToCp1251(QStringView text);
QString FromCp1251(QByteArrayView bytes);
QByteArray ToCp866(QStringView text);
QString FromCp866(QByteArrayView bytes);
