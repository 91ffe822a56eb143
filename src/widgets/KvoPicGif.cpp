#include "widgets/KvoPicGif.h"

#include "core/KvoJiaMiStr.h"
#include "widgets/LongWork.h"
#include "widgets/WindowServices.h"

#include <QApplication>
#include <QBuffer>
#include <QAudioOutput>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QImageReader>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using WindowServices::TwipsPerPixel;
using WindowServices::TwipsToPixels;

namespace {
// Reads a picture file afresh. QPixmap::load keeps pictures in a cache that knows a file only
// by its path, size and time to the second, and the temporary picture files are rewritten
// with every question: a cached picture could stand in for the new one.
//
// A picture larger than it can ever be shown (bound, in pixels) is decoded at that size: a
// JPEG of 9000 x 9000 pixels is read scaled as it is decoded, never at its full 300 MB.
QSize pictureBound(QSize bound) {
    return (!bound.isValid() || bound.isEmpty()) ? WindowServices::ScreenSizePixels() * 2 : bound;
}

// The image scaled to the size as a label with scaled contents scales its pixmap: smoothly,
// from the opaque or premultiplied form the pixmap holds. Null when there is nothing to scale.
QImage scaledForView(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty() || size == image.size()) return {};
    QImage source = image;
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32_Premultiplied)
        source.convertTo(source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

DecodedPicture readPicture(QImageReader& reader, QSize bound, QSize scaleTo) {
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > bound.width() || full.height() > bound.height()))
        reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    DecodedPicture picture{reader.read(), full, {}};
    picture.scaled = scaledForView(picture.image, scaleTo);
    return picture;
}

// Decodes on any thread; bound is resolved. scaleTo: the size the view will scale the picture
// to, when known.
DecodedPicture decodePicture(const QString& path, QSize bound, QSize scaleTo) {
    QImageReader reader(path);
    return readPicture(reader, bound, scaleTo);
}

// The same from the bytes a file is about to be written with; format is the file's ending,
// which a reader of the file tries first as well.
DecodedPicture decodePictureBytes(QByteArray bytes, const QByteArray& format, QSize bound, QSize scaleTo) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return readPicture(reader, bound, scaleTo);
}

bool fitsWithin(QSize size, QSize bound) {
    return size.isValid() && size.width() <= bound.width() && size.height() <= bound.height();
}

// The picture from ahead when it was decoded from this path as this bound decodes it (the same
// bound, or a file that fits both bounds and so was read whole), else read now.
QPixmap loadPicture(const QString& path, QSize bound, PictureAhead* ahead = nullptr) {
    bound = pictureBound(bound);
    DecodedPicture picture;
    bool taken = false;
    if (ahead && ahead->decoded.isValid() && ahead->path == path) {
        picture = ahead->decoded.result();
        taken = ahead->bound == bound || (fitsWithin(picture.full, ahead->bound) && fitsWithin(picture.full, bound));
    }
    if (ahead) *ahead = {};
    if (!taken) picture = decodePicture(path, bound, QSize());
    return picture.image.isNull() ? QPixmap() : QPixmap::fromImage(picture.image);
}

// Shows the picture of the file in the view. A picture decoded ahead from this path within the
// same bound is handed over still decoding; anything else is read now (see loadPicture).
void showPicture(PictureLabel* view, const QString& path, QSize bound, PictureAhead* ahead) {
    if (ahead && ahead->decoded.isValid() && ahead->path == path && ahead->bound == pictureBound(bound)) {
        view->setPendingPicture(std::exchange(ahead->decoded, {}));
        *ahead = {};
        return;
    }
    view->setPicture(loadPicture(path, bound, ahead));
}

// How loadMediaFile shows a file of this kind: a picture in the image view or in the media
// view (both through loadPicture), or something else. prefetchPicture decodes ahead exactly
// the pictures these two routes read.
enum class PictureRoute { None, ImageView, MediaHost };
PictureRoute routeOf(const QString& type) {
    if (type == u"JPG" || type == u"BMP" || type == u"ICO" || type == u"CUR") return PictureRoute::ImageView;
    if (type == u"PNG" || type == u"TIF") return PictureRoute::MediaHost;
    return PictureRoute::None;
}

// The last three characters in upper case when the fourth from the end is a dot.
QString threeLetterExtension(const QString& path) {
    if (path.size() >= 4 && path.at(path.size() - 4) == u'.') return path.right(3).toUpper();
    return {};
}

int roundTwips(double twips) { return static_cast<int>(std::nearbyint(twips)); }

int mouseButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int mouseButtons(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

int shiftState(Qt::KeyboardModifiers mods) {
    return (mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 2 : 0) | (mods & Qt::AltModifier ? 4 : 0);
}

// A plus or minus sign in a ring, 32 x 32.
QIcon zoomIcon(bool plus) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 70, 160), 2.5));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(2.5, 2.5, 27, 27));
    p.setPen(QPen(QColor(0, 70, 160), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 16), QPointF(22.5, 16));
    if (plus) p.drawLine(QPointF(16, 9.5), QPointF(16, 22.5));
    return QIcon(pm);
}

QColor defaultBackColor() { return QApplication::palette().color(QPalette::Button); }

QColor defaultForeColor() { return QApplication::palette().color(QPalette::ButtonText); }

// Places of the child views in the control's design, twips.
QRect twipRect(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// AniGifView

AniGifView::AniGifView(QWidget* parent) : QLabel(parent) { setScaledContents(true); }

bool AniGifView::loadAnimation(const QString& path) {
    if (m_movie) {
        m_movie->stop();
        clear();
        delete m_movie;
        m_movie = nullptr;
    }
    m_path = path;
    if (path.isEmpty()) return true;
    m_movie = new QMovie(path, QByteArray(), this);
    setMovie(m_movie);
    return m_movie->isValid();
}

void AniGifView::start() {
    if (m_movie) m_movie->start();
}

void AniGifView::stop() {
    if (m_movie) m_movie->stop();
}

void AniGifView::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

// ---------------------------------------------------------------------------------------------
// PictureLabel

PictureLabel::PictureLabel(QWidget* parent) : QLabel(parent) { setScaledContents(true); }

QRect PictureLabel::pictureRect(QSize labelSize) const {
    const int m = margin();
    return QRect(QPoint(), labelSize).marginsRemoved(contentsMargins()).adjusted(m, m, -m, -m);
}

QSize PictureLabel::scaledSizeFor(QSize labelSize) const { return pictureRect(labelSize).size() * devicePixelRatio(); }

void PictureLabel::setPicture(const QPixmap& picture) {
    m_pending = {};
    m_scaled = {};
    if (picture.isNull())
        clear();
    else
        setPixmap(picture);
}

void PictureLabel::setPendingPicture(QFuture<DecodedPicture> decoded) {
    setPicture(QPixmap());
    m_pending = std::move(decoded);
}

void PictureLabel::settle() {
    if (!m_pending.isValid()) return;
    const DecodedPicture picture = m_pending.result();
    setPicture(picture.image.isNull() ? QPixmap() : QPixmap::fromImage(picture.image));
    // The scaled copy serves only when the pixmap holds the very pixels it was scaled from.
    if (!picture.scaled.isNull() && pixmap().toImage().format() == picture.scaled.format()) {
        m_scaled = QPixmap::fromImage(picture.scaled);
        m_scaled.setDevicePixelRatio(devicePixelRatio());
        m_scaledFrom = pixmap().cacheKey();
    }
}

void PictureLabel::paintEvent(QPaintEvent* event) {
    if (m_pending.isValid()) {
        settle();
        // This paint shows the picture: the repaint that setting it asked for is not needed.
        QCoreApplication::removePostedEvents(this, QEvent::UpdateLater);
    }
    const QPixmap shown = pixmap();
    const bool scaledFits = !m_scaled.isNull() && hasScaledContents() && !shown.isNull() &&
                            shown.cacheKey() == m_scaledFrom && m_scaled.size() == scaledSizeFor(size());
    if (!scaledFits) {
        // Another size or picture: the label scales (and keeps) its own copy.
        m_scaled = {};
        QLabel::paintEvent(event);
        return;
    }
    // As QLabel paints a scaled pixmap.
    QPainter painter(this);
    drawFrame(&painter);
    QPixmap pix = m_scaled;
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        pix = style()->generatedIconPixmap(QIcon::Disabled, pix, &option);
    }
    style()->drawItemPixmap(&painter, pictureRect(size()), QStyle::visualAlignment(layoutDirection(), alignment()),
                            pix);
}

// ---------------------------------------------------------------------------------------------
// MediaHost

const QString& MediaHost::FlashNotice() {
    static const QString text = QStringLiteral("此处无法播放Flash动画");
    return text;
}

MediaHost::MediaHost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ShockwaveFlash1"));
    setAttribute(Qt::WA_NoMousePropagation);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void MediaHost::clear() {
    if (m_player) {
        m_player->stop();
        delete m_player;
        m_player = nullptr;
    }
    delete m_audio;
    m_audio = nullptr;
    delete m_video;
    m_video = nullptr;
    delete m_label;
    m_label = nullptr;
    m_kind = Kind::Empty;
    m_path.clear();
}

bool MediaHost::IsPlayable(const QString& path) {
    const QString type = threeLetterExtension(path);
    return type == u"WAV" || type == u"MP3" || type == u"AVI" || type == u"MPG" || type == u"MOV";
}

QLabel* MediaHost::label() const {
    if (m_kind == Kind::Picture && m_label) static_cast<PictureLabel*>(m_label)->settle();
    return m_label;
}

void MediaHost::setMovie(const QString& path, PictureAhead* ahead) {
    const QString type = threeLetterExtension(path);
    if (m_kind == Kind::Picture && m_label && !path.isEmpty() && routeOf(type) == PictureRoute::MediaHost) {
        // One picture after another: the label stays and takes the new one (or none when it
        // cannot be read, never the picture before it).
        m_path = path;
        showPicture(static_cast<PictureLabel*>(m_label), path, QSize(), ahead);
        return;
    }
    clear();
    m_path = path;
    if (path.isEmpty()) return;
    const QString name = QFileInfo(path).fileName();
    QWidget* shown = nullptr;
    if (type == u"SWF") {
        m_kind = Kind::Flash;
        m_label = new QLabel(FlashNotice(), this);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setWordWrap(true);
        m_label->setToolTip(name);
        m_label->setFrameShape(QFrame::Box);
        shown = m_label;
    } else if (routeOf(type) == PictureRoute::MediaHost) {
        m_kind = Kind::Picture;
        auto* picture = new PictureLabel(this);
        showPicture(picture, path, QSize(), ahead);
        m_label = picture;
        shown = m_label;
    } else if (IsPlayable(path)) {
        const bool film = type == u"AVI" || type == u"MPG" || type == u"MOV";
        m_kind = film ? Kind::Film : Kind::Sound;
        m_player = new QMediaPlayer(this);
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
        if (film) {
            m_video = new QVideoWidget(this);
            m_player->setVideoOutput(m_video);
            shown = m_video;
        } else {
            m_label = new QLabel(QStringLiteral("♪ 正在播放声音：%1").arg(name), this);
            m_label->setAlignment(Qt::AlignCenter);
            m_label->setWordWrap(true);
            shown = m_label;
        }
        m_player->setSource(QUrl::fromLocalFile(path));
    }
    if (m_label) m_label->setObjectName(QStringLiteral("MediaLabel"));
    if (m_video) m_video->setObjectName(QStringLiteral("MediaVideo"));
    if (shown) {
        layout()->addWidget(shown);
        shown->show();  // a layout shows a new child only later, from the event loop
    }
}

void MediaHost::play() {
    if (m_player) m_player->play();
}

void MediaHost::stop() {
    if (m_player) m_player->stop();
}

// ---------------------------------------------------------------------------------------------
// KvoPicGif

KvoPicGif::KvoPicGif(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("KvoPicGif"));
    setMouseTracking(true);
    resize(TwipsToPixels(7995), TwipsToPixels(5160));

    auto makeButton = [this](const char* name, bool plus, WindowServices::TwipsRect place) {
        auto* button = WindowServices::AddControl<QToolButton>(this, {name, nullptr, nullptr, place});
        button->setIcon(zoomIcon(plus));
        button->setIconSize(QSize(28, 28));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_minus = makeButton("Command2", false, {6960, 60, 450, 450});
    m_minus->hide();
    m_plus = makeButton("Command1", true, {7440, 60, 450, 450});
    connect(m_plus, &QToolButton::clicked, this, &KvoPicGif::onPlus);
    connect(m_minus, &QToolButton::clicked, this, &KvoPicGif::onMinus);

    m_gif = new AniGifView(this);
    m_gif->setObjectName(QStringLiteral("AniGIF1"));
    m_gif->setGeometry(twipRect(0, 2160, 4005, 3000));
    m_gif->setAttribute(Qt::WA_NoMousePropagation);

    m_image = new PictureLabel(this);  // stretched, aspect ratio not kept
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setGeometry(twipRect(0, 0, 4000, 3000));
    m_image->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_image->setLineWidth(1);
    m_image->setCursor(Qt::PointingHandCursor);
    m_image->installEventFilter(this);

    m_label = new QLabel(QStringLiteral("无图片"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(twipRect(3960, 1080, 4020, 900));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAttribute(Qt::WA_NoMousePropagation);

    createFlashHost();
    // A running instance starts from its saved property set: here every value at its default.
    ReadProperties({});
    runResizeHandling();
}

KvoPicGif::~KvoPicGif() = default;

// --- Look ---------------------------------------------------------------------------------

void KvoPicGif::setBackColor(const QColor& color) {
    m_backColor = color;
    applyBackground();
}

void KvoPicGif::setForeColor(const QColor& color) {
    m_foreColor = color;
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, color);
    m_label->setPalette(pal);
}

QFont KvoPicGif::labelFont() const { return m_label->font(); }

void KvoPicGif::setLabelFont(const QFont& font) { m_label->setFont(font); }

void KvoPicGif::setBackStyle(int style) {
    m_backStyle = style;
    applyBackground();
}

void KvoPicGif::setBorderStyle(int style) {
    m_borderStyle = style;
    if (style == 1) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

void KvoPicGif::applyBackground() {
    setAutoFillBackground(m_backStyle == 1);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_backColor);
    setPalette(pal);
}

void KvoPicGif::Refresh() { repaint(); }

// --- Properties ---------------------------------------------------------------------------

void KvoPicGif::setGcmdTop(int value) { m_cmdTop = std::clamp(value, -1160, 1160); }

void KvoPicGif::setGcmdTop9(int value) { m_cmdTop9 = std::clamp(value, -1160, 1160); }

void KvoPicGif::setGcmdLeft(int value) { m_cmdLeft = std::clamp(value, -1200, 1200); }

void KvoPicGif::setGcmdLeft9(int value) { m_cmdLeft9 = std::clamp(value, -1200, 1200); }

void KvoPicGif::setPvnHeight(int value) {
    m_height = std::clamp(value, 0, 1200);
    setControlHeight(m_height);
}

void KvoPicGif::setPvnHeight9(int value) { m_height9 = std::clamp(value, 0, 1200); }

void KvoPicGif::setPvnWidth(int value) {
    m_width = std::clamp(value, 0, 1584);
    setControlWidth(m_width);
}

void KvoPicGif::setPvnWidth9(int value) { m_width9 = std::clamp(value, 0, 1584); }

void KvoPicGif::setPvnPicFile(const QString& path) {
    m_picFile = path;
    loadMediaFile(path);
}

void KvoPicGif::showFile(const QString& path) {
    m_picFile = path;
    // A hidden control in a shown window loads its file as it is shown (showEvent).
    const bool loadsAsShown = isHidden() && parentWidget() && parentWidget()->isVisible();
    setVisible(true);
    if (!loadsAsShown) loadMediaFile(path);
}

void KvoPicGif::setPvnBianDa(bool value) {
    m_bianDa = value;
    if (value) {
        m_plus->show();
        m_minus->setVisible(m_gfd > 1);
    } else {
        m_plus->hide();
        m_minus->hide();
    }
}

void KvoPicGif::setPvnFangDa(bool value) { m_fangDa = value; }

void KvoPicGif::setPvnZorder(int value) { m_zorder = value; }

// --- Saved property set -------------------------------------------------------------------

QVariantMap KvoPicGif::WriteProperties() const {
    QVariantMap out;
    auto put = [&out](const char* key, const QVariant& value, const QVariant& byDefault) {
        if (value != byDefault) out.insert(QString::fromLatin1(key), value);
    };
    put("BackColor", m_backColor, defaultBackColor());
    put("ForeColor", m_foreColor, defaultForeColor());
    put("Enabled", !testAttribute(Qt::WA_ForceDisabled), true);
    if (m_label->testAttribute(Qt::WA_SetFont)) out.insert(QStringLiteral("Font"), m_label->font());
    put("BackStyle", m_backStyle, 1);
    put("BorderStyle", m_borderStyle, 0);
    put("GcmdTop", m_cmdTop, 3);
    put("GcmdTop9", m_cmdTop9, 3);
    put("GcmdLeft", m_cmdLeft, 33);
    put("GcmdLeft9", m_cmdLeft9, 33);
    put("PvnHeight", m_height, 210);
    put("PvnHeight9", m_height9, 738);
    put("PvnWidth", m_width, 280);
    put("PvnWidth9", m_width9, 1020);
    put("PvnPicFile", m_picFile, QString());
    put("PvnBianDa", m_bianDa, true);
    put("PvnFangDa", m_fangDa, true);
    put("PvnZorder", m_zorder, 0);
    put("Gfd", m_gfd, 0);
    return out;
}

void KvoPicGif::ReadProperties(const QVariantMap& saved) {
    auto get = [&saved](const char* key, const QVariant& byDefault) {
        const auto it = saved.constFind(QString::fromLatin1(key));
        return it == saved.constEnd() ? byDefault : it.value();
    };
    m_backColor = get("BackColor", defaultBackColor()).value<QColor>();
    setForeColor(get("ForeColor", defaultForeColor()).value<QColor>());
    setEnabled(get("Enabled", true).toBool());
    // Without a saved font the label takes its host window's font.
    m_label->setFont(saved.contains(QStringLiteral("Font")) ? saved.value(QStringLiteral("Font")).value<QFont>()
                                                            : QFont());
    m_backStyle = get("BackStyle", 1).toInt();
    setBorderStyle(get("BorderStyle", 0).toInt());
    applyBackground();
    m_cmdTop = get("GcmdTop", 3).toInt();
    m_cmdTop9 = get("GcmdTop9", 3).toInt();
    m_cmdLeft = get("GcmdLeft", 33).toInt();
    m_cmdLeft9 = get("GcmdLeft9", 33).toInt();
    m_height = get("PvnHeight", 210).toInt();
    m_height9 = get("PvnHeight9", 738).toInt();
    m_width = get("PvnWidth", 280).toInt();
    m_width9 = get("PvnWidth9", 1020).toInt();
    m_picFile = get("PvnPicFile", QString()).toString();
    m_bianDa = get("PvnBianDa", true).toBool();
    m_fangDa = get("PvnFangDa", true).toBool();
    m_zorder = get("PvnZorder", 0).toInt();
    m_gfd = get("Gfd", 0).toInt();
}

// --- Media --------------------------------------------------------------------------------

QString KvoPicGif::GetPictureFileType(const QString& path) {
    const QString trimmed = KvoJiaMiStr::TrimSpaces(path);
    if (trimmed.isEmpty() || !QFileInfo(trimmed).isFile()) return {};
    return threeLetterExtension(trimmed);
}

void KvoPicGif::createFlashHost() {
    m_flash = new MediaHost(this);
    m_flash->setGeometry(0, 0, width(), height());
    m_flash->hide();
    m_flash->setMovie(QString());
    m_flash->lower();
    m_label->raise();
    m_image->raise();
    m_gif->raise();
}

void KvoPicGif::playInFlashHost(const QString& path, PictureAhead* ahead) {
    // A new media view for each playback of a sound or a film, or after one, so that it starts
    // from the beginning; a picture, a notice or nothing takes the place of another in the
    // same view.
    const bool still = m_flash && m_flash->player() == nullptr && !MediaHost::IsPlayable(path);
    if (!still) {
        delete m_flash.data();
        m_flash = new MediaHost(this);
    }
    m_flash->setGeometry(0, 0, width(), height());
    m_flash->show();
    m_flash->setMovie(path, ahead);
    m_flash->play();
    m_flash->raise();
}

void KvoPicGif::stopAndHideFlash() {
    if (!m_flash) return;
    m_flash->stop();
    m_flash->hide();
}

void KvoPicGif::stopGif(bool unload) {
    m_gif->stop();
    if (unload) m_gif->loadAnimation(QString());
    m_gif->hide();
}

QSize KvoPicGif::imageViewBound() const {
    // Decoded no larger than its largest view, the magnified one.
    const QSize magnified(qCeil(m_width9 * 1.6), qCeil(m_height9 * 1.6));
    return magnified.expandedTo(size()) * devicePixelRatioF();
}

QSize KvoPicGif::viewScaledSize(bool imageView, QSize size) const {
    if (!size.isValid()) size = this->size();
    // A loaded picture's view covers the control; the media view's label has no frame.
    return imageView ? m_image->scaledSizeFor(size) : size * devicePixelRatio();
}

void KvoPicGif::prefetchPicture(const QString& path, QSize size) {
    const QString trimmed = KvoJiaMiStr::TrimSpaces(path);
    const PictureRoute route = routeOf(GetPictureFileType(trimmed));
    m_ahead = {};
    if (route == PictureRoute::None) return;
    const QSize bound = pictureBound(route == PictureRoute::ImageView ? imageViewBound() : QSize());
    const QSize scaleTo = viewScaledSize(route == PictureRoute::ImageView, size);
    m_ahead = {trimmed, bound,
               LongWork::InBackground([trimmed, bound, scaleTo] { return decodePicture(trimmed, bound, scaleTo); })};
}

void KvoPicGif::prefetchPicture(const QString& path, const QByteArray& bytes, QSize size) {
    const QString trimmed = KvoJiaMiStr::TrimSpaces(path);
    // The file need not exist yet: its ending decides the route (a file that is then missing
    // takes no route, and the decoded picture is dropped).
    const QString type = threeLetterExtension(trimmed);
    const PictureRoute route = routeOf(type);
    m_ahead = {};
    if (route == PictureRoute::None) return;
    const QSize bound = pictureBound(route == PictureRoute::ImageView ? imageViewBound() : QSize());
    const QSize scaleTo = viewScaledSize(route == PictureRoute::ImageView, size);
    m_ahead = {trimmed, bound, LongWork::InBackground([bytes, format = type.toLower().toLatin1(), bound, scaleTo] {
                   return decodePictureBytes(bytes, format, bound, scaleTo);
               })};
}

void KvoPicGif::loadMediaFile(const QString& path) {
    const QString trimmed = KvoJiaMiStr::TrimSpaces(path);
    const QString type = GetPictureFileType(trimmed);
    // What was decoded ahead serves this file only; loadPicture checks the path and the bound.
    PictureAhead ahead = std::exchange(m_ahead, {});
    if (routeOf(type) == PictureRoute::ImageView) {
        stopGif(false);
        playInFlashHost(QString());
        stopAndHideFlash();
        m_label->hide();
        m_image->setGeometry(0, 0, width(), height());
        m_image->show();
        // A picture that cannot be read shows nothing, never the picture before it.
        showPicture(m_image, trimmed, imageViewBound(), &ahead);
    } else if (type == u"GIF") {
        m_label->hide();
        m_image->hide();
        playInFlashHost(QString());
        stopAndHideFlash();
        m_gif->setGeometry(0, 0, width(), height());
        m_gif->show();
        m_gif->loadAnimation(trimmed);
        m_gif->start();
    } else if (type == u"SWF" || type == u"PNG" || type == u"TIF" || type == u"WAV" || type == u"MP3" ||
               type == u"AVI" || type == u"MPG" || type == u"MOV") {
        m_label->hide();
        m_image->hide();
        stopGif(false);
        playInFlashHost(trimmed, &ahead);
    } else {
        m_image->setPicture(QPixmap());
        m_image->hide();
        m_label->show();
        stopGif(true);
        playInFlashHost(QString());
        stopAndHideFlash();
    }
    if (m_gfd > ZoomLarge) m_gfd = ZoomLarge;
    placeZoomButtons();
}

// --- Size and zoom ------------------------------------------------------------------------

bool KvoPicGif::isMagnifiable() const {
    const QString type = GetPictureFileType(m_picFile);
    return (type == u"JPG" || type == u"BMP") && m_fangDa;
}

bool KvoPicGif::equalSizes() const { return m_width == m_width9 && m_height == m_height9; }

void KvoPicGif::setImagePointer(bool hand) { m_image->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor); }

void KvoPicGif::setControlWidth(int pixels) {
    if (pixels == width()) return;
    resize(pixels, height());
    // A visible widget ran the handling from its resize event; a hidden one gets it here.
    if (size() != m_handledSize) runResizeHandling();
}

void KvoPicGif::setControlHeight(int pixels) {
    if (pixels == height()) return;
    resize(width(), pixels);
    if (size() != m_handledSize) runResizeHandling();
}

void KvoPicGif::setControlSize(int widthPx, int heightPx) {
    setControlWidth(widthPx);
    setControlHeight(heightPx);
}

void KvoPicGif::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (size() != m_handledSize) runResizeHandling();
}

void KvoPicGif::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (event->spontaneous()) return;  // the window system showing it again, not the program
    runResizeHandling();
    loadMediaFile(m_picFile);
}

void KvoPicGif::runResizeHandling() {
    m_handledSize = size();
    const int w = width();
    const int h = height();
    m_image->resize(w, h);
    m_gif->resize(w, h);
    if (m_flash) m_flash->resize(w, h);
    // "无图片" centred: 4020 x 900 twips.
    m_label->move(TwipsToPixels(w * TwipsPerPixel / 2.0 - 2010), TwipsToPixels(h * TwipsPerPixel / 2.0 - 450));
    if (m_gfd <= ZoomLarge) m_image->move(0, 0);  // magnified: the picture keeps its offset
    m_gif->move(0, 0);
    if (m_flash) m_flash->move(0, 0);
    placeZoomButtons();
    emit PvnShowOk();
}

void KvoPicGif::placeZoomButtons() {
    const QString type = GetPictureFileType(m_picFile);
    const bool large = m_gfd > ZoomNormal;
    const int top = large ? m_cmdTop9 : m_cmdTop;
    const int left = width() - (large ? m_cmdLeft9 : m_cmdLeft);

    m_plus->setEnabled(m_gfd <= ZoomNormal || (m_gfd == ZoomLarge && isMagnifiable()));
    m_minus->setVisible(large);
    m_plus->move(left, top);
    m_plus->raise();
    m_minus->move(left - TwipsToPixels(480), top);
    if (!m_minus->isHidden()) m_minus->raise();

    if (m_bianDa && (type == u"JPG" || type == u"BMP" || !equalSizes())) {
        m_plus->show();
        m_minus->setVisible(large);
    } else {
        m_plus->hide();
        m_minus->hide();
    }
}

bool KvoPicGif::PvnBegin() {
    const int w = m_width;
    const int h = m_height;
    const int a = width();
    const int b = height();
    m_gfd = ZoomNormal;
    setImagePointer(false);
    if (w != a) setControlWidth(w);
    if (h != b) setControlHeight(h);
    m_plus->raise();
    m_plus->setEnabled(true);
    m_minus->hide();
    if (w == a && h == b) emit PvnShowOk();
    return true;
}

bool KvoPicGif::PvnBigPic() {
    const int w = m_width9;
    const int h = m_height9;
    const int a = width();
    const int b = height();
    m_gfd = ZoomLarge;
    setImagePointer(false);
    if (w != a) setControlWidth(w);
    if (h != b) setControlHeight(h);
    placeZoomButtons();
    if (w == a && h == b) emit PvnShowOk();
    return true;
}

void KvoPicGif::magnify() {
    setControlSize(m_width9, m_height9);
    m_gfd = ZoomMagnified;
    // 1.6 times the large size, centred so that it overhangs on all four sides.
    const int w = roundTwips(m_width9 * TwipsPerPixel * 1.6);
    const int h = roundTwips(m_height9 * TwipsPerPixel * 1.6);
    const double left = (width() * TwipsPerPixel - w) / 2.0;
    const double top = (height() * TwipsPerPixel - h) / 2.0;
    m_image->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(w), TwipsToPixels(h));
    setImagePointer(true);
}

void KvoPicGif::onPlus() {
    const bool imageShown = !m_image->isHidden();
    const bool flashShown = m_flash && !m_flash->isHidden();
    m_image->hide();
    if (m_flash) m_flash->hide();
    m_plus->setEnabled(false);
    const bool magnifiable = isMagnifiable();

    auto toLargeSizeOnly = [this] {
        setControlSize(m_width9, m_height9);
        m_image->move(0, 0);
        setImagePointer(false);
    };
    if (m_gfd <= ZoomNormal) {
        if (equalSizes()) {
            if (magnifiable)
                magnify();
            else
                toLargeSizeOnly();  // Gfd stays
        } else {
            m_gfd = ZoomLarge;
            setImagePointer(false);
            setControlSize(m_width9, m_height9);
            m_image->move(0, 0);
            if (magnifiable) m_plus->setEnabled(true);
        }
    } else if (m_gfd == ZoomLarge) {
        if (magnifiable)
            magnify();
        else
            toLargeSizeOnly();
    }

    m_image->setVisible(imageShown);
    if (m_flash) m_flash->setVisible(flashShown);
    m_plus->raise();
    m_minus->show();
    m_minus->raise();
}

void KvoPicGif::onMinus() {
    const bool imageShown = !m_image->isHidden();
    const bool flashShown = m_flash && !m_flash->isHidden();
    m_image->hide();
    if (m_flash) m_flash->hide();
    m_gfd = ZoomNormal;
    setImagePointer(false);
    const QSize before = size();
    setControlSize(m_width, m_height);
    // With equal sizes the size stays, so nothing else re-lays the views and tells the host.
    if (equalSizes() && size() == before) runResizeHandling();

    m_image->setVisible(imageShown);
    if (m_flash) m_flash->setVisible(flashShown);
    m_plus->raise();
    m_plus->setEnabled(true);
    m_minus->hide();
}

// --- Moving the magnified picture ---------------------------------------------------------

void KvoPicGif::imageMouseDown(double xTwips, double yTwips) {
    m_pressX = roundTwips(xTwips);
    m_pressY = roundTwips(yTwips);
}

void KvoPicGif::imageMouseUp(double xTwips, double yTwips) {
    m_releaseX = roundTwips(xTwips);
    m_releaseY = roundTwips(yTwips);
    panMagnifiedPicture();
}

void KvoPicGif::panMagnifiedPicture() {
    if (m_gfd < ZoomMagnified) return;
    int dy = m_releaseY - m_pressY;
    int dx = m_releaseX - m_pressX;
    const int ch = height() * TwipsPerPixel;
    const int cw = width() * TwipsPerPixel;
    const int ih = m_image->height() * TwipsPerPixel;
    const int iw = m_image->width() * TwipsPerPixel;
    int top = m_image->y() * TwipsPerPixel;
    int left = m_image->x() * TwipsPerPixel;
    if (iw <= cw && ih <= ch) return;
    if (std::abs(dy) < 60 && std::abs(dx) < 60) {
        // A click: the point under the control's centre goes to where the button came up.
        dy = roundTwips(m_releaseY + top - ch / 2.0);
        dx = roundTwips(m_releaseX + left - cw / 2.0);
    }
    top += dy;
    if (top > 0) top = 0;
    if (top < ch - ih) top = ch - ih;
    left += dx;
    if (left > 0) left = 0;
    if (left < cw - iw) left = cw - iw;
    m_image->move(TwipsToPixels(left), TwipsToPixels(top));
}

// --- Input --------------------------------------------------------------------------------

bool KvoPicGif::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_image) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const QPointF pos = static_cast<QMouseEvent*>(event)->position();
            imageMouseDown(pos.x() * TwipsPerPixel, pos.y() * TwipsPerPixel);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const QPointF pos = static_cast<QMouseEvent*>(event)->position();
            imageMouseUp(pos.x() * TwipsPerPixel, pos.y() * TwipsPerPixel);
            return true;
        }
        default: break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void KvoPicGif::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    emit MouseDown(mouseButton(event->button()), shiftState(event->modifiers()), pos.x() * TwipsPerPixel,
                   pos.y() * TwipsPerPixel);
}

void KvoPicGif::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    emit MouseMove(mouseButtons(event->buttons()), shiftState(event->modifiers()), pos.x() * TwipsPerPixel,
                   pos.y() * TwipsPerPixel);
}

void KvoPicGif::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    emit MouseUp(mouseButton(event->button()), shiftState(event->modifiers()), pos.x() * TwipsPerPixel,
                 pos.y() * TwipsPerPixel);
    if (event->button() == Qt::LeftButton && rect().contains(pos.toPoint())) emit Click();
}

void KvoPicGif::mouseDoubleClickEvent(QMouseEvent* /*event*/) { emit DblClick(); }

void KvoPicGif::keyPressEvent(QKeyEvent* event) {
    emit KeyDown(event->key(), shiftState(event->modifiers()));
    const QString text = event->text();
    if (!text.isEmpty()) emit KeyPress(text.at(0).unicode());
}

void KvoPicGif::keyReleaseEvent(QKeyEvent* event) { emit KeyUp(event->key(), shiftState(event->modifiers())); }
