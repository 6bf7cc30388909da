#pragma once
// Program-wide objects of the tables subsystem and the services it lends the
// earlier ones (DAT-path registration, priorities, field values).
void RegisterTableServices();
void ReleaseTableServices();
