#pragma once
// The accounting library of formulas: reporting periods, working days,
// date arithmetic, exchange rates, noun forms, text fragments, branch
// checks and list decodings, in two scopes offered to every evaluator made
// afterwards.
#include "common/NullDate.h"

#include <QString>

// The period scope ("beg_per", "end_per", kept per evaluation) and the
// function scope. Every call appends both once more.
void RegisterAccountingFunctions();

// The start-up step: the configuration access functions, the accounting
// library and the completion of standard places, once.
void RegisterAccountingLibrary();
void ReleaseAccountingLibrary();

// Line n (from 1) of the text cut into lines of the widths listed (";").
QString TextFragment(const QString& text, int n, const QString& widths);
// Whole years (1), months (2) or days (3) from one date to a later one.
int PeriodPart(const TNullDate& from, const TNullDate& to, int part);
TNullDate AddPeriod(const TNullDate& date, int years, int months);
// Age in whole years on the date (empty: today) of one born on birth.
int AgeOn(const TNullDate& birth, const TNullDate& on);
// True when no character of the text belongs to the set: "0" digits,
// "E"/"e" Latin letters, "R"/"r" Cyrillic letters, others themselves.
bool StringNotIncludes(const QString& set, const QString& text);
// The description of the code in the list of permitted values of the
// field; empty for an unknown table, field or code.
QString LookList(const QString& tableAlias, const QString& fieldAlias, const QString& code);
// The personnel number belongs to the current branch (or branches are off).
bool CheckTabBranch(const QString& tabN);
