#pragma once
// The parameter declarations the main window carries: forty declarations
// and their four groups.
class QObject;
class TCfgDBdef;

// The component, owned by the window and registered with the configuration
// database.
TCfgDBdef* CreateMainFormCfgDBdef(QObject* owner);
