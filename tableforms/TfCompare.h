#pragma once
// The comparison of two table-form descriptions into a protocol of eight
// sections (general settings, columns, sort orders, search criteria,
// totals, tool buttons, the group tree, events), labelled with the
// table-form editor's captions.
#include <QString>
#include <QStringList>

class TTfInfo;

struct TTfComparison {
    QStringList Lines;
    bool Differences = false;
};

TTfComparison CompareTfInfoLines(const TTfInfo& left, const TTfInfo& right, const QString& leftFile,
                                 const QString& rightFile);

// Compares the two descriptions and shows the protocol ("tfcomp.txt") when
// it found a difference or when the code came in as 0; the code goes out as
// the window's answer (unchanged when none was shown).
void CompareTfInfo(const TTfInfo& left, const TTfInfo& right, const QString& leftFile, const QString& rightFile,
                   int& code);
