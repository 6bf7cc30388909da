#pragma once
// Before a document is printed, reported or handed to a procedure its
// standard places are completed: sums derived from each other, a missing
// rate from the sums in both currencies, partners and employees refreshed
// from their reference books, the currency's letter code and the contract
// date looked up.
class TDataSet;
class TMasOb;

// refresh: the refresh mode of "cfg_DubRefresh" applies; dataSet: the
// register row the places come from (may be null).
void CompleteStandardPlaces(TMasOb& masOb, bool refresh, TDataSet* dataSet);

// Lends the completion to print launch and the loading of document places.
void RegisterStandardPlaces();
void ReleaseStandardPlaces();
