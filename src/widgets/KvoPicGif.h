// The picture and media control: shows one picture, animation, sound or film in a rectangle
// of its host window and lets the learner zoom it with two small buttons (plus and minus).
// The control changes only its own size; after each change it raises PvnShowOk and the host
// moves it to its normal place (Gfd below 2) or its large place (Gfd 2 or more).
//
// Units: the Pvn... and Gcmd... properties are pixels; mouse positions handed to the host are
// twips (15 to the pixel), as are the press and release points of the picture view.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QFuture>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QAudioOutput;
class QMediaPlayer;
class QMovie;
class QToolButton;
class QVideoWidget;

// The animated-GIF view: a label that plays a GIF through QMovie. Used by the picture control,
// and fit for any window that shows an animation (right/wrong marks, a busy indicator).
class AniGifView : public QLabel {
    Q_OBJECT
public:
    explicit AniGifView(QWidget* parent = nullptr);
    // Loads an animation from a path; the empty path unloads it. False when the file is no
    // readable animation (the view then shows nothing).
    bool loadAnimation(const QString& path);
    QString animationPath() const { return m_path; }
    void start();
    void stop();
    QMovie* movie() const { return m_movie; }

signals:
    // A click (press and release of the left button) on the view.
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QMovie* m_movie = nullptr;
    QString m_path;
};

// A picture as decoded from its file: the image, the file's own size in pixels (invalid when
// unknown), and the image scaled smoothly to the size its view was to show it at (null when that
// size was not known, or is the image's own).
struct DecodedPicture {
    QImage image;
    QSize full;
    QImage scaled;
};

// A picture file being decoded on the thread pool ahead of its showing, within a bound (in
// pixels).
struct PictureAhead {
    QString path;
    QSize bound;
    QFuture<DecodedPicture> decoded;
};

// The label a picture is shown in, stretched over the label (scaled contents). It can take a
// picture that is still being decoded on the thread pool: the picture is waited for only when
// the label is painted or settled, so that the decoding goes on while the window does
// everything else, up to painting its other controls. A scaled copy made with the decoding
// spares the painting its own scaling, as long as the label keeps the size it was made for.
class PictureLabel : public QLabel {
    Q_OBJECT
public:
    explicit PictureLabel(QWidget* parent = nullptr);
    // The size (device pixels) a picture is scaled to when the label has this size.
    QSize scaledSizeFor(QSize labelSize) const;
    // Shows the picture; a null one shows nothing.
    void setPicture(const QPixmap& picture);
    // Shows the picture being decoded: the label shows nothing until it is settled, which
    // painting the label does.
    void setPendingPicture(QFuture<DecodedPicture> decoded);
    // Waits for a pending picture and shows it.
    void settle();
    // A picture handed over still being decoded, whose decoding has not ended yet.
    bool decoding() const { return m_pending.isValid() && !m_pending.isFinished(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where the picture is painted when the label has this size: inside the frame and margin.
    QRect pictureRect(QSize labelSize) const;

    QFuture<DecodedPicture> m_pending;
    QPixmap m_scaled;         // the shown picture scaled ahead, for one size
    qint64 m_scaledFrom = 0;  // the cache key of the pixmap m_scaled was made from
};

// The media view of the picture control, named "ShockwaveFlash1" and made anew for each
// playback: PNG and TIF pictures, sounds (WAV, MP3) and films (AVI, MPG, MOV) through Qt
// Multimedia, and for Flash movies (SWF), which cannot be played here, a notice in their place.
class MediaHost : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Empty, Picture, Sound, Film, Flash };
    static const QString& FlashNotice();
    // Whether the path names a sound or a film (by its ending), which a media player plays.
    static bool IsPlayable(const QString& path);

    explicit MediaHost(QWidget* parent = nullptr);
    // Sets the movie path; the empty text empties the view. A picture decoded ahead for the
    // same path is taken from ahead instead of being read again.
    void setMovie(const QString& path, PictureAhead* ahead = nullptr);
    QString movie() const { return m_path; }
    void play();
    void stop();

    Kind kind() const { return m_kind; }
    QMediaPlayer* player() const { return m_player; }
    QAudioOutput* audioOutput() const { return m_audio; }
    QVideoWidget* videoWidget() const { return m_video; }
    // The picture, the sound's caption or the Flash notice; null for a film or nothing. A
    // picture still being decoded is waited for.
    QLabel* label() const;

private:
    void clear();

    QString m_path;
    Kind m_kind = Kind::Empty;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoWidget* m_video = nullptr;
    QLabel* m_label = nullptr;
};

class KvoPicGif : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QFont Font READ labelFont WRITE setLabelFont)
    Q_PROPERTY(int BackStyle READ BackStyle WRITE setBackStyle)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(int GcmdTop READ GcmdTop WRITE setGcmdTop)
    Q_PROPERTY(int GcmdTop9 READ GcmdTop9 WRITE setGcmdTop9)
    Q_PROPERTY(int GcmdLeft READ GcmdLeft WRITE setGcmdLeft)
    Q_PROPERTY(int GcmdLeft9 READ GcmdLeft9 WRITE setGcmdLeft9)
    Q_PROPERTY(int PvnHeight READ PvnHeight WRITE setPvnHeight)
    Q_PROPERTY(int PvnHeight9 READ PvnHeight9 WRITE setPvnHeight9)
    Q_PROPERTY(int PvnWidth READ PvnWidth WRITE setPvnWidth)
    Q_PROPERTY(int PvnWidth9 READ PvnWidth9 WRITE setPvnWidth9)
    Q_PROPERTY(QString PvnPicFile READ PvnPicFile WRITE setPvnPicFile)
    Q_PROPERTY(bool PvnBianDa READ PvnBianDa WRITE setPvnBianDa)
    Q_PROPERTY(bool PvnFangDa READ PvnFangDa WRITE setPvnFangDa)
    Q_PROPERTY(int PvnZorder READ PvnZorder WRITE setPvnZorder)
    // Read-only: setProperty("Gfd", ...) fails and leaves the state as it was.
    Q_PROPERTY(int Gfd READ Gfd)

public:
    // The values of Gfd. ZoomInitial behaves exactly as ZoomNormal.
    enum ZoomState { ZoomInitial = 0, ZoomNormal = 1, ZoomLarge = 2, ZoomMagnified = 3 };

    explicit KvoPicGif(QWidget* parent = nullptr);
    ~KvoPicGif() override;

    // --- Properties of the control's look; the Font property is the "无图片" label's font.
    QColor BackColor() const { return m_backColor; }
    void setBackColor(const QColor& color);
    QColor ForeColor() const { return m_foreColor; }
    void setForeColor(const QColor& color);
    QFont labelFont() const;
    void setLabelFont(const QFont& font);
    int BackStyle() const { return m_backStyle; }  // 1 opaque, 0 transparent
    void setBackStyle(int style);
    int BorderStyle() const { return m_borderStyle; }  // 0 none, 1 single line
    void setBorderStyle(int style);
    void Refresh();

    // --- Zoom.
    // Back to the normal size (Gfd 1); raises PvnShowOk once itself when the size stays.
    bool PvnBegin();
    // To the large size (Gfd 2); raises PvnShowOk once itself when the size stays.
    bool PvnBigPic();
    int Gfd() const { return m_gfd; }

    // --- Placement of the zoom buttons (pixels; clamped to -1160..1160 and -1200..1200).
    int GcmdTop() const { return m_cmdTop; }
    void setGcmdTop(int value);
    int GcmdTop9() const { return m_cmdTop9; }
    void setGcmdTop9(int value);
    int GcmdLeft() const { return m_cmdLeft; }
    void setGcmdLeft(int value);
    int GcmdLeft9() const { return m_cmdLeft9; }
    void setGcmdLeft9(int value);

    // --- Normal size (also sets the control's size) and large size, pixels.
    int PvnHeight() const { return m_height; }
    void setPvnHeight(int value);  // 0..1200
    int PvnHeight9() const { return m_height9; }
    void setPvnHeight9(int value);  // 0..1200
    int PvnWidth() const { return m_width; }
    void setPvnWidth(int value);  // 0..1584
    int PvnWidth9() const { return m_width9; }
    void setPvnWidth9(int value);  // 0..1584

    // --- The media file, kept as given; setting it loads the file.
    QString PvnPicFile() const { return m_picFile; }
    void setPvnPicFile(const QString& path);
    // Shows the control with the file: what show() and setPvnPicFile(path) do, with the file
    // read once (showing a hidden control reloads its file).
    void showFile(const QString& path);
    bool PvnBianDa() const { return m_bianDa; }  // the zoom buttons may be shown
    void setPvnBianDa(bool value);
    bool PvnFangDa() const { return m_fangDa; }  // JPG and BMP pictures may be magnified
    void setPvnFangDa(bool value);
    int PvnZorder() const { return m_zorder; }  // kept, no effect
    void setPvnZorder(int value);

    // The host's change of the control's width or height (pixels). Unlike a plain resize()
    // of a hidden widget, the resize handling (and PvnShowOk) runs at once when it changes.
    void setControlWidth(int pixels);
    void setControlHeight(int pixels);

    // The saved property set: values equal to their default are left out. Reading takes
    // every value as it is (no clamps), missing keys take their defaults; nothing is resized
    // or loaded.
    QVariantMap WriteProperties() const;
    void ReadProperties(const QVariantMap& saved);

    // The mouse on the picture view, in twips from the view's top left corner: the release
    // moves a magnified picture (a click under 60 twips brings the point under the
    // centre to the point of release, a longer gesture drags it).
    void imageMouseDown(double xTwips, double yTwips);
    void imageMouseUp(double xTwips, double yTwips);

    // The upper-case three-letter extension of an existing file, else the empty text.
    static QString GetPictureFileType(const QString& path);

    // Starts decoding the picture file at path on the thread pool, so that the decoding
    // overlaps what the caller does before it shows that file (setPvnPicFile with the same
    // path, next). The next file set takes the decoded picture, or drops it when it is another
    // file; the caller must not change the file in between. Only pictures (not animations,
    // sounds or films) are decoded ahead. size: the size (pixels) the control will have when
    // the file is shown, when it is to change before; the picture is scaled for it as well.
    void prefetchPicture(const QString& path, QSize size = {});
    // The same from the bytes that are about to be written to the file at path: the decoding
    // need not wait for the file. The file must then hold exactly these bytes when it is set.
    void prefetchPicture(const QString& path, const QByteArray& bytes, QSize size = {});

    // Child views, also found by their object names.
    QToolButton* plusButton() const { return m_plus; }    // "Command1"
    QToolButton* minusButton() const { return m_minus; }  // "Command2"
    AniGifView* gifView() const { return m_gif; }         // "AniGIF1"
    // "Image1"; a picture still being decoded is waited for.
    PictureLabel* imageView() const {
        m_image->settle();
        return m_image;
    }
    QLabel* noPictureLabel() const { return m_label; }  // "Label1"
    MediaHost* mediaHost() const { return m_flash; }    // "ShockwaveFlash1"

signals:
    void PvnShowOk();
    // Input on the control's own surface (not on its child views). Button: 1 left, 2 right,
    // 4 middle; Shift: 1 shift, 2 ctrl, 4 alt; X, Y in twips.
    void Click();
    void DblClick();
    void KeyDown(int keyCode, int shift);
    void KeyPress(int keyAscii);
    void KeyUp(int keyCode, int shift);
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void createFlashHost();
    void playInFlashHost(const QString& path, PictureAhead* ahead = nullptr);
    void stopAndHideFlash();
    void stopGif(bool unload);
    void loadMediaFile(const QString& path);
    QSize imageViewBound() const;
    // The size a picture will be scaled to in the image view (or the media view) when the
    // control has this size (invalid: its present size).
    QSize viewScaledSize(bool imageView, QSize size) const;
    void runResizeHandling();
    void placeZoomButtons();
    void setControlSize(int widthPx, int heightPx);
    void magnify();
    void panMagnifiedPicture();
    void onPlus();
    void onMinus();
    bool isMagnifiable() const;
    bool equalSizes() const;
    void setImagePointer(bool hand);
    void applyBackground();

    // Zoom state and fields of the saved set.
    int m_gfd = ZoomInitial;
    int m_cmdTop = 3, m_cmdTop9 = 3, m_cmdLeft = 33, m_cmdLeft9 = 33;
    int m_width = 280, m_height = 210, m_width9 = 1020, m_height9 = 738;
    QString m_picFile;
    bool m_bianDa = true, m_fangDa = true;
    int m_zorder = 0;
    QColor m_backColor, m_foreColor;
    int m_backStyle = 1, m_borderStyle = 0;

    // Press and release on the picture view, twips.
    int m_pressX = 0, m_pressY = 0, m_releaseX = 0, m_releaseY = 0;
    // The size for which the resize handling last ran.
    QSize m_handledSize;

    QToolButton* m_minus = nullptr;
    QToolButton* m_plus = nullptr;
    AniGifView* m_gif = nullptr;
    PictureLabel* m_image = nullptr;
    QLabel* m_label = nullptr;
    QPointer<MediaHost> m_flash;
    PictureAhead m_ahead;
};
