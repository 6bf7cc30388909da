#pragma once
// The stored query of the role-list report ("Отчеты.REP_ROLELIST") bound to
// the user access report: when its result window is made, the report table
// is filled before the window shows it.
#include <QString>

#include <memory>

class QObject;
class TQueryCom;

inline constexpr const char* kRoleListQuery = "Отчеты.REP_ROLELIST";

class TRegRoleListRep {
public:
    TRegRoleListRep();
    ~TRegRoleListRep();
    TRegRoleListRep(const TRegRoleListRep&) = delete;
    TRegRoleListRep& operator=(const TRegRoleListRep&) = delete;

    // Makes the query component when the query catalogue knows the query;
    // true when it did.
    bool Register();
    TQueryCom* QueryCom() const { return m_queryCom.get(); }

private:
    std::unique_ptr<TQueryCom> m_queryCom;
};

// The handler of the component's initialisation: the query's result window
// (TQueryForm) gets the rows built; any other sender nothing.
void RoleListReportInit(QObject* sender);

// The registration the logon makes, and the one alive.
void RegisterRoleListReportService();
void ReleaseRoleListReportService();
TRegRoleListRep* CurrentRoleListReport();
