#pragma once

// The now-playing column at the right of the main window: on a dark backdrop,
// the title "Now Playing", and under it one scrolling column (its scroll bar
// and keys as a list's) with the card of the current entry (NowPlayingCard)
// and the play queue (QueueView); and while the status line holds a message, that message as a
// toast (StatusToast) floating 14 px above the bottom edge, over the content.
// The toast fades in and out in 0.2 s; a new message replaces the shown one
// in place.
//
// It keeps no state of its own: it follows the view model's signals.
//
// Thread: main thread.

#include <QWidget>

class QGraphicsOpacityEffect;
class QScrollArea;
class QVariantAnimation;

namespace quillmere {

class FittedLabel;
class LibraryViewModel;
class NowPlayingCard;
class QueueView;
class StatusToast;

class NowPlayingPanel : public QWidget {
    Q_OBJECT

public:
    explicit NowPlayingPanel(LibraryViewModel& library, QWidget* parent = nullptr);

    static constexpr int kPadding = 18;
    static constexpr int kToastInset = 14;

    QScrollArea* scrollArea() const { return m_scroll; }
    FittedLabel* titleLabel() const { return m_title; }
    NowPlayingCard* card() const { return m_card; }
    QueueView* queueView() const { return m_queue; }
    StatusToast* toast() const { return m_toast; }
    // Whether a message is shown (or fading in); false once it faded out.
    bool isToastShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTitle();
    void followStatus();
    void placeToast();
    void setToastOpacity(qreal opacity);

    LibraryViewModel& m_library;
    QScrollArea* m_scroll = nullptr;
    FittedLabel* m_title = nullptr;
    NowPlayingCard* m_card = nullptr;
    QueueView* m_queue = nullptr;
    StatusToast* m_toast = nullptr;
    QGraphicsOpacityEffect* m_toastOpacity = nullptr;
    QVariantAnimation* m_toastFade = nullptr;
};

} // namespace quillmere
