// The administrator tools, registered by name so that the home window's doors open them.
#pragma once

// Registers FrmGeShi, FrmKvoSQL and FrmSuoJian with WindowRegistry.
void RegisterAdminWindows();
