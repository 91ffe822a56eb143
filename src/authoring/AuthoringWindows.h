// The windows of the authoring area, registered by name so that every door can open them.
#pragma once

// Registers the authoring area's windows with WindowRegistry (one line per window).
void RegisterAuthoringWindows();
