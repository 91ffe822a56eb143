// The lowest part of the import and export module: what its two runs share (the busy pointer
// of a run called without a door, the way a phase goes through the door) and the stored-text
// helpers that the small operations, the export's layout and the import use.
#pragma once

#include "core/JobProgress.h"
#include "core/Prompts.h"

#include <QString>

#include <functional>

class QTextDocument;

namespace KvoDaoRuChu {

// Shows (true) or hides (false) the busy pointer of a run called without a door. A run shows it
// while it works and hides it whenever it asks or tells the user something.
using BusyPointer = std::function<void(bool busy)>;

// How a run does its long parts: the window's long-work door, which runs work on a worker
// thread while the window keeps painting and shows how far it is (text says what is being
// done), shows the work's messages (JobProgress::tell, ask) on the window's thread and returns
// when the work has ended. Without a door the work runs on the caller's thread.
using LongDoor = std::function<void(const QString& text, const std::function<void(JobProgress&)>& work)>;

// ---- Stored texts ---------------------------------------------------------------------------

// One document reused for conversions on the window's thread: making one costs more than
// filling it. Its default font is the application's.
QTextDocument& ScratchDocument();
// A stored text (RTF, or plain text) put into doc as a rich box takes it.
void LoadStored(QTextDocument& doc, const QString& stored);
// The text with each line ended by CR LF (a line ends at a line feed and at a paragraph
// separator).
QString WithCrLf(const QString& text);
// What a rich box shows for a stored plain text, its lines ended by CR LF (a CR alone ends a
// line too).
QString PlainOfPlainText(const QString& stored);
// What a rich box shows for a stored text, with doc as the box when the text is RTF.
QString PlainOf(QTextDocument& doc, const QString& stored);

// ---- Runs -----------------------------------------------------------------------------------

// The busy pointer of a run in progress: shown while the run works, never over a question or a
// message of the run; hidden when the run ends.
class BusyScope {
public:
    explicit BusyScope(const BusyPointer& show) : m_show(show) {}
    ~BusyScope() { set(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    void set(bool on) {
        if (m_show && on != m_on) m_show(on);
        m_on = on;
    }
    bool on() const { return m_on; }

private:
    const BusyPointer& m_show;
    bool m_on = false;
};

// A message of a run on the window's thread, with the ordinary pointer; ask: a Yes/No question.
void Say(BusyScope& pointer, const QString& text, const QString& title = QString(),
         Prompts::Icon icon = Prompts::Icon::None);
bool Ask(BusyScope& pointer, const QString& text, const QString& title);

// One long phase of a run: through the door when there is one (it shows its own hourglass and
// the work's messages on the window's thread); else on this thread with the busy pointer shown,
// the work's messages shown at once with the ordinary pointer.
void RunPhase(const LongDoor& door, BusyScope& pointer, const QString& text,
              const std::function<void(JobProgress&)>& work);

}  // namespace KvoDaoRuChu
