#pragma once
// Program-wide objects of the reports subsystem: the report catalogue, which
// the DAT-path resolver hands the configured "REPMAN.DAT" files to; the
// application's printer and the report-engine bridge are let go at exit.
void RegisterReportServices();
void ReleaseReportServices();
