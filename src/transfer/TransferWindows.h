// The doors to the import and export windows.
#pragma once

// Registers "FrmDaoRuChu" with the window registry.
void RegisterTransferWindows();
