// A push button that draws its caption on two lines when one line does not fit inside its
// bevel, as the narrow buttons of the test windows show "提交" above "试卷". The caption
// (text()) stays as set; only the drawing breaks it.
#pragma once

#include <QPushButton>
#include <QStringList>

class WrapButton final : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    // The lines drawn: the caption whole when it fits; else broken at its blank, or without
    // one into two halves (the first the longer).
    QStringList ShownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
