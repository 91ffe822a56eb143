// What the three administrator windows share to build their controls: twips to pixels and
// placing (from WindowServices), a font in points and a coloured text.
#pragma once

#include "widgets/WindowServices.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

namespace AdminControls {

inline int px(int twips) { return WindowServices::TwipsToPixels(twips); }
using WindowServices::Place;

inline QFont pointFont(double points, bool bold = false, const QString& family = QStringLiteral("宋体")) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

inline void setTextColor(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    w->setPalette(p);
}

inline void setBaseColor(QWidget* w, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    w->setPalette(p);
}

// A fixed dialog without minimise and maximise buttons, of the documented client size.
inline void fixedDialog(QWidget* w, const QString& name, const QString& caption, int widthTwips, int heightTwips) {
    w->setObjectName(name);
    w->setWindowTitle(caption);
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                      Qt::MSWindowsFixedSizeDialogHint);
    w->setFixedSize(px(widthTwips), px(heightTwips));
}

}  // namespace AdminControls
