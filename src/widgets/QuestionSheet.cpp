/*
 * Builds and drives the controls that present one question on a host window: six rich-text boxes,
 * five letter labels with tick labels, a picture control, a separator line and an optional answer
 * frame. showQuestion keeps the order the rest depends on: hide and clear, start the picture
 * decoding, apply the layout table for the question's type, load the texts, then show the picture.
 * Picture files come from m_source, which either extracts from the local bank or, after
 * setPictureBytes, writes the bytes m_bytes reads. preparePicture and showPicture hand the written
 * file over through m_prepared. Box and letter clicks leave as choiceClicked or questionClicked,
 * and the picture's PvnShowOk triggers placePicture.
 */
#include "widgets/QuestionSheet.h"

#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoMain.h"
#include "core/KvoModImage.h"
#include "core/KvoTextRTF.h"
#include "widgets/KvoPicGif.h"
#include "widgets/RichTextBox.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>

using KvoSetWeiZhi::TwipsToPixels;

namespace {

const QString kTick = QStringLiteral("√");
const QString kWrongMark = QString(QChar(0x03A7));  // Greek capital chi

}  // namespace

// Font matching tries the families in the given order, so the first one installed is used.
QFont QuestionSheet::SongFont(double points, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The control and Pvn sizes both take the normal size, the Pvn9 sizes the large one, all converted
// from twips to pixels.
void QuestionSheet::PlacePicture(KvoPicGif* picture, const KvoSetWeiZhi::PicturePlacement& p) {
    picture->move(TwipsToPixels(p.Left), TwipsToPixels(p.Top));
    picture->setControlWidth(TwipsToPixels(p.Width));
    picture->setControlHeight(TwipsToPixels(p.Height));
    picture->setPvnWidth(TwipsToPixels(p.Width));
    picture->setPvnHeight(TwipsToPixels(p.Height));
    picture->setVisible(p.Visible);
    picture->setPvnWidth9(TwipsToPixels(p.LargeWidth));
    picture->setPvnHeight9(TwipsToPixels(p.LargeHeight));
}

void QuestionSheet::PlaceLine(QFrame* line, const KvoSetWeiZhi::LinePlacement& l) {
    // Equal Y ends make a horizontal line; any difference in Y makes a vertical one, drawn at X1.
    if (l.Y1 == l.Y2) {
        line->setFrameShape(QFrame::HLine);
        // The 2-pixel frame starts one pixel above the line's Y, so it straddles the line, and a
        // line of zero length is still 2 pixels wide.
        line->setGeometry(TwipsToPixels(std::min(l.X1, l.X2)), TwipsToPixels(l.Y1) - 1,
                          std::max(2, TwipsToPixels(std::abs(l.X2 - l.X1))), 2);
    } else {
        line->setFrameShape(QFrame::VLine);
        line->setGeometry(TwipsToPixels(l.X1) - 1, TwipsToPixels(std::min(l.Y1, l.Y2)), 2,
                          std::max(2, TwipsToPixels(std::abs(l.Y2 - l.Y1))));
    }
}

namespace {

// The temporary file of a picture of the question: by slot and the format's ending; "" when
// the format is blank.
QString temporaryPictureFile(const QuestionRecord& q, int slot) {
    // Only AnswerPicture selects 图片2 and the second file; any other slot is treated as the
    // question picture.
    const bool answer = slot == KvoModImage::AnswerPicture;
    const QString format = (answer ? q.图片2 : q.图片).trimmed();
    if (format.isEmpty()) return {};
    // Only the format's last three characters form the ending: format "gif" in the question slot
    // gives TempPictureFile1 + ".gif".
    return (answer ? KvoMain::TempPictureFile2 : KvoMain::TempPictureFile1) + QLatin1Char('.') + format.right(3);
}

// The local bank's pictures, written to the temporary picture files.
QString localPictureFile(const QuestionRecord& q, int slot) {
    const QString file = temporaryPictureFile(q, slot);
    if (file.isEmpty()) return {};
    const bool answer = slot == KvoModImage::AnswerPicture;
    // The file name is fixed per slot, so each extraction overwrites the previous question's file.
    KvoModImage::ExtractPicture(q.发表号, file, answer ? KvoModImage::AnswerPicture : KvoModImage::QuestionPicture);
    return file;
}

}  // namespace

// Pictures come from the local bank until setPictureSource or setPictureBytes replaces the source.
QuestionSheet::QuestionSheet(QWidget* host, const Options& options)
    : QObject(host), m_host(host), m_options(options), m_source(localPictureFile) {
    // Box 0 holds the question and boxes 1 to 5 the choices A to E; all stay hidden until a layout
    // shows them.
    for (int i = 0; i < 6; ++i) {
        auto* box = new RichTextBox(host);
        box->setObjectName(QStringLiteral("RichTextBox%1").arg(i + 1));
        box->setLocked(options.lockedTexts);
        box->hide();
        m_boxes[static_cast<std::size_t>(i)] = box;
    }
    m_boxes[0]->setToolTip(QStringLiteral("问题？"));
    connect(m_boxes[0], &RichTextBox::Click, this, &QuestionSheet::questionClicked);
    // i is captured by value, so each choice box reports its own index, 0 for A to 4 for E.
    for (int i = 0; i < 5; ++i) {
        connect(m_boxes[static_cast<std::size_t>(i + 1)], &RichTextBox::Click, this,
                [this, i] { emit choiceClicked(i); });
    }

    const QString letters = QStringLiteral("ABCDE");
    for (int i = 0; i < 5; ++i) {
        const QChar c = letters.at(i);
        auto* letter = new QLabel(QString(c) + QLatin1Char(':'), host);
        letter->setObjectName(QStringLiteral("Lab") + c);
        letter->setToolTip(QStringLiteral("选项 ") + c);
        letter->setFont(SongFont(14, true));
        letter->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        letter->setCursor(Qt::PointingHandCursor);
        // QLabel has no click signal: the letter's clicks arrive through eventFilter.
        letter->installEventFilter(this);
        letter->hide();
        m_letters[static_cast<std::size_t>(i)] = letter;

        auto* tick = new QLabel(kTick, host);
        tick->setObjectName(QStringLiteral("Lab") + c + QStringLiteral("ok"));
        tick->setFont(SongFont(20, true));
        tick->setStyleSheet(QStringLiteral("color: rgb(220, 0, 0);"));
        // The mark stands at the right of its place, beside the letter it shares the place
        // with; a click on it reaches the letter beneath.
        tick->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tick->setAttribute(Qt::WA_TransparentForMouseEvents);
        tick->hide();
        m_ticks[static_cast<std::size_t>(i)] = tick;
    }

    m_picture = new KvoPicGif(host);
    m_picture->setObjectName(QStringLiteral("KvoPicGif1"));
    m_picture->setLabelFont(SongFont(12, false));
    m_picture->hide();
    // A change of the picture's size raises PvnShowOk, and placePicture then moves it to its
    // normal or large place.
    connect(m_picture, &KvoPicGif::PvnShowOk, this, &QuestionSheet::placePicture);

    m_lineB = new QFrame(host);
    m_lineB->setObjectName(QStringLiteral("LineB"));
    m_lineB->setFrameShadow(QFrame::Sunken);

    // Without a button name no answer frame is built, and answerFrame, answerBox and answerButton
    // stay null.
    if (!options.answerButtonName.isEmpty()) {
        m_answerFrame = new QGroupBox(QStringLiteral(" 输入答案后，请点击提交 "), host);
        m_answerFrame->setObjectName(QStringLiteral("FrameHuiDa"));
        m_answerFrame->setAutoFillBackground(true);
        QPalette pal = m_answerFrame->palette();
        pal.setColor(QPalette::Window, QColor(192, 255, 192));
        m_answerFrame->setPalette(pal);
        m_answerFrame->hide();
        m_answerBox = new RichTextBox(m_answerFrame);
        m_answerBox->setObjectName(QStringLiteral("TextHuiDa"));
        m_answerBox->setToolTip(QStringLiteral("在此输入你的答案"));
        m_answerBox->setCursor(Qt::IBeamCursor);
        // Twips relative to the answer frame, since the frame is the parent of the box and the
        // button.
        m_answerBox->setGeometry(TwipsToPixels(120), TwipsToPixels(360), TwipsToPixels(3960), TwipsToPixels(900));
        m_answerButton = new QPushButton(options.answerButtonCaption, m_answerFrame);
        m_answerButton->setObjectName(options.answerButtonName);
        m_answerButton->setToolTip(options.answerButtonTip);
        m_answerButton->setCursor(Qt::ArrowCursor);
        // Enter belongs to the window's key map, never to a default button.
        m_answerButton->setAutoDefault(false);
        m_answerButton->setDefault(false);
        m_answerButton->setGeometry(TwipsToPixels(600), TwipsToPixels(720), TwipsToPixels(3000), TwipsToPixels(480));
    }
}

// ---- showing --------------------------------------------------------------------------------

void QuestionSheet::setPictureSource(PictureSource source) {
    // Clearing m_bytes sends preparePicture back to the file route; a null source restores the
    // local bank.
    m_bytes = nullptr;
    m_source = source ? std::move(source) : PictureSource(localPictureFile);
}

void QuestionSheet::setPictureBytes(PictureBytes read) {
    // A null reader means the local bank again.
    if (!read) {
        setPictureSource(nullptr);
        return;
    }
    m_bytes = std::move(read);
    // The lambda captures this, so it reads through whatever m_bytes holds when called; with no
    // bytes the file is removed.
    m_source = [this](const QuestionRecord& q, int slot) {
        const QString file = temporaryPictureFile(q, slot);
        // A blank format gives "" without reading any bytes.
        if (file.isEmpty()) return file;
        const std::optional<QByteArray> bytes = m_bytes(q, slot);
        KvoModImage::WritePictureFile(bytes ? &*bytes : nullptr, file);
        return file;
    };
}

QString QuestionSheet::pictureFile(const QuestionRecord& q, int slot) const { return m_source(q, slot); }

// LineB and the answer frame keep their state.
void QuestionSheet::clear() {
    for (RichTextBox* box : m_boxes) box->hide();
    for (QLabel* l : m_letters) l->hide();
    clearTicks();
    hidePicture();
}

void QuestionSheet::setTexts(const QuestionRecord& q) {
    // The array maps box index to field: 0 the question, 1 to 5 the choices A to E.
    const QString* texts[6] = {&q.问题, &q.选A, &q.选B, &q.选C, &q.选D, &q.选E};
    for (int i = 0; i < 6; ++i) m_boxes[static_cast<std::size_t>(i)]->setTextRTF(*texts[i]);
}

const KvoSetWeiZhi::QuestionLayout& QuestionSheet::showQuestion(const QuestionRecord& q) {
    // The picture counts as present when the question picture's format is not blank.
    return showQuestion(q, !KvoJiaMiStr::IsBlank(q.图片));
}

const KvoSetWeiZhi::QuestionLayout& QuestionSheet::showQuestion(const QuestionRecord& q, bool hasPicture) {
    for (RichTextBox* box : m_boxes) box->hide();
    for (QLabel* l : m_letters) l->hide();
    clearTicks();
    // Every layout shows the picture of a question that has one: it decodes meanwhile.
    if (hasPicture) preparePicture(q);
    // The boxes take their places before their texts, emptied first, so that each text is laid
    // out once, at the width it is shown with.
    for (RichTextBox* box : m_boxes) box->clearBeforeLoad();
    // Placing the boxes before setTexts means each text is laid out once, at its final width.
    const int type = q.type();
    applyLayout(type, hasPicture);
    setTexts(q);
    showPicture(q);
    // Only choices C to E (indices 2 to 4) are checked. Example: C and D blank and E filled hides
    // C, D and their letters and leaves E shown.
    if (m_options.hideEmptyChoices && (KvoGeShi::IsSingleChoice(type) || KvoGeShi::IsMultipleChoice(type))) {
        for (int i = 2; i < 5; ++i) {
            if (KvoTextRTF::IsEmptyText(choiceBox(i)->Text())) {
                choiceBox(i)->hide();
                letter(i)->hide();
            }
        }
    }
    return m_layout;
}

const KvoSetWeiZhi::QuestionLayout& QuestionSheet::layoutFor(int type, bool hasPicture) const {
    // Editor, or any other value, falls through to the editor table.
    switch (m_options.layout) {
    case LayoutKind::Study: return KvoSetWeiZhi::ComputeStudyLayout(type, hasPicture);
    case LayoutKind::Exam: return KvoSetWeiZhi::ComputeExamLayout(type, hasPicture);
    case LayoutKind::Editor: break;
    }
    return KvoSetWeiZhi::ComputeEditorLayout(type, hasPicture);
}

const KvoSetWeiZhi::QuestionLayout& QuestionSheet::applyLayout(int type, bool hasPicture) {
    // The table's layout is copied into m_layout, so layout() and placePicture still see it
    // afterwards.
    m_layout = layoutFor(type, hasPicture);
    const KvoSetWeiZhi::QuestionLayout& L = m_layout;
    // The boxes are placed first and shown or hidden afterwards.
    m_boxes[0]->setGeometry(KvoSetWeiZhi::PixelRect(L.QuestionBox));
    for (int i = 0; i < 5; ++i)
        choiceBox(i)->setGeometry(KvoSetWeiZhi::PixelRect(L.ChoiceBoxes[static_cast<std::size_t>(i)]));
    m_boxes[0]->setVisible(L.QuestionBox.Visible);
    for (int i = 0; i < 5; ++i) choiceBox(i)->setVisible(L.ChoiceBoxes[static_cast<std::size_t>(i)].Visible);
    for (int i = 0; i < 5; ++i) {
        const auto k = static_cast<std::size_t>(i);
        m_letters[k]->setGeometry(KvoSetWeiZhi::PixelRect(L.ChoiceLabels[k]));
        m_letters[k]->setVisible(L.ChoiceLabels[k].Visible);
        m_ticks[k]->setGeometry(KvoSetWeiZhi::PixelRect(L.TickLabels[k]));
        // Ticks are always hidden here; the caller shows them afterwards.
        m_ticks[k]->hide();
    }
    // The picture: a change of size makes it raise PvnShowOk, which places it.
    PlacePicture(m_picture, L.QuestionPicture);
    PlaceLine(m_lineB, L.LineB);
    return m_layout;
}

void QuestionSheet::preparePicture(const QuestionRecord& q) {
    // An earlier preparation that was never shown is dropped.
    m_prepared.reset();
    // A string comparison: a format that is empty or one or two spaces does not sort above the two
    // spaces, so nothing is prepared.
    if (!(q.图片 > QStringLiteral("  "))) return;
    // The picture is decoded for the size the layout of its question gives the picture control.
    const KvoSetWeiZhi::PicturePlacement& place = layoutFor(q.type(), true).QuestionPicture;
    const QSize size(TwipsToPixels(place.Width), TwipsToPixels(place.Height));
    if (m_bytes) {
        // The decoding starts from the bytes; the file is written meanwhile.
        const QString file = temporaryPictureFile(q, KvoModImage::QuestionPicture);
        const std::optional<QByteArray> bytes = m_bytes(q, KvoModImage::QuestionPicture);
        // Decoding starts only when bytes were read; the file is written, or removed, either way.
        if (bytes) m_picture->prefetchPicture(file, *bytes, size);
        KvoModImage::WritePictureFile(bytes ? &*bytes : nullptr, file);
        // Keyed by 发表号, so showPicture reuses the file only for the same record.
        m_prepared.emplace(q.发表号, file);
        return;
    }
    const QString file = m_source(q, KvoModImage::QuestionPicture);
    m_prepared.emplace(q.发表号, file);
    if (!file.isEmpty()) m_picture->prefetchPicture(file, size);
}

void QuestionSheet::showPicture(const QuestionRecord& q) {
    // exchange consumes the preparation, so it is used at most once, even when the picture ends up
    // hidden.
    const std::optional<std::pair<QString, QString>> prepared = std::exchange(m_prepared, std::nullopt);
    if (q.图片 > QStringLiteral("  ") && m_layout.QuestionPicture.Visible) {
        const QString file =
            prepared && prepared->first == q.发表号 ? prepared->second : m_source(q, KvoModImage::QuestionPicture);
        m_picture->PvnBegin();
        m_picture->showFile(file);
    } else {
        hidePicture();
    }
}

void QuestionSheet::hidePicture() {
    m_prepared.reset();
    m_picture->setVisible(false);
    // Forgetting the file keeps a later question from showing this one's picture.
    m_picture->setPvnPicFile(QString());
}

void QuestionSheet::placePicture() {
    // Raised first, so a large picture covers the host's other controls.
    m_picture->raise();
    const KvoSetWeiZhi::PicturePlacement& p = m_layout.QuestionPicture;
    // A Gfd below ZoomLarge means the normal size and the normal place.
    if (m_picture->Gfd() < KvoPicGif::ZoomLarge) {
        m_picture->move(TwipsToPixels(p.Left), TwipsToPixels(p.Top));
    } else if (m_options.layout == LayoutKind::Study) {
        m_picture->move(TwipsToPixels(p.LargeLeft), TwipsToPixels(p.LargeTop));
    } else {
        // The test windows and the editor show a large picture from the window's corner.
        m_picture->move(0, 0);
    }
    // Emitted after every placement, so the host can order or place its own controls beside the
    // picture.
    emit picturePlaced();
}

// ---- ticks ----------------------------------------------------------------------------------

bool QuestionSheet::isTicked(int index) const { return !tick(index)->isHidden(); }

void QuestionSheet::setTicked(int index, bool on) {
    QLabel* t = tick(index);
    // The text is reset because showResult may have left the wrong mark there.
    t->setText(kTick);
    t->setVisible(on);
}

// The mark's text stays as it is; only the visibility flips.
void QuestionSheet::toggleTick(int index) { tick(index)->setVisible(tick(index)->isHidden()); }

int QuestionSheet::tickCount() const {
    // A tick counts while it is shown, whatever its mark, so a wrong mark from showResult counts
    // as well.
    return static_cast<int>(std::count_if(m_ticks.begin(), m_ticks.end(), [](QLabel* t) { return !t->isHidden(); }));
}

void QuestionSheet::clearTicks() {
    for (QLabel* t : m_ticks) {
        t->setText(kTick);
        t->hide();
    }
}

QString QuestionSheet::tickedLetters() const {
    QString letters;
    for (int i = 0; i < 5; ++i)
        if (isTicked(i)) letters += QChar(u'A' + i);
    return letters;
}

void QuestionSheet::setTickedLetters(const QString& text) {
    // Example: "CA" ticks A and C and clears B, D and E; the order does not matter, and other
    // characters are ignored.
    for (int i = 0; i < 5; ++i) setTicked(i, text.contains(QChar(u'A' + i)));
}

void QuestionSheet::showResult(const QString& keyLetters, const QString& givenLetters) {
    for (int i = 0; i < 5; ++i) {
        QLabel* t = tick(i);
        const QChar c(u'A' + i);
        // The key wins: a letter that is both in the key and given shows "√".
        if (keyLetters.contains(c)) {
            t->setText(kTick);
            t->show();
        } else if (givenLetters.contains(c)) {
            t->setText(kWrongMark);
            t->show();
        } else {
            t->setText(kTick);
            t->hide();
        }
    }
}

// ---- keys -----------------------------------------------------------------------------------

bool QuestionSheet::handleViewerKey(const QKeyEvent* event, const ViewerKeys& keys) {
    // The keypad modifier is dropped, so Ctrl with a keypad PageUp counts as Ctrl alone.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrlAlone = mods == Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Esc and F12 are handled, and true returned, even when neither the panel nor the picture
        // is shown.
        if (keys.panel && !keys.panel->isHidden()) keys.panel->hide();
        if (!m_picture->isHidden()) m_picture->PvnBegin();
        return true;
    case Qt::Key_F12:
        if (keys.panel && !keys.panel->isHidden()) keys.panel->hide();
        if (!m_picture->isHidden()) m_picture->PvnBigPic();
        return true;
    case Qt::Key_F11:
        if (keys.secondPicture && !keys.secondPicture->isHidden()) keys.secondPicture->PvnBigPic();
        return true;
    // first, previous, next and last must be set: calling an empty std::function throws.
    case Qt::Key_Home: keys.first(); return true;
    case Qt::Key_End: keys.last(); return true;
    // Ctrl alone turns PageUp into first; any other modifier set steps by one.
    case Qt::Key_PageUp: ctrlAlone ? keys.first() : keys.previous(); return true;
    case Qt::Key_PageDown: ctrlAlone ? keys.last() : keys.next(); return true;
    default: return false;
    }
}

// ---- helpers --------------------------------------------------------------------------------

std::array<QString, 5> QuestionSheet::ClassificationNames(const QuestionRecord& q) {
    // Code i belongs to classification list i + 1, in the order 位置, 阶段, 类别, 性质, 难度.
    const QString* codes[] = {&q.位置, &q.阶段, &q.类别, &q.性质, &q.难度};
    std::array<QString, 5> names;
    for (int i = 0; i < 5; ++i) {
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(i + 1);
        const int index = KvoLieBiao5ID::IndexOfListCode(list, *codes[i]);
        // An index outside the list's names leaves that name empty.
        if (index >= 0 && index < list.名称.size()) names[static_cast<std::size_t>(i)] = list.名称.at(index);
    }
    return names;
}

bool QuestionSheet::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release counts; other buttons and events pass on.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int i = 0; i < 5; ++i) {
            if (watched == m_letters[static_cast<std::size_t>(i)]) {
                emit choiceClicked(i);
                // The release is consumed here, so the label does not handle it.
                return true;
            }
        }
    }
    // Releases on other watched objects go on as usual.
    return QObject::eventFilter(watched, event);
}
