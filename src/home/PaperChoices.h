// The paper list that the home and settings windows open over their paper row.
#pragma once

class QListWidget;
namespace Background {
class LatestRead;
}

// Hides the list when shown, else shows it above everything below the paper row and fills it
// with the papers to choose from once read (on the pool, with the window's read, whose last
// opening alone is shown).
void TogglePaperChoices(QListWidget* list, Background::LatestRead& read);
