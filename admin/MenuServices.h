#pragma once
// The program's menu administration, role catalogue, users module and
// lists of preparatory and final actions. The DAT-path resolver hands the
// configured "ADMIN.DAT" files to the menu with their priorities and
// "ROLES.DAT" to the role catalogue.
void RegisterMenuServices();
void ReleaseMenuServices();
