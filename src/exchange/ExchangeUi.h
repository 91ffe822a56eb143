// What the exchange windows share in building their controls: places in twips, the 宋体 font,
// fixed dialogs without minimise and maximise boxes, and the contact line that opens the
// program's web page.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "widgets/WindowServices.h"

#include <cstddef>
#include <functional>

class JobProgress;
namespace KvoMyShangXia {
class Connections;
}

class QLineEdit;
class QComboBox;

namespace ExchangeUi {

using WindowServices::Place;
QFont SongTi(double points, bool bold = false);
// A fixed modal dialog with its caption, object name and client size in twips.
void SetUpDialog(QDialog* dialog, const QString& objectName, const QString& caption, int widthTwips, int heightTwips);

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width, int height);
QPushButton* AddButton(QWidget* parent, const QString& name, const QString& text, int left, int top, int width,
                       int height);
// The same from a row of a window's table (name, caption, tip, place, font).
QLabel* AddLabel(QWidget* parent, const WindowServices::ControlRow& row);
QPushButton* AddButton(QWidget* parent, const WindowServices::ControlRow& row);

// One label of a window's table: the member that keeps it (none: the window does not keep it)
// and its row.
template <class Window>
struct LabelRow {
    QLabel* Window::*member;
    WindowServices::ControlRow entry;
};
// Makes the labels of a table on parent (AddLabel) and keeps each in its member.
template <class Window, std::size_t N>
void AddLabels(Window* window, QWidget* parent, const LabelRow<Window> (&rows)[N]) {
    for (const LabelRow<Window>& row : rows) {
        QLabel* label = AddLabel(parent, row.entry);
        if (row.member) window->*row.member = label;
    }
}
QLineEdit* AddEdit(QWidget* parent, const QString& name, int maxLength, int left, int top, int width, int height);

// A drop-down list under a locked box at the same place, narrower than the list so that only
// the list's button shows beside it; a pick puts the item's text into the box, then calls onPicked.
QComboBox* AddChooser(QWidget* parent, const QString& name, QLineEdit* box, const QStringList& items, int left, int top,
                      int width, int height, const std::function<void(const QString&)>& onPicked);

// A figure of the remote user (coins, points): up to 15 significant digits.
QString FigureText(double v);
// The upload and download windows' user line: id, level, coins and points.
QString UserStanding();

// Gives the pointer back from the hourglass, then shows the message: a busy operation of an
// exchange window telling the user why it stops or how it ended.
void Tell(WindowServices::HourglassGuard& hourglass, const QString& text, const QString& title = QString());

// One phase of an upload or download run: work on a worker of the long-work door (title and text
// in its progress dialog; stoppable: a 停止 button) with connections of its own, closed on the
// worker, while the window paints. Once the worker is back, what it queued to the window is shown
// and a session the server refused meanwhile ends.
void RunPhase(QWidget* window, const QString& title, const QString& text, bool stoppable,
              const std::function<void(JobProgress& progress, KvoMyShangXia::Connections& links)>& work);

// A label that shows VersionRecord.备注 and opens VersionRecord.链接域名 when clicked.
class ContactLabel final : public QLabel {
    Q_OBJECT
public:
    ContactLabel(QWidget* parent, const QString& name);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace ExchangeUi
