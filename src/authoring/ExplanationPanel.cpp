/*
 * Builds the question editor's explanation panel from rows of control names, texts and twip
 * places, fills it from a question record and writes its text back. The constructor makes every
 * control and leaves the panel hidden; layOut sets the panel's place and the picture's normal and
 * zoomed sizes. Left clicks on the title and the picture caption are caught by the panel's own
 * event filter and become captionClicked, and the hide button becomes hideClicked.
 */
#include "authoring/ExplanationPanel.h"

#include "authoring/PicturePanel.h"
#include "core/KvoModImage.h"
#include "core/QuestionRecord.h"
#include "layout/KvoSetWeiZhi.h"
#include "widgets/KvoPicGif.h"
#include "widgets/QuestionSheet.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowServices.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

using WindowServices::ControlRow;

// The panel and its controls (places inside the panel). The panel ends above the editor's
// navigation bar, so that saving stays in reach.
constexpr ControlRow kFrame = {"FrameDaAn"};
// The panel's place in twips, applied by layOut; kFrame gives only the panel's name.
constexpr WindowServices::TwipsRect kFramePlace = {4860, 600, 10245, 8850};
constexpr ControlRow kTitle = {
    "lblLabels(14)", " 设置答案的解释性图片及文字 ", nullptr, {240, 240, 5000, 400}, {12, true}};
constexpr ControlRow kPictureCaption = {"lblLabels(23)", "解 答 图", nullptr, {6720, 840, 1200, 300}};
constexpr ControlRow kText = {"RichTextBox7", nullptr, nullptr, {240, 4140, 9765, 3840}};
constexpr ControlRow kHide = {"CommYinCang", "隐 藏 解 答 控 件", nullptr, {3600, 8100, 3000, 480}};
// The picture right of the picture panel; zoomed, the panel's width below its title.
constexpr int kPictureLeft = 2400, kPictureTop = 840, kLargeTop = 600;

}  // namespace

// The families are tried in order, so a machine without the first one falls back to the next.
QFont ExplanationPanel::PictureFont() {
    QFont f;
    f.setFamilies({QStringLiteral("新宋体"), QStringLiteral("NSimSun"), QStringLiteral("宋体"),
                   QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(15);
    return f;
}

// The pale background shows because autoFillBackground paints the palette's Window colour; the
// panel stays hidden until reveal.
ExplanationPanel::ExplanationPanel(QWidget* parent) : QGroupBox(parent) {
    WindowServices::Apply(this, kFrame);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 252, 232));
    setPalette(pal);
    hide();
    m_title = WindowServices::AddControl<QLabel>(this, kTitle);
    m_pictureCaption = WindowServices::AddControl<QLabel>(this, kPictureCaption);
    m_picture = new KvoPicGif(this);
    m_picture->setObjectName(QStringLiteral("KvoPicGif2"));
    m_picture->setLabelFont(PictureFont());
    m_picturePanel = new PicturePanel(KvoModImage::AnswerPicture, this);
    m_text = WindowServices::AddControl<RichTextBox>(this, kText);
    m_text->setMaxLength(500);
    m_text->setLocked(true);
    m_hide = WindowServices::MakeButton(this, kHide);
    connect(m_hide, &QPushButton::clicked, this, &ExplanationPanel::hideClicked);
    // Both labels' clicks pass through eventFilter below.
    m_title->installEventFilter(this);
    m_pictureCaption->installEventFilter(this);
}

void ExplanationPanel::showRecord(const QuestionRecord& q) {
    // Only the text box and the picture panel's format change here; the picture control itself is
    // left as it is.
    m_text->setTextRTF(q.解答);
    m_picturePanel->showFormat(q.图片2);
}

// Only the explanation text goes back into the record; the picture format is not written.
void ExplanationPanel::writeRecord(QuestionRecord& q) const { q.解答 = m_text->StoredRTF(); }

void ExplanationPanel::layOut() {
    WindowServices::Place(this, kFramePlace);
    hide();
    KvoSetWeiZhi::PicturePlacement answer;
    answer.Top = kPictureTop;
    answer.Left = kPictureLeft;
    answer.Width = 4200;
    answer.Height = 3150;
    answer.Visible = true;
    // The zoomed size, 684 by 513 pixels, turned into twips like the other places.
    answer.LargeWidth = 684 * KvoSetWeiZhi::TwipsPerPixel;
    answer.LargeHeight = 513 * KvoSetWeiZhi::TwipsPerPixel;
    QuestionSheet::PlacePicture(m_picture, answer);
    m_text->show();
}

void ExplanationPanel::placePicture() {
    m_picture->raise();
    // The picture is raised above the panel's other controls first. Below ZoomLarge it sits at
    // (2400, 840), beside the picture panel; at ZoomLarge or above it moves to (0, 600), just
    // below the title.
    if (m_picture->Gfd() < KvoPicGif::ZoomLarge)
        WindowServices::Move(m_picture, kPictureLeft, kPictureTop);
    else
        WindowServices::Move(m_picture, 0, kLargeTop);
}

void ExplanationPanel::reveal() {
    show();
    raise();
}

// Hidden and lowered, the panel no longer lies over the question.
void ExplanationPanel::conceal() {
    hide();
    lower();
}

bool ExplanationPanel::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_title || watched == m_pictureCaption) && WindowServices::IsLeftClick(event)) {
        emit captionClicked();
        // Returning true consumes the click, so the label does nothing more with it.
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}
