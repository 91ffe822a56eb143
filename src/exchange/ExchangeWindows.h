// The windows of the remote exchange area, registered by name so that the home window's doors
// open them.
#pragma once

// Registers the exchange area's windows with WindowRegistry (one line per window).
void RegisterExchangeWindows();
