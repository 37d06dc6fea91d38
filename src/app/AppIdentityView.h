#pragma once

// The application's identity at the top of the sidebar: a 34 px badge (a
// waveform on a gradient from the accent to the warm accent, rounded by the
// theme's medium radius) beside the product name, the subtitle in the
// language in force, and the fixed version label. No action, no hover look.
//
// Thread: main thread.

#include <QRectF>
#include <QWidget>

namespace quillmere {

class LibraryViewModel;

class AppIdentityView : public QWidget {
    Q_OBJECT

public:
    explicit AppIdentityView(LibraryViewModel& library, QWidget* parent = nullptr);

    static constexpr qreal kBadgeSide = 34;
    static QString productName();
    static QString versionLabel();
    QString subtitle() const;
    QRectF badgeRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LibraryViewModel& m_library;
};

} // namespace quillmere
