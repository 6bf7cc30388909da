#pragma once
// Paradox tables (".db") through pxlib: a whole table read into memory as
// texts, and the few writes the path stores need. Texts are converted from
// the table's code page (866 or 1251).
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TParadoxTable {
public:
    // Reads the table; raises the library's message when it cannot.
    explicit TParadoxTable(const QString& path);

    QStringList FieldNames;
    std::vector<QStringList> Rows;
    int CodePage = 0;
    bool Encrypted = false;

    int FieldIndex(const QString& name) const;  // without regard to case; -1 when none
    QString Value(const QStringList& row, const QString& field) const;
};

// Makes a table of text columns (name and width) with the given rows; with a
// password the table is encrypted.
void CreateParadoxTable(const QString& path, const QStringList& names, const QList<int>& widths,
                        const std::vector<QStringList>& rows, const QString& password = QString(),
                        int codePage = 1251);
// Adds an empty text column to a table, rewriting it in place.
void AddParadoxAlphaField(const QString& path, const QString& name, int width);

// Table passwords known to the session while a protected table is read.
class TParadoxPasswordScope {
public:
    explicit TParadoxPasswordScope(QString password);
    ~TParadoxPasswordScope();
    TParadoxPasswordScope(const TParadoxPasswordScope&) = delete;
    TParadoxPasswordScope& operator=(const TParadoxPasswordScope&) = delete;

private:
    QString m_password;
};
QStringList ParadoxSessionPasswords();

// The password of the path-store tables.
inline const QString PathTablePassword = QStringLiteral("HOLN_PTQ");

// The path-store table opened, its column "DESCRIPTION" added when missing;
// null when there is no such file or the column could not be added.
std::unique_ptr<TParadoxTable> OpenPathTable(const QString& path);
bool EnsureDescriptionColumn(const QString& path, TParadoxTable& table);
