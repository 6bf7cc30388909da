#pragma once
// Lends the query parameter dialog the value history of query parameters.
void RegisterQueryParamHistory();
void ReleaseQueryParamHistory();
