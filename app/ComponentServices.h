#pragma once
// What the program lends the component libraries' side: the help window.
void RegisterComponentServices();
// The help lender goes, and the report engine's variables with it.
void ReleaseComponentServices();
