/*
 * Builds one picture panel of the question editor from a table of control rows. Slot AnswerPicture
 * takes the explanation picture's layout, and any other slot takes the question picture's. The
 * format box only shows what is stored. A left click on it or on its caption is reported as
 * formatClicked, and the load button's click goes to loadClicked, so loading and clearing happen
 * outside the panel.
 */
#include "authoring/PicturePanel.h"

#include "core/KvoModImage.h"
#include "widgets/WindowServices.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using WindowServices::ControlRow;

// Each panel's frame, caption, format box and load button (places inside the frame).
struct PanelRows {
    ControlRow frame;
    ControlRow caption;
    ControlRow format;
    ControlRow load;
};
constexpr PanelRows kQuestionPanel = {
    {"FrameTu1", " 4 ", nullptr, {15360, 8250, 3060, 810}},
    {"lblLabels(15)", "提问图的格式", nullptr, {450, 150, 1350, 270}, {9}},
    {"txtFields(15)", nullptr, nullptr, {1800, 120, 1200, 300}},
    {"ComUpLoad1", "从 本 地 加 载 图 片", nullptr, {120, 450, 2820, 330}},
};
constexpr PanelRows kAnswerPanel = {
    {"FrameTu2", nullptr, nullptr, {120, 840, 2160, 1800}},
    {"lblLabels(22)", "解答图格式", nullptr, {120, 180, 1920, 300}},
    {"txtFields(19)", nullptr, nullptr, {120, 540, 1920, 330}},
    {"ComUpLoad2", "从 本 地 加 载 图 片", nullptr, {120, 1080, 1920, 600}},
};

const char* const kFormatTip = "自动生成的文件名，点击此处可清空图片。";
const char* const kLoadTip =
    "能上传 .gif .jpg Flash等图片格式，文件不能大于500K，长宽比最好为4:3，横向应在800像素以上。";

}  // namespace

PicturePanel::PicturePanel(int slot, QWidget* parent) : QGroupBox(parent), m_slot(slot) {
    // Only AnswerPicture selects the answer rows; an unexpected slot number falls back to the
    // question panel rather than failing.
    const PanelRows& rows = slot == KvoModImage::AnswerPicture ? kAnswerPanel : kQuestionPanel;
    WindowServices::Apply(this, rows.frame);
    m_caption = WindowServices::AddControl<QLabel>(this, rows.caption);
    m_format = WindowServices::AddControl<QLineEdit>(this, rows.format);
    m_load = WindowServices::MakeButton(this, rows.load);
    // The format is never typed: it says what is stored, and a click offers to clear it.
    m_format->setReadOnly(true);
    m_format->setMaxLength(24);
    m_format->setToolTip(QString::fromUtf8(kFormatTip));
    m_load->setToolTip(QString::fromUtf8(kLoadTip));
    // Both filters feed eventFilter, which turns a left click on either control into the one
    // formatClicked signal.
    m_caption->installEventFilter(this);
    m_format->installEventFilter(this);
    connect(m_load, &QPushButton::clicked, this, &PicturePanel::loadClicked);
}

void PicturePanel::showFormat(const QString& format) { WindowServices::ShowText(m_format, format); }

// The load button is left as it is; only the caption and format box follow this flag.
void PicturePanel::setFormatEnabled(bool enabled) {
    m_caption->setEnabled(enabled);
    m_format->setEnabled(enabled);
}

bool PicturePanel::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_caption || watched == m_format) && WindowServices::IsLeftClick(event)) {
        emit formatClicked();
        // Consuming the click keeps it from reaching the control itself; every other event goes on
        // to the base filter.
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}
