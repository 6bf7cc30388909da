#pragma once
// The two form stores of the program and the receivers through which the
// DAT-path resolver hands them their files.
void RegisterFormStores();
void ReleaseFormStores();
