#pragma once
// What the conditions subsystem lends the earlier ones: the condition group
// with which the table-form layout loads its row colourings.
void RegisterFilterServices();
void ReleaseFilterServices();
