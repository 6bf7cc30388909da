#pragma once
// Program-wide objects of the queries subsystem: the query catalogue over
// "queries.dat", to which the DAT-path registration hands the configured
// files, and the two catalogues of server-object texts over "trigger.dat"
// and "proc.dat".
void RegisterQueryServices();
void ReleaseQueryServices();
void CreateServerObjectQueryMans();
void ReleaseServerObjectQueryMans();
