#pragma once
// Lends the translator table's query functions their stored queries: the
// description through the query component, the parameter dialog through the
// query windows.
void RegisterTabTranQueries();
void ReleaseTabTranQueries();
