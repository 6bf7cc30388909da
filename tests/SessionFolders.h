#pragma once
// A test's own DAT folder (the working folder unless set) and private
// folder, lent for the fixture's life; the program's, or none, come back
// after it.
#include "common/Service.h"
#include "database/DatFilePath.h"
#include "database/PrivateDir.h"

struct TTestFolders {
    TDatFolder Dat;
    TPrivateDir Private;
    TServiceScope<TDatFolder> DatScope{&Dat};
    TServiceScope<TPrivateDir> PrivateScope{&Private};
};
