#pragma once
// What the export folder lends at start-up: the printer count a sheet's
// page setup asks for, over the application's printer.
void RegisterExchangeServices();
void ReleaseExchangeServices();
