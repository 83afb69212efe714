#pragma once

#include <QDialog>

class QLabel;

namespace crm::client {

// The start-up picture with the product line and the progress of the start. Also the
// "about" window, then with its progress label hidden. A click on the picture closes it.
class TFrm_Splash : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Splash(QWidget* parent = nullptr);

    // Sets the progress text and repaints it at once: the start-up blocks right after.
    void ShowProgress(const QString& text);
    QString progressText() const;
    QString productText() const;
    void setProgressVisible(bool visible);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_picture;
    QLabel* m_progress;
    QLabel* m_product;
};

} // namespace crm::client
