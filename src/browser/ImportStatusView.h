#pragma once

// The status banner of the library browser: the view model's status line as
// a full-width strip, a check mark on an accent tint for news, a warning
// triangle on the warm tint for errors. The text is shown as written, on one
// line, shrinking a little before it is cut short. No action, no state.
//
// Thread: main thread.

#include <QWidget>

namespace quillmere {

class ImportStatusView : public QWidget {
    Q_OBJECT

public:
    ImportStatusView(const QString& message, bool isError, QWidget* parent = nullptr);

    QString message() const { return m_message; }
    bool isError() const { return m_isError; }
    void setStatus(const QString& message, bool isError);

    QColor styleColor() const;
    QString symbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_message;
    bool m_isError = false;
};

} // namespace quillmere
