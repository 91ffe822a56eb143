// The paper list that the home and settings windows open over their paper row.
#pragma once

class QListWidget;
namespace KvoStudyRange {
class PaperChooser;
}

// Hides the list when shown, else shows it above everything below the paper row and fills it
// with the papers to choose from once the chooser has read them (on the pool; only its last
// reading is shown).
void TogglePaperChoices(QListWidget* list, KvoStudyRange::PaperChooser& papers);
