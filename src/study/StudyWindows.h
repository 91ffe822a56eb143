// The doors to the study area's windows.
#pragma once

// Registers the study view "FrmKuanPing" with the window registry.
void RegisterStudyWindows();
