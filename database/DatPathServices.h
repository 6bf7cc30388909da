#pragma once
// Hands the tool's frame the DAT paths of a configuration at start-up, and
// frees them with the private folder at the end.
void RegisterDatPathServices();
void ReleaseDatPathServices();
