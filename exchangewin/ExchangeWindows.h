#pragma once
// Lends the export and import dialogs to the folders that open them.
void RegisterExchangeWindows();
void ReleaseExchangeWindows();
