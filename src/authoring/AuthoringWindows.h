// The windows of authoring, registered by name so that the other windows can open them.
#pragma once

void RegisterAuthoringWindows();
