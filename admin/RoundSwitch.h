#pragma once
// The process-wide rounding switch of the user session and the logon step
// that sets it together with the forced number and date formats.

// Off before any logon.
bool UseRoundNSwitch();
void SetUseRoundNSwitch(bool on);

// Run once a user has logged on: the switch from the configuration parameter
// "kfg_UseRoundN"; when "cfg_ForceDateFm" is on (the default), "." as the
// decimal separator and "dd/mm/yyyy" as the short date format. Errors of the
// parameter reader pass on.
void ApplyLogonParameters();
