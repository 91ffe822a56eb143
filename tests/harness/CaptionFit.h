// Whether the captions a control shows are whole: each text measured with the control's own
// font against the room the control gives it. Used by the layout tests of the windows.
#pragma once

#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include "widgets/WrapButton.h"

namespace CaptionFit {

inline QString describe(const QWidget* w, const QString& text, int needed, int room) {
    return QStringLiteral("%1 \"%2\": needs %3 px, has %4").arg(w->objectName(), text).arg(needed).arg(room);
}

// A group box: its title within the box and above every control shown inside it.
inline QString groupBox(const QGroupBox* box) {
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.textAlignment = box->alignment();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    const QFontMetrics fm(box->font());
    const int needed = fm.horizontalAdvance(box->title());
    if (needed > label.width() || label.right() >= box->width())
        return describe(box, box->title(), needed, label.width());
    if (label.height() < fm.height()) return describe(box, box->title(), fm.height(), label.height()) + " (height)";
    for (const QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isHidden() && child->geometry().intersects(label))
            return QStringLiteral("%1: title covered by %2").arg(box->objectName(), child->objectName());
    return {};
}

// A line box: its whole text between the frame and the text margins.
inline QString lineEdit(const QLineEdit* edit) {
    const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    const QMargins text = edit->textMargins();
    constexpr int kInnerMargin = 2;  // QLineEdit's own horizontal margin on each side
    const int room = edit->width() - 2 * frame - 2 * kInnerMargin - text.left() - text.right();
    const int needed = QFontMetrics(edit->font()).horizontalAdvance(edit->text());
    return needed > room ? describe(edit, edit->text(), needed, room) : QString();
}

// A one-line label: its text within its contents.
inline QString label(const QLabel* l) {
    const QFontMetrics fm(l->font());
    const int needed = fm.horizontalAdvance(l->text());
    const QRect room = l->contentsRect();
    if (needed > room.width()) return describe(l, l->text(), needed, room.width());
    return {};
}

// Every shown section of a header: its caption, in bold as headers may draw it, with the
// style's margin on each side.
inline QString header(const QHeaderView* h) {
    QFont font = h->font();
    font.setBold(true);
    const QFontMetrics fm(font);
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i)) continue;
        const QString caption = h->model()->headerData(i, h->orientation(), Qt::DisplayRole).toString();
        const int needed = fm.horizontalAdvance(caption) + 2 * margin;
        if (needed > h->sectionSize(i))
            return describe(h->parentWidget(), caption, needed, h->sectionSize(i)) +
                   QStringLiteral(" (column %1)").arg(i);
    }
    return {};
}

// A push button: each line it draws (the lines of its text, or those a wrapping button breaks
// its caption into) within the contents its style leaves inside the bevel, the lines one
// above the other within its height.
inline QString pushButton(const QPushButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const auto* wrap = qobject_cast<const WrapButton*>(b);
    const QStringList lines = wrap ? wrap->ShownLines() : b->text().split(QLatin1Char('\n'));
    const QFontMetrics fm(b->font());
    for (const QString& line : lines) {
        const int needed = fm.horizontalAdvance(line);
        if (needed > room.width()) return describe(b, line, needed, room.width());
    }
    const int tall = int(lines.size()) * fm.height();
    if (tall > room.height()) return describe(b, b->text(), tall, room.height()) + " (height)";
    return {};
}

// The check that fits the kind of control; an empty text when every caption is whole.
inline QString check(const QWidget* w) {
    if (!w) return QStringLiteral("no control");
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return groupBox(g);
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return lineEdit(e);
    if (auto* l = qobject_cast<const QLabel*>(w)) return label(l);
    if (auto* h = qobject_cast<const QHeaderView*>(w)) return header(h);
    if (auto* b = qobject_cast<const QPushButton*>(w)) return pushButton(b);
    return QStringLiteral("%1: no caption check for this kind of control").arg(w->objectName());
}

}  // namespace CaptionFit
