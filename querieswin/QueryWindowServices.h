#pragma once
// Lends the query logic its windows: the test window and "Параметры
// запроса".
void RegisterQueryWindows();
void ReleaseQueryWindows();
