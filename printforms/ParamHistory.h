#pragma once
// The value history of parameters: values users entered for the parameters
// of queries (kind 0), reports (1) and print templates (2), remembered per
// owner and parameter in "CONFIG.DAT", newest first. An owner's part
// "<root>\<owner>" holds per parameter P the collection P of values and
// "P_DATES" of the days they were entered. A store that cannot be opened
// silences the history.
#include "configbase/ConfigBase.h"

#include <QString>

#include <vector>

enum : int { phQuery = 0, phReport = 1, phPrintForm = 2 };

struct THistoryLine {
    QString Date;
    QString Value;
};

class TParamHistory {
public:
    TParamHistory();
    ~TParamHistory();
    TParamHistory(const TParamHistory&) = delete;
    TParamHistory& operator=(const TParamHistory&) = delete;

    bool IsOpen() const { return m_open; }
    // The owner's part (made when missing); -1 when the store is closed or
    // the kind unknown.
    int OpenParamPart(int kind, const QString& owner);
    int GetCount() const { return int(Lines.size()); }
    bool LoadHistory(int kind, const QString& owner, const QString& param);
    // Never writes an empty list, so that a stored history is not erased.
    bool SaveHistory(int kind, const QString& owner, const QString& param);
    // Removes the lines of the value, compared trimmed and without regard to case.
    void RemoveValue(const QString& value);
    // A new value on top, dated today; the oldest line goes when the list
    // outgrows "cfg_HRecCount" (a non-numeric setting raises EConvertError).
    bool AddValue(int kind, const QString& owner, const QString& param, const QString& value);
    QString GetLastValue() const;

    std::vector<THistoryLine> Lines;

private:
    TConfigBase m_base;
    bool m_open = false;
};

// Whether entered values are remembered ("cfg_SaveHist").
bool IsParamHistoryOn();
