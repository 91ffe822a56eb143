/*
 * Builds the controls that the exchange windows share and runs their long operations. Each control
 * is created as a child of the given parent, which then owns it under Qt's parent–child rule. A
 * control is either named and placed in twips through WindowServices::Place, or set up wholly from
 * a table row through WindowServices::Apply. Tell and RunPhase wrap a busy operation: the
 * hourglass is given back before any message box, and each phase gets connections that live only
 * for that one call. UserStanding and ContactLabel read the shared KvoMain and KvoBanBen records
 * at the moment they are called or built.
 */
#include "exchange/ExchangeUi.h"

#include "core/KvoBanBen.h"
#include "core/KvoMain.h"
#include "core/Prompts.h"
#include "exchange/KvoMyShangXia.h"
#include "widgets/LongWork.h"
#include "widgets/WindowServices.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace ExchangeUi {

// The 'g' format with precision 15 drops trailing zeros and switches to exponent form for very
// large values: 1250.0 gives "1250", 0.1 gives "0.1" and 1e20 gives "1e+20".
QString FigureText(double v) { return QString::number(v, 'g', 15); }

QString UserStanding() {
    // The id and level are read from CurrentUser, but the coins and points from RemoteUser. The id
    // is trimmed of leading and trailing white space before it is joined.
    const KvoMain::UserRecord& user = KvoMain::CurrentUser;
    return QStringLiteral("用户 ") + user.用户号.trimmed() + QStringLiteral(" 信誉度为：") +
           QString::number(user.信誉度) + QStringLiteral(" 级；现有 ") + FigureText(KvoMain::RemoteUser.虚拟金) +
           QStringLiteral(" 金币；积分数 ") + FigureText(KvoMain::RemoteUser.积分数);
}

void Tell(WindowServices::HourglassGuard& hourglass, const QString& text, const QString& title) {
    // The hourglass is restored first because the message box is modal; otherwise the busy cursor
    // would stay over it for as long as the user takes to answer.
    hourglass.restore();
    Prompts::message(text, title);
}

void RunPhase(QWidget* window, const QString& title, const QString& text, bool stoppable,
              const std::function<void(JobProgress&, KvoMyShangXia::Connections&)>& work) {
    // The connections are made on the calling thread and captured by reference, so they outlive
    // the worker and are still there for endRefusedSession once OnWorker returns.
    KvoMyShangXia::Connections links;
    LongWork::OnWorker(window, {title, text, stoppable}, [&](JobProgress& progress) {
        work(progress, links);
        // Because this close is inside the lambda, it also runs on the worker, right after work
        // returns and while the progress dialog is still up.
        links.close();
    });
    // Delivers the queued slot calls (QEvent::MetaCall) that the worker posted to the window, so
    // its updates are shown before the refused session is ended.
    QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
    links.endRefusedSession();
}

QFont SongTi(double points, bool bold) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The flags keep only the title bar and the close button, and the fixed size with
// MSWindowsFixedSizeDialogHint stops any resizing. The 10.5-point font is inherited by every child
// that is not given its own font.
void SetUpDialog(QDialog* dialog, const QString& objectName, const QString& caption, int widthTwips, int heightTwips) {
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setModal(true);
    dialog->setFixedSize(WindowServices::TwipsToPixels(widthTwips), WindowServices::TwipsToPixels(heightTwips));
    dialog->setFont(SongTi(10.5));
}

// Word wrap is on for every label made here, so a text longer than the width breaks onto further
// lines within the height instead of running on in one line.
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width, int height) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    Place(l, left, top, width, height);
    return l;
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& text, int left, int top, int width,
                       int height) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    Place(b, left, top, width, height);
    return b;
}

// Unlike the named overload, the name, text and place all come from the row through
// WindowServices::Apply; only word wrap is set here.
QLabel* AddLabel(QWidget* parent, const WindowServices::ControlRow& row) {
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    WindowServices::Apply(l, row);
    return l;
}

QPushButton* AddButton(QWidget* parent, const WindowServices::ControlRow& row) {
    auto* b = new QPushButton(parent);
    b->setCursor(Qt::PointingHandCursor);
    WindowServices::Apply(b, row);
    return b;
}

// QLineEdit truncates both typing and setText to maxLength.
QLineEdit* AddEdit(QWidget* parent, const QString& name, int maxLength, int left, int top, int width, int height) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    Place(e, left, top, width, height);
    return e;
}

QComboBox* AddChooser(QWidget* parent, const QString& name, QLineEdit* box, const QStringList& items, int left, int top,
                      int width, int height, const std::function<void(const QString&)>& onPicked) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    // Index -1 starts the list with nothing shown as chosen.
    list->setCurrentIndex(-1);
    list->setMaxVisibleItems(20);
    // The list is 300 twips wider than the box at the same left and top. Raising the box puts it
    // over the list, so only the extra strip, where the drop-down arrow sits, can be clicked. For
    // example, a width of 2000 gives a list of 2300 and a box of 2000.
    Place(list, left, top, width + 300, height);
    box->setReadOnly(true);
    Place(box, left, top, width, height);
    box->raise();
    // activated fires only on a pick by the user, not on setCurrentIndex, so filling or resetting
    // the list in code never calls onPicked.
    QObject::connect(list, &QComboBox::activated, box,
                     [list, onPicked](int index) { onPicked(list->itemText(index)); });
    return list;
}

// The text is read once, here, so a later change to VersionRecord.备注 shows only in a label built
// afterwards. The dark blue colour (0, 0, 0x80) sets the label apart as a link.
ContactLabel::ContactLabel(QWidget* parent, const QString& name) : QLabel(parent) {
    setObjectName(name);
    setText(KvoBanBen::VersionRecord.备注);
    setWordWrap(true);
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
    setPalette(p);
}

// Acting on release inside the label lets the user cancel by dragging off before letting go. The
// address is read at click time, so it follows any change to VersionRecord.链接域名.
void ContactLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        KvoMain::OpenDocument(KvoBanBen::VersionRecord.链接域名);
}

}  // namespace ExchangeUi
