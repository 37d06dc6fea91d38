#pragma once

// The status line as a small toast: an information or warning symbol and the
// message (two lines at most, truncated in the middle) in the accent, or in
// the warm accent for a failure, on a raised rounded panel with a tinted
// hairline and a soft shadow. The widget reaches beyond the toast by the
// shadow's margins; bodyRect() is the toast itself.
//
// Thread: main thread.

#include <QMargins>
#include <QWidget>

namespace quillmere {

class StatusToast : public QWidget {
    Q_OBJECT

public:
    explicit StatusToast(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    bool isError() const { return m_isError; }
    void setMessage(const QString& text, bool isError);

    // The widget's size for a toast at most `maximumBodyWidth` wide.
    QSize sizeForWidth(int maximumBodyWidth) const;
    QRect bodyRect() const;
    // Room around the toast for its shadow.
    static QMargins shadowMargins();
    // The message lines as drawn in a toast at most `maximumBodyWidth` wide.
    QStringList lines(int maximumBodyWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_isError = false;
};

} // namespace quillmere
