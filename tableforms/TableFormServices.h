#pragma once
// Program-wide objects of the table-form subsystem: the table-form
// catalogue, which the DAT-path resolver hands the configured "TFMAN.DAT"
// files to, and the field-group manager.
void RegisterTableFormServices();
void ReleaseTableFormServices();
