#pragma once
// The procedures' chart object through the external core module: its data
// file, its writers and the chart window, each chart a session of its own.
void RegisterProcedureCharts();
void ReleaseProcedureCharts();
