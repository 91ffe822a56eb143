// Registers the windows of the tests and examinations so that other windows can open them.
#pragma once

void RegisterExamWindows();
